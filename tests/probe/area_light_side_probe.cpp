// Exports the light frame's back-side test of area shapes from the probe
// shaders, so that its suite can call it through the host.
#include "foundation/keloExport.h"
#include "lights/keloLightFrame.h"

KELO_C_EXPORT bool probeIsBehindAreaLight(miState* state) {
    return kelo::isBehindAreaLight(state);
}
