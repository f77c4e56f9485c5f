/*
 * Fills the renderer's irradiance-options record from an object's user-data block or from the
 * render options. The size word tells the two outcomes apart: a filled record carries the full
 * size, and one left at 0 means that the object has no options, so callers test it before use.
 */
#include "shading/keloObjectIrradianceOptions.h"

#include "kelo/keloConstants.h"
#include "kelo/keloUserData.h"
#include "services/keloUserDataSize.h"

#include <cstring>

namespace {

// Copies field by field because the layouts differ: the block spends a whole word on view and on
// presampleDensity, the record one byte each.
IrradianceOptions optionsFromUserData(const VornObjectUserData& data) {
    IrradianceOptions options{};
    options.size = IRRADIANCE_OPTIONS_SIZE;
    options.finalGatherRays = data.finalGatherRays;
    options.maxRadius = data.maxRadius;
    options.minRadius = data.minRadius;
    options.view = data.view;
    options.presampleDensity = data.presampleDensity;
    options.diffuseBounces = data.diffuseBounces;
    options.falloffStop = data.falloffStop;
    options.filter = data.filter;
    options.falloffStart = data.falloffStart;
    options.reserved0 = data.reserved0;
    options.reserved1 = data.reserved1;
    return options;
}

} // namespace

void getObjectUserData(IrradianceOptions* options, miState* state) {
    if (options == nullptr) {
        return;
    }
    *options = IrradianceOptions{};
    if (state == nullptr || state->instance == 0) {
        return;
    }
    miTag element = 0;
    const void* data = get_userdata(VORN_MAGIC, miDB_OBJECT, state->instance, &element, nullptr);
    if (data == nullptr) {
        return;
    }
    // A block too short for the options is taken as one without them.
    if (kelo::userDataSize(data) >= static_cast<miInteger>(sizeof(VornObjectUserData))) {
        VornObjectUserData block{};
        // The copy gives a properly aligned block that no longer depends on the pinned data.
        std::memcpy(&block, data, sizeof block);
        if (block.irradianceOverride == 1) {
            *options = optionsFromUserData(block);
        }
    }
    // Reached for each block that was found, also one that is too short or has no override, so the
    // pin is released every time.
    mi_db_unpin(element);
}

namespace kelo {

IrradianceOptions irradianceOptionsFromRenderer(const miOptions& renderOptions) {
    IrradianceOptions options{};
    options.size = IRRADIANCE_OPTIONS_SIZE;
    options.finalGatherRays = renderOptions.fgRays;
    options.maxRadius = renderOptions.fgMaxRadius;
    options.minRadius = renderOptions.fgMinRadius;
    options.view = renderOptions.fgView;
    options.presampleDensity = renderOptions.fgPresampleDensity;
    options.diffuseBounces = renderOptions.fgDiffuseBounces;
    options.falloffStop = renderOptions.fgFalloffStop;
    options.filter = renderOptions.fgFilter;
    options.falloffStart = renderOptions.fgFalloffStart;
    // reserved0 stays 0 from the initialisation above; only this one needs a value of its own.
    options.reserved1 = -1.0f;
    return options;
}

} // namespace kelo
