// A constant environment of the tests' own, for the materials that call the
// environment shader themselves.
#include "foundation/keloExport.h"
#include "vorn/mi_state.h"

struct ProbeEnvironmentParameters {
    miColor color;
};

KELO_C_EXPORT int probeEnvironment_version() {
    return 2;
}

KELO_SHADER(probeEnvironment, miColor* result, miState* state, const ProbeEnvironmentParameters* paras) {
    if (result == nullptr || state == nullptr || paras == nullptr) {
        return miFALSE;
    }
    *result = paras->color;
    return miTRUE;
}
