#include "embree_device.h"

#include <cstdio>
#include <stdexcept>
#include <string>

namespace vorn::geometry {

namespace {

void reportError(void*, RTCError code, const char* message) {
    std::fprintf(stderr, "Embree error %d: %s\n", static_cast<int>(code), message != nullptr ? message : "");
}

// Released when the process ends. Scenes are built on the thread that commits
// them: the bounds callbacks then run where the shapes were made, and no
// worker thread the thread sanitizer cannot follow touches our data.
struct Device {
    Device() : device(rtcNewDevice("threads=1")) {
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
