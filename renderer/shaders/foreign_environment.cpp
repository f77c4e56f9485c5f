// A constant environment of another library.
#include "standin_shaders.h"

STANDIN_VERSION(foreignEnvironment)

KELO_SHADER(foreignEnvironment, miColor* result, miState* state, const ForeignEnvironmentParameters* paras) {
    if (result == nullptr || state == nullptr || paras == nullptr) {
        return miFALSE;
    }
    *result = paras->color;
    return miTRUE;
}
