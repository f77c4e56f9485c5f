// The SDK services: messages, the user-data search, per-thread pools and
// stacks, and the exported default light data.
#include "host_test.h"
#include "kelo/keloConstants.h"
#include "kelo/keloUserData.h"
#include "kelo/keloVornState.h"
#include "library_export.h"

#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

using vorn::test::Channel;

constexpr miUint magic = 0x566F726E;
// The same four bytes as magic in reverse order, as a block written with the other byte order
// would hold them. otherMagic matches neither form.
constexpr miUint swappedMagic = 0x6E726F56;
constexpr miUint otherMagic = 0x12345678;

class SdkServicesTest : public vorn::test::HostTest {
  protected:
    // Calls the library's exported search. Leaving swapped null is itself a case under test: it
    // tells the search that the caller does not accept byte-swapped blocks.
    void* find(miUint wanted, int type, miTag tag, miTag* element = nullptr, int* swapped = nullptr) {
        return LIBRARY_EXPORT(get_userdata)(wanted, type, tag, element, swapped);
    }

    struct Block {
        miUint magic;
        miInteger value;
    };
};

// The text carries format specifiers without arguments. A service that used it as a format string
// would change it or read arguments that were not passed.
TEST_F(SdkServicesTest, MessagesGoToTheirChannelsLiterally) {
    struct Case {
        decltype(&keloError) send;
        Channel channel;
    };
    const Case cases[] = {{LIBRARY_EXPORT(keloFatal), Channel::fatal},
                          {LIBRARY_EXPORT(keloError), Channel::error},
                          {LIBRARY_EXPORT(keloWarning), Channel::warning},
                          {LIBRARY_EXPORT(keloInfo), Channel::info}};
    for (const Case& c : cases) {
        // Clearing first lets the comparison demand exactly one message on the channel for this
        // case.
        clearMessages();
        c.send("100%d done %s");
        EXPECT_EQ(messages(c.channel), std::vector<std::string>{"100%d done %s"});
    }
}

TEST_F(SdkServicesTest, UserDataOnTheSecondChainElement) {
    // The chain is built from its end, because addUserData takes the tag of the next element. The
    // search starts at first, whose magic is wrong, and has to go on to second.
    const miTag second = addUserData(Block{magic, 7});
    const miTag first = addUserData(Block{otherMagic, 1}, second);
    miTag element = 0;
    // Starting from -1 shows that the search itself wrote the 0.
    int swapped = -1;
    auto* found = static_cast<Block*>(find(magic, miDB_USERDATA, first, &element, &swapped));
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->value, 7);
    EXPECT_EQ(element, second);
    EXPECT_EQ(swapped, 0);
    // The element passed over must be released again; only the one returned may stay pinned.
    EXPECT_EQ(pins(first), 0);
    EXPECT_EQ(pins(second), 1); // left pinned for the caller
    host().database().unpin(element);
}

TEST_F(SdkServicesTest, ByteSwappedBlocksAreFoundOnlyWhenTheCallerAsks) {
    const miTag block = addUserData(Block{swappedMagic, 3});
    miTag element = 0;
    // Without a swapped pointer the block counts as no match, and the pin taken to look at it must
    // be given back.
    EXPECT_EQ(find(magic, miDB_USERDATA, block, &element), nullptr);
    EXPECT_EQ(pins(block), 0);
    int swapped = 0;
    auto* found = static_cast<Block*>(find(magic, miDB_USERDATA, block, &element, &swapped));
    ASSERT_NE(found, nullptr);
    // The value still reads 3, so the search reports the swap through the flag and leaves the
    // block's contents as they are.
    EXPECT_EQ(found->value, 3);
    EXPECT_EQ(swapped, 1);
    host().database().unpin(element);
}

TEST_F(SdkServicesTest, ObjectUserDataIsFoundThroughAnInstance) {
    const miTag object = addItem<miObject>(miDB_OBJECT);
    item<miObject>(object).userData = addUserData(Block{magic, 5});
    const miTag instance = addInstance(object);
    // The same search type, miDB_OBJECT, must accept both the instance's tag and the object's own.
    // Each round unpins the user data it found; the instance and object must end without pins.
    for (miTag tag : {instance, object}) {
        miTag element = 0;
        auto* found = static_cast<Block*>(find(magic, miDB_OBJECT, tag, &element));
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->value, 5);
        host().database().unpin(element);
    }
    EXPECT_EQ(pins(instance), 0);
    EXPECT_EQ(pins(object), 0);
}

TEST_F(SdkServicesTest, UserDataSearchesThatFindNothing) {
    const miTag looping = addUserData(Block{otherMagic, 0});
    // The loop can be closed only now, since the element's own tag is not known until it has been
    // added. A search without a guard would never return here.
    item<miUserdata>(looping).next = looping;
    const miTag intoAString = addUserData(Block{otherMagic, 0}, addString("text"));
    // Only 2 bytes are stored, so comparing a whole magic would read past the end of the block.
    const miTag tooShort = addUserData(&magic, 2);
    const miTag light = addItem<miLight>(miDB_LIGHT);
    const miTag instanceOfLight = addInstance(light);
    struct Case {
        const char* what;
        int type;
        miTag tag;
    };
    const Case cases[] = {
        {"no tag", miDB_USERDATA, 0},
        {"a chain that loops", miDB_USERDATA, looping},
        {"a chain that ends in another item type", miDB_USERDATA, intoAString},
        {"a block shorter than its magic", miDB_USERDATA, tooShort},
        {"an item that is no object", miDB_OBJECT, light},
        {"an instance of a light", miDB_OBJECT, instanceOfLight},
        {"a type other than 7 and 34", miDB_LIGHT, light},
    };
    for (const Case& c : cases) {
        miTag element = 0;
        EXPECT_EQ(find(magic, c.type, c.tag, &element), nullptr) << c.what;
        EXPECT_EQ(element, 0u) << c.what;
    }
}

// The thread number is an argument, so one thread can ask on behalf of two. Repeating lock, number
// and size gives the same pool; changing the number or the size gives another. Clearing the list
// must then leave no block alive.
TEST_F(SdkServicesTest, PoolsAreKeptPerThreadAndBlockSize) {
    auto getPool = LIBRARY_EXPORT(get_tla);
    const miLock lock = state()->globalLock;
    const miMemblk pool = getPool(lock, 1, 32);
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(getPool(lock, 1, 32), pool);
    EXPECT_NE(getPool(lock, 2, 32), pool);
    EXPECT_NE(getPool(lock, 1, 64), pool);
    LIBRARY_EXPORT(clr_tla_list)(lock);
    EXPECT_TRUE(host().memory().liveBlocks().empty()) << host().memory().leakReport();
}

TEST_F(SdkServicesTest, ThreadsAddingPoolsAtOnceLoseNone) {
    auto getPool = LIBRARY_EXPORT(get_tla);
    const miLock lock = state()->globalLock;
    constexpr miUint threadCount = 8;
    std::vector<miMemblk> first(threadCount);
    std::vector<std::thread> threads;
    for (miUint id = 0; id < threadCount; ++id) {
        // The vector has its full size before the threads start and each writes only its own slot,
        // so the test needs no lock. What is under test is the library's locking of its shared
        // list.
        threads.emplace_back([&, id] { first[id] = getPool(lock, id, 48); });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (miUint id = 0; id < threadCount; ++id) {
        // A pool lost from the list would be created anew here, giving another pointer. Since the
        // count below comes after these lookups, it would also exceed 8.
        EXPECT_EQ(getPool(lock, id, 48), first[id]) << "thread " << id;
    }
    size_t pools = 0;
    for (const vorn::host::LiveBlock& block : host().memory().liveBlocks()) {
        pools += block.pool ? 1 : 0;
    }
    EXPECT_EQ(pools, threadCount);
    LIBRARY_EXPORT(clr_tla_list)(lock);
}

TEST_F(SdkServicesTest, StacksPushAndPopOnTheirThreadsPool) {
    Stack stack{};
    // An element begins with the link to the one below it, followed by the data, so the requested
    // size is the sum of both.
    ASSERT_NE(LIBRARY_EXPORT(stack_create)(state(), &stack, sizeof(void*) + sizeof(miInteger)), nullptr);
    EXPECT_EQ(stack.pool, LIBRARY_EXPORT(get_tla)(state()->globalLock, state()->threadNumber,
                                                  sizeof(void*) + sizeof(miInteger)));
    auto push = LIBRARY_EXPORT(stack_push);
    auto pop = LIBRARY_EXPORT(stack_pop);
    pop(&stack); // empty: nothing
    EXPECT_EQ(stack.count, 0u);

    void* first = push(&stack);
    ASSERT_NE(first, nullptr);
    const miInteger data = 42;
    // The data goes behind the link. The next push and pop may rewrite the link but must leave
    // these bytes alone, which the check for 42 confirms.
    std::memcpy(static_cast<char*>(first) + sizeof(void*), &data, sizeof data);
    void* second = push(&stack);
    EXPECT_EQ(stack.count, 2u);
    EXPECT_EQ(stack.top, second);
    pop(&stack);
    EXPECT_EQ(stack.count, 1u);
    EXPECT_EQ(stack.top, first);
    miInteger kept = 0;
    std::memcpy(&kept, static_cast<char*>(first) + sizeof(void*), sizeof kept);
    EXPECT_EQ(kept, 42);
    pop(&stack);
    EXPECT_EQ(stack.top, nullptr);
    LIBRARY_EXPORT(clr_tla_list)(state()->globalLock);
}

TEST_F(SdkServicesTest, StackElementsHoldAtLeastTheirLink) {
    Stack stack{};
    // One byte is less than a link needs, so the library has to raise the element size itself.
    LIBRARY_EXPORT(stack_create)(state(), &stack, 1);
    void* element = LIBRARY_EXPORT(stack_push)(&stack);
    ASSERT_NE(element, nullptr);
    LIBRARY_EXPORT(stack_push)(&stack); // links the first element: needs room for a pointer
    EXPECT_EQ(stack.count, 2u);
    LIBRARY_EXPORT(clr_tla_list)(state()->globalLock);
}

TEST_F(SdkServicesTest, DefaultLightDataAfterLoad) {
    // This symbol is data, read directly from the library. The expected light emits diffuse and
    // specular in white, casts shadows and has no area data. Its floats are 0 and 1, which are
    // exact, so plain equality is enough.
    const auto* defaults = static_cast<const LightData*>(library().symbol("defaultLightDataArray"));
    ASSERT_NE(defaults, nullptr);
    EXPECT_EQ(defaults->isAmbient, 0);
    EXPECT_EQ(defaults->emitDiffuse, 1);
    EXPECT_EQ(defaults->emitSpecular, 1);
    EXPECT_EQ(defaults->shadowFraction, 0.0f);
    const miColor& colour = defaults->unshadowedColour;
    EXPECT_TRUE(colour.r == 1 && colour.g == 1 && colour.b == 1 && colour.a == 1);
    EXPECT_EQ(defaults->areaData, nullptr);
    EXPECT_EQ(defaults->flipped, 0);
    EXPECT_EQ(defaults->noShadows, 0);
}

TEST_F(SdkServicesTest, ShaderStateKeysAreExportedPointers) {
    struct Case {
        const char* name;
        const char* text;
    };
    const Case cases[] = {{"FRAME_BUFFER_INFO_KEY", "keloFBInfo"},
                          {"FRAME_BUFFER_STATE_KEY", "keloFBState"},
                          {"PASS_TYPE_INFO_KEY", "keloPassState"},
                          {"VORN_FRAMEBUFFER_DATA_SUFFIX", ":fbdata"}};
    for (const Case& c : cases) {
        // The symbol's address is that of a pointer variable, not of the characters, hence the
        // extra level of indirection. The text is compared, not the address.
        const auto* key = static_cast<const char* const*>(library().symbol(c.name));
        ASSERT_NE(key, nullptr) << c.name;
        EXPECT_STREQ(*key, c.text);
    }
}

} // namespace
