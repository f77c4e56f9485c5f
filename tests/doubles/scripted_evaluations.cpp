/*
 * Keeps one script per value tag behind a mutex and hands out copies, so a caller runs its script
 * with the lock already released.
 */
#include "scripted_evaluations.h"

namespace vorn::test {

void ScriptedEvaluations::set(miTag value, EvaluationScript script) {
    std::lock_guard<std::mutex> lock(mutex_);
    scripts_[value] = std::move(script);
}

EvaluationScript ScriptedEvaluations::find(miTag value) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = scripts_.find(value);
    return found != scripts_.end() ? found->second : EvaluationScript();
}

void ScriptedEvaluations::clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    scripts_.clear();
}

} // namespace vorn::test
