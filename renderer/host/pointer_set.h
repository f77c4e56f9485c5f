// A set of pointers in one open-addressed table (linear probing, entries
// shifted back on removal): adding and removing allocate nothing until the
// table grows.
#pragma once

#include "host_api.h"

#include <cstddef>
#include <vector>

namespace vorn::host {

class VORN_HOST_API PointerSet {
  public:
    // False when the pointer is there already.
    bool insert(void* pointer);
    // False when the pointer is not there.
    bool erase(void* pointer);
    size_t size() const { return count_; }
    void clear();

    template <typename Visit> void forEach(Visit visit) const {
        for (void* pointer : slots_) {
            if (pointer != nullptr) {
                visit(pointer);
            }
        }
    }

  private:
    size_t home(const void* pointer) const;
    // The slot holding the pointer, or the empty slot where it would go.
    size_t slotOf(const void* pointer) const;
    void grow();

    std::vector<void*> slots_; // a power of two of them, at most half full
    size_t count_ = 0;
};

} // namespace vorn::host
