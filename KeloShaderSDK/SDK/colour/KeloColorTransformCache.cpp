/*
 * Gives a shader instance a colour transform that is found by name, finalised for RGBA float
 * pixels and then applied to one colour per call. initTransform does the costly work under the
 * renderer's global lock and hands out a heap-held transform, which renderTransform uses without a
 * lock and releaseTransform deletes. "No transform" counts as success throughout, so a false
 * return means a real failure that has been reported.
 */
#include "colour/KeloColorTransformCache.h"

#include "foundation/keloParameters.h"
#include "services/keloRendererLock.h"
#include "services/keloStringItem.h"

#include <cstdio>
#include <new>

namespace {

// Text longer than 511 characters is cut by snprintf, and passing it through "%s" keeps a percent
// sign in the detail from being read as a format.
void reportFailure(const char* prefix, const char* detail) {
    char text[512];
    std::snprintf(text, sizeof text, "%s%s", prefix, detail);
    mi_error("%s", text);
}

// Finalises the looked-up transform in place; the status of the last call.
tintaris::TintStatus lookUpAndFinalize(const char* name, tintaris::TransformPtr& transform) {
    tintaris::TintStatus status = tintaris::TransformCache::getTransform(name, transform);
    // Finalising needs a found transform, so a failed lookup skips it and its own status is
    // returned.
    if (status) {
        status =
            tintaris::finalize(transform, tintaris::PIXEL_FORMAT_RGBA_F32, tintaris::PIXEL_FORMAT_RGBA_F32,
                               tintaris::OPTIMIZE_DEFAULT, tintaris::RESOLVE_NONE, transform);
    }
    return status;
}

// The region every call applies its transform to: one pixel.
const tintaris::ROI& onePixel() {
    static const tintaris::ROI region(1, 1);
    return region;
}

} // namespace

bool KeloColorTransformCache::initTransform(miState* state, const miTag* name,
                                            tintaris::TransformPtr*& transform) {
    if (state == nullptr) {
        return true;
    }
    // The library's cache is shared by every render thread.
    kelo::RendererLock lock(state->globalLock);
    if (name == nullptr || *name == 0) {
        return true;
    }
    const kelo::StringItem text(state, kelo::readParameter(state, *name));
    if (text.empty()) {
        return true;
    }
    if (text.terminated() == nullptr) {
        mi_error("%s",
                 "KeloColorTransformCache::initTransform: the transform name does not end inside its string");
        return false;
    }
    // From here until the handover below this function owns the holder, so each failing path must
    // delete it.
    auto* created = new (std::nothrow) tintaris::TransformPtr();
    if (created == nullptr) {
        mi_error("%s", "KeloColorTransformCache::initTransform: failed to alllocate a color transform");
        return false;
    }
    const tintaris::TintStatus status = lookUpAndFinalize(text.terminated(), *created);
    if (!status) {
        delete created;
        reportFailure("KeloColorTransformCache::initTransform: ", status.getErrorMessage());
        return false;
    }
    transform = created;
    return true;
}

bool KeloColorTransformCache::renderTransform(miState*, miColor& color,
                                              const tintaris::TransformPtr* transform) {
    // Covers both a missing holder and a holder that points to no transform.
    if (transform == nullptr || !*transform) {
        return true;
    }
    float pixel[4] = {color.r, color.g, color.b, color.a};
    const tintaris::TintStatus status = (*transform)->apply(pixel, onePixel(), pixel);
    if (!status) {
        // A failed apply may leave a half-converted pixel: the colour keeps its value.
        reportFailure("KeloColorTransformCache::renderTransform: ", status.getErrorMessage());
        return false;
    }
    color = miColor{pixel[0], pixel[1], pixel[2], pixel[3]};
    return true;
}

// The pointer is passed by value, so the caller's copy dangles afterwards and must not be used or
// released again; null is harmless.
bool KeloColorTransformCache::releaseTransform(tintaris::TransformPtr* transform) {
    delete transform;
    return true;
}
