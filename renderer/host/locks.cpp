/*
 * Keeps the address of each live lock record in one of two sets, one per owner, so that a handle
 * is deleted only while a set still lists it. The sets are touched only under the registry's own
 * mutex, not the one inside a record.
 */
#include "locks.h"

namespace vorn::host {

LockRegistry::~LockRegistry() {
    clear();
}

miLock LockRegistry::create(bool libraryOwned) {
    miLock lock = new miLockRecord();
    std::lock_guard<std::mutex> guard(mutex_);
    (libraryOwned ? library_ : host_).insert(lock);
    return lock;
}

bool LockRegistry::destroy(miLock lock) {
    std::lock_guard<std::mutex> guard(mutex_);
    // The host set is tried only when the library set had nothing to erase; a handle in neither
    // returns before the delete.
    if (library_.erase(lock) == 0 && host_.erase(lock) == 0) {
        return false;
    }
    delete lock;
    return true;
}

bool LockRegistry::contains(miLock lock) const {
    std::lock_guard<std::mutex> guard(mutex_);
    return library_.count(lock) == 1 || host_.count(lock) == 1;
}

size_t LockRegistry::libraryLocks() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return library_.size();
}

void LockRegistry::clear() {
    std::lock_guard<std::mutex> guard(mutex_);
    for (miLock lock : library_) {
        delete lock;
    }
    for (miLock lock : host_) {
        delete lock;
    }
    library_.clear();
    host_.clear();
}

} // namespace vorn::host
