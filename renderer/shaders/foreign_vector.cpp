// A constant vector of another library.
#include "standin_shaders.h"

STANDIN_VERSION(foreignVector)

KELO_SHADER(foreignVector, miVector* result, miState* state, const ForeignVectorParameters* paras) {
    if (result == nullptr || state == nullptr || paras == nullptr) {
        return miFALSE;
    }
    *result = paras->value;
    return miTRUE;
}
