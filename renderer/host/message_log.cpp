/*
 * Stores messages in a bounded log and counts them per channel, after offering each to the echo.
 * Printf-style messages are first made into a string and then take the same path.
 */
#include "message_log.h"

#include <cstdio>

namespace vorn::host {

std::string echoLine(const Message& message) {
    return std::string(channelName(message.channel)) + ": " + message.text;
}

void MessageLog::record(Channel channel, std::string text) {
    // Offered before the lock is taken, so a sink may read this log without a deadlock, and before
    // the move below gives the text away.
    echo_.offer(channel, text);
    std::lock_guard<std::mutex> lock(mutex_);
    counts_[static_cast<size_t>(channel)].fetch_add(1, std::memory_order_relaxed);
    messages_.add({channel, std::move(text)});
}

void MessageLog::recordFormatted(Channel channel, const char* format, va_list arguments) {
    if (format == nullptr) {
        record(channel, std::string());
        return;
    }
    va_list measuring;
    // The first vsnprintf uses up the list it is given, so measuring works on a copy and the
    // original is left for the second pass.
    va_copy(measuring, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, measuring);
    va_end(measuring);
    // A formatting error gives a negative length; it is recorded as an empty message and so still
    // counted.
    if (length <= 0) {
        record(channel, std::string());
        return;
    }
    // One extra character for the terminator: "abc" takes 4, and the resize cuts it back to 3.
    std::string text(static_cast<size_t>(length) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, arguments);
    text.resize(static_cast<size_t>(length));
    record(channel, std::move(text));
}

std::vector<Message> MessageLog::all() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return messages_.kept();
}

std::vector<Message> MessageLog::since(size_t count) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return messages_.keptSince(count);
}

std::vector<std::string> MessageLog::texts(Channel channel) const {
    std::vector<std::string> texts;
    for (const Message& message : all()) {
        if (message.channel == channel) {
            texts.push_back(message.text);
        }
    }
    return texts;
}

size_t MessageLog::total() const {
    return messages_.total();
}

size_t MessageLog::count(Channel channel) const {
    return counts_[static_cast<size_t>(channel)].load(std::memory_order_relaxed);
}

void MessageLog::clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    messages_.clear();
    for (std::atomic<size_t>& count : counts_) {
        count.store(0, std::memory_order_relaxed);
    }
}

} // namespace vorn::host
