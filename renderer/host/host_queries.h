// The host's own answers of mi_query, from the state, the database and the
// scene. Unknown codes answer false.
#pragma once

#include "vorn/mi_state.h"

namespace vorn::host {

miBoolean answerQuery(miInteger code, miState* state, miTag tag, void* result);

} // namespace vorn::host
