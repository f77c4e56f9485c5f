// The host's memory manager: zeroed tagged blocks, reallocation, block pools,
// the leak report the fixture fails on, and misuse reported instead of crashing.
#include "host_test.h"
#include "pointer_set.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <future>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using vorn::test::HostTest;
using vorn::test::Misuse;

using HostMemoryTest = HostTest;

// Returns true for a size of 0, since there is no byte to object to.
bool allZero(const void* block, size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(block);
    for (size_t i = 0; i < size; ++i) {
        if (bytes[i] != 0) {
            return false;
        }
    }
    return true;
}

TEST_F(HostMemoryTest, TheLeakReportNamesEachLiveBlockByFileAndLine) {
    // The file and line given here are what the report prints later, so the expected text below
    // repeats them exactly.
    void* block = mi_mem_int_allocate("KeloShaderSDK/shaders/keloLambert.cpp", 42, 100);
    ASSERT_NE(block, nullptr);
    EXPECT_TRUE(allZero(block, 100));
    EXPECT_EQ(host().memory().leakReport(), "KeloShaderSDK/shaders/keloLambert.cpp:42: 100 bytes\n");
    // The leftovers are asked for while the block is still live, so the one problem found is this
    // block.
    const std::vector<std::string> problems = leftoverProblems();
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("KeloShaderSDK/shaders/keloLambert.cpp:42"), std::string::npos);
    // The place of the release differs from the place of the allocation. Blocks are found by
    // pointer, so this must still empty the report.
    mi_mem_int_release("KeloShaderSDK/SDK/framework/keloUtilities.h", 7, block);
    EXPECT_EQ(host().memory().leakReport(), "");
}

TEST_F(HostMemoryTest, ReallocationKeepsTheContentsAndZeroesTheNewSpace) {
    auto* numbers = static_cast<int*>(mi_mem_int_allocate("a.cpp", 1, 4 * sizeof(int)));
    for (int i = 0; i < 4; ++i) {
        numbers[i] = i + 1;
    }
    numbers = static_cast<int*>(mi_mem_int_reallocate("a.cpp", 2, numbers, 9 * sizeof(int)));
    ASSERT_NE(numbers, nullptr);
    EXPECT_EQ(numbers[3], 4);
    EXPECT_TRUE(allZero(numbers + 4, 5 * sizeof(int)));
    EXPECT_EQ(host().memory().leakReport(), "a.cpp:2: 36 bytes\n");
    mi_mem_int_release("a.cpp", 3, numbers);
}

TEST_F(HostMemoryTest, PoolsServeThreadsAndADeletedPoolFreesItsLiveBlocks) {
    miMemblk pool = mi_mem_int_blkcreate("KeloShaderSDK/SDK/scatter/keloScatter.cpp", 9, 32);
    std::atomic<int> zeroed{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 100; ++i) {
                void* block = mi_mem_blkallocate(pool);
                // The check runs before the memset below, so a block that was released full of
                // 0xff and handed out again without being cleared would lower the count. Threads
                // add to an atomic counter and the test compares it after the joins.
                zeroed += block != nullptr && allZero(block, 32) ? 1 : 0;
                std::memset(block, 0xff, 32);
                // Even rounds give their block back and odd rounds keep it: 50 live blocks per
                // thread, 400 for the 8 threads, which is the number in the report.
                if (i % 2 == 0) {
                    mi_mem_blkrelease(pool, block);
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(zeroed, 800);
    EXPECT_EQ(host().memory().leakReport(),
              "KeloShaderSDK/SDK/scatter/keloScatter.cpp:9: pool of 32-byte blocks, 400 live\n");
    // The second pair of allocate and release calls works on the same pool and returns its block,
    // so it adds nothing to the 400. Those are still live when the pool is deleted, and the
    // deletion alone must free them.
    void* fast = mi_mem_blkfallocate(pool);
    mi_mem_blkfrelease(pool, fast);
    mi_mem_blkdelete(pool);
    EXPECT_TRUE(host().memory().liveBlocks().empty());
}

TEST_F(HostMemoryTest, TheLeakReportCountsBlocksOfEveryThreadAndReleaseWorksAcrossThreads) {
    // Each thread appends to its own inner vector and the outer one is not resized while they run,
    // so no lock is needed.
    std::vector<std::vector<void*>> kept(8);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&kept, t] {
            for (int i = 0; i < 100; ++i) {
                // The thread number is passed as the line number, so the report shows which thread
                // made a block.
                void* block = mi_mem_int_allocate("c.cpp", t, 16);
                // One block in four is kept: 25 per thread and 200 altogether.
                if (i % 4 == 0) {
                    kept[t].push_back(block);
                } else {
                    mi_mem_int_release("c.cpp", 0, block);
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(host().memory().liveBlocks().size(), 200u);
    // The main thread now releases blocks other threads allocated. Of each thread's 25 it leaves
    // indices 0, 5, 10, 15 and 20, hence five report lines per thread.
    for (int t = 0; t < 8; ++t) {
        for (size_t i = 0; i < kept[t].size(); ++i) {
            if (i % 5 != 0) {
                mi_mem_int_release("c.cpp", 1, kept[t][i]);
            }
        }
    }
    std::string expected;
    for (int t = 0; t < 8; ++t) {
        for (int i = 0; i < 5; ++i) {
            expected += "c.cpp:" + std::to_string(t) + ": 16 bytes\n";
        }
    }
    // The order of lines in the report is not part of the contract, so they are sorted before the
    // comparison. The thread numbers have one digit, so text order equals the order in which
    // expected was built.
    std::string report = host().memory().leakReport();
    std::vector<std::string> lines;
    // Each piece keeps its newline, so joining the sorted pieces gives back a text in the report's
    // own format.
    for (size_t start = 0, end; (end = report.find('\n', start)) != std::string::npos; start = end + 1) {
        lines.push_back(report.substr(start, end - start + 1));
    }
    std::sort(lines.begin(), lines.end());
    std::string sorted;
    for (const std::string& line : lines) {
        sorted += line;
    }
    EXPECT_EQ(sorted, expected);
    // Steps of 5 reach just the blocks left over above, so nothing is released twice and no error
    // may be reported.
    for (int t = 0; t < 8; ++t) {
        for (size_t i = 0; i < kept[t].size(); i += 5) {
            mi_mem_int_release("c.cpp", 2, kept[t][i]);
        }
    }
    EXPECT_EQ(host().memory().leakReport(), "");
    EXPECT_TRUE(takeHostErrors().empty());
}

TEST_F(HostMemoryTest, ThreadsReleasingEachOthersBlocksAtOnceDoNotWaitForEachOther) {
    constexpr int threadCount = 8;
    std::vector<std::vector<void*>> made(threadCount);
    std::atomic<int> allocating{threadCount};
    // The threads run behind a future so that the test can stop waiting for them. Joining them
    // directly would hang the test if they deadlocked.
    std::future<void> done = std::async(std::launch::async, [&made, &allocating] {
        std::vector<std::thread> threads;
        for (int t = 0; t < threadCount; ++t) {
            threads.emplace_back([&made, &allocating, t] {
                for (int i = 0; i < 200; ++i) {
                    made[t].push_back(mi_mem_int_allocate("d.cpp", t, 16));
                }
                // The countdown is a barrier. No thread may read its neighbour's vector until that
                // neighbour has finished appending, and the releases should start at about the
                // same time. Thread 7 releases the blocks of thread 0, which closes a ring:
                // holding one's own lock while waiting for the owner's could then block all eight.
                --allocating;
                while (allocating.load() > 0) {
                    std::this_thread::yield();
                }
                // The next thread's blocks, while the others release theirs.
                for (void* block : made[(t + 1) % threadCount]) {
                    mi_mem_int_release("d.cpp", 0, block);
                }
            });
        }
        for (std::thread& thread : threads) {
            thread.join();
        }
    });
    if (done.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
        ADD_FAILURE() << "the releasing threads wait for each other";
        // Returning would not help here: the destructor of a future from std::async waits for its
        // task, which is stuck. _Exit ends the process without running destructors.
        std::_Exit(EXIT_FAILURE);
    }
    EXPECT_TRUE(host().memory().liveBlocks().empty());
}

TEST_F(HostMemoryTest, APoolDeletedWhileAnotherThreadUsesItIsReportedNotCrashed) {
    miMemblk pool = mi_mem_int_blkcreate("d.cpp", 1, 64);
    std::atomic<bool> started{false};
    std::atomic<int> refused{0};
    std::thread user([&] {
        // The bound ends the loop even if the pool never refuses. Normally the first null block
        // raises refused, and the condition stops the thread.
        for (int i = 0; i < 100000000 && refused == 0; ++i) {
            void* block = mi_mem_blkallocate(pool);
            // Set after the first allocation call, so the pool is deleted only once the other
            // thread is using it.
            started = true;
            if (block == nullptr) {
                ++refused;
                continue;
            }
            // The deletion may fall between the allocation and this release. The release is then
            // refused as well, so one or two errors can arise, and the test checks their kind but
            // not their number.
            mi_mem_blkrelease(pool, block);
        }
    });
    while (!started) {
        std::this_thread::yield();
    }
    mi_mem_blkdelete(pool);
    user.join();
    EXPECT_TRUE(host().memory().liveBlocks().empty());
    const std::vector<vorn::test::HostError> errors = takeHostErrors();
    EXPECT_EQ(refused, 1);
    for (const vorn::test::HostError& error : errors) {
        EXPECT_EQ(error.kind, Misuse::unknownPool) << error.text;
    }
}

// The pools' record of live blocks: entries that collide and wrap around the
// table must stay findable after removals in any order.
TEST(PointerSetTest, MatchesAnOrderedSetThroughInsertionsAndRemovals) {
    // The arena only supplies addresses; its bytes are not read. With 4096 addresses and 20000
    // steps, repeated insertions and removals of absent pointers are frequent.
    std::vector<char> arena(4096);
    // The fixed seed makes a failure repeatable, and the step number printed with it shows where
    // the two sets first differ.
    std::mt19937 random(3);
    std::uniform_int_distribution<size_t> offset(0, arena.size() - 1);
    vorn::host::PointerSet set;
    std::set<void*> expected;
    for (int step = 0; step < 20000; ++step) {
        void* pointer = &arena[offset(random)];
        // About one step in three removes, so the set grows at first and entries are taken out
        // while it is well filled.
        if (random() % 3 == 0) {
            // erase tells whether the pointer was present, and insert below whether it was new.
            // std::set answers the same questions and serves as the reference.
            ASSERT_EQ(set.erase(pointer), expected.erase(pointer) == 1) << step;
        } else {
            ASSERT_EQ(set.insert(pointer), expected.insert(pointer).second) << step;
        }
        ASSERT_EQ(set.size(), expected.size());
    }
    std::set<void*> visited;
    set.forEach([&](void* pointer) { visited.insert(pointer); });
    EXPECT_EQ(visited, expected);
    EXPECT_FALSE(set.erase(nullptr));
}

TEST_F(HostMemoryTest, ReleasingUnknownMemoryIsReportedNotCrashed) {
    int onStack = 0;
    void* block = mi_mem_int_allocate("b.cpp", 1, 8);
    mi_mem_int_release("b.cpp", 2, block);
    // The first release was valid; this second one of the same pointer is the first misuse. The
    // last check of the test looks for its line, 3.
    mi_mem_int_release("b.cpp", 3, block);
    mi_mem_int_release("b.cpp", 4, &onStack);
    // Releasing null is allowed and adds no entry to the expected list.
    mi_mem_int_release("b.cpp", 5, nullptr);
    EXPECT_EQ(mi_mem_int_reallocate("b.cpp", 6, &onStack, 16), nullptr);
    miMemblk pool = mi_mem_int_blkcreate("b.cpp", 7, 16);
    // A pointer the pool did not hand out is reported under the same kind as an unknown pool. The
    // two calls on the deleted pool add the other two reports of that kind.
    mi_mem_blkrelease(pool, &onStack);
    mi_mem_blkdelete(pool);
    mi_mem_blkdelete(pool);
    EXPECT_EQ(mi_mem_blkallocate(pool), nullptr);

    const std::vector<vorn::test::HostError> errors = takeHostErrors();
    const Misuse expected[] = {Misuse::unknownMemory, Misuse::unknownMemory, Misuse::unknownMemory,
                               Misuse::unknownPool,   Misuse::unknownPool,   Misuse::unknownPool};
    // The sizes must agree before the loop, which indexes expected by the number of errors.
    ASSERT_EQ(errors.size(), std::size(expected));
    for (size_t i = 0; i < errors.size(); ++i) {
        EXPECT_EQ(errors[i].kind, expected[i]) << errors[i].text;
    }
    EXPECT_NE(errors[0].text.find("b.cpp:3"), std::string::npos);
}

} // namespace
