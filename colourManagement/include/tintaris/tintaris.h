// The colour-management library: transforms are looked up by name in a
// process-wide cache, finalised for a pixel format, then applied to pixels.
// No function throws; every failure comes back as a TintStatus with its text.
#pragma once

#include <cstddef>
#include <memory>

#define TINTARIS_API __attribute__((visibility("default")))

namespace tintaris {

// Pixel format of one pixel of four 32-bit floats, red, green, blue, alpha.
inline constexpr unsigned PIXEL_FORMAT_RGBA_F32 = 0x2001f;
// Optimiser flags: the library's default optimisation.
inline constexpr unsigned OPTIMIZE_DEFAULT = 40;
// Resolve flags: no further resolution.
inline constexpr unsigned RESOLVE_NONE = 0;

// Outcome of a library call: a success flag and, on failure, an error text.
class TINTARIS_API TintStatus {
  public:
    TintStatus() noexcept;
    static TintStatus failure(const char* message) noexcept;

    explicit operator bool() const noexcept { return ok; }
    // The failure's text; empty on success.
    const char* getErrorMessage() const noexcept { return message; }

  private:
    bool ok;
    char message[256];
};

// A rectangular region of pixels.
class TINTARIS_API ROI {
  public:
    ROI(int width, int height) noexcept;
    std::size_t pixelCount() const noexcept { return pixels; }

  private:
    std::size_t pixels;
};

// A colour transform. Once finalised it never changes, so it may be applied
// from several threads at once.
class TINTARIS_API Transform {
  public:
    virtual ~Transform();
    // Transforms the region's pixels of src into dst (four floats per pixel);
    // src and dst may be the same pixels.
    virtual TintStatus apply(const float* src, const ROI& region, float* dst) const noexcept = 0;
};

// Shared handle of a transform; empty when default-constructed.
class TINTARIS_API TransformPtr {
  public:
    TransformPtr() noexcept = default;
    explicit TransformPtr(std::shared_ptr<const Transform> transform) noexcept;

    const Transform* get() const noexcept { return transform.get(); }
    const Transform* operator->() const noexcept { return transform.get(); }
    explicit operator bool() const noexcept { return transform != nullptr; }

  private:
    std::shared_ptr<const Transform> transform;
};

class TINTARIS_API TransformCache {
  public:
    // Fills the handle with the transform known under the name. The name is a
    // lookup key only, never a path.
    static TintStatus getTransform(const char* name, TransformPtr& transform) noexcept;
};

// Prepares a looked-up transform for pixels of the given formats and stores the
// result in result (which may be source itself).
TINTARIS_API TintStatus finalize(const TransformPtr& source, unsigned sourceFormat,
                                 unsigned destinationFormat, unsigned optimizerFlags, unsigned resolveFlags,
                                 TransformPtr& result) noexcept;

} // namespace tintaris
