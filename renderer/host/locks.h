// The renderer's locks (a real mutex behind each miLock). Locks the library
// creates are counted so that one never deleted shows up as a leak.
#pragma once

#include "host_api.h"
#include "vorn/mi_types.h"

#include <mutex>
#include <set>

struct miLockRecord {
    std::mutex mutex;
};

namespace vorn::host {

class VORN_HOST_API LockRegistry {
  public:
    ~LockRegistry();
    // `libraryOwned`: made by mi_init_lock, to be deleted by the library.
    miLock create(bool libraryOwned);
    // False for a lock this registry did not create.
    bool destroy(miLock lock);
    bool contains(miLock lock) const;
    size_t libraryLocks() const;
    void clear();

  private:
    mutable std::mutex mutex_;
    std::set<miLock> host_;
    std::set<miLock> library_;
};

} // namespace vorn::host
