#include "scene_motion.h"

#include "matrix_math.h"
#include "sample_hash.h"

#include <cstdint>

namespace vorn::host {

namespace {

// An offset in [0, 1) per pixel, so that neighbouring pixels sample the shutter at other times.
double pixelOffset(int x, int y) {
    return hashToUnit(static_cast<uint32_t>(x), static_cast<uint32_t>(y), SampleSalt::shutterTime);
}

// Sample times follow the radical inverse in base 3, spread over the shutter for
// any number of samples and independent of the positions within the pixel
// (stratified along x, base 2 along y).
double radicalInverseBase3(unsigned n) {
    double value = 0.0;
    for (double factor = 1.0 / 3.0; n > 0; n /= 3, factor /= 3.0) {
        value += (n % 3) * factor;
    }
    return value;
}

miVector difference(const miVector& a, const miVector& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

// Where the point of the object that lies at `point` at the time is at another time.
struct PathEnds {
    miVector open;
    miVector close;
};

bool objectPath(const miVector& point, double time, double open, double close, const Movement& object,
                PathEnds& path) {
    miMatrix now, inverse, at;
    matrixAt(object, time, now);
    if (!invertMatrix(inverse, now)) {
        return false;
    }
    const miVector local = transformPoint(point, inverse);
    matrixAt(object, open, at);
    path.open = transformPoint(local, at);
    matrixAt(object, close, at);
    path.close = transformPoint(local, at);
    return true;
}

// The point relative to the camera at the time, in camera space.
bool seenFromCamera(const miVector& point, const Movement& camera, double time, miVector& seen) {
    miMatrix toWorld, toCamera;
    matrixAt(camera, time, toWorld);
    if (!invertMatrix(toCamera, toWorld)) {
        return false;
    }
    seen = transformPoint(point, toCamera);
    return true;
}

} // namespace

Movement movementBetween(const miMatrix start, const miMatrix end) {
    Movement movement{};
    for (int k = 0; k < 16; ++k) {
        movement.start[k] = start[k];
        movement.change[k] = end[k] - start[k];
    }
    return movement;
}

void matrixAt(const Movement& movement, double time, miMatrix out) {
    for (int k = 0; k < 16; ++k) {
        out[k] = static_cast<miScalar>(movement.start[k] + time * movement.change[k]);
    }
}

void SceneMotion::setShutter(double open, double close) {
    on_ = true;
    open_ = open;
    close_ = close;
}

double SceneMotion::sampleTime(int x, int y, int sample) const {
    if (!on_ || sample < 0) {
        return 0.0;
    }
    double fraction = radicalInverseBase3(static_cast<unsigned>(sample)) + pixelOffset(x, y);
    fraction -= static_cast<int>(fraction);
    return open_ + fraction * (close_ - open_);
}

miVector SceneMotion::displacement(const miVector& point, double time, const Movement* object) const {
    const miVector still{0.0f, 0.0f, 0.0f};
    if (!on_ || (object == nullptr && !camera_)) {
        return still;
    }
    PathEnds path{point, point};
    if (object != nullptr && !objectPath(point, time, open_, close_, *object, path)) {
        return still;
    }
    if (!camera_) {
        return difference(path.close, path.open);
    }
    miVector seenOpen, seenClose;
    if (!seenFromCamera(path.open, *camera_, open_, seenOpen) ||
        !seenFromCamera(path.close, *camera_, close_, seenClose)) {
        return still;
    }
    // Back into internal space through the camera's transformation at time 0, which the
    // renderer's camera-space conversions use.
    return transformVector(difference(seenClose, seenOpen), camera_->start);
}

} // namespace vorn::host
