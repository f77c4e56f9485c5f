/*
 * Writes messages and render progress to one stream, with a mutex held for each whole write so
 * that lines from several threads do not mix. On a terminal the last progress line is remembered,
 * which lets a message erase it, take its place and draw it again below.
 */
#include "console.h"

#include <cstdio>
#include <string>

namespace vorn::cli {

namespace {

constexpr int barWidth = 30;

std::string seconds(double value) {
    char text[32];
    std::snprintf(text, sizeof text, value < 10.0 ? "%.1f s" : "%.0f s", value);
    return text;
}

} // namespace

double Console::elapsedSeconds() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

std::string Console::progressLine(size_t done, size_t total) const {
    const double share = total == 0 ? 1.0 : static_cast<double>(done) / static_cast<double>(total);
    const int percent = static_cast<int>(share * 100.0);
    const double elapsed = elapsedSeconds();
    // Both divisions round down: 1 of 8 gives 12 percent and 12 * 30 / 100 = 3 filled cells.
    const int filled = percent * barWidth / 100;
    std::string line = "rendering [" + std::string(static_cast<size_t>(filled), '#') +
                       std::string(static_cast<size_t>(barWidth - filled), '.') + "] " +
                       std::to_string(percent) + "% " + seconds(elapsed);
    if (done > 0 && done < total) {
        // Assumes a steady pace: 10 s at a share of 0.25 predicts 40 s in total, so 30 s are left.
        line += ", about " + seconds(elapsed / share - elapsed) + " left";
    }
    return line;
}

void Console::message(const std::string& line) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!shown_.empty()) {
        out_ << "\r\033[K" << line << '\n' << shown_ << std::flush;
        return;
    }
    out_ << line << '\n' << std::flush;
}

void Console::progress(size_t done, size_t total) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (terminal_) {
        shown_ = progressLine(done, total);
        out_ << "\r\033[K" << shown_;
        if (done >= total) {
            out_ << '\n';
            shown_.clear();
        }
        out_ << std::flush;
        return;
    }
    const int quarters = total == 0 ? 4 : static_cast<int>(done * 4 / total);
    // Prints only when a new quarter is reached, so 0% gets no line and a jump from 1 to 3 prints
    // just 75%.
    if (quarters > shownQuarters_) {
        shownQuarters_ = quarters;
        out_ << "rendering: " << quarters * 25 << "% " << seconds(elapsedSeconds()) << '\n' << std::flush;
    }
}

} // namespace vorn::cli
