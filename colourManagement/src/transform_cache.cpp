#include "builtin_config.h"
#include "exception_status.h"
#include "looked_up_transform.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace OCIO = OCIO_NAMESPACE;

namespace tintaris {
namespace {

std::mutex cacheLock;
std::map<std::string, TransformPtr>& cachedTransforms() {
    static std::map<std::string, TransformPtr> transforms;
    return transforms;
}

// The name is the style of one of the backend's built-in transforms.
// The configuration comes first, so that the backend's logging is silenced
// before anything else of it runs.
TransformPtr resolve(const std::string& name) {
    const OCIO::ConstConfigRcPtr config = builtinConfig();
    OCIO::BuiltinTransformRcPtr builtin = OCIO::BuiltinTransform::Create();
    builtin->setStyle(name.c_str());
    return TransformPtr(std::make_shared<LookedUpTransform>(config->getProcessor(builtin)));
}

} // namespace

TintStatus TransformCache::getTransform(const char* name, TransformPtr& transform) noexcept {
    if (name == nullptr) {
        return TintStatus::failure("no transform name given");
    }
    try {
        std::lock_guard<std::mutex> guard(cacheLock);
        const std::string key(name);
        auto found = cachedTransforms().find(key);
        if (found == cachedTransforms().end()) {
            found = cachedTransforms().emplace(key, resolve(key)).first;
        }
        transform = found->second;
        return TintStatus();
    } catch (...) {
        return statusOfCurrentException();
    }
}

} // namespace tintaris
