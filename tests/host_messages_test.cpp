// The renderer's message channels: exact texts, fatal recorded, echo on stderr.
#include "host_test.h"
#include "reported_errors.h"

#include <atomic>
#include <thread>

namespace {

using vorn::test::Channel;
using vorn::test::HostTest;

using HostMessagesTest = HostTest;

TEST_F(HostMessagesTest, EveryChannelKeepsItsExactText) {
    // The percent sign arrives through an argument, so it must be kept as text and not formatted a
    // second time.
    mi_info("%s", "100%d");
    mi_warning("vorn_arealight(): Cannot access shape data!");
    mi_error("%d errors", 3);
    mi_debug("%s", "");
    mi_fatal("fatal %s", "but recorded"); // the process goes on
    // The long text checks that formatting does not cut a message to a fixed buffer size.
    const std::string longText(5000, 'y');
    mi_info("%s", longText.c_str());

    // Whole lists are compared, so an extra, missing or reordered message in a channel fails too.
    // The empty debug text still counts as a message.
    EXPECT_EQ(messages(Channel::info), (std::vector<std::string>{"100%d", longText}));
    EXPECT_EQ(messages(Channel::warning),
              std::vector<std::string>{"vorn_arealight(): Cannot access shape data!"});
    EXPECT_EQ(messages(Channel::error), std::vector<std::string>{"3 errors"});
    EXPECT_EQ(messages(Channel::debug), std::vector<std::string>{""});
    EXPECT_EQ(messages(Channel::fatal), std::vector<std::string>{"fatal but recorded"});
    clearMessages();
    EXPECT_TRUE(host().messages().all().empty());
}

// Control characters a message carries (a name from a scene) are shown escaped.
TEST_F(HostMessagesTest, EchoNamesTheChannelOnStderr) {
    host().echo().start(vorn::host::Verbosity::normal);
    // Capturing starts before the messages are sent and ends before the echo is stopped, so the
    // captured text holds just the two lines.
    testing::internal::CaptureStderr();
    mi_warning("%s", "careful");
    mi_error("%s", "no shader \x1b[2J\r here");
    const std::string echoed = testing::internal::GetCapturedStderr();
    host().echo().stop();
    // The escape byte appears as the four characters \x1b and the carriage return as \r. Only the
    // echo changes them: the log, checked next, keeps the raw bytes.
    EXPECT_EQ(echoed, "warning: careful\nerror: no shader \\x1b[2J\\r here\n");
    EXPECT_EQ(messages(Channel::error), std::vector<std::string>{"no shader \x1b[2J\r here"});
}

// What each verbosity shows of one message per channel.
TEST_F(HostMessagesTest, TheVerbosityChoosesTheChannelsShown) {
    using vorn::host::Verbosity;
    // The expected lines stand in the order of the calls in the loop. Verbose equals normal here
    // because one message per channel reaches no limit; the surplus of infos is tested separately.
    const struct {
        Verbosity verbosity;
        std::vector<std::string> shown;
    } cases[] = {
        {Verbosity::quiet, {"error: e", "fatal: f"}},
        {Verbosity::normal, {"info: i", "warning: w", "error: e", "fatal: f"}},
        {Verbosity::verbose, {"info: i", "warning: w", "error: e", "fatal: f"}},
        {Verbosity::debug, {"info: i", "warning: w", "error: e", "debug: d", "fatal: f"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> shown;
        // The callback receives the lines instead of stderr. It refers to a vector local to this
        // round, so the echo must be stopped before the round ends.
        host().echo().start(c.verbosity, [&shown](const std::string& line) { shown.push_back(line); });
        mi_info("i");
        mi_warning("w");
        mi_error("e");
        mi_debug("d");
        mi_fatal("f");
        host().echo().stop();
        EXPECT_EQ(shown, c.shown) << static_cast<int>(c.verbosity);
    }
}

// A text that comes again and again is shown its first times and counted in
// the summary; at the normal verbosity only the first infos are shown.
TEST_F(HostMessagesTest, RepeatsAndSurplusInfosAreCountedNotShown) {
    using vorn::host::MessageEcho;
    std::vector<std::string> shown;
    host().echo().start(vorn::host::Verbosity::normal,
                        [&shown](const std::string& line) { shown.push_back(line); });
    // The text ends in a newline, which the echo drops: neither the shown line nor the summary
    // contains it.
    for (int k = 0; k < 1000; ++k) {
        mi_warning("vorn_fur(): Found light fur shadow data.\n");
    }
    // The numbers make each text different, so these messages meet the limit on infos and not the
    // one on repeats. Five go beyond it.
    for (size_t k = 0; k < MessageEcho::shownInfos + 5; ++k) {
        mi_info("info %zu", k);
    }
    const std::vector<std::string> summary = host().echo().summary();
    host().echo().stop();
    // The two limits add up: shownRepeats copies of the warning and shownInfos infos. In the
    // summary, the warning's 1000 includes the copies shown, while the 5 counts just the infos
    // held back.
    ASSERT_EQ(shown.size(), MessageEcho::shownRepeats + MessageEcho::shownInfos);
    EXPECT_EQ(shown.front(), "warning: vorn_fur(): Found light fur shadow data.");
    EXPECT_EQ(summary, (std::vector<std::string>{
                           "warning: vorn_fur(): Found light fur shadow data. (repeated 1000 times)",
                           "info: 5 more infos not shown (-v shows them)"}));
    EXPECT_EQ(messages(vorn::test::Channel::warning).size(), 1000u) << "the log keeps the exact texts";
}

// Millions of errors keep a bounded log whose counts stay exact.
TEST_F(HostMessagesTest, TheLogKeepsItsNewestMessagesAndCountsThemAll) {
    using vorn::host::MessageLog;
    // The log overflows by 500 messages, so the oldest 500 must have been dropped to make room.
    const size_t recorded = MessageLog::keptMessages + 500;
    for (size_t k = 0; k < recorded; ++k) {
        mi_error("error %zu", k);
    }
    const std::vector<vorn::host::Message> kept = host().messages().all();
    ASSERT_EQ(kept.size(), MessageLog::keptMessages);
    EXPECT_EQ(kept.back().text, "error " + std::to_string(recorded - 1));
    EXPECT_EQ(host().messages().count(Channel::error), recorded);
    // The position counts from the first message ever recorded, including those dropped. Starting
    // at recorded - 2 therefore gives the last two messages, and starting at recorded gives none.
    EXPECT_EQ(host().messages().since(recorded - 2).size(), 2u);
    EXPECT_TRUE(host().messages().since(recorded).empty());
}

// Render threads report while another checks for new errors without the
// logs' locks: the counts it reads only grow, and end exact.
TEST_F(HostMessagesTest, ErrorCountsReadDuringReportsStayExact) {
    // This takes the counts at the start; count and anySince later report what was added after it.
    const vorn::host::ReportedErrors start(host());
    constexpr int threads = 4;
    constexpr int reportsPerThread = 500;
    std::atomic<bool> done{false};
    // A plain bool is enough: the checker thread alone writes it, and the test reads it after
    // joining that thread.
    bool countsOnlyGrew = true;
    std::thread checker([&] {
        size_t last = 0;
        while (!done.load()) {
            const size_t now = start.count(host());
            countsOnlyGrew = countsOnlyGrew && now >= last;
            last = now;
        }
    });
    std::vector<std::thread> reporters;
    for (int t = 0; t < threads; ++t) {
        reporters.emplace_back([&, t] {
            for (int k = 0; k < reportsPerThread; ++k) {
                // Even rounds write to the error channel and odd rounds report a misuse, so both
                // sources grow together. Of the 2000 reports the total must include, 1000 are in
                // the error channel.
                if (k % 2 == 0) {
                    mi_error("thread %d, error %d", t, k);
                } else {
                    host().errors().report(vorn::host::Misuse::badArgument, "thread " + std::to_string(t));
                }
            }
        });
    }
    for (std::thread& reporter : reporters) {
        reporter.join();
    }
    // Set after the reporters have been joined, so the checker can keep reading for as long as
    // reports arrive.
    done = true;
    checker.join();
    EXPECT_TRUE(countsOnlyGrew);
    EXPECT_TRUE(start.anySince(host()));
    EXPECT_EQ(start.count(host()), static_cast<size_t>(threads * reportsPerThread));
    EXPECT_EQ(host().messages().count(Channel::error), static_cast<size_t>(threads * reportsPerThread / 2));
    // Takes out the 1000 misuses that were reported on purpose.
    takeHostErrors();
}

} // namespace
