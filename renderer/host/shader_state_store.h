// The shader-state store of one render state: named records the renderer keeps
// as its own copies. A stored record's address stays the same until the key is
// set with another size or removed, so shaders can change it in place.
#pragma once

#include "host_api.h"
#include "vorn/mi_types.h"

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vorn::host {

class VORN_HOST_API ShaderStateStore {
  public:
    // The stored copy, or null; `size` (when given) receives its size, 0 when absent.
    void* get(const std::string& key, miInteger* size);
    // Copies `size` bytes; null data or size 0 removes the key. False for a negative size.
    bool set(const std::string& key, const void* data, miInteger size, miInteger lifetime);
    bool contains(const std::string& key) const;
    // The lifetime code the record was stored with; -1 when absent.
    miInteger lifetime(const std::string& key) const;
    std::vector<std::string> keys() const;
    void clear();

  private:
    struct Record {
        std::unique_ptr<std::max_align_t[]> data;
        miInteger size;
        miInteger lifetime;
    };
    std::map<std::string, Record> records_;
};

} // namespace vorn::host
