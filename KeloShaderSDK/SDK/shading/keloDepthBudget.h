// Depth budgets of see-through materials: how deep a chain of transparency or
// shadow rays may see through them before they turn opaque. The budget is the
// smaller of the options' refraction and trace depths.
#pragma once

#include "vorn/mi_state.h"

namespace kelo {

// Walking up from the state (distance 0), the state at distance i has the
// budget B - i: true when a transparency ray among them has none left.
bool transparencyBudgetSpent(const miState* state);

// Every shadow ray of the chain takes one from the budget: true when a shadow
// ray finds it at 0.
bool shadowBudgetSpent(const miState* state);

} // namespace kelo
