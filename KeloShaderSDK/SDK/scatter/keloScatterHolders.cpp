#include "scatter/keloScatterHolders.h"

#include "services/keloRendererLock.h"

#include <thread>

namespace kelo {

namespace {

// Entries are offset by one so that bucket 0 has a reader and a writer form.
miInteger entryOf(miInteger bucket, BucketHold hold) {
    return hold == BucketHold::reader ? bucket + 1 : -(bucket + 1);
}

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

bool tryHold(ScatterCache& cache, miInteger bucket, BucketHold hold) {
    RendererLock held(cache.lock);
    if (!mayHold(cache, bucket, hold)) {
        return false;
    }
    cache.holders[cache.holderCount++] = entryOf(bucket, hold);
    return true;
}

} // namespace

void holdBucket(ScatterCache& cache, miInteger bucket, BucketHold hold) {
    while (!tryHold(cache, bucket, hold)) {
        std::this_thread::yield();
    }
}

void releaseBucket(ScatterCache& cache, miInteger bucket, BucketHold hold) {
    RendererLock held(cache.lock);
    if (miInteger* entry = findEntry(cache, entryOf(bucket, hold))) {
        *entry = cache.holders[--cache.holderCount];
    }
}

void downgradeBucket(ScatterCache& cache, miInteger bucket) {
    RendererLock held(cache.lock);
    if (miInteger* entry = findEntry(cache, entryOf(bucket, BucketHold::writer))) {
        *entry = entryOf(bucket, BucketHold::reader);
    }
}

} // namespace kelo
