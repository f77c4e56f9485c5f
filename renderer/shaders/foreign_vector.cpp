// A constant vector of another library.
#include "standin_shaders.h"

// The state is only checked for null, never read; the vector is copied as it stands, without being
// normalized.
STANDIN_SHADER(foreignVector) {
    auto* result = static_cast<miVector*>(resultPointer);
    const auto* paras = static_cast<const ForeignVectorParameters*>(parameterBlock);
    if (result == nullptr || state == nullptr || paras == nullptr) {
        return miFALSE;
    }
    *result = paras->value;
    return miTRUE;
}
