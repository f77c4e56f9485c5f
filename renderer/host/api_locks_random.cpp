// The renderer's locks and random numbers.
#include "host.h"
#include "quasi_random_sampler.h"
#include "vorn/mi_shader_api.h"

namespace {

void reportBadLock(const char* function) {
    vorn::host::Host::instance().errors().report(vorn::host::Misuse::badArgument,
                                                 std::string(function) + ": not a lock");
}

} // namespace

extern "C" {

void mi_init_lock(miLock* lock) {
    if (lock == nullptr) {
        reportBadLock("mi_init_lock");
        return;
    }
    *lock = vorn::host::Host::instance().locks().create(true);
}

// The handle is cleared only after the lock was destroyed, so a later mi_lock through the same
// variable is reported instead of touching a destroyed mutex.
void mi_delete_lock(miLock* lock) {
    if (lock == nullptr || !vorn::host::Host::instance().locks().destroy(*lock)) {
        reportBadLock("mi_delete_lock");
        return;
    }
    *lock = nullptr;
}

// The handle is dereferenced without a lookup, so a non-null one must come from mi_init_lock and
// not have been deleted since.
void mi_lock(miLock lock) {
    if (lock == nullptr) {
        reportBadLock("mi_lock");
        return;
    }
    lock->mutex.lock();
}

void mi_unlock(miLock lock) {
    if (lock == nullptr) {
        reportBadLock("mi_unlock");
        return;
    }
    lock->mutex.unlock();
}

// Draws from the generator that mi_srandom seeds, so reseeding changes the numbers that follow
// here.
double mi_random(void) {
    return vorn::host::Host::instance().random().next();
}

void mi_srandom(long seed) {
    vorn::host::Host::instance().random().seed(seed);
}

miBoolean mi_sample(double* samples, miInteger* instance, miState* state, miUint dimension, miUint* count) {
    return vorn::host::quasiRandomSample(samples, instance, state, dimension, count) ? miTRUE : miFALSE;
}

} // extern "C"
