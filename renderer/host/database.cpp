/*
 * Stores items in a list and answers lookups through find, which also fills a deferred item on
 * first use. Reads take the mutex through readLock, or an empty lock while frozen, which works
 * because creation is refused then and the list cannot grow under a reader. Pins go to the item's
 * atomic count or, while frozen, to the calling thread's ledger. mergeThreadPins has to add that
 * ledger to the items before the freeze ends, since threadPins gives out no ledger afterwards.
 */
#include "database.h"

#include "vorn/mi_state.h"

#include <cstring>
#include <limits>

namespace vorn::host {

namespace {

std::string tagText(miTag tag) {
    return "tag " + std::to_string(tag);
}

// The pins one thread holds on the items of a frozen database, by tag - 1.
struct PinLedger {
    const void* database = nullptr;
    // Together with the database pointer this tells whether the ledger belongs to the current
    // freeze; pins left over from an earlier one must not count again.
    unsigned long long freeze = 0;
    std::vector<int> pins;
};

thread_local PinLedger pinLedger;

// Reports go out without the database lock.
void releaseLock(std::unique_lock<std::mutex>& lock) {
    if (lock.owns_lock()) {
        lock.unlock();
    }
}

} // namespace

void Database::setFrozen(bool frozen) {
    if (frozen) {
        // The number goes up before the flag is set, so a thread that sees the database frozen
        // also sees the new freeze's number and starts a fresh ledger.
        ++freezes_;
    }
    frozen_ = frozen;
}

std::vector<int>* Database::threadPins() const {
    if (!frozen_) {
        return nullptr;
    }
    const unsigned long long freeze = freezes_.load();
    if (pinLedger.database != this || pinLedger.freeze != freeze) {
        // One slot per item is enough for the whole freeze, as no item is created during it. Pins
        // of an older freeze that were not merged are dropped here.
        pinLedger = {this, freeze, std::vector<int>(items_.size(), 0)};
    }
    return &pinLedger.pins;
}

void Database::mergeThreadPins() {
    std::vector<int>* ledger = threadPins();
    for (size_t i = 0; ledger != nullptr && i < ledger->size(); ++i) {
        // Several render threads may merge at once, so the shared count is atomic. The slot is
        // then zeroed, which makes a second merge add nothing.
        items_[i]->pins += (*ledger)[i];
        (*ledger)[i] = 0;
    }
}

std::unique_lock<std::mutex> Database::readLock() const {
    // Callers hold the result for the whole lookup. The empty lock owns no mutex, which is why
    // releaseLock asks owns_lock before unlocking.
    return frozen_ ? std::unique_lock<std::mutex>() : std::unique_lock<std::mutex>(mutex_);
}

miTag Database::create(miInteger type, size_t size) {
    if (frozen_) {
        errors_.report(Misuse::badArgument, "the database is frozen while rendering: no item is created");
        return 0;
    }
    auto item = std::make_unique<Item>();
    item->type = type;
    allocate(*item, size);
    std::lock_guard<std::mutex> lock(mutex_);
    items_.push_back(std::move(item));
    // Taken after the push, the list's size is the new item's index plus one, so the first item
    // gets tag 1 and 0 stays free to mean no item.
    return static_cast<miTag>(items_.size());
}

void Database::allocate(Item& item, size_t size) {
    item.size = size;
    // Rounds up to whole aligned units while item.size keeps the requested size. If a unit is 32
    // bytes, 40 bytes give (40 + 31) / 32 = 2 units, 64 bytes. An empty item still gets one unit,
    // so its data pointer is not null.
    const size_t units = (size + sizeof(std::max_align_t) - 1) / sizeof(std::max_align_t);
    const size_t allocated = units == 0 ? 1 : units;
    item.data = std::make_unique<std::max_align_t[]>(allocated);
    // Value-initialisation leaves max_align_t's padding bytes as they were: zero every byte.
    std::memset(item.data.get(), 0, allocated * sizeof(std::max_align_t));
}

miTag Database::createDeferred(miInteger type, std::function<std::vector<unsigned char>()> make) {
    if (frozen_) {
        errors_.report(Misuse::badArgument, "the database is frozen while rendering: no item is created");
        return 0;
    }
    auto item = std::make_unique<Item>();
    item->type = type;
    item->deferred = true;
    item->make = std::move(make);
    std::lock_guard<std::mutex> lock(mutex_);
    items_.push_back(std::move(item));
    return static_cast<miTag>(items_.size());
}

miTag Database::createString(const std::string& text) {
    const miTag tag = create(miDB_STRING, text.size() + 1);
    if (tag == 0) {
        return 0;
    }
    // The lock that create took is already released. The pointer stays good while other items are
    // added, because growing the list moves only the owning pointers, not the data.
    std::memcpy(data(tag), text.c_str(), text.size() + 1);
    return tag;
}

miTag Database::createUserData(const void* payload, size_t size, miTag next, miTag label) {
    const miTag tag = create(miDB_USERDATA, sizeof(miUserdata) + size);
    if (tag == 0) {
        return 0;
    }
    auto* header = static_cast<miUserdata*>(data(tag));
    header->label = label;
    header->next = next;
    // dataSize is a signed 32-bit field, so a larger size is capped at its maximum instead of
    // turning negative; the item itself keeps the full size and the full payload.
    header->dataSize = size > static_cast<size_t>(std::numeric_limits<miInteger>::max())
                           ? std::numeric_limits<miInteger>::max()
                           : static_cast<miInteger>(size);
    if (payload != nullptr && size > 0) {
        std::memcpy(reinterpret_cast<unsigned char*>(header) + sizeof(miUserdata), payload, size);
    }
    return tag;
}

const Database::Item* Database::lookUp(miTag tag) const {
    if (tag == 0 || tag > items_.size()) {
        return nullptr;
    }
    return items_[tag - 1].get();
}

const Database::Item* Database::find(miTag tag) const {
    Item* item = tag == 0 || tag > items_.size() ? nullptr : items_[tag - 1].get();
    if (item != nullptr && item->deferred) {
        // Frozen readers hold no mutex, so call_once makes one thread build the bytes while the
        // others wait. Outside a freeze the mutex is held here, so `make` must not call back into
        // this database or it would deadlock. If `make` throws, the next reader tries again.
        std::call_once(item->made, [item] {
            const std::vector<unsigned char> bytes = item->make();
            allocate(*item, bytes.size());
            std::memcpy(item->data.get(), bytes.data(), bytes.size());
            item->make = nullptr;
        });
    }
    return item;
}

Database::Item* Database::find(miTag tag) {
    return const_cast<Item*>(static_cast<const Database*>(this)->find(tag));
}

bool Database::contains(miTag tag) const {
    const auto lock = readLock();
    return find(tag) != nullptr;
}

miInteger Database::type(miTag tag) const {
    const auto lock = readLock();
    // lookUp rather than find: asking for the type alone must not trigger the making of deferred
    // bytes.
    const Item* item = lookUp(tag);
    return item != nullptr ? item->type : miDB_NONE;
}

size_t Database::size(miTag tag) const {
    const auto lock = readLock();
    const Item* item = find(tag);
    return item != nullptr ? item->size : 0;
}

void* Database::data(miTag tag) const {
    const auto lock = readLock();
    const Item* item = find(tag);
    return item != nullptr ? item->data.get() : nullptr;
}

ItemView Database::view(miTag tag) const {
    const auto lock = readLock();
    const Item* item = find(tag);
    return item != nullptr ? ItemView{item->type, item->size, item->data.get()} : ItemView{};
}

void* Database::access(miTag tag) {
    if (tag == 0) {
        return nullptr;
    }
    std::unique_lock<std::mutex> lock = readLock();
    Item* item = find(tag);
    if (item == nullptr) {
        releaseLock(lock);
        errors_.report(Misuse::unknownTag, "mi_db_access: " + tagText(tag) + " names no item");
        return nullptr;
    }
    if (std::vector<int>* ledger = threadPins()) {
        ++(*ledger)[tag - 1];
    } else {
        ++item->pins;
    }
    return item->data.get();
}

void Database::unpin(miTag tag) {
    std::unique_lock<std::mutex> lock = readLock();
    Item* item = find(tag);
    if (item == nullptr) {
        releaseLock(lock);
        errors_.report(Misuse::unknownTag, "mi_db_unpin: " + tagText(tag) + " names no item");
        return;
    }
    std::vector<int>* ledger = threadPins();
    // The ledger goes first, then the shared count. With one pin from before the freeze and one
    // taken by this thread in it, the first unpin empties the ledger slot, the second lowers the
    // shared count, and a third is reported.
    if (ledger != nullptr && (*ledger)[tag - 1] > 0) {
        --(*ledger)[tag - 1];
        return;
    }
    // A pin from before the freeze.
    int pins = item->pins.load();
    // A failed exchange reloads `pins`, so threads releasing together cannot push the count below
    // zero. After a successful one `pins` still holds the old, positive value, so zero below means
    // there was nothing to release.
    while (pins > 0 && !item->pins.compare_exchange_weak(pins, pins - 1)) {
    }
    if (pins == 0) {
        releaseLock(lock);
        errors_.report(Misuse::unbalancedUnpin, "mi_db_unpin: " + tagText(tag) + " is not pinned");
    }
}

int Database::pins(miTag tag) const {
    const auto lock = readLock();
    const Item* item = find(tag);
    const std::vector<int>* ledger = threadPins();
    return item == nullptr ? 0 : item->pins.load() + (ledger != nullptr ? (*ledger)[tag - 1] : 0);
}

std::vector<PinnedItem> Database::pinnedItems() const {
    const auto lock = readLock();
    // During a freeze the result covers the shared counts and this thread's own pins; those of
    // other threads show up only once they have merged.
    const std::vector<int>* ledger = threadPins();
    std::vector<PinnedItem> pinned;
    for (size_t i = 0; i < items_.size(); ++i) {
        const int pins = items_[i]->pins + (ledger != nullptr ? (*ledger)[i] : 0);
        if (pins > 0) {
            pinned.push_back({static_cast<miTag>(i + 1), pins});
        }
    }
    return pinned;
}

void Database::clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    items_.clear();
}

} // namespace vorn::host
