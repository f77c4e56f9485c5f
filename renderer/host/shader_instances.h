// Shader instances (database type 2): each has its miFunction record, which a
// running shader reaches through state->shader, and a parameter block stored in
// the instance's database item. One 32-bit connection entry per 4-byte word of
// the block follows it at miFunction::connectionOffset. A connected parameter's
// entry holds the tag of what it is connected to: another shader instance, or a
// plain value the test gave. -1 marks an invalid connection. While frozen (during
// a render) no instance or value is added, lookups take no lock and
// evaluations are not counted.
#pragma once

#include "database.h"
#include "error_report.h"
#include "host_api.h"
#include "locks.h"
#include "vorn/mi_state.h"

#include <atomic>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace vorn::host {

// The exports of one shader of the loaded library and its shader-level state.
struct ShaderExports {
    std::string name;
    void* shader = nullptr;
    void* version = nullptr;
    void* init = nullptr;
    void* exit = nullptr;
    bool shaderLevelInit = false; // the shader-level init ran and its exit is due
    miBoolean instanceInit = miFALSE;
};

struct VORN_HOST_API ShaderInstance {
    miFunction function{};
    ShaderExports* exports = nullptr;
    miInteger callType = miCT_MATERIAL; // answered by query 140 while it runs
    miInteger resultSize = 16;          // answered by query 58 for a connection to it
    bool instanceInitDone = false;      // its instance exit is due
    std::unique_ptr<miLockRecord> lock; // behind function.lock (query 52)
    std::string origin;                 // the scene's name and key for it, for messages; may be empty
};

// The instance for a message: its shader, and where the scene made it.
VORN_HOST_API std::string describedInstance(const ShaderInstance& instance);

class VORN_HOST_API ShaderInstances {
  public:
    ShaderInstances(Database& database, ErrorReport& errors) : database_(database), errors_(errors) {}
    ~ShaderInstances();
    ShaderInstances(const ShaderInstances&) = delete;
    ShaderInstances& operator=(const ShaderInstances&) = delete;

    // A new instance with a copy of the block and every connection entry 0.
    ShaderInstance& create(ShaderExports& exports, const void* block, size_t size);
    ShaderInstance* find(miTag tag);
    // The instance whose record this is, or null.
    ShaderInstance* find(const miFunction* function);
    // Instance tags in creation order.
    std::vector<miTag> tags() const;

    // Connects the parameter at byte `offset` of the block to another instance.
    bool connect(miTag instance, size_t offset, miTag source);
    // Connects the parameter to a plain value; the value's tag, or 0 on failure.
    miTag connectValue(miTag instance, size_t offset, const void* value, size_t size);
    // Writes a raw connection entry (0 and -2: not connected, -1: invalid).
    bool setEntry(miTag instance, size_t offset, miInteger entry);
    // The byte offset of a parameter address inside the running instance's block, or -1.
    long offsetOf(const ShaderInstance& instance, const void* parameter) const;
    miInteger entry(const ShaderInstance& instance, size_t offset) const;

    // The value a connection entry names, or null when it names none.
    const std::vector<unsigned char>* value(miTag source) const;
    // Result size of what a connection entry names (query 58); 0 when it names nothing.
    miInteger resultSize(miTag source);

    void countEvaluation(miTag instance, size_t offset);
    int evaluations(miTag instance, size_t offset) const;

    void clear();
    void setFrozen(bool frozen) { frozen_ = frozen; }

  private:
    bool validParameter(miTag instance, size_t offset, const char* what);
    // Holds the mutex unless the instances are frozen.
    std::unique_lock<std::mutex> readLock() const;

    Database& database_;
    ErrorReport& errors_;
    mutable std::mutex mutex_;
    std::vector<std::unique_ptr<ShaderInstance>> instances_; // by tag: a lookup is an index
    std::vector<miTag> order_;
    std::map<miTag, std::vector<unsigned char>> values_;
    std::map<std::pair<miTag, size_t>, int> evaluations_;
    std::atomic<bool> frozen_{false};
};

} // namespace vorn::host
