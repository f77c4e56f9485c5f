// Shared and exclusive holds on the buckets of a hashed scatter cache, kept in
// the cache's holder list under its holder lock. Readers of a bucket share it;
// a writer refilling it holds it alone. A full list makes a new holder wait for
// a free entry; a waiting holder sleeps until a hold ends or turns reader.
#pragma once

#include "scatter/keloScatterCache.h"

namespace kelo {

enum class BucketHold { reader, writer };

// Waits until the bucket can be held that way and the list has room, then
// records the hold.
void holdBucket(ScatterCache& cache, miInteger bucket, BucketHold hold);

void releaseBucket(ScatterCache& cache, miInteger bucket, BucketHold hold);

// Turns this thread's writer hold into a reader hold.
void downgradeBucket(ScatterCache& cache, miInteger bucket);

} // namespace kelo
