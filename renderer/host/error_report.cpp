#include "error_report.h"

namespace vorn::host {

const char* misuseName(Misuse kind) {
    switch (kind) {
    case Misuse::unknownTag:
        return "unknown tag";
    case Misuse::unbalancedUnpin:
        return "unbalanced unpin";
    case Misuse::unknownMemory:
        return "unknown memory";
    case Misuse::unknownPool:
        return "unknown pool";
    case Misuse::badArgument:
        return "bad argument";
    case Misuse::shaderLibrary:
        return "shader library";
    }
    return "misuse";
}

std::string echoLine(const HostError& error) {
    return std::string("error: ") + misuseName(error.kind) + ": " + error.text;
}

void ErrorReport::report(Misuse kind, std::string text) {
    echo_.offer(Channel::error, std::string(misuseName(kind)) + ": " + text);
    std::lock_guard<std::mutex> lock(mutex_);
    entries_.add({kind, std::move(text)});
}

std::vector<HostError> ErrorReport::entries() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return entries_.kept();
}

std::vector<HostError> ErrorReport::since(size_t count) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return entries_.keptSince(count);
}

size_t ErrorReport::total() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return entries_.total();
}

std::vector<HostError> ErrorReport::take() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<HostError> taken = entries_.kept();
    entries_.clear();
    return taken;
}

void ErrorReport::clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    entries_.clear();
}

} // namespace vorn::host
