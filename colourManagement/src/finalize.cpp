/*
 * Turns a transform resolved by the cache into one that can process pixels. finalize accepts a
 * single combination of pixel format and flags, asks OpenColorIO for an optimised CPU processor
 * and wraps it in a PixelTransform, whose apply then runs that processor one pixel at a time.
 * Exceptions from either step come back as a failed TintStatus.
 */
#include "exception_status.h"
#include "looked_up_transform.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>

namespace OCIO = OCIO_NAMESPACE;

namespace tintaris {
namespace {

// A transform prepared for RGBA pixels of 32-bit floats.
class PixelTransform final : public Transform {
  public:
    explicit PixelTransform(OCIO::ConstCPUProcessorRcPtr prepared) : processor(std::move(prepared)) {}

    TintStatus apply(const float* src, const ROI& region, float* dst) const noexcept override {
        if (src == nullptr || dst == nullptr) {
            return TintStatus::failure("no pixels to transform");
        }
        try {
            for (std::size_t pixel = 0; pixel < region.pixelCount(); ++pixel) {
                float* out = dst + 4 * pixel;
                // applyRGBA works in place, so the pixel has to be in dst first. When src and dst
                // are the same pixels the copy is skipped, because memcpy must not be given
                // overlapping ranges.
                if (out != src + 4 * pixel) {
                    std::memcpy(out, src + 4 * pixel, 4 * sizeof(float));
                }
                processor->applyRGBA(out);
            }
            return TintStatus();
        } catch (...) {
            return statusOfCurrentException();
        }
    }

  private:
    const OCIO::ConstCPUProcessorRcPtr processor;
};

TintStatus unsupported(const char* what, unsigned value) noexcept {
    char text[96];
    std::snprintf(text, sizeof text, "unsupported %s 0x%x", what, value);
    return TintStatus::failure(text);
}

} // namespace

TintStatus finalize(const TransformPtr& source, unsigned sourceFormat, unsigned destinationFormat,
                    unsigned optimizerFlags, unsigned resolveFlags, TransformPtr& result) noexcept {
    // The cast also gives null for an empty handle and for a transform that is already finalised,
    // so both are refused here.
    const auto* lookedUp = dynamic_cast<const LookedUpTransform*>(source.get());
    if (lookedUp == nullptr) {
        return TintStatus::failure("only a transform from the cache can be finalized");
    }
    if (sourceFormat != PIXEL_FORMAT_RGBA_F32 || destinationFormat != PIXEL_FORMAT_RGBA_F32) {
        return unsupported("pixel format",
                           sourceFormat != PIXEL_FORMAT_RGBA_F32 ? sourceFormat : destinationFormat);
    }
    if (optimizerFlags != OPTIMIZE_DEFAULT) {
        return unsupported("optimizer flags", optimizerFlags);
    }
    if (resolveFlags != RESOLVE_NONE) {
        return unsupported("resolve flags", resolveFlags);
    }
    try {
        auto prepared = lookedUp->processor->getOptimizedCPUProcessor(
            OCIO::BIT_DEPTH_F32, OCIO::BIT_DEPTH_F32, OCIO::OPTIMIZATION_DEFAULT);
        // Assigned last: a failure leaves result as it was, and since result may be source itself,
        // the assignment may release the object lookedUp points to.
        result = TransformPtr(std::make_shared<PixelTransform>(std::move(prepared)));
        return TintStatus();
    } catch (...) {
        return statusOfCurrentException();
    }
}

} // namespace tintaris
