/*
 * Estimates the bytes an image's layers take and throws when they exceed the figure passed in. The
 * check asks the system nothing itself; a separate function supplies the machine's figure.
 */
#include "image_memory.h"

#include "scene_error.h"

#include <cstdio>
#include <fstream>
#include <set>
#include <unistd.h>

namespace vorn::scene {

namespace {

constexpr double bytesPerPixelAndLayer = 4 * sizeof(float);
constexpr double copiesWhileWriting = 2;

// A set, so a frame buffer shared by several passes counts once: nonMaterialPasses "a" with passes
// writing "a" and "b" gives 1 + 2 = 3.
size_t layerCount(const CameraSpec& camera) {
    std::set<std::string> frameBuffers(camera.nonMaterialPasses.begin(), camera.nonMaterialPasses.end());
    for (const PassSpec& pass : camera.passes) {
        frameBuffers.insert(pass.frameBuffer);
    }
    return 1 + frameBuffers.size();
}

std::string gigabytes(double bytes) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f GB", bytes / 1e9);
    return text;
}

// Bytes of the image's layers, counted twice for the copy the output writes from.
double imageBytes(const SceneDescription& scene) {
    // The width becomes a double first, so the product cannot overflow an integer. 8000 x 5000
    // pixels in 3 layers need 3 * 40,000,000 * 16 * 2 = 3.84e9 bytes, told as "3.8 GB".
    const double pixels = static_cast<double>(scene.camera.width) * scene.camera.height;
    return static_cast<double>(layerCount(scene.camera)) * pixels * bytesPerPixelAndLayer *
           copiesWhileWriting;
}

} // namespace

double availableMemory() {
    std::ifstream meminfo("/proc/meminfo");
    std::string key;
    double kilobytes = 0;
    while (meminfo >> key >> kilobytes) {
        if (key == "MemAvailable:") {
            return kilobytes * 1024;
        }
        // Skips the unit after the number; left in place, "kB" would be read as the next key and
        // the loop would end early.
        meminfo.ignore(64, '\n');
    }
    // Fallback when the file cannot be read or lacks the key: free physical pages times page size.
    return static_cast<double>(sysconf(_SC_AVPHYS_PAGES)) * static_cast<double>(sysconf(_SC_PAGESIZE));
}

void checkImageMemory(const SceneDescription& scene, double available) {
    const double needed = imageBytes(scene);
    if (needed > available) {
        const CameraSpec& camera = scene.camera;
        throw SceneError("/camera/resolution", "the image needs about " + gigabytes(needed) + " (" +
                                                   std::to_string(layerCount(camera)) + " layers of " +
                                                   std::to_string(camera.width) + " x " +
                                                   std::to_string(camera.height) +
                                                   " RGBA floats, held twice while written), more than the " +
                                                   gigabytes(available) + " of memory available");
    }
}

} // namespace vorn::scene
