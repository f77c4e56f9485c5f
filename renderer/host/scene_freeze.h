// While rendering, the scene's items, shader instances and frame-buffer
// collections are frozen: nothing is added or removed, so render threads
// read them without taking a lock (pin counts stay exact, as atomics).
#pragma once

#include "host_api.h"

namespace vorn::host {

class Host;

class VORN_HOST_API SceneFreeze {
  public:
    explicit SceneFreeze(Host& host);
    ~SceneFreeze();
    SceneFreeze(const SceneFreeze&) = delete;
    SceneFreeze& operator=(const SceneFreeze&) = delete;

  private:
    void setFrozen(bool frozen);
    Host& host_;
};

} // namespace vorn::host
