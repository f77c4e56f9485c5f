// The scene while it is frozen for a render: pins taken on render threads stay
// counted (a pin a thread leaves behind is still seen after the render), and
// an unpin without a pin is still reported.
#include "host_test.h"
#include "scene_freeze.h"

#include <thread>

namespace {

using RenderFreezeTest = vorn::test::HostTest;

void onThread(const std::function<void()>& work) {
    std::thread([&work] {
        work();
        vorn::host::Host::instance().database().mergeThreadPins();
    }).join();
}

TEST_F(RenderFreezeTest, PinsOfRenderThreadsAreMergedAndMisuseIsStillReported) {
    const miTag text = addString("mask");
    {
        vorn::host::SceneFreeze freeze(host());
        onThread([&] {
            EXPECT_NE(mi_db_access(text), nullptr);
            EXPECT_NE(mi_db_access(text), nullptr);
            mi_db_unpin(text);
            EXPECT_EQ(pins(text), 1);
        });
        onThread([&] { mi_db_unpin(text); });  // gives back the pin the first thread left
        onThread([&] { mi_db_unpin(text); });  // one too many
        onThread([&] { mi_db_access(text); }); // left behind
    }
    EXPECT_EQ(pins(text), 1);
    const std::vector<vorn::test::HostError> errors = takeHostErrors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].kind, vorn::test::Misuse::unbalancedUnpin);
    mi_db_unpin(text);
}

} // namespace
