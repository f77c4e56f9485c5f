// The host's database: pins, types, user-data elements and the fixture's check
// that every access is unpinned.
#include "host_test.h"
#include "vorn/mi_geometry.h"

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

namespace {

using vorn::test::HostTest;
using vorn::test::Misuse;

using HostDatabaseTest = HostTest;

// Pins are counted, not flagged: two accesses make 2, and it takes two unpins to get back to 0.
TEST_F(HostDatabaseTest, AccessPinsAndUnpinReleases) {
    const miTag text = addString("pass mask");
    EXPECT_EQ(mi_db_type(text), miDB_STRING);
    EXPECT_STREQ(static_cast<const char*>(mi_db_access(text)), "pass mask");
    EXPECT_NE(mi_db_access(text), nullptr);
    EXPECT_EQ(pins(text), 2);
    mi_db_unpin(text);
    mi_db_unpin(text);
    EXPECT_EQ(pins(text), 0);
}

TEST_F(HostDatabaseTest, FixtureReportsAnItemLeftPinned) {
    const miTag text = addString("x");
    mi_db_access(text);
    // Runs the fixture's check by hand while the pin is still held; the unpin below then has to
    // leave it nothing to report.
    const std::vector<std::string> problems = leftoverProblems();
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("tag " + std::to_string(text) + " is still pinned"), std::string::npos);
    mi_db_unpin(text);
    EXPECT_TRUE(leftoverProblems().empty());
}

TEST_F(HostDatabaseTest, MisuseIsReportedNotCrashed) {
    const miTag text = addString("x");
    EXPECT_EQ(mi_db_access(9999), nullptr);
    mi_db_unpin(text);
    mi_db_unpin(9999);
    // Starts at a value that is no answer, so the check below proves that the failed access wrote
    // miDB_NONE.
    miInteger type = -1;
    EXPECT_EQ(mi_db_access_type(&type, 9999), nullptr);
    EXPECT_EQ(type, miDB_NONE);
    EXPECT_EQ(mi_db_type(9999), miDB_NONE);
    // Tag 0 gives null without an error, and so does asking the type of an unknown tag. That is
    // why these six calls on bad tags or pins leave only four errors.
    EXPECT_EQ(mi_db_access(0), nullptr);

    const std::vector<vorn::test::HostError> errors = takeHostErrors();
    ASSERT_EQ(errors.size(), 4u);
    EXPECT_EQ(errors[0].kind, Misuse::unknownTag);
    EXPECT_EQ(errors[1].kind, Misuse::unbalancedUnpin);
    EXPECT_EQ(errors[2].kind, Misuse::unknownTag);
    EXPECT_EQ(errors[3].kind, Misuse::unknownTag);
    // The surplus unpin is reported and leaves the count at 0 instead of taking it to -1.
    EXPECT_EQ(pins(text), 0);
}

TEST_F(HostDatabaseTest, UserDataElementsChainWithTheirDataAtByte24) {
    const miUint tail[2] = {0x566F726Eu, 7u};
    // The chain is built from its end, because an element's header stores the tag of the next one.
    const miTag last = addUserData(tail);
    const miTag first = addUserData(miInteger{42}, last);
    miInteger type = 0;
    // This access pins the first element and is matched by the unpin at the end; the queries on
    // the last element need none.
    const auto* header = static_cast<const miUserdata*>(mi_db_access_type(&type, first));
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(type, miDB_USERDATA);
    EXPECT_EQ(header->next, last);
    EXPECT_EQ(header->dataSize, 4);
    miInteger size = 0;
    void* data = nullptr;
    ASSERT_TRUE(mi_query(miQ_DATA_PARAM_SIZE, state(), last, &size));
    ASSERT_TRUE(mi_query(miQ_DATA_PARAM, state(), last, &data));
    EXPECT_EQ(size, 8);
    EXPECT_EQ(std::memcmp(data, tail, sizeof tail), 0);
    // The query points into the stored item, past its header, and not at a copy.
    EXPECT_EQ(static_cast<unsigned char*>(data) - static_cast<unsigned char*>(host().database().data(last)),
              24);
    mi_db_unpin(first);
}

TEST_F(HostDatabaseTest, NewItemsAreZeroed) {
    const miTag tag = addItem<miInstance>(miDB_INSTANCE);
    const auto* bytes = static_cast<const unsigned char*>(host().database().data(tag));
    // Compares raw bytes, so padding between the members has to be zero too.
    for (size_t i = 0; i < sizeof(miInstance); ++i) {
        ASSERT_EQ(bytes[i], 0u) << "byte " << i;
    }
}

// A deferred item is made once, by whichever of the threads that reach it
// together comes first, and not before its data is wanted.
TEST_F(HostDatabaseTest, ADeferredItemIsMadeOnceWhenFirstReached) {
    vorn::host::Database& database = host().database();
    std::atomic<int> made{0};
    // The maker runs on whichever thread gets there first, hence the atomic counter.
    const miTag tag = database.createDeferred(miDB_BOX, [&made] {
        ++made;
        return std::vector<unsigned char>(1000, 7);
    });
    // The type is known without making the item: the counter is still 0 after this call.
    EXPECT_EQ(database.type(tag), miDB_BOX);
    EXPECT_EQ(made, 0);
    // Frozen before the first thread starts and released only after the last has joined, so that
    // every access falls within the frozen span.
    database.setFrozen(true);
    // Sized in advance, so each thread writes its own slot and needs no lock.
    std::vector<const unsigned char*> seen(8, nullptr);
    std::vector<std::thread> threads;
    for (size_t k = 0; k < seen.size(); ++k) {
        threads.emplace_back([&, k] {
            seen[k] = static_cast<const unsigned char*>(mi_db_access(tag));
            mi_db_unpin(tag);
            // Each thread merges its own pins, after its unpin and before it ends.
            database.mergeThreadPins();
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    database.setFrozen(false);
    EXPECT_EQ(made, 1);
    EXPECT_EQ(database.size(tag), 1000u);
    // All eight threads must get the same address, and the last of the 1000 bytes shows that the
    // item was complete.
    for (const unsigned char* data : seen) {
        ASSERT_EQ(data, seen.front());
        EXPECT_EQ(data[999], 7);
    }
}

} // namespace
