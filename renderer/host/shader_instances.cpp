/*
 * Keeps shader instances, each with a database entry that holds its parameter block and, right
 * behind it, an equally long table of connection entries. A parameter's byte offset thus finds
 * both its value and its connection. Instances are created first, then connected to other
 * instances or to constant values. The containers are guarded by one mutex until frozen_ is set;
 * after that lookups take no lock, so nothing may change the containers while they run.
 */
#include "shader_instances.h"

#include <cstdint>
#include <cstring>

namespace vorn::host {

std::string describedInstance(const ShaderInstance& instance) {
    const std::string shader = instance.exports != nullptr ? instance.exports->name : "a shader";
    return instance.origin.empty() ? shader : shader + " (" + instance.origin + ")";
}

namespace {

constexpr size_t entrySize = sizeof(miInteger);

// Rounds up to whole entries: 10 bytes become 12, and 12 stay 12.
size_t roundedToEntries(size_t size) {
    return (size + entrySize - 1) / entrySize * entrySize;
}

} // namespace

ShaderInstances::~ShaderInstances() = default;

// Once frozen, returns a lock object that holds no mutex, so callers can write the same line in
// both cases.
std::unique_lock<std::mutex> ShaderInstances::readLock() const {
    return frozen_ ? std::unique_lock<std::mutex>() : std::unique_lock<std::mutex>(mutex_);
}

// Copies the block but keeps only a pointer to `exports`, which must outlive the instance. With a
// 20-byte block the entry has 40 bytes, and the connection for the parameter at offset 4 lies at
// 24.
ShaderInstance& ShaderInstances::create(ShaderExports& exports, const void* block, size_t size) {
    const size_t blockSize = roundedToEntries(size);
    // The block, then one connection entry per 4-byte word of it.
    const miTag tag = database_.create(miDB_FUNCTION, blockSize * 2);
    void* parameters = database_.data(tag);
    if (block != nullptr && size > 0) {
        std::memcpy(parameters, block, size);
    }
    auto instance = std::make_unique<ShaderInstance>();
    instance->exports = &exports;
    instance->lock = std::make_unique<miLockRecord>();
    miFunction& function = instance->function;
    function.tag = tag;
    function.connectionOffset = static_cast<miInteger>(blockSize);
    function.parameters = parameters;
    // The size as given, while connectionOffset holds the rounded one; range checks use the
    // latter.
    function.parameterSize = static_cast<miInteger>(size);
    function.resultSize = instance->resultSize;
    function.lock = instance->lock.get();
    // Taken before the pointer is moved into the table; the instance itself stays where it is, so
    // the reference and the addresses inside it remain good.
    ShaderInstance& created = *instance;
    std::lock_guard<std::mutex> lock(mutex_);
    // The tag is the index, so tags of other database entries leave null gaps that find() returns
    // as not found.
    if (instances_.size() <= tag) {
        instances_.resize(static_cast<size_t>(tag) + 1);
    }
    instances_[tag] = std::move(instance);
    order_.push_back(tag);
    return created;
}

ShaderInstance* ShaderInstances::find(miTag tag) {
    const auto lock = readLock();
    return tag < instances_.size() ? instances_[tag].get() : nullptr;
}

ShaderInstance* ShaderInstances::find(const miFunction* function) {
    if (function == nullptr) {
        return nullptr;
    }
    ShaderInstance* instance = find(function->tag);
    // The address is compared as well as the tag, so a copy of an instance's function record is
    // not taken for the instance.
    return instance != nullptr && &instance->function == function ? instance : nullptr;
}

std::vector<miTag> ShaderInstances::tags() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return order_;
}

bool ShaderInstances::validParameter(miTag tag, size_t offset, const char* what) {
    ShaderInstance* instance = find(tag);
    if (instance == nullptr) {
        errors_.report(Misuse::unknownTag,
                       std::string(what) + ": tag " + std::to_string(tag) + " is not a shader instance");
        return false;
    }
    // The offset must be at the start of a word inside the block: for 20 bytes that is 0, 4, 8, 12
    // or 16.
    if (offset % entrySize != 0 || offset >= static_cast<size_t>(instance->function.connectionOffset)) {
        errors_.report(Misuse::badArgument, std::string(what) + ": offset " + std::to_string(offset) +
                                                " is not a parameter of instance " + std::to_string(tag));
        return false;
    }
    return true;
}

bool ShaderInstances::setEntry(miTag tag, size_t offset, miInteger entry) {
    if (!validParameter(tag, offset, "connection")) {
        return false;
    }
    miFunction& function = find(tag)->function;
    std::memcpy(static_cast<unsigned char*>(function.parameters) + function.connectionOffset + offset, &entry,
                sizeof entry);
    // Set for good by the first connection; nothing here clears it.
    function.hasConnections = 1;
    return true;
}

bool ShaderInstances::connect(miTag tag, size_t offset, miTag source) {
    if (find(source) == nullptr) {
        errors_.report(Misuse::unknownTag,
                       "connection: source tag " + std::to_string(source) + " is not a shader instance");
        return false;
    }
    return setEntry(tag, offset, static_cast<miInteger>(source));
}

// Returns the new source's tag, or 0 on failure. The target is checked before anything is created,
// so a refused call leaves no stray database entry.
miTag ShaderInstances::connectValue(miTag tag, size_t offset, const void* value, size_t size) {
    if (value == nullptr || size == 0 || !validParameter(tag, offset, "value connection")) {
        return 0;
    }
    const miTag source = database_.create(miDB_NONE, size);
    std::memcpy(database_.data(source), value, size);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto* bytes = static_cast<const unsigned char*>(value);
        // This second copy records the size, which resultSize() later reports for the source.
        values_[source].assign(bytes, bytes + size);
    }
    setEntry(tag, offset, static_cast<miInteger>(source));
    return source;
}

long ShaderInstances::offsetOf(const ShaderInstance& instance, const void* parameter) const {
    const auto* begin = static_cast<const unsigned char*>(instance.function.parameters);
    const auto* address = static_cast<const unsigned char*>(parameter);
    const auto size = static_cast<size_t>(instance.function.connectionOffset);
    // Compared as integers: the address may lie anywhere.
    const auto distance = reinterpret_cast<uintptr_t>(address) - reinterpret_cast<uintptr_t>(begin);
    // An address below the block makes the unsigned difference wrap round, hence the separate
    // comparison. A whole word must fit: in a 20-byte block 16 is the last distance accepted, and
    // 17 gives -1.
    if (address == nullptr || reinterpret_cast<uintptr_t>(address) < reinterpret_cast<uintptr_t>(begin) ||
        distance + entrySize > size) {
        return -1;
    }
    return static_cast<long>(distance);
}

// Does not check the offset, which must lie inside the block, as the results of offsetOf() do.
miInteger ShaderInstances::entry(const ShaderInstance& instance, size_t offset) const {
    miInteger entry = 0;
    std::memcpy(&entry,
                static_cast<const unsigned char*>(instance.function.parameters) +
                    instance.function.connectionOffset + offset,
                sizeof entry);
    return entry;
}

const std::vector<unsigned char>* ShaderInstances::value(miTag source) const {
    const auto lock = readLock();
    auto found = values_.find(source);
    return found != values_.end() ? &found->second : nullptr;
}

// A source is either an instance or a constant value, so both tables are asked in turn; 0 means
// that it is neither.
miInteger ShaderInstances::resultSize(miTag source) {
    if (const ShaderInstance* instance = find(source)) {
        return instance->resultSize;
    }
    const std::vector<unsigned char>* bytes = value(source);
    return bytes != nullptr ? static_cast<miInteger>(bytes->size()) : 0;
}

void ShaderInstances::countEvaluation(miTag tag, size_t offset) {
    // Counting would need the lock on each evaluation, so it stops once the instances are frozen.
    if (frozen_) {
        return;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    ++evaluations_[{tag, offset}];
}

int ShaderInstances::evaluations(miTag tag, size_t offset) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = evaluations_.find({tag, offset});
    return found != evaluations_.end() ? found->second : 0;
}

// Destroys the instances, so pointers and references obtained from create() or find() must no
// longer be used.
void ShaderInstances::clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    instances_.clear();
    order_.clear();
    values_.clear();
    evaluations_.clear();
}

} // namespace vorn::host
