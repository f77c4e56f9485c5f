// The car-paint adapter (the template the three adapters share) through the
// host with scripted query answers: what the pass-output and adapter-output
// queries and the ray type let through, and an input read only when its
// PassType has records, written with alpha 1.
#include "colour_expectations.h"
#include "light_records_fixture.h"
#include "shaders/keloVornFrameBufferAdapter.h"

namespace {

using vorn::test::expectColourNear;

// Runs one adapter shader against a table of query answers and ray types, and checks three effects
// separately: the colour result, the copying of the other result members, and the writing of
// inputs into level 0 of the records. The fixture builds a new shader for each row, so the
// evaluation counts, which are looked up by shader, belong to that row alone. The records are
// shared by all rows and have to be cleared between them.
class FrameBufferAdapterTest : public vorn::test::LightRecordsTest {
  protected:
    miTag adapter() {
        MiCarPaintPhenXAdapterParameters p{};
        p.writeOperation = 1;
        p.writeFactor = 1.0f;
        p.inputs.color = {0.5f, 0.25f, 0.125f, 0.5f};
        p.inputs.pass5 = {0.2f, 0.3f, 0.4f, 0.5f};
        p.passThrough0 = {0.7f, 0.7f, 0.7f, 0.7f};
        const miTag shader = createShader("keloVornMiCarPaintPhenXAdapter", p);
        connectValue(shader, offsetof(MiCarPaintPhenXAdapterParameters, inputs.pass5), p.inputs.pass5);
        // No record has PassType 7, so this connection is there to be counted: its evaluations
        // must stay at 0.
        connectValue(shader, offsetof(MiCarPaintPhenXAdapterParameters, inputs.pass7), miColor{1, 1, 1, 1});
        return shader;
    }

    // Nine differs from the 0 and 0.7 that a copy leaves behind, so an untouched member can be
    // told from a copied one.
    MiCarPaintPhenXAdapterResult sentinelResult() {
        MiCarPaintPhenXAdapterResult r{};
        r.clear1 = r.passThrough0 = {9, 9, 9, 9};
        return r;
    }

    miColor level0(size_t record) { return this->record(record).levels[0].value; }
};

TEST_F(FrameBufferAdapterTest, QueriesAndRayTypesDecideWhatIsWritten) {
    struct Case {
        const char* what;
        miInteger passOutput;
        miInteger adapterOutputs;
        miInteger rayType;
        bool copies;
        bool writes;
    };
    // The last row separates the two effects: adapter outputs stop the copying but not the
    // writing.
    const Case cases[] = {
        {"eye ray", 1, 0, miRAY_EYE, true, true},
        {"shadow ray, served as an eye ray", 1, 0, miRAY_SHADOW, true, true},
        {"ray type 8", 1, 0, 8, false, false},
        {"pass output inactive", 0, 0, miRAY_EYE, false, false},
        {"adapter outputs set", 1, 1, miRAY_EYE, false, true},
    };
    for (const Case& c : cases) {
        // Without this reset, the values written for the first rows would still be there when ray
        // type 8 expects empty records.
        record(beautyRecord).levels[0].value = record(diffuseRecord).levels[0].value = {};
        setQueryAnswer(miQ_PASS_OUTPUT, c.passOutput);
        setQueryAnswer(miQ_ADAPTER_OUTPUTS, c.adapterOutputs);
        state()->type = c.rayType;
        const miTag shader = adapter();
        MiCarPaintPhenXAdapterResult result = sentinelResult();
        ASSERT_TRUE(call(shader, &result)) << c.what;
        // The colour result is filled in every row and keeps its own alpha of 0.5, unlike the
        // record, which gets 1.
        expectColourNear(result.color, {0.5f, 0.25f, 0.125f, 0.5f});
        expectColourNear(result.clear1, c.copies ? miColor{0, 0, 0, 0} : miColor{9, 9, 9, 9});
        expectColourNear(result.passThrough0,
                         c.copies ? miColor{0.7f, 0.7f, 0.7f, 0.7f} : miColor{9, 9, 9, 9});
        // Both inputs written with alpha 1; no records of PassType 7, so its input is never read.
        expectColourNear(level0(beautyRecord), c.writes ? miColor{0.5f, 0.25f, 0.125f, 1} : miColor{});
        expectColourNear(level0(diffuseRecord), c.writes ? miColor{0.2f, 0.3f, 0.4f, 1} : miColor{});
        EXPECT_EQ(evaluations(shader, offsetof(MiCarPaintPhenXAdapterParameters, inputs.pass5)),
                  c.writes ? 1 : 0)
            << c.what;
        EXPECT_EQ(evaluations(shader, offsetof(MiCarPaintPhenXAdapterParameters, inputs.pass7)), 0) << c.what;
    }
}

} // namespace
