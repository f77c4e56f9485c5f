// The scene-wide records of the stand-in renderer: the options (with their
// named string options), the global lock, the scene box and the leaf list head.
#pragma once

#include "host_api.h"
#include "vorn/mi_state.h"

#include <map>
#include <string>

struct miStringOptions {
    std::map<std::string, bool> booleans;
};

namespace vorn::host {

class VORN_HOST_API Scene {
  public:
    Scene();
    miOptions& options() { return options_; }
    miStringOptions& stringOptions() { return stringOptions_; }
    void setBooleanOption(const std::string& name, bool value) { stringOptions_.booleans[name] = value; }

    miVector boxMin{};
    miVector boxMax{};
    miTag firstLeafInstance = 0; // answered by mi_rc_run_query 3; 0 fails it

    // Default options: ray tracing on, depth limits 4, no string options, empty box.
    void reset();

  private:
    miOptions options_{};
    miStringOptions stringOptions_;
};

} // namespace vorn::host
