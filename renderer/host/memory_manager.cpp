/*
 * Hands out zeroed blocks and fixed-size pools, and records each live one so that releases can be
 * checked and leaks listed. A block is filed in the shard of the thread that allocates it; a
 * release looks in the calling thread's shard first, then walks the others. Pools and file names
 * sit in registries under one mutex, with a small per-thread cache in front of them. That cache
 * belongs to one generation number, and clearing the manager takes a new number so that the caches
 * start over. Misuse goes to the error report and the call returns.
 */
#include "memory_manager.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <utility>

namespace vorn::host {

namespace {

// Shared by all managers, so two managers, or one before and after a clear, never have the same
// number. It starts at 1 because a new thread cache holds 0.
std::atomic<uint64_t> nextGeneration{1};
std::atomic<size_t> nextThreadShard{0};

// What a thread remembers of one manager generation: interned file names and pools it has found.
struct ThreadCache {
    static constexpr size_t room = 32; // entries of each list before it starts over
    uint64_t generation = 0;
    std::vector<std::pair<const char*, const std::string*>> files;
    std::vector<miMemblk> pools;
};

// A thread has a single cache for all managers. Turning to a manager of another generation empties
// it, so pointers from one manager are never looked up for another.
ThreadCache& threadCache(uint64_t generation) {
    thread_local ThreadCache cache;
    if (cache.generation != generation) {
        cache.generation = generation;
        cache.files.clear();
        cache.pools.clear();
    }
    return cache;
}

// Starting over at 32 entries keeps the linear searches short; a forgotten entry is found again
// through the registry.
template <typename Entry> void remember(std::vector<Entry>& list, Entry entry) {
    if (list.size() == ThreadCache::room) {
        list.clear();
    }
    list.push_back(entry);
}

std::string pointerText(const void* pointer) {
    char text[32];
    std::snprintf(text, sizeof text, "%p", pointer);
    return text;
}

} // namespace

MemoryManager::MemoryManager(ErrorReport& errors) : errors_(errors), generation_(nextGeneration++) {}

MemoryManager::~MemoryManager() {
    clear();
}

std::string MemoryManager::tagText(const char* file, int line) {
    return std::string(file != nullptr ? file : "(no file)") + ":" + std::to_string(line);
}

MemoryManager::Shard& MemoryManager::ownShard() {
    // Threads take shard numbers in turn at their first call, so the 65th shares shard 0 with the
    // first. The number belongs to the thread and holds for every manager.
    thread_local const size_t shard = nextThreadShard++ % shardCount;
    return shards_[shard];
}

// On success the caller gets the lock still held, so the block's entry cannot change while the
// caller uses the returned shard. The walk finds blocks that another thread allocated.
MemoryManager::Shard* MemoryManager::shardHolding(void* block, std::unique_lock<std::mutex>& lock) {
    Shard& own = ownShard();
    lock = std::unique_lock<std::mutex>(own.mutex);
    if (own.blocks.count(block) == 1) {
        return &own;
    }
    for (Shard& shard : shards_) {
        if (&shard == &own) {
            continue;
        }
        // One shard at a time: threads holding one while taking the next would
        // take them in different orders and could wait for each other for ever.
        lock.unlock();
        lock = std::unique_lock<std::mutex>(shard.mutex);
        if (shard.blocks.count(block) == 1) {
            return &shard;
        }
    }
    // Lets go of the last shard searched, so a null result comes with no lock held and the caller
    // may report at once.
    lock = {};
    return nullptr;
}

const std::string* MemoryManager::interned(const char* file) {
    const char* name = file != nullptr ? file : "(no file)";
    ThreadCache& cache = threadCache(generation_.load(std::memory_order_relaxed));
    for (const auto& [pointer, text] : cache.files) {
        // The address alone does not identify a name, since a buffer can be refilled with other
        // text, so the text is compared too.
        if (pointer == name && *text == name) {
            return text;
        }
    }
    std::lock_guard<std::mutex> lock(registryMutex_);
    // Elements of a std::set do not move, so this address holds until clear empties the set. Equal
    // names from different addresses share one entry.
    const std::string* text = &*files_.emplace(name).first;
    remember(cache.files, std::pair{name, text});
    return text;
}

void* MemoryManager::allocate(const char* file, int line, size_t size) {
    // A request for 0 bytes takes 1, so that success still gives a non-null address to release;
    // the tag keeps the size asked for, 0.
    void* block = std::calloc(1, size == 0 ? 1 : size);
    if (block == nullptr) {
        errors_.report(Misuse::badArgument, "mi_mem_int_allocate: " + std::to_string(size) +
                                                " bytes failed at " + tagText(file, line));
        return nullptr;
    }
    const Tag tag{interned(file), line, size};
    Shard& shard = ownShard();
    std::lock_guard<std::mutex> lock(shard.mutex);
    shard.blocks.emplace(block, tag);
    return block;
}

// Does not resize in place: a new block is allocated, the smaller of the two sizes is copied and
// the old block is released. Growing from 16 to 64 bytes copies 16 and leaves the other 48 as
// calloc zeroed them.
void* MemoryManager::reallocate(const char* file, int line, void* block, size_t size) {
    if (block == nullptr) {
        return allocate(file, line, size);
    }
    size_t oldSize = 0;
    {
        std::unique_lock<std::mutex> lock;
        Shard* shard = shardHolding(block, lock);
        if (shard == nullptr) {
            lock = {};
            errors_.report(Misuse::unknownMemory, "mi_mem_int_reallocate: " + pointerText(block) +
                                                      " was not allocated (" + tagText(file, line) + ")");
            return nullptr;
        }
        oldSize = shard->blocks.at(block).size;
    }
    // The shard's lock ended with the scope above. It has to, because allocate and release lock
    // shards themselves and a thread cannot take a std::mutex twice.
    void* grown = allocate(file, line, size);
    if (grown == nullptr) {
        return nullptr; // the old block stays valid, as with realloc
    }
    std::memcpy(grown, block, oldSize < size ? oldSize : size);
    release(file, line, block);
    return grown;
}

void MemoryManager::release(const char* file, int line, void* block) {
    if (block == nullptr) {
        return;
    }
    {
        std::unique_lock<std::mutex> lock;
        if (Shard* shard = shardHolding(block, lock)) {
            // Unlisted before it is freed, so that an address calloc hands out again is never
            // listed in two shards.
            shard->blocks.erase(block);
            lock.unlock();
            std::free(block);
            return;
        }
    }
    errors_.report(Misuse::unknownMemory, "mi_mem_int_release: " + pointerText(block) +
                                              " was not allocated (" + tagText(file, line) + ")");
}

miMemblk MemoryManager::createPool(const char* file, int line, size_t blockSize) {
    std::string tag = file != nullptr ? file : "(no file)";
    std::lock_guard<std::mutex> lock(registryMutex_);
    std::unique_ptr<miMemblkRecord> pool;
    if (deletedPools_.empty()) {
        pool = std::make_unique<miMemblkRecord>(std::move(tag), line, blockSize);
    } else {
        pool = std::move(deletedPools_.back());
        deletedPools_.pop_back();
        // A reused record keeps its address, so the new pool's handle can equal one that was
        // deleted earlier.
        pool->reopen(std::move(tag), line, blockSize);
    }
    // Taken before the move below empties the unique_ptr; the handle is the record's own address.
    miMemblk handle = pool.get();
    pools_[handle] = std::move(pool);
    return handle;
}

// True means that the record is still allocated, not that the pool is open: a cached handle may
// have been deleted since. Callers therefore also go by the record's own answer.
bool MemoryManager::knownPool(miMemblk pool) {
    ThreadCache& cache = threadCache(generation_.load(std::memory_order_relaxed));
    if (std::find(cache.pools.begin(), cache.pools.end(), pool) != cache.pools.end()) {
        return true; // a record once listed stays allocated until the manager is cleared
    }
    std::lock_guard<std::mutex> lock(registryMutex_);
    if (pools_.count(pool) == 0) {
        return false;
    }
    remember(cache.pools, pool);
    return true;
}

void* MemoryManager::poolAllocate(miMemblk pool) {
    bool deleted = false;
    if (knownPool(pool)) {
        void* block = pool->allocate(deleted);
        // A null block without the deleted mark is passed on as it is, with no report.
        if (!deleted) {
            return block;
        }
    }
    errors_.report(Misuse::unknownPool, "mi_mem_blkallocate: " + pointerText(pool) + " is not a pool");
    return nullptr;
}

void MemoryManager::poolRelease(miMemblk pool, void* block) {
    if (block == nullptr) {
        return;
    }
    if (knownPool(pool) && pool->release(block)) {
        return;
    }
    errors_.report(Misuse::unknownPool, "mi_mem_blkrelease: " + pointerText(block) +
                                            " is not a live block of pool " + pointerText(pool));
}

void MemoryManager::deletePool(miMemblk pool) {
    if (pool == nullptr) {
        return;
    }
    {
        std::lock_guard<std::mutex> lock(registryMutex_);
        auto found = pools_.find(pool);
        if (found != pools_.end()) {
            // The record is retired and kept rather than destroyed, because other threads may have
            // the handle cached and will call into the record without taking the registry lock.
            found->second->retire();
            deletedPools_.push_back(std::move(found->second));
            pools_.erase(found);
            return;
        }
    }
    errors_.report(Misuse::unknownPool, "mi_mem_blkdelete: " + pointerText(pool) + " is not a pool");
}

std::vector<LiveBlock> MemoryManager::liveBlocks() const {
    std::vector<std::pair<void*, Tag>> blocks;
    for (const Shard& shard : shards_) {
        // Shards are copied one at a time, so while other threads allocate, the list does not show
        // a single moment.
        std::lock_guard<std::mutex> lock(shard.mutex);
        blocks.insert(blocks.end(), shard.blocks.begin(), shard.blocks.end());
    }
    // Gives blocks in address order, whichever shard held them; the pools follow after.
    std::sort(blocks.begin(), blocks.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<LiveBlock> live;
    for (const auto& [block, tag] : blocks) {
        live.push_back({*tag.file, tag.line, tag.size, 0, false});
    }
    std::lock_guard<std::mutex> lock(registryMutex_);
    for (const auto& [handle, pool] : pools_) {
        live.push_back({pool->file, pool->line, pool->blockSize, pool->liveCount(), true});
    }
    return live;
}

std::string MemoryManager::leakReport() const {
    std::ostringstream report;
    for (const LiveBlock& block : liveBlocks()) {
        report << block.file << ":" << block.line << ": ";
        if (block.pool) {
            report << "pool of " << block.size << "-byte blocks, " << block.poolBlocks << " live";
        } else {
            report << block.size << " bytes";
        }
        report << "\n";
    }
    return report.str();
}

void MemoryManager::clear() {
    for (Shard& shard : shards_) {
        std::lock_guard<std::mutex> lock(shard.mutex);
        for (const auto& entry : shard.blocks) {
            std::free(entry.first);
        }
        shard.blocks.clear();
    }
    std::lock_guard<std::mutex> lock(registryMutex_);
    pools_.clear();
    deletedPools_.clear();
    files_.clear();
    // Makes each thread drop its cached names and pools at its next lookup; they point into the
    // registries just emptied.
    generation_ = nextGeneration++;
}

} // namespace vorn::host
