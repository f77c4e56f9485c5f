// Scripts behind value connections, for unit tests: a parameter connected to a
// plain value (ShaderInstances::connectValue) evaluates to the value's bytes;
// when a script is set for the value's tag it then runs on the evaluating state
// and may rewrite those bytes for this evaluation, or act as the shader the
// parameter stands for (for example write into the frame-buffer levels).
#pragma once

#include "vorn/mi_state.h"

#include <cstddef>
#include <functional>
#include <map>
#include <mutex>

namespace vorn::test {

using EvaluationScript = std::function<void(void* result, size_t size, miState* state)>;

class ScriptedEvaluations {
  public:
    void set(miTag value, EvaluationScript script);
    // The value's script; empty when it has none.
    EvaluationScript find(miTag value) const;
    void clear();

  private:
    mutable std::mutex mutex_;
    std::map<miTag, EvaluationScript> scripts_;
};

} // namespace vorn::test
