// A transform as the cache hands it out: resolved, but not yet prepared for a
// pixel format, so it cannot be applied.
#pragma once

#include "tintaris/tintaris.h"

#include <OpenColorIO/OpenColorIO.h>
#include <utility>

namespace tintaris {

class LookedUpTransform final : public Transform {
  public:
    explicit LookedUpTransform(OCIO_NAMESPACE::ConstProcessorRcPtr resolved)
        : processor(std::move(resolved)) {}

    TintStatus apply(const float*, const ROI&, float*) const noexcept override {
        return TintStatus::failure("the transform has not been finalized for a pixel format");
    }

    const OCIO_NAMESPACE::ConstProcessorRcPtr processor;
};

} // namespace tintaris
