// Ramps through the library's exports: the bracket search over unsorted
// entries with its tie rules, the four interpolations, colour alpha rules, and
// construction from a parameter array (connected fields, bad headers).
#include "host_test.h"
#include "kelo/keloRamp.h"

#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

namespace {

using vorn::test::HostTest;

// The cast is not checked against the library, so callers take F from the header's declaration
// with decltype, which keeps the two in step.
template <typename F> F rampExport(const vorn::host::ShaderLibrary& library, const char* name) {
    auto function = reinterpret_cast<F>(library.symbol(name));
    EXPECT_NE(function, nullptr) << name;
    return function;
}

// Runs the ramp exports on parameter arrays held by a host shader instance. A test calls holdArray
// first, which makes that instance the state's current shader; heldArray then yields the block for
// the constructor. The last argument of the constructor chooses float entries (0) or colour
// entries (1), and must match the entry type held.
class RampTest : public HostTest {
  protected:
    // Lays the entries out as a ramp parameter array (header, then the elements
    // from storage slot `first`) in a host shader instance that runs on state().
    template <typename Entry>
    miTag holdArray(const std::vector<Entry>& entries, miInteger first = 0,
                    std::optional<miInteger> count = std::nullopt) {
        // An explicit count lets a test write a header that disagrees with the elements really
        // stored, including a negative one.
        const miInteger header[2] = {first, count.value_or(static_cast<miInteger>(entries.size()))};
        // A negative first index reserves no slots: the elements then follow the header directly,
        // while the header points before them.
        const size_t skipped = first > 0 ? static_cast<size_t>(first) : 0;
        // Slots ahead of the first element keep the 0xEE filler, so reading from the wrong slot
        // gives a plainly wrong value and not a plausible zero.
        std::vector<unsigned char> block(sizeof header + (skipped + entries.size()) * sizeof(Entry), 0xEE);
        std::memcpy(block.data(), header, sizeof header);
        std::memcpy(block.data() + sizeof header + skipped * sizeof(Entry), entries.data(),
                    entries.size() * sizeof(Entry));
        vorn::host::ShaderInstance& instance = host().shaders().create(holder, block.data(), block.size());
        // Held by address: the block of the latest holdArray call is the one heldArray returns.
        state()->shader = &instance.function;
        return instance.function.tag;
    }

    // Valid once holdArray has set the state's shader.
    const void* heldArray() { return state()->shader->parameters; }

    Ramp floatRamp(const std::vector<RampFloatEntry>& entries) {
        holdArray(entries);
        // The entries are stored inside the Ramp itself, so the returned copy does not depend on
        // the array held at the time.
        Ramp ramp{};
        construct(&ramp, state(), heldArray(), 0);
        return ramp;
    }

    Ramp colorRamp(const std::vector<RampColorEntry>& entries) {
        holdArray(entries);
        Ramp ramp{};
        construct(&ramp, state(), heldArray(), 1);
        return ramp;
    }

    // Byte offset of element k behind the two header integers. It counts from storage slot 0, so
    // it fits arrays held with a first index of 0.
    static size_t elementOffset(size_t k, size_t size) { return 2 * sizeof(miInteger) + k * size; }

    // These initialisers run after the HostTest base has been constructed, which is what makes
    // library() usable here.
    decltype(&ramp_constructor) construct =
        rampExport<decltype(&ramp_constructor)>(library(), "ramp_constructor");
    decltype(&ramp_destructor) destruct =
        rampExport<decltype(&ramp_destructor)>(library(), "ramp_destructor");
    decltype(&ramp_get_interp_float) floatAt =
        rampExport<decltype(&ramp_get_interp_float)>(library(), "ramp_get_interp_float");
    decltype(&ramp_get_interp_color) colorAt =
        rampExport<decltype(&ramp_get_interp_color)>(library(), "ramp_get_interp_color");

  private:
    // Static, so it outlives the host instances that are created from it in each test.
    static inline vorn::host::ShaderExports holder{"rampHolder"};
};

struct FloatCase {
    const char* what;
    std::vector<RampFloatEntry> entries;
    miScalar t;
    miScalar expected;
};

TEST_F(RampTest, FloatLookupsFollowTheBracketAndInterpolationRules) {
    const double pi = 3.14159265358979323846;
    // With no interpolation, a lookup exactly at a knot goes by storage order: 4 if the lower
    // entry is stored first, 6 if the knot's is. The quarter spline has slopes of 0.5 at both
    // ends: 0.15625 from the values plus 0.5 x (0.140625 - 0.046875) from the slopes is 0.203125.
    const FloatCase cases[] = {
        {"one entry, any t", {{0.4f, 0.7f, RAMP_LINEAR}}, -1.0f, 0.7f},
        {"one spline entry", {{0.4f, 0.7f, RAMP_SPLINE}}, 0.9f, 0.7f},
        {"below every position", {{0.5f, 2, RAMP_LINEAR}, {0.1f, 1, RAMP_SPLINE}, {0.9f, 3, 2}}, 0.0f, 1.0f},
        {"above every position", {{0.5f, 2, RAMP_LINEAR}, {0.1f, 1, RAMP_SPLINE}, {0.9f, 3, 2}}, 1.0f, 3.0f},
        {"unsorted, the lower entry's code", {{0.8f, 1, RAMP_NONE}, {0.2f, 0, RAMP_LINEAR}}, 0.5f, 0.5f},
        {"unsorted, lower code none", {{0.8f, 1, RAMP_LINEAR}, {0.2f, 0, RAMP_NONE}}, 0.5f, 0.0f},
        {"none at a knot, lower first", {{0.3f, 4, RAMP_NONE}, {0.5f, 6, RAMP_LINEAR}}, 0.5f, 4.0f},
        {"none at a knot, knot first", {{0.5f, 6, RAMP_LINEAR}, {0.3f, 4, RAMP_NONE}}, 0.5f, 6.0f},
        {"equal positions, earlier wins",
         {{0.5f, 1, RAMP_LINEAR}, {0.5f, 2, RAMP_LINEAR}, {0, 0, 1}},
         0.25f,
         0.5f},
        {"equal positions above", {{0.5f, 1, RAMP_LINEAR}, {0.5f, 2, RAMP_LINEAR}, {0, 0, 1}}, 0.75f, 1.0f},
        {"linear", {{0, 0, RAMP_LINEAR}, {1, 2, RAMP_LINEAR}}, 0.25f, 0.5f},
        {"smooth",
         {{0, 0, RAMP_SMOOTH}, {1, 1, RAMP_LINEAR}},
         0.25f,
         static_cast<miScalar>((1 - std::cos(pi / 4)) / 2)},
        {"unknown code holds", {{0, 1, 9}, {1, 2, RAMP_LINEAR}}, 0.5f, 1.0f},
        // A Hermite segment with slopes of half the secant at both ends.
        {"spline of two, middle", {{0, 0, RAMP_SPLINE}, {1, 1, RAMP_LINEAR}}, 0.5f, 0.5f},
        {"spline of two, quarter", {{0, 0, RAMP_SPLINE}, {1, 1, RAMP_LINEAR}}, 0.25f, 0.203125f},
        // Slopes between the outer neighbours reproduce t^2 on an even grid.
        {"spline of four", {{3, 9, 1}, {0, 0, 1}, {2, 4, 1}, {1, 1, RAMP_SPLINE}}, 1.5f, 2.25f},
        {"spline at its lower knot", {{0, 5, RAMP_SPLINE}, {1, 7, RAMP_LINEAR}}, 0.0f, 5.0f},
        {"spline beyond its upper knot", {{0, 5, RAMP_SPLINE}, {1, 7, RAMP_LINEAR}}, 3.0f, 7.0f},
    };
    for (const FloatCase& c : cases) {
        const Ramp ramp = floatRamp(c.entries);
        EXPECT_NEAR(floatAt(&ramp, c.t), c.expected, 1e-6f) << c.what;
    }
}

TEST_F(RampTest, SplineOverATinyIntervalStaysFinite) {
    // The interval's cube, 1e-60, is below the range of a float, so a spline that divided by
    // powers of the width would divide by zero. Scaled to the interval first, 5e-21 is simply the
    // middle.
    const Ramp ramp = floatRamp({{0, 0, RAMP_SPLINE}, {1e-20f, 1, RAMP_LINEAR}});
    const miScalar middle = floatAt(&ramp, 5e-21f);
    EXPECT_TRUE(std::isfinite(middle));
    EXPECT_NEAR(middle, 0.5f, 1e-3f);
}

TEST_F(RampTest, ColourLookupsKeepTheCallersAlphaButSplineEndsCopyTheEntry) {
    const miColor low{0, 0, 0, 0.3f};
    const miColor high{1, 2, 3, 0.9f};
    struct Case {
        miInteger code;
        miScalar t;
        miColor expected;
    };
    // Alpha 0.77 belongs to the caller and survives every lookup between the entries, and a linear
    // one below them. A spline beyond either end takes the whole entry, alpha included: 0.3 or
    // 0.9.
    const Case cases[] = {
        {RAMP_LINEAR, 0.5f, {0.5f, 1, 1.5f, 0.77f}},
        {RAMP_NONE, 0.5f, {0, 0, 0, 0.77f}},
        {RAMP_SMOOTH, 0.5f, {0.5f, 1, 1.5f, 0.77f}},
        {RAMP_SPLINE, 0.5f, {0.5f, 1, 1.5f, 0.77f}},
        {RAMP_SPLINE, -1.0f, low},
        {RAMP_SPLINE, 2.0f, high},
        {RAMP_LINEAR, -1.0f, {0, 0, 0, 0.77f}},
    };
    for (const Case& c : cases) {
        const Ramp ramp = colorRamp({{0, low, c.code}, {1, high, c.code}});
        // The nines match no expected colour, so a channel left unwritten fails the test.
        miColor result{9, 9, 9, 0.77f};
        colorAt(&ramp, c.t, &result);
        EXPECT_NEAR(result.r, c.expected.r, 1e-6f) << c.code << " at " << c.t;
        EXPECT_NEAR(result.g, c.expected.g, 1e-6f) << c.code << " at " << c.t;
        EXPECT_NEAR(result.b, c.expected.b, 1e-6f) << c.code << " at " << c.t;
        EXPECT_EQ(result.a, c.expected.a) << c.code << " at " << c.t;
    }
}

TEST_F(RampTest, EmptyAndWrongKindLookupsAndTheDestructor) {
    Ramp colour = colorRamp({{0, {1, 1, 1, 1}, RAMP_LINEAR}});
    // A lookup of the wrong kind acts as on an empty ramp. For colours this zeroes alpha as well,
    // unlike a valid lookup, which is why the sums below include it.
    EXPECT_EQ(floatAt(&colour, 0.5f), 0.0f);
    Ramp scalar = floatRamp({{0, 3, RAMP_LINEAR}});
    miColor result{1, 1, 1, 1};
    colorAt(&scalar, 0.5f, &result);
    EXPECT_EQ(result.r + result.g + result.b + result.a, 0.0f);

    // The destructor resets the count, so the record can still be looked up afterwards and behaves
    // as empty.
    destruct(&scalar);
    destruct(&colour);
    EXPECT_EQ(scalar.count, 0);
    EXPECT_EQ(floatAt(&scalar, 0.5f), 0.0f);
    result = {1, 1, 1, 1};
    colorAt(&colour, 0.5f, &result);
    EXPECT_EQ(result.r + result.g + result.b + result.a, 0.0f);

    Ramp empty{};
    // A stale count shows that construction from a null array resets the record and does not just
    // return early.
    empty.count = 5;
    construct(&empty, state(), nullptr, 0);
    EXPECT_EQ(empty.count, 0);
}

TEST_F(RampTest, ConstructionBoundsTheScenesArrayHeader) {
    std::vector<RampFloatEntry> many;
    for (int k = 0; k < 60; ++k) {
        // Position and value both equal the index, so a lookup past the end names the last entry
        // kept: 49 once the 60 entries are cut to 50.
        many.push_back({static_cast<miScalar>(k), static_cast<miScalar>(k), RAMP_LINEAR});
    }
    Ramp ramp{};
    holdArray(many);
    construct(&ramp, state(), heldArray(), 0);
    EXPECT_EQ(ramp.count, RAMP_MAX_ENTRIES);
    EXPECT_EQ(floatAt(&ramp, 100.0f), 49.0f);

    // The first index moves the elements along the storage.
    holdArray(std::vector<RampFloatEntry>{{0, 1, RAMP_LINEAR}, {1, 3, RAMP_LINEAR}}, 3);
    construct(&ramp, state(), heldArray(), 0);
    EXPECT_EQ(ramp.count, 2);
    // Halfway between the values 1 and 3, which shows that both elements were read from slots 3
    // and 4 and not from the filler before them.
    EXPECT_EQ(floatAt(&ramp, 0.5f), 2.0f);

    // A negative count gives an empty ramp, even over a stale record.
    ramp.count = 7;
    holdArray(std::vector<RampFloatEntry>{{0, 1, RAMP_LINEAR}}, 0, -3);
    construct(&ramp, state(), heldArray(), 0);
    EXPECT_EQ(ramp.count, 0);
    EXPECT_EQ(floatAt(&ramp, 0.5f), 0.0f);

    // Elements the header places beyond the parameter block are not read.
    holdArray(std::vector<RampFloatEntry>{{0, 1, RAMP_LINEAR}, {1, 3, RAMP_LINEAR}}, 0, 40);
    // The header claims 40 entries but the block ends after two, so the count is cut to what the
    // block holds.
    construct(&ramp, state(), heldArray(), 0);
    EXPECT_EQ(ramp.count, 2);
    // The index places the element far before the block, so nothing can be read and the ramp stays
    // empty.
    holdArray(std::vector<RampFloatEntry>{{0, 1, RAMP_LINEAR}}, -1000000);
    construct(&ramp, state(), heldArray(), 0);
    EXPECT_EQ(ramp.count, 0);

    // A record whose count is beyond the capacity is read as 50 entries.
    Ramp foreign = floatRamp(many);
    // Set past the constructor's own limit, so this tests the bound kept by the lookup itself.
    foreign.count = 1000;
    EXPECT_EQ(floatAt(&foreign, 100.0f), 49.0f);
}

TEST_F(RampTest, ConnectedFieldsAreEvaluatedAtEveryConstruction) {
    // The tag identifies the instance to the host's connection table, where each connection is
    // keyed by the byte offset of its field.
    const miTag holderTag =
        holdArray(std::vector<RampColorEntry>{{0, {0, 0, 0, 1}, RAMP_NONE}, {1, {1, 1, 1, 1}, RAMP_LINEAR}});
    // The fields chosen cover an interpolation code, a colour and a position, each at the offset
    // it has within its element.
    const size_t code0 = elementOffset(0, sizeof(RampColorEntry)) + offsetof(RampColorEntry, interpolation);
    const size_t colour1 = elementOffset(1, sizeof(RampColorEntry)) + offsetof(RampColorEntry, color);
    const size_t position1 = elementOffset(1, sizeof(RampColorEntry)) + offsetof(RampColorEntry, position);
    const miInteger linear = RAMP_LINEAR;
    // The stored code would hold black up to the second entry; the connected linear code is what
    // makes the lookup at 0.5 blend.
    host().shaders().connectValue(holderTag, code0, &linear, sizeof linear);
    const miColor driven{0.2f, 0.4f, 0.6f, 1.0f};
    host().shaders().connectValue(holderTag, colour1, &driven, sizeof driven);
    host().shaders().setEntry(holderTag, position1, miCONNECTION_UNSET); // -2: the stored value

    for (int call = 1; call <= 2; ++call) {
        Ramp ramp{};
        construct(&ramp, state(), heldArray(), 1);
        miColor result{};
        colorAt(&ramp, 0.5f, &result);
        // Half of the driven 0.2, and below it half of 0.6. The stored white would give 0.5 in
        // both channels.
        EXPECT_NEAR(result.r, 0.1f, 1e-6f);
        EXPECT_NEAR(result.b, 0.3f, 1e-6f);
        destruct(&ramp);
        // One evaluation for each construction: results are not reused by the next call, and
        // neither the lookup nor the destructor adds one. The unset position is never evaluated,
        // and its stored value of 1 puts 0.5 in the middle.
        EXPECT_EQ(host().shaders().evaluations(holderTag, code0), call);
        EXPECT_EQ(host().shaders().evaluations(holderTag, colour1), call);
        EXPECT_EQ(host().shaders().evaluations(holderTag, position1), 0);
    }
}

} // namespace
