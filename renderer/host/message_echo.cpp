/*
 * Decides which messages reach a sink and counts the ones held back. A message passes the
 * verbosity test, then the count for its text, then, for infos at normal verbosity, the cap on
 * infos; what is left is formatted and given to the sink. The mutex is held while the sink runs,
 * so a sink must not call back into the echo.
 */
#include "message_echo.h"

#include "quoted_name.h"

#include <algorithm>
#include <cstdio>

namespace vorn::host {

namespace {

// Library texts may end in a newline of their own; the echo adds its own.
std::string withoutTrailingNewlines(const std::string& text) {
    // For an empty or all-newline text the search gives npos, and npos + 1 wraps to 0, which
    // yields an empty string.
    return text.substr(0, text.find_last_not_of('\n') + 1);
}

std::string line(Channel channel, const std::string& text) {
    return std::string(channelName(channel)) + ": " + withoutTrailingNewlines(text);
}

} // namespace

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

void MessageEcho::start(Verbosity verbosity, Sink sink) {
    std::lock_guard<std::mutex> lock(mutex_);
    on_ = true;
    verbosity_ = verbosity;
    sink_ = sink ? std::move(sink)
                 : [](const std::string& text) { std::fprintf(stderr, "%s\n", printable(text).c_str()); };
    repeats_.clear();
    infosShown_ = infosHeld_ = untrackedShown_ = untrackedHeld_ = 0;
}

// The counts stay, so a summary can still be taken after stopping; start resets them.
void MessageEcho::stop() {
    std::lock_guard<std::mutex> lock(mutex_);
    on_ = false;
    sink_ = nullptr;
}

bool MessageEcho::shows(Channel channel) const {
    switch (channel) {
    case Channel::error:
    case Channel::fatal:
        return true;
    case Channel::warning:
    case Channel::info:
        return verbosity_ >= Verbosity::normal;
    case Channel::debug:
        return verbosity_ >= Verbosity::debug;
    }
    return true;
}

// True when the text is held back and only counted.
bool MessageEcho::counted(Channel channel, const std::string& text) {
    const auto key = std::make_pair(channel, text);
    auto found = repeats_.find(key);
    if (found == repeats_.end() && repeats_.size() < trackedTexts) {
        // The map's size before the insertion serves as the order: the first text gets 0, the next
        // 1.
        found = repeats_.emplace(key, Repeats{repeats_.size(), 0}).first;
    }
    if (found == repeats_.end()) {
        // Once 1024 texts are tracked, all further ones share one allowance of 100 lines, repeats
        // included, and the map stops growing.
        return untrackedShown_ < shownUntracked ? (++untrackedShown_, false) : (++untrackedHeld_, true);
    }
    // Counts 1 to 3 are shown; the fourth is the first held back.
    return ++found->second.count > shownRepeats;
}

void MessageEcho::offer(Channel channel, const std::string& text) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!on_ || !shows(channel) || counted(channel, text)) {
        return;
    }
    // Only infos at normal verbosity reach the increment. The tenth sees 9 and is shown, the
    // eleventh sees 10 and is held.
    if (channel == Channel::info && verbosity_ == Verbosity::normal && infosShown_++ >= shownInfos) {
        ++infosHeld_;
        return;
    }
    show(channel, text);
}

void MessageEcho::show(Channel channel, const std::string& text) const {
    sink_(line(channel, text));
}

std::vector<std::string> MessageEcho::summary() const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::pair<size_t, std::string>> repeated;
    for (const auto& [key, repeats] : repeats_) {
        if (repeats.count > shownRepeats) {
            repeated.emplace_back(repeats.order, line(key.first, key.second) + " (repeated " +
                                                     std::to_string(repeats.count) + " times)");
        }
    }
    // Puts the texts in the order they first came, instead of the map's order by channel and text.
    std::sort(repeated.begin(), repeated.end());
    std::vector<std::string> lines;
    for (auto& entry : repeated) {
        lines.push_back(std::move(entry.second));
    }
    if (infosHeld_ > 0) {
        lines.push_back("info: " + std::to_string(infosHeld_) + " more infos not shown (-v shows them)");
    }
    if (untrackedHeld_ > 0) {
        lines.push_back("warning: " + std::to_string(untrackedHeld_) + " more messages not shown");
    }
    return lines;
}

} // namespace vorn::host
