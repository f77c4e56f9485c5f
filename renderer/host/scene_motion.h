// Motion while the shutter is open. A moving object or camera has an
// object-to-world matrix at time 0 and one at time 1; in between it is their
// blend, so each of its points moves on a straight line. The render sees the
// shutter interval [open, close] within [0, 1]: every eye sample takes a time
// in it, and the motion vector of a shaded point is its displacement from
// shutter open to shutter close as the camera sees it, in internal space.
#pragma once

#include "host_api.h"
#include "vorn/mi_types.h"

#include <optional>

namespace vorn::host {

struct Movement {
    miMatrix start;  // object to world at time 0
    miMatrix change; // the matrix at time 1 minus `start`, element by element
};

VORN_HOST_API Movement movementBetween(const miMatrix start, const miMatrix end);
// The blended matrix at the time.
VORN_HOST_API void matrixAt(const Movement& movement, double time, miMatrix out);

class VORN_HOST_API SceneMotion {
  public:
    // Turns motion on over the shutter interval; without it nothing moves.
    void setShutter(double open, double close);
    void setCamera(const Movement& camera) { camera_ = camera; }

    bool on() const { return on_; }
    const std::optional<Movement>& camera() const { return camera_; }

    // The time of a pixel's sample: the samples of a pixel spread over the
    // shutter, shifted by an offset of the pixel's own. 0 when off.
    double sampleTime(int x, int y, int sample) const;

    // The motion vector of a point of the object (null: one that does not
    // move) where it lies at the time; zero when motion is off.
    miVector displacement(const miVector& point, double time, const Movement* object) const;

  private:
    bool on_ = false;
    double open_ = 0.0;
    double close_ = 0.0;
    std::optional<Movement> camera_;
};

} // namespace vorn::host
