// A mutex with a condition to wait on, for threads that wait for work other
// threads are doing. Built on the POSIX calls: the library starts no
// exceptions, and std::mutex reports a failed lock with one.
#pragma once

#include <pthread.h>

namespace kelo {

class WaitLock {
  public:
    WaitLock() = default;
    ~WaitLock();
    WaitLock(const WaitLock&) = delete;
    WaitLock& operator=(const WaitLock&) = delete;

    // Wakes every thread waiting on the lock; call it after the change they
    // wait for, holding the lock or after having held it.
    void wakeAll();

    // Holds the lock while it lives.
    class Held {
      public:
        explicit Held(WaitLock& lock);
        ~Held();
        Held(const Held&) = delete;
        Held& operator=(const Held&) = delete;

        // Lets go of the lock until woken, then holds it again.
        void wait();
        // Lets go of the lock while the caller works without it.
        void release();
        void retake();

      private:
        WaitLock& lock_;
        bool held_ = true;
    };

  private:
    pthread_mutex_t mutex_ = PTHREAD_MUTEX_INITIALIZER;
    pthread_cond_t changed_ = PTHREAD_COND_INITIALIZER;
};

} // namespace kelo
