/*
 * Implements reader and writer holds as signed entries in one small unordered list. Taking, ending
 * and downgrading a hold all happen under the cache's holder lock, and the latter two wake every
 * waiter, which then checks the list again. A hold must be released in the form it has at that
 * time, since the entry is looked up by its sign.
 */
#include "scatter/keloScatterHolders.h"

namespace kelo {

namespace {

// Entries are offset by one so that bucket 0 has a reader and a writer form.
miInteger entryOf(miInteger bucket, BucketHold hold) {
    return hold == BucketHold::reader ? bucket + 1 : -(bucket + 1);
}

// Bucket 4 is listed as 5 for a reader and -5 for the writer. A new reader conflicts with -5
// alone, a new writer with both.
bool conflicts(miInteger entry, miInteger bucket, BucketHold hold) {
    const miInteger writer = entryOf(bucket, BucketHold::writer);
    return hold == BucketHold::reader ? entry == writer : entry == writer || entry == -writer;
}

bool mayHold(const ScatterCache& cache, miInteger bucket, BucketHold hold) {
    if (cache.holderCount >= SCATTER_HOLDER_ROOM) {
        return false;
    }
    for (miInteger k = 0; k < cache.holderCount; ++k) {
        if (conflicts(cache.holders[k], bucket, hold)) {
            return false;
        }
    }
    return true;
}

miInteger* findEntry(ScatterCache& cache, miInteger entry) {
    for (miInteger k = 0; k < cache.holderCount; ++k) {
        if (cache.holders[k] == entry) {
            return &cache.holders[k];
        }
    }
    return nullptr;
}

} // namespace

void holdBucket(ScatterCache& cache, miInteger bucket, BucketHold hold) {
    WaitLock::Held held(cache.holdersLock);
    while (!mayHold(cache, bucket, hold)) {
        held.wait();
    }
    cache.holders[cache.holderCount++] = entryOf(bucket, hold);
}

void releaseBucket(ScatterCache& cache, miInteger bucket, BucketHold hold) {
    const WaitLock::Held held(cache.holdersLock);
    // The last entry fills the gap, as order carries no meaning.
    if (miInteger* entry = findEntry(cache, entryOf(bucket, hold))) {
        *entry = cache.holders[--cache.holderCount];
        cache.holdersLock.wakeAll();
    }
}

// The entry changes in place, so no other writer can get in and refill the bucket before its
// reader has used it.
void downgradeBucket(ScatterCache& cache, miInteger bucket) {
    const WaitLock::Held held(cache.holdersLock);
    if (miInteger* entry = findEntry(cache, entryOf(bucket, BucketHold::writer))) {
        *entry = entryOf(bucket, BucketHold::reader);
        cache.holdersLock.wakeAll();
    }
}

} // namespace kelo
