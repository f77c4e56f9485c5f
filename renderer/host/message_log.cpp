#include "message_log.h"

#include "quoted_name.h"

#include <cstdio>

namespace vorn::host {

const char* channelName(Channel channel) {
    switch (channel) {
    case Channel::info:
        return "info";
    case Channel::warning:
        return "warning";
    case Channel::error:
        return "error";
    case Channel::debug:
        return "debug";
    case Channel::fatal:
        return "fatal";
    }
    return "message";
}

std::string echoLine(const Message& message) {
    return std::string(channelName(message.channel)) + ": " + message.text;
}

void MessageLog::record(Channel channel, std::string text) {
    if (channel == Channel::error || channel == Channel::fatal) {
        errorsRecorded_.fetch_add(1, std::memory_order_relaxed);
    }
    std::lock_guard<std::mutex> lock(mutex_);
    messages_.push_back({channel, std::move(text)});
    if (echo_) {
        std::fprintf(stderr, "%s\n", printable(echoLine(messages_.back())).c_str());
    }
}

void MessageLog::recordFormatted(Channel channel, const char* format, va_list arguments) {
    if (format == nullptr) {
        record(channel, std::string());
        return;
    }
    va_list measuring;
    va_copy(measuring, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, measuring);
    va_end(measuring);
    if (length <= 0) {
        record(channel, std::string());
        return;
    }
    std::string text(static_cast<size_t>(length) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, arguments);
    text.resize(static_cast<size_t>(length));
    record(channel, std::move(text));
}

std::vector<Message> MessageLog::all() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return messages_;
}

std::vector<std::string> MessageLog::texts(Channel channel) const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::string> texts;
    for (const Message& message : messages_) {
        if (message.channel == channel) {
            texts.push_back(message.text);
        }
    }
    return texts;
}

void MessageLog::clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    messages_.clear();
}

void MessageLog::setEcho(bool echo) {
    std::lock_guard<std::mutex> lock(mutex_);
    echo_ = echo;
}

} // namespace vorn::host
