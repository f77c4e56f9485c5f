// Feeds arbitrary camera user data through the frame-buffer state shader as a
// render state runs it (opcodes 0, 2, pass writes at arbitrary trace depths, 3
// and 1), and arbitrary pass masks through contributesToPass. Besides crashes,
// a leaked block, a pin left behind or a misuse of the renderer interface
// (other than a scene tag naming nothing) aborts the run.
#include "fuzz_leftovers.h"
#include "host.h"
#include "kelo/keloFrameBufferQueries.h"
#include "kelo/keloFrameBufferWriters.h"
#include "kelo/keloPassContribution.h"
#include "scripted_services.h"
#include "shader_library.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using vorn::host::Host;

struct Library {
    std::unique_ptr<vorn::host::ShaderLibrary> loaded;
    decltype(&contributesToPass) contributes = nullptr;
    decltype(&getFrameBufferInfo) info = nullptr;
    decltype(&writeColorToFrameBuffers) writeColors = nullptr;
};

template <typename Function> Function exported(const vorn::host::ShaderLibrary& library, const char* name) {
    void* symbol = library.symbol(name);
    if (symbol == nullptr) {
        std::fprintf(stderr, "the library does not export %s\n", name);
        std::abort();
    }
    return reinterpret_cast<Function>(symbol);
}

// The scripted renderer the shaders run under; it answers the pass-output query.
vorn::test::ScriptedServices& scripted() {
    static vorn::test::ScriptedServices services(Host::instance().ownServices());
    return services;
}

Library& library() {
    static Library library = [] {
        Library loaded;
        std::string error;
        loaded.loaded = vorn::host::ShaderLibrary::open(VORN_LIBRARY_PATH, error);
        if (loaded.loaded == nullptr) {
            std::fprintf(stderr, "%s\n", error.c_str());
            std::abort();
        }
        loaded.contributes = exported<decltype(&contributesToPass)>(*loaded.loaded, "contributesToPass");
        loaded.info = exported<decltype(&getFrameBufferInfo)>(*loaded.loaded, "getFrameBufferInfo");
        loaded.writeColors =
            exported<decltype(&writeColorToFrameBuffers)>(*loaded.loaded, "writeColorToFrameBuffers");
        return loaded;
    }();
    return library;
}

// Reads the fuzzer's bytes front to back; past the end everything is zero.
class Input {
  public:
    Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    uint8_t byte() { return offset_ < size_ ? data_[offset_++] : 0; }
    std::string text(size_t length) {
        std::string text;
        while (text.size() < length && offset_ < size_) {
            text.push_back(static_cast<char>(byte()));
        }
        return text;
    }
    std::vector<unsigned char> rest() {
        std::vector<unsigned char> rest(data_ + offset_, data_ + size_);
        offset_ = size_;
        return rest;
    }

  private:
    const uint8_t* data_;
    size_t size_;
    size_t offset_ = 0;
};

enum Control : uint8_t {
    forceMagic = 0x1,     // the block starts with the FrameBufferData magic
    loopChain = 0x2,      // the element links back to itself
    leadingElement = 0x4, // another element comes first on the chain
    passesInactive = 0x8, // query 161 answers 0
    rasterizer = 0x10,    // rasterizer mode at the sample end
    heapScratch = 0x20,   // the string option of the heap scratch
    structured = 0x40,    // the block is laid out as the scene export does, with fuzzed fields
};

int8_t smallNumber(Input& input) {
    return static_cast<int8_t>(input.byte());
}

// A FrameBufferData block whose arrays follow the fixed part (first indices as
// the scene export chooses them), with fuzzed counts, records and type counts;
// then one header word may be overwritten with any value.
std::vector<unsigned char> structuredBlock(Input& input) {
    const size_t passes = input.byte() % 4;
    const size_t infos = input.byte() % 8;
    const size_t counts = 33 + input.byte() % 4;
    const size_t infoSlots = 2;
    const size_t tagsAt = sizeof(FrameBufferData);
    const size_t infosAt =
        offsetof(FrameBufferData, frameBufferInfo) + (infoSlots + 1) * sizeof(FrameBufferInfo);
    const size_t countsAt = infosAt + infos * sizeof(FrameBufferInfo);
    std::vector<unsigned char> block(countsAt + counts * sizeof(miInteger));

    FrameBufferData head{};
    head.magic = FRAME_BUFFER_DATA_MAGIC;
    head.nonMaterialPassesFirst =
        static_cast<miInteger>((tagsAt - offsetof(FrameBufferData, nonMaterialPasses)) / 4);
    head.nonMaterialPassesCount = static_cast<miInteger>(passes);
    head.frameBufferInfoFirst = static_cast<miInteger>(infoSlots + 1);
    head.frameBufferInfoCount = static_cast<miInteger>(infos);
    head.frameBufferTypeCountsFirst =
        static_cast<miInteger>((countsAt - offsetof(FrameBufferData, frameBufferTypeCounts)) / 4);
    head.frameBufferTypeCountsCount = static_cast<miInteger>(counts);
    for (size_t k = 0; k < passes; ++k) {
        const miTag name = input.byte() % 5;
        std::memcpy(block.data() + tagsAt + k * sizeof name, &name, sizeof name);
    }
    for (size_t k = 0; k < infos; ++k) {
        miInteger words[15];
        words[0] = input.byte() % 5;
        for (size_t w = 1; w < 15; ++w) {
            words[w] = smallNumber(input);
        }
        std::memcpy(block.data() + infosAt + k * sizeof(FrameBufferInfo), words, sizeof words);
    }
    for (size_t t = 0; t < counts; ++t) {
        const miInteger count = smallNumber(input) % 4;
        std::memcpy(block.data() + countsAt + t * sizeof count, &count, sizeof count);
    }
    std::memcpy(block.data(), &head, sizeof head);
    const size_t word = input.byte();
    if (word < sizeof(FrameBufferData) / 4) {
        miInteger value = 0;
        for (int b = 0; b < 4; ++b) {
            value = static_cast<miInteger>((static_cast<miUint>(value) << 8) | input.byte());
        }
        std::memcpy(block.data() + word * 4, &value, sizeof value);
    }
    return block;
}

// The camera with three named frame buffers, strings naming them (tags 1-3 on
// a fresh database, so that name tags in the data resolve), and the user data.
miCamera* prepareCamera(Host& host, uint8_t control, std::vector<unsigned char> block) {
    for (const char* name : {"beauty", "diffuse", "normal"}) {
        host.database().createString(name);
    }
    const miTag cameraTag = host.database().create(miDB_CAMERA, sizeof(miCamera));
    auto* camera = static_cast<miCamera*>(host.database().data(cameraTag));
    camera->frameBufferSet = host.frameBuffers().create();
    for (const char* name : {"beauty", "diffuse", "normal"}) {
        host.frameBuffers().add(camera->frameBufferSet, name);
    }
    if ((control & forceMagic) != 0 && block.size() >= sizeof(miUint)) {
        std::memcpy(block.data(), &FRAME_BUFFER_DATA_MAGIC, sizeof(miUint));
    }
    miTag chain = host.database().createUserData(block.data(), block.size());
    if ((control & loopChain) != 0) {
        static_cast<miUserdata*>(host.database().data(chain))->next = chain;
    }
    if ((control & leadingElement) != 0) {
        const miUint other = 0x12345678;
        chain = host.database().createUserData(&other, sizeof other, chain);
    }
    camera->userData = chain;
    return camera;
}

// Every pass type receives a write at the state's trace depth.
void writePasses(miState& state, miInteger operation) {
    PassTypeTable* table = nullptr;
    FrameBufferRecord* records = nullptr;
    if (library().info(&state, &table, &records) == 0) {
        return;
    }
    const miColor value{0.5f, 0.25f, 0.125f, 0.75f};
    const miInteger flags = 1;
    const miScalar factor = 2.0f;
    const bool shadow = (operation & 1) != 0;
    const miColor* reference = nullptr;
    for (miInteger type = -1; type <= PASS_TYPE_COUNT; ++type) {
        library().writeColors(&state, &value, records, table, &type, &operation, &flags, &factor, &shadow,
                              &reference);
    }
}

void renderState(Host& host, miState& state, Input& input) {
    const miTag shader = host.lifeCycle().create("keloFrameBufferState", nullptr, 0, &state, miCT_STATE);
    host.lifeCycle().callStateShader(shader, &state, miSHADERSTATE_STATE_INIT);
    for (int sample = 0; sample < 2; ++sample) {
        state.renderContext->beginSample();
        state.reflectionLevel = static_cast<int8_t>(input.byte());
        state.refractionLevel = static_cast<int8_t>(input.byte());
        host.lifeCycle().callStateShader(shader, &state, miSHADERSTATE_SAMPLE_INIT);
        writePasses(state, input.byte());
        state.reflectionLevel = 0;
        state.refractionLevel = 0;
        host.lifeCycle().callStateShader(shader, &state, miSHADERSTATE_SAMPLE_EXIT, miTRUE);
    }
    host.lifeCycle().callStateShader(shader, &state, miSHADERSTATE_STATE_EXIT);
    host.lifeCycle().finish(&state);
}

void checkMasks(const std::string& mask) {
    volatile bool sink = false;
    for (int p = -2; p <= static_cast<int>(mask.size()) * 4 + 4; ++p) {
        sink = library().contributes(p, mask.c_str()) || library().contributes(p, nullptr);
    }
    (void)sink;
}

void failOnMisuse(Host& host) {
    vorn::fuzz::failOnLeftovers(host);
    for (const vorn::host::HostError& error : host.errors().entries()) {
        if (error.kind != vorn::host::Misuse::unknownTag) {
            std::fprintf(stderr, "host error (%s): %s\n", vorn::host::misuseName(error.kind),
                         error.text.c_str());
            std::abort();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Library& loaded = library();
    Host& host = Host::instance();
    host.reset();
    scripted().clear();
    host.setServices(&scripted());
    host.setLibrary(loaded.loaded.get());

    Input input(data, size);
    const uint8_t control = input.byte();
    host.scene().options().traceDepth = static_cast<int8_t>(input.byte());
    host.scene().setBooleanOption("vorn allocate temp data on heap", (control & heapScratch) != 0);
    if ((control & rasterizer) != 0) {
        host.scene().options().scanline = 'r';
    }
    if ((control & passesInactive) != 0) {
        const miInteger inactive = 0;
        scripted().queries().set(miQ_PASS_OUTPUT, &inactive, sizeof inactive);
    }
    const std::string mask = input.text(input.byte() % 32);
    const uint8_t levelBytes[6] = {input.byte(), input.byte(), input.byte(),
                                   input.byte(), input.byte(), input.byte()};
    miCamera* camera =
        prepareCamera(host, control, (control & structured) != 0 ? structuredBlock(input) : input.rest());

    miState state{};
    state.version = 2;
    state.camera = camera;
    state.options = &host.scene().options();
    state.globalLock = host.globalLock();
    state.renderContext = host.createRenderContext();
    state.type = miRAY_EYE;
    state.scanline = (control & rasterizer) != 0 ? 1 : 0;
    Input levels(levelBytes, sizeof levelBytes);
    renderState(host, state, levels);

    checkMasks(mask);
    failOnMisuse(host);
    return 0;
}
