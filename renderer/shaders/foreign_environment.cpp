// A constant environment of another library.
#include "standin_shaders.h"

// Copies the parameter colour, alpha included, whatever the ray's direction; a null pointer gives
// miFALSE and leaves the result untouched.
STANDIN_SHADER(foreignEnvironment) {
    auto* result = static_cast<miColor*>(resultPointer);
    const auto* paras = static_cast<const ForeignEnvironmentParameters*>(parameterBlock);
    if (result == nullptr || state == nullptr || paras == nullptr) {
        return miFALSE;
    }
    *result = paras->color;
    return miTRUE;
}
