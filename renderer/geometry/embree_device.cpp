#include "embree_device.h"

#include <cstdio>
#include <stdexcept>
#include <string>

namespace vorn::geometry {

namespace {

void reportError(void*, RTCError code, const char* message) {
    std::fprintf(stderr, "Embree error %d: %s\n", static_cast<int>(code), message != nullptr ? message : "");
}

// Scenes are built with every core: the bounds callbacks Embree's workers make
// only read shapes that were complete before the build began. The thread
// sanitizer cannot follow the hand-over inside Embree's task library, so a
// build made for it commits on the one thread that made the shapes.
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VORN_THREAD_SANITIZER
#endif
#endif
#if defined(__SANITIZE_THREAD__) || defined(VORN_THREAD_SANITIZER)
constexpr const char* deviceConfig = "threads=1";
#else
constexpr const char* deviceConfig = ""; // Embree's default: a worker per hardware thread
#endif

// Released when the process ends.
struct Device {
    Device() : device(rtcNewDevice(deviceConfig)) {
        if (device == nullptr) {
            const RTCError error = rtcGetDeviceError(nullptr);
            throw std::runtime_error(error == RTC_ERROR_OUT_OF_MEMORY
                                         ? std::string("cannot start Embree: out of memory")
                                         : "cannot start Embree: error " +
                                               std::to_string(static_cast<int>(error)));
        }
        rtcSetDeviceErrorFunction(device, reportError, nullptr);
    }
    ~Device() { rtcReleaseDevice(device); }
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    RTCDevice device;
};

} // namespace

RTCDevice embreeDevice() {
    static const Device device;
    return device.device;
}

} // namespace vorn::geometry
