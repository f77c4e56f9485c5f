// The library's binding to the renderer: lazy lookup by name, one kept entry
// per function, the lookup-failure texts and the message forwarding.
#include "kelo/keloRendererBinding.h"
#include "services/keloSymbolLookup.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

int fakeModule; // its address stands for the renderer module's handle

// Guards lookups, lastFormat and lastText, because the racing test enters countingLookup from
// several threads at once. queryCalls is atomic and needs no lock.
std::mutex recordMutex;
std::map<std::string, int> lookups;
std::atomic<int> queryCalls{0};
std::string lastFormat;
std::string lastText;

// Ignores its arguments, so tests may pass a null state. Returning miTRUE tells a call that
// arrived from an unresolved one, which yields zero.
miBoolean fakeQuery(miInteger, miState*, miTag, void*) {
    ++queryCalls;
    return miTRUE;
}

void fakeInfo(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    // Reads exactly one string argument whatever the format says, so it relies on the binding
    // passing a "%s" format with a single text.
    const char* text = va_arg(arguments, const char*);
    va_end(arguments);
    std::lock_guard<std::mutex> lock(recordMutex);
    lastFormat = format;
    lastText = text;
}

// Counts every lookup; knows only mi_query and mi_info.
void* countingLookup(void* handle, const char* name) {
    {
        std::lock_guard<std::mutex> lock(recordMutex);
        ++lookups[name];
    }
    // A handle other than the fake module's resolves nothing, so a lookup made with the wrong
    // handle shows up as a failed call.
    if (handle != &fakeModule) {
        return nullptr;
    }
    const std::string function = name;
    if (function == "mi_query") {
        return reinterpret_cast<void*>(&fakeQuery);
    }
    if (function == "mi_info") {
        return reinterpret_cast<void*>(&fakeInfo);
    }
    return nullptr;
}

int lookupsOf(const char* name) {
    std::lock_guard<std::mutex> lock(recordMutex);
    // Indexing the map inserts a zero for a name that was not looked up, so such a name reads as
    // 0.
    return lookups[name];
}

// Swaps in the counting lookup and sets the handle anew for each test. Setting the handle drops
// the kept entries, so no test inherits a function resolved by an earlier one.
class BindingTest : public ::testing::Test {
  protected:
    void SetUp() override {
        previous_ = kelo::binding::setSymbolLookup(countingLookup);
        lookups.clear();
        queryCalls = 0;
        miSetModuleHandle(&fakeModule);
    }
    void TearDown() override {
        // Clearing the handle while the fake lookup is still installed drops the entries that
        // point at the fakes before the previous lookup returns.
        miSetModuleHandle(nullptr);
        kelo::binding::setSymbolLookup(previous_);
    }

  private:
    kelo::binding::SymbolLookup previous_ = nullptr;
};

TEST_F(BindingTest, LooksUpAFunctionOnceAndForgetsItWithANewHandle) {
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(mi_query(miQ_PASS_OUTPUT, nullptr, 0, nullptr));
    }
    EXPECT_EQ(queryCalls, 3);
    EXPECT_EQ(lookupsOf("mi_query"), 1);

    // The handle has the same value as before, yet setting it still discards the entry, so the
    // count goes from 1 to 2.
    miSetModuleHandle(&fakeModule);
    EXPECT_TRUE(mi_query(miQ_PASS_OUTPUT, nullptr, 0, nullptr));
    EXPECT_EQ(lookupsOf("mi_query"), 2);
}

TEST_F(BindingTest, ThreadsRacingOnFirstUseAllReachTheSameFunction) {
    constexpr int threadCount = 16;
    std::atomic<int> ready{0};
    std::atomic<int> succeeded{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t) {
        threads.emplace_back([&] {
            ++ready;
            // Holds every thread until all 16 have started, so that their first calls overlap
            // instead of the first thread resolving the name alone.
            while (ready.load() < threadCount) {
                std::this_thread::yield();
            }
            if (mi_query(miQ_PASS_OUTPUT, nullptr, 0, nullptr)) {
                ++succeeded;
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(succeeded, threadCount);
    EXPECT_EQ(queryCalls, threadCount);
    // Threads that find no entry may each look the name up, so anything from 1 to 16 lookups is
    // accepted. What must be exact is that all 16 calls reach the function.
    const int racingLookups = lookupsOf("mi_query");
    EXPECT_GE(racingLookups, 1);
    EXPECT_LE(racingLookups, threadCount);
    // Whichever thread stored the entry, it is kept: no further lookup.
    EXPECT_TRUE(mi_query(miQ_PASS_OUTPUT, nullptr, 0, nullptr));
    EXPECT_EQ(lookupsOf("mi_query"), racingLookups);
}

TEST_F(BindingTest, WithoutAHandleALookupPrintsTheDynloadLine) {
    miSetModuleHandle(nullptr);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(mi_query(miQ_PASS_OUTPUT, nullptr, 0, nullptr));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "DYNLOAD: dl_handle null\n");
    // The null handle is noticed before the installed lookup is asked, hence no count at all.
    EXPECT_EQ(lookupsOf("mi_query"), 0);
    EXPECT_EQ(queryCalls, 0);
}

TEST_F(BindingTest, AMissingFunctionPrintsTheLookupFailureWithItsName) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(mi_db_type(7), 0);
    char expected[256];
    // The expected line is formatted at run time because the spelling of %p depends on the C
    // library; some print their own 0x after the literal one.
    std::snprintf(expected, sizeof expected, "dlsym failed on \"mi_db_type\" (handle: 0x%p, error: %d)\n",
                  static_cast<void*>(&fakeModule), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), expected);

    // The failure is kept for the handle: later calls neither look up nor print again.
    testing::internal::CaptureStderr();
    EXPECT_EQ(mi_db_type(7), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(lookupsOf("mi_db_type"), 1);
}

TEST_F(BindingTest, UnresolvedCallsReturnZeroAndCallNothing) {
    // Swallows the lookup-failure lines, which another test checks. Here only the return values
    // matter: null, 0.0 and a zeroed colour.
    testing::internal::CaptureStderr();
    EXPECT_EQ(mi_db_access(7), nullptr);
    mi_db_unpin(7);
    EXPECT_EQ(mi_random(), 0.0);
    const miColor irradiance = mi_compute_irradiance(nullptr);
    EXPECT_EQ(irradiance.r + irradiance.g + irradiance.b + irradiance.a, 0.0f);
    mi_warning("nobody hears this");
    testing::internal::GetCapturedStderr();
}

TEST_F(BindingTest, MessagesReachTheRendererAsPercentSWithTheFormattedText) {
    // The argument itself holds a %d. Had the finished text been forwarded as the format, the
    // renderer would read an argument that does not exist.
    mi_info("%d%% of %s", 50, "100%d");
    EXPECT_EQ(lastFormat, "%s");
    EXPECT_EQ(lastText, "50% of 100%d");
}

TEST_F(BindingTest, MessagesAreCutAt1023Characters) {
    // Of 2000 characters 1023 remain, which with the terminator fill 1024 bytes.
    const std::string longText(2000, 'x');
    mi_info("%s", longText.c_str());
    EXPECT_EQ(lastText, std::string(1023, 'x'));
}

} // namespace
