/*
 * Wraps a POSIX mutex and condition; Held's flag tells its destructor whether release() has
 * already unlocked.
 */
#include "scatter/keloWaitLock.h"

namespace kelo {

WaitLock::~WaitLock() {
    pthread_cond_destroy(&changed_);
    pthread_mutex_destroy(&mutex_);
}

void WaitLock::wakeAll() {
    pthread_cond_broadcast(&changed_);
}

WaitLock::Held::Held(WaitLock& lock) : lock_(lock) {
    pthread_mutex_lock(&lock_.mutex_);
}

WaitLock::Held::~Held() {
    if (held_) {
        pthread_mutex_unlock(&lock_.mutex_);
    }
}

// POSIX allows waking without a broadcast, so the caller retests its condition in a loop.
void WaitLock::Held::wait() {
    pthread_cond_wait(&lock_.changed_, &lock_.mutex_);
}

void WaitLock::Held::release() {
    pthread_mutex_unlock(&lock_.mutex_);
    held_ = false;
}

void WaitLock::Held::retake() {
    pthread_mutex_lock(&lock_.mutex_);
    held_ = true;
}

} // namespace kelo
