// The renderer's message channels: exact texts, fatal recorded, echo on stderr.
#include "host_test.h"

namespace {

using vorn::test::Channel;
using vorn::test::HostTest;

using HostMessagesTest = HostTest;

TEST_F(HostMessagesTest, EveryChannelKeepsItsExactText) {
    mi_info("%s", "100%d");
    mi_warning("vorn_arealight(): Cannot access shape data!");
    mi_error("%d errors", 3);
    mi_debug("%s", "");
    mi_fatal("fatal %s", "but recorded"); // the process goes on
    const std::string longText(5000, 'y');
    mi_info("%s", longText.c_str());

    EXPECT_EQ(messages(Channel::info), (std::vector<std::string>{"100%d", longText}));
    EXPECT_EQ(messages(Channel::warning),
              std::vector<std::string>{"vorn_arealight(): Cannot access shape data!"});
    EXPECT_EQ(messages(Channel::error), std::vector<std::string>{"3 errors"});
    EXPECT_EQ(messages(Channel::debug), std::vector<std::string>{""});
    EXPECT_EQ(messages(Channel::fatal), std::vector<std::string>{"fatal but recorded"});
    clearMessages();
    EXPECT_TRUE(host().messages().all().empty());
}

TEST_F(HostMessagesTest, EchoNamesTheChannelOnStderr) {
    host().setEcho(true);
    testing::internal::CaptureStderr();
    mi_warning("%s", "careful");
    const std::string echoed = testing::internal::GetCapturedStderr();
    host().setEcho(false);
    EXPECT_EQ(echoed, "warning: careful\n");
}

} // namespace
