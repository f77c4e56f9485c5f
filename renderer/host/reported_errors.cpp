/*
 * Notes the host's running totals at construction and subtracts them later, so that what was
 * reported earlier does not count.
 */
#include "reported_errors.h"

namespace vorn::host {

ReportedErrors::ReportedErrors(Host& host)
    : hostErrors_(host.errors().total()), messages_(host.messages().total()),
      errorMessages_(errorMessages(host)) {}

size_t ReportedErrors::errorMessages(Host& host) {
    return host.messages().count(Channel::error) + host.messages().count(Channel::fatal);
}

// With 2 host errors and 3 error messages at the start, totals of 3 and 5 now give 3 - 2 + 5 - 3 =
// 3.
size_t ReportedErrors::count(Host& host) const {
    return host.errors().total() - hostErrors_ + errorMessages(host) - errorMessages_;
}

bool ReportedErrors::anySince(Host& host) const {
    return count(host) != 0;
}

std::vector<std::string> ReportedErrors::since(Host& host) const {
    std::vector<std::string> lines;
    for (const HostError& error : host.errors().since(hostErrors_)) {
        lines.push_back(echoLine(error));
    }
    // messages_ counts every channel, so the others are filtered out here.
    for (const Message& message : host.messages().since(messages_)) {
        if (message.channel == Channel::error || message.channel == Channel::fatal) {
            lines.push_back(echoLine(message));
        }
    }
    return lines;
}

} // namespace vorn::host
