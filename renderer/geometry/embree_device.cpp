#include "embree_device.h"

#include <cstdio>
#include <stdexcept>
#include <string>

namespace vorn::geometry {

namespace {

void reportError(void*, RTCError code, const char* message) {
    std::fprintf(stderr, "Embree error %d: %s\n", static_cast<int>(code), message != nullptr ? message : "");
}

// Released when the process ends.
struct Device {
    Device() : device(rtcNewDevice(nullptr)) {
        if (device == nullptr) {
            throw std::runtime_error("cannot start Embree: error " +
                                     std::to_string(static_cast<int>(rtcGetDeviceError(nullptr))));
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
