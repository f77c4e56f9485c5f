/*
 * Records each misuse twice: as text offered to the echo and as an entry in the bounded log. The
 * mutex guards the log's entries, while total reads an atomic count, so it can be polled cheaply
 * and its result later passed to since.
 */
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
    // Reached only by a value outside the enumeration; the switch has no default.
    return "misuse";
}

std::string messageText(const HostError& error) {
    return std::string(misuseName(error.kind)) + ": " + error.text;
}

std::string echoLine(const HostError& error) {
    return "error: " + messageText(error);
}

void ErrorReport::report(Misuse kind, std::string text) {
    HostError error{kind, std::move(text)};
    // Must come before the entry is moved into the log, which empties its text. It also runs
    // before the lock is taken, so a slow echo does not hold up readers of the log.
    echo_.offer(Channel::error, messageText(error));
    std::lock_guard<std::mutex> lock(mutex_);
    entries_.add(std::move(error));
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
    return entries_.total();
}

std::vector<HostError> ErrorReport::take() {
    std::lock_guard<std::mutex> lock(mutex_);
    // Copy and clear share one lock, so an error reported meanwhile lands in the next batch
    // instead of being lost.
    std::vector<HostError> taken = entries_.kept();
    entries_.clear();
    return taken;
}

void ErrorReport::clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    entries_.clear();
}

} // namespace vorn::host
