/*
 * Counts a region's pixels in size_t, so that a large product does not overflow int, with 0 for a
 * non-positive side.
 */
#include "tintaris/tintaris.h"

#include <utility>

namespace tintaris {

ROI::ROI(int width, int height) noexcept
    : pixels(width > 0 && height > 0 ? static_cast<std::size_t>(width) * static_cast<std::size_t>(height)
                                     : 0) {}

Transform::~Transform() = default;

TransformPtr::TransformPtr(std::shared_ptr<const Transform> held) noexcept : transform(std::move(held)) {}

} // namespace tintaris
