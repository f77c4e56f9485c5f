/*
 * Keeps named frame buffer collections under database tags, and the colours written for the
 * current sample. create() yields the tag that add() and find() expect, and the index add()
 * returns is the same one a lookup by name gives later. One mutex guards the map of collections,
 * while the sample values have no lock of their own.
 */
#include "frame_buffers.h"

#include "database.h"

namespace vorn::host {

miTag FrameBufferSets::create() {
    const miTag tag = database_.create(miDB_FRAMEBUFFER_SET, 0);
    std::lock_guard<std::mutex> lock(mutex_);
    sets_[tag] = std::make_unique<miFrameBufferCollection>();
    return tag;
}

miUint FrameBufferSets::add(miTag set, const std::string& name, bool holdsLabels) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = sets_.find(set);
    if (found == sets_.end()) {
        return 0;
    }
    found->second->names.push_back(name);
    found->second->labels.push_back(holdsLabels);
    // The size after the append is the new index: the first name gets 1, the second 2.
    return static_cast<miUint>(found->second->names.size());
}

miFrameBufferCollection* FrameBufferSets::find(miTag set) {
    // A default-constructed unique_lock holds no mutex, so a frozen lookup never waits.
    const auto lock = frozen_ ? std::unique_lock<std::mutex>() : std::unique_lock<std::mutex>(mutex_);
    auto found = sets_.find(set);
    return found != sets_.end() ? found->second.get() : nullptr;
}

void FrameBufferSets::clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    sets_.clear();
}

miColor SampleValues::get(miUint index) const {
    auto found = values_.find(index);
    return found != values_.end() ? found->second : miColor{};
}

void SampleValues::put(miUint index, const miColor& value) {
    values_[index] = value;
}

bool SampleValues::written(miUint index) const {
    return values_.count(index) == 1;
}

void SampleValues::clear() {
    values_.clear();
}

} // namespace vorn::host

miUint miFrameBufferCollection::index(const char* name) const {
    if (name == nullptr) {
        return 0;
    }
    // With a repeated name the earliest entry wins.
    for (size_t i = 0; i < names.size(); ++i) {
        if (names[i] == name) {
            return static_cast<miUint>(i + 1);
        }
    }
    return 0;
}
