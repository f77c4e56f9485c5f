// The life cycle behind every object shader's four exports, the write triple of
// Material, the parameter rule and MIDataPtr. The life cycle runs on probe
// shaders built on the framework templates (tests/framework_probe).
#include "foundation/keloMIDataPtr.h"
#include "framework_probe_shaders.h"
#include "host_test.h"

#include <memory>
#include <utility>

namespace {

using vorn::test::Channel;

const vorn::host::ShaderLibrary& probeLibrary() {
    static std::string error;
    static std::unique_ptr<vorn::host::ShaderLibrary> probe =
        vorn::host::ShaderLibrary::open(VORN_FRAMEWORK_PROBE_PATH, error);
    EXPECT_NE(probe, nullptr) << error;
    return *probe;
}

class ShaderLifeCycleTest : public vorn::test::HostTest {
  protected:
    void SetUp() override {
        HostTest::SetUp();
        host().setLibrary(&probeLibrary());
    }

    // A probe instance whose parameter at `offset` is connected to `value`
    // before its instance init.
    template <typename T>
    miTag createConnected(const char* name, const ProbeParameters& initial, size_t offset, const T& value) {
        return host().lifeCycle().create(
            name, &initial, sizeof initial, state(), miCT_MATERIAL,
            [&](miTag created) { host().shaders().connectValue(created, offset, &value, sizeof value); });
    }

    void* userSlot(miTag shader) { return function(shader).userPointer; }

    const ProbeParameters probeBlock{1, 0, 1.0f, {0.25f, 0.5f, 0.75f, 1.0f}};
};

TEST_F(ShaderLifeCycleTest, ShaderLevelInitAsksForInstanceInitWithoutMakingAnObject) {
    auto init = reinterpret_cast<miShaderInitFunction*>(probeLibrary().symbol("probeMaterial_init"));
    miBoolean instanceInit = miFALSE;
    // The null parameter block marks the shader-level call, which answers through the flag and
    // allocates nothing.
    init(state(), nullptr, &instanceInit);
    EXPECT_EQ(instanceInit, miTRUE);
    EXPECT_TRUE(host().memory().liveBlocks().empty());
    EXPECT_EQ(reinterpret_cast<miShaderVersionFunction*>(probeLibrary().symbol("probeMaterial_version"))(),
              2);
}

TEST_F(ShaderLifeCycleTest, InstanceObjectLivesFromInstanceInitToInstanceExit) {
    const miTag shader = createShader("probeMaterial", probeBlock);
    ASSERT_NE(userSlot(shader), nullptr);
    ASSERT_EQ(host().memory().liveBlocks().size(), 1u);
    EXPECT_EQ(host().memory().liveBlocks()[0].file, "tests/framework_probe/framework_probe_shaders.cpp");

    ProbeResult result{};
    EXPECT_TRUE(call(shader, &result));
    EXPECT_FLOAT_EQ(result.color.g, 0.5f);

    exitShader(shader);
    EXPECT_EQ(userSlot(shader), nullptr);
    EXPECT_TRUE(host().memory().liveBlocks().empty());
    // The destructor ran with the exit's state and parameter block.
    EXPECT_EQ(messages(Channel::info), std::vector<std::string>{"probe destroyed with state and parameters"});

    // Without an object the call fails and leaves the result as it was.
    result.writeOperation = 99;
    EXPECT_FALSE(call(shader, &result));
    EXPECT_EQ(result.writeOperation, 99);
}

TEST_F(ShaderLifeCycleTest, AnExceptionStopsAtTheExportAndIsReported) {
    ProbeParameters refused = probeBlock;
    // A negative red makes the constructor refuse the block. The memory taken for the object has
    // to be given back even so, and the user pointer stays null.
    refused.color.r = -1.0f;
    const miTag unmade = createShader("probeThrowing", refused);
    EXPECT_EQ(userSlot(unmade), nullptr);
    EXPECT_TRUE(host().memory().liveBlocks().empty()) << host().memory().leakReport();

    const miTag made = createShader("probeThrowing", probeBlock);
    ProbeResult result{};
    // This object was constructed, so the exception comes out of the call itself. It becomes a
    // false return and an error line with the export's name and the exception's text.
    EXPECT_FALSE(call(made, &result));
    EXPECT_EQ(
        messages(Channel::error),
        (std::vector<std::string>{"probeThrowing_init(): refused at construction; the call was abandoned.",
                                  "probeThrowing(): std::bad_alloc; the call was abandoned."}));
}

TEST_F(ShaderLifeCycleTest, RepeatedInstanceInitReplacesTheObject) {
    const miTag shader = createShader("probeMaterial", probeBlock);
    auto init = reinterpret_cast<miShaderInitFunction*>(probeLibrary().symbol("probeMaterial_init"));
    // Init is called directly here, past the host's life cycle, so the test itself points the
    // state at the function whose user pointer holds the first object.
    state()->shader = &function(shader);
    ProbeParameters block = probeBlock;
    init(state(), &block, nullptr);
    state()->shader = nullptr;
    EXPECT_NE(userSlot(shader), nullptr);
    EXPECT_EQ(host().memory().liveBlocks().size(), 1u) << host().memory().leakReport();
    EXPECT_EQ(messages(Channel::info), std::vector<std::string>{"probe destroyed with state and parameters"});
}

TEST_F(ShaderLifeCycleTest, ConnectedWriteOperationIsEvaluatedOnceAtInstanceInit) {
    const miTag shader =
        createConnected("probeMaterial", probeBlock, offsetof(ProbeParameters, writeOperation), 3);
    // Counted before the first call, so init has already evaluated the connection. The calls below
    // return the connected 3, not the stored 1, without evaluating again.
    EXPECT_EQ(evaluations(shader, offsetof(ProbeParameters, writeOperation)), 1);
    for (int k = 0; k < 3; ++k) {
        ProbeResult result{};
        ASSERT_TRUE(call(shader, &result));
        EXPECT_EQ(result.writeOperation, 3);
    }
    EXPECT_EQ(evaluations(shader, offsetof(ProbeParameters, writeOperation)), 1);
}

TEST_F(ShaderLifeCycleTest, ConnectionEntriesDecideWhereAParameterComesFrom) {
    struct Case {
        const char* what;
        bool overwriteEntry;
        miInteger entry;
        float green;
    };
    const Case cases[] = {
        {"connected", false, 0, 0.125f},
        {"entry 0", true, miCONNECTION_NONE, 0.5f},
        {"entry -2", true, miCONNECTION_UNSET, 0.5f},
        {"entry -1: the evaluation fails, the stored value stays", true, miCONNECTION_INVALID, 0.5f},
    };
    const miColor connected{0, 0.125f, 0, 1};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const miTag shader =
            createConnected("probeMaterial", probeBlock, offsetof(ProbeParameters, color), connected);
        if (c.overwriteEntry) {
            // The entry is changed after instance init and still decides the outcome: the colour's
            // connection is looked at during the call, unlike that of the write operation.
            setConnectionEntry(shader, offsetof(ProbeParameters, color), c.entry);
        }
        ProbeResult result{};
        ASSERT_TRUE(call(shader, &result));
        EXPECT_FLOAT_EQ(result.color.g, c.green);
        exitShader(shader);
    }
}

TEST_F(ShaderLifeCycleTest, MaterialWritesCarryTheObjectsWriteTriple) {
    // Operation 2, flags 1, factor 0.5 and white: the level's red of 4 becomes 4 x (0.5 x 1) = 2.
    const miTag shader = createShader("probeMaterial", ProbeParameters{2, 1, 0.5f, {1, 1, 1, 1}});
    std::vector<FrameBufferLevel> levels(options().traceDepth + 2);
    levels[0].value = {4, 4, 4, 4};
    FrameBufferRecord record{};
    record.levels = levels.data();
    PassTypeTable table{};
    table.types[PASS_BEAUTY] = {1, 0};
    ProbeResult result{&record, &table, 0, 0, 0, {}};
    ASSERT_TRUE(call(shader, &result));
    EXPECT_EQ(result.writeFlags, 1);
    EXPECT_FLOAT_EQ(result.writeFactor, 0.5f);
    EXPECT_FLOAT_EQ(levels[0].value.r, 2.0f); // multiplied by half the written value
}

TEST_F(ShaderLifeCycleTest, ShaderLevelHooksRunAtShaderInitAndExit) {
    createShader("probeHooked", probeBlock);
    EXPECT_EQ(messages(Channel::info), std::vector<std::string>{"probe shader init"});
    clearMessages();
    // The instance is still alive here. Its exit has to run before the shader-level exit, so the
    // destructor's message comes first.
    host().lifeCycle().finish(state());
    EXPECT_EQ(messages(Channel::info),
              (std::vector<std::string>{"probe destroyed with state and parameters", "probe shader exit"}));
}

class DataPtrTest : public vorn::test::HostTest {};

TEST_F(DataPtrTest, EmptyHoldersUnpinNothing) {
    const miTag text = addString("text");
    MIDataPtr<const char> none(miTag{0});
    EXPECT_FALSE(none);
    EXPECT_TRUE(!none);
    {
        // A holder is true only with both a pointer and a tag: this one has the pointer with tag
        // 0, the next has the tag with a null pointer. Neither owns a pin, so the end of the block
        // must not unpin the text.
        MIDataPtr<const char> untagged(static_cast<const char*>(host().database().data(text)), 0, false);
        EXPECT_FALSE(untagged);
        MIDataPtr<const char> flagOnly(nullptr, text, true);
        EXPECT_FALSE(flagOnly);
        EXPECT_TRUE(flagOnly.byteSwapped());
    }
    EXPECT_EQ(pins(text), 0);
    EXPECT_TRUE(takeHostErrors().empty()); // no unpin of an unpinned item
}

TEST_F(DataPtrTest, MovingHandsThePinOnSoItIsUnpinnedOnce) {
    const miTag text = addString("text");
    {
        MIDataPtr<const char> source(text);
        ASSERT_TRUE(source);
        EXPECT_EQ(pins(text), 1);
        // The move takes over the pin without adding one, so the count stays at 1 and the emptied
        // source has nothing to unpin when the block ends.
        MIDataPtr<const char> target(std::move(source));
        EXPECT_FALSE(source);
        EXPECT_TRUE(target);
        EXPECT_STREQ(target.get(), "text");
        EXPECT_EQ(pins(text), 1);
    }
    EXPECT_EQ(pins(text), 0);
    EXPECT_TRUE(takeHostErrors().empty());
}

TEST_F(DataPtrTest, MoveAssignmentUnpinsTheHeldItemFirst) {
    const miTag first = addString("first");
    const miTag second = addString("second");
    MIDataPtr<const char> holder(first);
    MIDataPtr<const char> other(second);
    // The pin counts of first and second go from 1 and 1 to 0 and 1: the old pin is dropped and
    // the new one is taken over, not added.
    holder = std::move(other);
    EXPECT_EQ(pins(first), 0);
    EXPECT_EQ(pins(second), 1);
    EXPECT_STREQ(holder.get(), "second");

    MIDataPtr<const char> same(second); // a second pin of the same item
    // Each holder has its own pin on the same tag. The assignment leaves both as they are, so the
    // count stays at 2 and each destructor has one pin to give back.
    holder = std::move(same);           // same tag: nothing changes hands
    EXPECT_EQ(pins(second), 2);
    EXPECT_TRUE(same);
}

} // namespace
