// The renderer's message channels. Every message the library sends is kept with
// its exact text; the CLI also echoes them to stderr with the channel name.
#pragma once

#include "host_api.h"

#include <atomic>
#include <cstdarg>
#include <mutex>
#include <string>
#include <vector>

namespace vorn::host {

enum class Channel { info, warning, error, debug, fatal };

VORN_HOST_API const char* channelName(Channel channel);

struct Message {
    Channel channel;
    std::string text;
};

// The message as the echo prints it: "CHANNEL: TEXT".
VORN_HOST_API std::string echoLine(const Message& message);

class VORN_HOST_API MessageLog {
  public:
    void record(Channel channel, std::string text);
    // Formats with the host's own vsnprintf, at any length.
    void recordFormatted(Channel channel, const char* format, va_list arguments);
    std::vector<Message> all() const;
    std::vector<std::string> texts(Channel channel) const;
    void clear();
    void setEcho(bool echo);
    // Error and fatal messages recorded since the log was made (clear keeps the count).
    size_t errorsRecorded() const { return errorsRecorded_.load(std::memory_order_relaxed); }

  private:
    std::atomic<size_t> errorsRecorded_{0};
    mutable std::mutex mutex_;
    std::vector<Message> messages_;
    bool echo_ = false;
};

} // namespace vorn::host
