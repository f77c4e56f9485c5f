// What of the messages a person sees while a render runs: the channels the
// verbosity lets through, each as "level: text", a text that comes again and
// again shown only its first few times and counted after, and, at the normal
// verbosity, only the first few infos. The summary names what was held back.
#pragma once

#include "host_api.h"

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace vorn::host {

enum class Channel { info, warning, error, debug, fatal };

VORN_HOST_API const char* channelName(Channel channel);

enum class Verbosity {
    quiet,   // errors only
    normal,  // errors, warnings and the first few infos
    verbose, // every info as well
    debug    // the debug channel as well
};

class VORN_HOST_API MessageEcho {
  public:
    // Receives each line to show, without its newline, one call at a time.
    using Sink = std::function<void(const std::string& line)>;

    static constexpr size_t shownRepeats = 3;     // times one text is shown before it is counted
    static constexpr size_t shownInfos = 10;      // infos shown at the normal verbosity
    static constexpr size_t trackedTexts = 1024;  // distinct texts counted one by one
    static constexpr size_t shownUntracked = 100; // lines shown once that many texts are tracked

    // Starts showing messages; a null sink writes to stderr.
    void start(Verbosity verbosity, Sink sink = {});
    void stop();
    // Shows the message when the verbosity and the counts let it through.
    void offer(Channel channel, const std::string& text);
    // The lines for what was held back since the start: "level: text (repeated N times)"
    // per text shown only its first times, and the count of infos or untracked texts left out.
    std::vector<std::string> summary() const;

  private:
    struct Repeats {
        size_t order; // when the text first came
        size_t count;
    };

    bool shows(Channel channel) const;
    bool counted(Channel channel, const std::string& text);
    void show(Channel channel, const std::string& text) const;

    mutable std::mutex mutex_;
    bool on_ = false;
    Verbosity verbosity_ = Verbosity::normal;
    Sink sink_;
    std::map<std::pair<Channel, std::string>, Repeats> repeats_;
    size_t infosShown_ = 0;
    size_t infosHeld_ = 0;
    size_t untrackedShown_ = 0;
    size_t untrackedHeld_ = 0;
};

} // namespace vorn::host
