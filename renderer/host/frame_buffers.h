// Named frame buffers: a camera's collection (miCamera::frameBufferSet) maps
// names to indices, which start at 1 so that 0 can mean "no such buffer", and
// the render context holds the four floats of each buffer for the current sample.
// A label buffer carries an integer label in the bits of its first float.
#pragma once

#include "host_api.h"
#include "vorn/mi_types.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct VORN_HOST_API miFrameBufferCollection {
    std::vector<std::string> names; // index i + 1 names names[i]
    std::vector<bool> labels;       // per name: a label buffer
    // 0 for a null or unknown name.
    miUint index(const char* name) const;
    bool contains(miUint index) const { return index >= 1 && index <= names.size(); }
};

namespace vorn::host {

class Database;

// The collections of the scene, each under a database tag. While frozen (during a
// render) none is added and lookups take no lock.
class VORN_HOST_API FrameBufferSets {
  public:
    explicit FrameBufferSets(Database& database) : database_(database) {}
    miTag create();
    // Appends a buffer to the collection; its index (from 1), or 0 for an unknown collection.
    miUint add(miTag set, const std::string& name, bool holdsLabels = false);
    // Null for an unknown tag.
    miFrameBufferCollection* find(miTag set);
    void clear();
    void setFrozen(bool frozen) { frozen_ = frozen; }

  private:
    Database& database_;
    std::mutex mutex_;
    std::map<miTag, std::unique_ptr<miFrameBufferCollection>> sets_;
    std::atomic<bool> frozen_{false};
};

// The values of the current sample, all zero when the sample begins.
class VORN_HOST_API SampleValues {
  public:
    miColor get(miUint index) const;
    void put(miUint index, const miColor& value);
    bool written(miUint index) const;
    void clear();

  private:
    std::map<miUint, miColor> values_;
};

} // namespace vorn::host
