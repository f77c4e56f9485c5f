/*
 * Decides, by walking the chain of parent states, whether a ray has used up its depth budget, the
 * smaller of the refraction and trace depths. The transparency walk charges for every state it
 * passes, the shadow walk for shadow rays alone.
 */
#include "shading/keloDepthBudget.h"

#include <algorithm>

namespace kelo {

namespace {

// Without options nothing may be seen through.
miInteger depthBudget(const miState* state) {
    const miOptions* options = state->options;
    return options != nullptr ? std::min(options->refractionDepth, options->traceDepth) : 0;
}

} // namespace

bool transparencyBudgetSpent(const miState* state) {
    if (state == nullptr) {
        return false;
    }
    miInteger budget = depthBudget(state);
    // With a budget of 2, a transparent grandparent finds 0 left and is refused.
    for (const miState* s = state; s != nullptr; s = s->parent, --budget) {
        if (s->type == miRAY_TRANSPARENT && budget <= 0) {
            return true;
        }
    }
    return false;
}

bool shadowBudgetSpent(const miState* state) {
    if (state == nullptr) {
        return false;
    }
    miInteger budget = depthBudget(state);
    for (const miState* s = state; s != nullptr; s = s->parent) {
        if (s->type != miRAY_SHADOW) {
            continue;
        }
        // Tested before charging: a budget of 2 admits two shadow states and refuses the third.
        if (budget <= 0) {
            return true;
        }
        --budget;
    }
    return false;
}

} // namespace kelo
