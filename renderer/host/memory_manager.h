// The renderer's memory manager: tagged, zeroed blocks and fixed-size block
// pools. Every live block and pool is listed by its file:line tag, so that a
// test can report what was not released.
//
// Render threads allocate without contending: the live blocks are kept in
// shards, each thread filing its blocks in a shard of its own, and each thread
// remembers the pools it has already found in the pool list. The leak report
// merges the shards.
#pragma once

#include "block_pool.h"
#include "error_report.h"
#include "host_api.h"
#include "vorn/mi_types.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace vorn::host {

struct LiveBlock {
    std::string file;
    int line;
    size_t size;
    size_t poolBlocks; // for a pool: its live blocks; 0 for a plain block
    bool pool;
};

class VORN_HOST_API MemoryManager {
  public:
    explicit MemoryManager(ErrorReport& errors);
    ~MemoryManager();
    MemoryManager(const MemoryManager&) = delete;
    MemoryManager& operator=(const MemoryManager&) = delete;

    void* allocate(const char* file, int line, size_t size);
    // Keeps the contents up to the smaller size; new space is zero. A null block allocates.
    void* reallocate(const char* file, int line, void* block, size_t size);
    void release(const char* file, int line, void* block);

    miMemblk createPool(const char* file, int line, size_t blockSize);
    // Both forms are safe from several threads, also while another thread deletes the pool.
    void* poolAllocate(miMemblk pool);
    void poolRelease(miMemblk pool, void* block);
    // Frees the pool together with its live blocks.
    void deletePool(miMemblk pool);

    std::vector<LiveBlock> liveBlocks() const;
    // One line per live block or pool: "file:line: N bytes" (pools add their live blocks).
    std::string leakReport() const;
    // Frees everything; no other thread may use the manager meanwhile.
    void clear();

  private:
    struct Tag {
        const std::string* file; // interned
        int line;
        size_t size;
    };
    struct alignas(64) Shard {
        mutable std::mutex mutex;
        std::unordered_map<void*, Tag> blocks;
    };
    static constexpr size_t shardCount = 64;
    static std::string tagText(const char* file, int line);

    Shard& ownShard();
    // The shard holding the block, locked (the calling thread's own first); null when none does.
    Shard* shardHolding(void* block, std::unique_lock<std::mutex>& lock);
    const std::string* interned(const char* file);
    bool knownPool(miMemblk pool);

    ErrorReport& errors_;
    std::atomic<uint64_t> generation_; // unique per manager and clear; keys the threads' caches
    std::array<Shard, shardCount> shards_;
    mutable std::mutex registryMutex_; // guards the members below
    std::set<std::string> files_;
    std::map<miMemblk, std::unique_ptr<miMemblkRecord>> pools_;
    std::vector<std::unique_ptr<miMemblkRecord>> deletedPools_; // reused by createPool
};

} // namespace vorn::host
