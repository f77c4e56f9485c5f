// The scene export as the shader library reads it back: pass masks on the
// user data of instances and materials, user-data chains of objects, light
// items with their area shapes, and the leaf list of the object instances.
#include "host_test.h"
#include "scene_loader.h"
#include "scratch_directory.h"

#include <cstring>

namespace {

using vorn::test::ScratchDirectory;

// The scene text gives the same magic as the string Vorn, so this number and that text have to
// change together.
constexpr miUint vornMagic = 0x566F726E; // "Vorn"

// The tests address objects by position: ball is object 0 and floor object 1. The three pass masks
// differ, so one read from the wrong item shows up. The Misc element precedes the Vorn one, which
// makes the lookup by magic pass over an element.
const char* const exportScene = R"({
  "camera": {"resolution": [2, 2]},
  "shaders": [
    {"name": "engine", "shader": "keloVornSimpleShadingEngine", "parameters": {"color": [1, 1, 1], "alpha": 1}},
    {"name": "lamp", "shader": "foreignPointLight", "parameters": {"color": [1, 1, 1], "intensity": 1}}
  ],
  "materials": [{"name": "white", "shader": "engine", "passMask": "4"}],
  "lights": [{"name": "lamp", "shader": "lamp", "passMask": "2",
              "area": {"shape": "rectangle", "edgeU": [2, 0, 0], "edgeV": [0, 0, 2], "samples": 3}}],
  "objects": [
    {"name": "ball", "sphere": {"center": [0, 0, -3], "radius": 1}, "material": "white", "passMask": "1F",
     "userData": [{"magic": "Misc", "words": [7]}, {"magic": "Vorn", "words": [-1, 2.5]}]},
    {"name": "floor", "plane": {"point": [0, -1, 0], "normal": [0, 1, 0]}}
  ]
})";

class RenderExportTest : public vorn::test::HostTest {
  protected:
    // The shader library joins the host before the scene is loaded, because the scene refers to
    // shaders by name. A failed assertion here keeps the test body from running.
    void SetUp() override {
        HostTest::SetUp();
        ASSERT_NE(standIns(), nullptr);
        host().lifeCycle().addLibrary(standIns());
        std::string error;
        const std::string file = scratch_.write("scene.json", exportScene);
        ASSERT_TRUE(vorn::scene::loadScene(file, {}, host(), scene_, error)) << error;
    }

    // The function-local static opens the library once and owns it until the process ends, so both
    // tests share one pointer. It is null if opening failed, which SetUp checks.
    static const vorn::host::ShaderLibrary* standIns() {
        static const auto library = [] {
            std::string error;
            return vorn::host::ShaderLibrary::open(VORN_STANDINS_PATH, error);
        }();
        return library.get();
    }

    // The pass mask on a user-data element: its first word names the mask's string.
    std::string passMask(miTag userData) {
        miInteger size = 0;
        void* data = nullptr;
        // The size is tested before the data is fetched, so the copy of the tag below stays inside
        // the element.
        if (!mi_query(miQ_DATA_PARAM_SIZE, state(), userData, &size) || size < 4 ||
            !mi_query(miQ_DATA_PARAM, state(), userData, &data)) {
            return "(none)";
        }
        miTag text = 0;
        std::memcpy(&text, data, sizeof text);
        // The text is copied while the string is pinned; after the unpin the pointer must not be
        // used.
        std::string mask = static_cast<const char*>(mi_db_access(text));
        mi_db_unpin(text);
        return mask;
    }

    ScratchDirectory scratch_;
    vorn::scene::ExportedScene scene_;
};

TEST_F(RenderExportTest, ItemsCarryTheirPassMasksAndUserData) {
    const vorn::host::TracedObject& ball = scene_.traced->object(0);
    const miInstance& instance = item<miInstance>(ball.instance);
    EXPECT_EQ(passMask(instance.userData), "1F");
    EXPECT_EQ(passMask(item<miMaterial>(ball.material).userData), "4");

    using GetUserData = void* (*)(miUint, int, miTag, miTag*, int*);
    // The symbol is found by name, so the compiler cannot check this signature against the
    // library's.
    auto getUserData = reinterpret_cast<GetUserData>(library().symbol("get_userdata"));
    ASSERT_NE(getUserData, nullptr);
    miTag element = 0;
    const auto* words =
        static_cast<const uint32_t*>(getUserData(vornMagic, miDB_OBJECT, ball.instance, &element, nullptr));
    ASSERT_NE(words, nullptr);
    float second = 0.0f;
    // Copying the bytes keeps the float's bit pattern; a cast would convert the integer's value
    // instead.
    std::memcpy(&second, &words[2], sizeof second);
    EXPECT_EQ(static_cast<int32_t>(words[1]), -1);
    EXPECT_EQ(second, 2.5f);
    mi_db_unpin(element);

    // The leaf list runs from the ball to the floor.
    EXPECT_EQ(host().scene().firstLeafInstance, ball.instance);
    EXPECT_EQ(instance.nextLeaf, scene_.traced->object(1).instance);
}

TEST_F(RenderExportTest, LightsAnswerTheirAreaShapeQueries) {
    const miTag lamp = scene_.traced->lightList(scene_.traced->object(0).instance).at(0);
    EXPECT_EQ(passMask(item<miInstance>(lamp).userData), "2");
    miTag light = 0;
    // The list holds an instance, while the area queries below take the light item inside it.
    ASSERT_TRUE(mi_query(miQ_INST_ITEM, state(), lamp, &light));
    miInteger shape = 0;
    miVector edge{};
    EXPECT_TRUE(mi_query(miQ_LIGHT_AREA, state(), light, &shape));
    EXPECT_TRUE(mi_query(miQ_LIGHT_AREA_R_EDGE_V, state(), light, &edge));
    EXPECT_EQ(shape, miLIGHT_AREA_RECTANGLE);
    // Only edgeV has a z part; edgeU, [2, 0, 0], would give 0 here.
    EXPECT_EQ(edge.z, 2.0f);
    EXPECT_EQ(item<miLight>(light).samples, 3);
}

} // namespace
