#include "error_report.h"

#include "quoted_name.h"

#include <cstdio>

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
    return std::string("host error (") + misuseName(error.kind) + "): " + error.text;
}

void ErrorReport::report(Misuse kind, std::string text) {
    reported_.fetch_add(1, std::memory_order_relaxed);
    std::lock_guard<std::mutex> lock(mutex_);
    entries_.push_back({kind, std::move(text)});
    if (echo_) {
        std::fprintf(stderr, "%s\n", printable(echoLine(entries_.back())).c_str());
    }
}

std::vector<HostError> ErrorReport::entries() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return entries_;
}

std::vector<HostError> ErrorReport::take() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<HostError> taken;
    taken.swap(entries_);
    return taken;
}

void ErrorReport::clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    entries_.clear();
}

void ErrorReport::setEcho(bool echo) {
    std::lock_guard<std::mutex> lock(mutex_);
    echo_ = echo;
}

} // namespace vorn::host
