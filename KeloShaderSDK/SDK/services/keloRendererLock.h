// Holds one of the renderer's locks for a scope, so that every return path
// releases it.
#pragma once

#include "vorn/mi_shader_api.h"

namespace kelo {

class RendererLock {
  public:
    explicit RendererLock(miLock held) : lock(held) { mi_lock(lock); }
    ~RendererLock() { mi_unlock(lock); }
    RendererLock(const RendererLock&) = delete;
    RendererLock& operator=(const RendererLock&) = delete;

  private:
    miLock lock;
};

} // namespace kelo
