// The traversal shader: does nothing and succeeds.
#include "keloUtilities.h"

KELO_SHADER_VERSION(keloTraversal)

KELO_C_EXPORT miBoolean keloTraversal(void*, miState*, void*) {
    return miTRUE;
}
