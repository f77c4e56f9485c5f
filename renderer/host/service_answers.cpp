#include "service_answers.h"

namespace vorn::host {

void ServiceAnswers::reset() {
    averageRadiance = miColor{};
    irradiance = miColor{};
    occlusion = 0.0f;
    occlusionDirection.reset();
    textureFound = miFALSE;
    textureColor = miColor{};
    lightProfile = 1.0f;
    cacheFlushes = 0;
}

} // namespace vorn::host
