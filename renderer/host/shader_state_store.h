// The shader-state store of one render state: named records the renderer keeps
// as its own copies, found by a hash of the key without making a string. A
// stored record's address stays the same until the key is set with another
// size or removed, so shaders can change it in place.
#pragma once

#include "host_api.h"
#include "vorn/mi_types.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

namespace vorn::host {

class VORN_HOST_API ShaderStateStore {
  public:
    // The stored copy, or null; `size` (when given) receives its size, 0 when absent.
    void* get(std::string_view key, miInteger* size);
    // Copies `size` bytes; null data or size 0 removes the key. False for a negative size.
    bool set(std::string_view key, const void* data, miInteger size, miInteger lifetime);
    bool contains(std::string_view key) const;
    // The lifetime code the record was stored with; -1 when absent.
    miInteger lifetime(std::string_view key) const;
    void clear();

  private:
    struct Record {
        std::unique_ptr<std::string> key; // the map's key views this string
        std::unique_ptr<std::max_align_t[]> data;
        miInteger size = 0;
        miInteger lifetime = 0;
    };
    std::unordered_map<std::string_view, Record> records_;
};

} // namespace vorn::host
