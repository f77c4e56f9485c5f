// The scene database: tagged items of raw, zeroed data (strings, user-data
// elements, objects, instances, lights, cameras, materials, shader instances).
// Access pins an item and unpin releases it; the pin count of each item can be
// inspected, and misuse goes to the host's error report. While frozen (during a
// render) no item is created and every read takes no lock; each thread then
// keeps the pins it takes in a ledger of its own, merged when its render ends,
// so that render threads never write a shared count per access.
#pragma once

#include "error_report.h"
#include "host_api.h"
#include "vorn/mi_codes.h"
#include "vorn/mi_types.h"

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace vorn::host {

// An item's type, size and data, read in one lookup.
struct ItemView {
    miInteger type = miDB_NONE;
    size_t size = 0;
    void* data = nullptr;
};

struct PinnedItem {
    miTag tag;
    int pins;
};

class VORN_HOST_API Database {
  public:
    explicit Database(ErrorReport& errors) : errors_(errors) {}

    // A new item of `size` zeroed bytes (16-byte aligned); its tag is never 0, except
    // when the database is frozen (reported).
    miTag create(miInteger type, size_t size);
    // A NUL-terminated string item.
    miTag createString(const std::string& text);
    // A user-data element (type 34): the miUserdata header, then `size` bytes of data at byte 24.
    miTag createUserData(const void* data, size_t size, miTag next = 0, miTag label = 0);

    // An item whose bytes `make` gives when the item's data, access or size is
    // first asked for, once whichever threads ask together: a sphere's
    // tessellation is then made only in the scenes whose shaders walk it.
    miTag createDeferred(miInteger type, std::function<std::vector<unsigned char>()> make);

    bool contains(miTag tag) const;
    miInteger type(miTag tag) const; // miDB_NONE for an unknown tag
    size_t size(miTag tag) const;    // 0 for an unknown tag
    // The item's data without pinning (for the host and tests); null for an unknown tag.
    void* data(miTag tag) const;
    // All three at once; the empty view for an unknown tag.
    ItemView view(miTag tag) const;

    // Pins the item; null (reported) for an unknown tag, null for tag 0.
    void* access(miTag tag);
    void unpin(miTag tag);
    int pins(miTag tag) const;
    std::vector<PinnedItem> pinnedItems() const;

    void clear();
    void setFrozen(bool frozen);
    // The calling thread's pins of the current freeze go into the items' counts.
    // A render thread calls it before it ends.
    void mergeThreadPins();

  private:
    struct Item {
        miInteger type;
        size_t size;
        std::unique_ptr<std::max_align_t[]> data;
        std::atomic<int> pins{0};
        bool deferred = false;                            // its bytes are made when first reached
        std::function<std::vector<unsigned char>()> make; // until then, what makes them
        std::once_flag made;
    };
    static void allocate(Item& item, size_t size);
    // The item as it is, deferred bytes not made.
    const Item* lookUp(miTag tag) const;
    const Item* find(miTag tag) const;
    Item* find(miTag tag);
    // Holds the mutex unless the database is frozen.
    std::unique_lock<std::mutex> readLock() const;
    // The calling thread's pins per tag - 1 while frozen, else null.
    std::vector<int>* threadPins() const;

    ErrorReport& errors_;
    mutable std::mutex mutex_;
    std::vector<std::unique_ptr<Item>> items_; // tag = index + 1
    std::atomic<bool> frozen_{false};
    std::atomic<unsigned long long> freezes_{0}; // tells one freeze's ledgers from the next
};

} // namespace vorn::host
