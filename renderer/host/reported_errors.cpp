#include "reported_errors.h"

namespace vorn::host {

ReportedErrors::ReportedErrors(Host& host)
    : counted_(host.errors().reportedCount() + host.messages().errorsRecorded()),
      hostErrors_(host.errors().entries().size()), messages_(host.messages().all().size()) {}

bool ReportedErrors::anySince(Host& host) const {
    return host.errors().reportedCount() + host.messages().errorsRecorded() != counted_;
}

std::vector<std::string> ReportedErrors::since(Host& host) const {
    std::vector<std::string> lines;
    const std::vector<HostError> errors = host.errors().entries();
    for (size_t k = hostErrors_; k < errors.size(); ++k) {
        lines.push_back(echoLine(errors[k]));
    }
    const std::vector<Message> messages = host.messages().all();
    for (size_t k = messages_; k < messages.size(); ++k) {
        if (messages[k].channel == Channel::error || messages[k].channel == Channel::fatal) {
            lines.push_back(echoLine(messages[k]));
        }
    }
    return lines;
}

} // namespace vorn::host
