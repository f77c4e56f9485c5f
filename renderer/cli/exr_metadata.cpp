/*
 * Collects the values stored with a rendered image: the software, scene, sampling and timing
 * facts, and two camera matrices. The world-to-device matrix is the world-to-camera matrix
 * followed by a projection built from the camera's lens, clip and offset fields, so the first must
 * be copied before the product is formed.
 */
#include "exr_metadata.h"

#include <cstring>
#include <filesystem>

namespace vorn::cli {

namespace {

// Camera space to normalised device coordinates, for row vectors as the
// renderer's matrices are; the camera looks down its -z.
void projection(const miCamera& camera, miScalar* m) {
    std::memset(m, 0, sizeof(miScalar) * 16);
    const double width = camera.aperture;
    // An aspect of zero would divide by zero, so the height then equals the width.
    const double height = camera.aspect != 0.0f ? camera.aperture / camera.aspect : width;
    const double nearDepth = camera.clipNear;
    const double farDepth = camera.clipFar;
    // Device coordinates span 2 units across the image, so an offset of 96 pixels in 1920 shifts
    // by 0.1.
    const double shiftX = 2.0 * camera.xOffset / camera.xResolution;
    const double shiftY = 2.0 * camera.yOffset / camera.yResolution;
    if (camera.orthographic) {
        m[0] = static_cast<miScalar>(2.0 / width);
        m[5] = static_cast<miScalar>(2.0 / height);
        m[10] = static_cast<miScalar>(-2.0 / (farDepth - nearDepth));
        m[12] = static_cast<miScalar>(shiftX);
        m[13] = static_cast<miScalar>(shiftY);
        // With m[10], this maps z = -nearDepth to -1 and z = -farDepth to 1.
        m[14] = static_cast<miScalar>(-(farDepth + nearDepth) / (farDepth - nearDepth));
        m[15] = 1.0f;
        return;
    }
    m[0] = static_cast<miScalar>(2.0 * camera.focal / width);
    m[5] = static_cast<miScalar>(2.0 * camera.focal / height);
    // Negative because this term is multiplied by z and then divided by w = -z, which leaves
    // +shiftX as in the orthographic case.
    m[8] = static_cast<miScalar>(-shiftX);
    m[9] = static_cast<miScalar>(-shiftY);
    m[10] = static_cast<miScalar>(-(farDepth + nearDepth) / (farDepth - nearDepth));
    m[11] = -1.0f;
    m[14] = static_cast<miScalar>(-2.0 * farDepth * nearDepth / (farDepth - nearDepth));
}

// a then b, for row vectors: a * b.
void multiply(const float* a, const float* b, float* product) {
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            double sum = 0.0;
            for (int k = 0; k < 4; ++k) {
                sum += static_cast<double>(a[row * 4 + k]) * b[k * 4 + column];
            }
            product[row * 4 + column] = static_cast<float>(sum);
        }
    }
}

} // namespace

output::ExrMetadata exrMetadata(const host::TracedScene& scene, const host::RenderedImage& image,
                                int samplesPerPixel, const std::string& sceneFile) {
    output::ExrMetadata metadata;
    metadata.software = "vornrender " VORN_VERSION;
    metadata.sceneFile = std::filesystem::path(sceneFile).filename().string();
    metadata.samplesPerPixel = samplesPerPixel;
    metadata.renderSeconds = image.seconds;
    std::memcpy(metadata.worldToCamera, scene.cameraRecord()->toObject, sizeof metadata.worldToCamera);
    miMatrix toDevice;
    projection(*scene.camera(), toDevice);
    multiply(metadata.worldToCamera, toDevice, metadata.worldToNdc);
    return metadata;
}

} // namespace vorn::cli
