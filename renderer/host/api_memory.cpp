// The renderer's memory functions, backed by the host's memory manager.
#include "host.h"
#include "vorn/mi_shader_api.h"

namespace {

vorn::host::MemoryManager& memory() {
    return vorn::host::Host::instance().memory();
}

} // namespace

extern "C" {

void* mi_mem_int_allocate(const char* file, int line, size_t size) {
    return memory().allocate(file, line, size);
}

void* mi_mem_int_reallocate(const char* file, int line, void* mem, size_t size) {
    return memory().reallocate(file, line, mem, size);
}

void mi_mem_int_release(const char* file, int line, void* mem) {
    memory().release(file, line, mem);
}

// The block size is fixed here for the life of the pool: the allocation calls below take only the
// pool, and no size.
miMemblk mi_mem_int_blkcreate(const char* file, int line, size_t blockSize) {
    return memory().createPool(file, line, blockSize);
}

void* mi_mem_blkallocate(miMemblk pool) {
    return memory().poolAllocate(pool);
}

// Makes the same pool call as mi_mem_blkallocate, just as the two release functions share
// poolRelease. Blocks from either allocation function can therefore go back through either release
// function.
void* mi_mem_blkfallocate(miMemblk pool) {
    return memory().poolAllocate(pool);
}

void mi_mem_blkrelease(miMemblk pool, void* block) {
    memory().poolRelease(pool, block);
}

void mi_mem_blkfrelease(miMemblk pool, void* block) {
    memory().poolRelease(pool, block);
}

void mi_mem_blkdelete(miMemblk pool) {
    memory().deletePool(pool);
}

} // extern "C"
