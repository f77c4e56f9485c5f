// The renderer's message channels. The newest messages are kept with their
// exact text (a bounded number of them, every one counted); each is offered
// to the echo, which shows what a person should see.
#pragma once

#include "bounded_log.h"
#include "host_api.h"
#include "message_echo.h"

#include <array>
#include <atomic>
#include <cstdarg>
#include <mutex>
#include <string>
#include <vector>

namespace vorn::host {

struct Message {
    Channel channel;
    std::string text;
};

// The message as the echo prints it: "CHANNEL: TEXT".
VORN_HOST_API std::string echoLine(const Message& message);

class VORN_HOST_API MessageLog {
  public:
    static constexpr size_t keptMessages = 10000;

    explicit MessageLog(MessageEcho& echo) : echo_(echo) {}

    void record(Channel channel, std::string text);
    // Formats with the host's own vsnprintf, at any length.
    void recordFormatted(Channel channel, const char* format, va_list arguments);
    // The kept messages, oldest first.
    std::vector<Message> all() const;
    // The kept messages among those recorded after the first `count`.
    std::vector<Message> since(size_t count) const;
    std::vector<std::string> texts(Channel channel) const;
    // Every message recorded since the last clear, kept or not; and those of one
    // channel. Both are read without the lock.
    size_t total() const;
    size_t count(Channel channel) const;
    void clear();

  private:
    MessageEcho& echo_;
    mutable std::mutex mutex_;
    BoundedLog<Message> messages_{keptMessages};
    std::array<std::atomic<size_t>, 5> counts_{};
};

} // namespace vorn::host
