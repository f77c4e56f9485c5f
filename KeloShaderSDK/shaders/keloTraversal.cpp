// The traversal shader: does nothing and succeeds.
#include "framework/keloUtilities.h"

KELO_SHADER_VERSION(keloTraversal)

KELO_SHADER(keloTraversal, void*, miState*, void*) {
    return miTRUE;
}
