/*
 * Turns counts of finished work into a percentage and shows it as a redrawn bar or as occasional
 * lines.
 */
#include "progress_display.h"

#include <string>

namespace vorn::cli {

namespace {

constexpr int barWidth = 40;

} // namespace

void ProgressDisplay::update(size_t done, size_t total) {
    // An empty render counts as complete, which avoids dividing by zero.
    const int percent = total == 0 ? 100 : static_cast<int>(done * 100 / total);
    if (terminal_) {
        const int filled = percent * barWidth / 100;
        out_ << "\rrendering [" << std::string(static_cast<size_t>(filled), '#')
             << std::string(static_cast<size_t>(barWidth - filled), '.') << "] " << percent << "%"
             << (done == total ? "\n" : "") << std::flush;
        return;
    }
    // A jump from 8% to 31% prints just "rendering: 30%".
    if (percent / 10 > shownTenths_) {
        shownTenths_ = percent / 10;
        out_ << "rendering: " << shownTenths_ * 10 << "%\n" << std::flush;
    }
}

} // namespace vorn::cli
