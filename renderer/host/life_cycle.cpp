/*
 * Finds a shader's exports by name, runs its init functions, calls it through its instance tag and
 * later runs the matching exits. create goes from the cached exports through the shader-level init
 * and the new instance to the instance init; the other calls start from the tag. The flags in the
 * exports and instances pair each exit with its init. finish has to run before clear or
 * setLibrary, since these drop the records of which exits are still due.
 */
#include "life_cycle.h"

#include "render_context.h"
#include "shader_library.h"
#include "vorn/mi_shader_types.h"

#include <algorithm>
#include <cstddef>

namespace vorn::host {

namespace {

constexpr int expectedVersion = 2;
// 268,435,456 bytes; a block of exactly this size is still accepted.
constexpr size_t largestBlock = size_t{1} << 28;

// Shader calls a thread may have running inside one another. Deeper nesting is
// a chain of shaders that calls itself (a material as its own light, say); it
// is refused before it can run out of stack.
constexpr int deepestCallNesting = 256;
// Per thread, so render threads count their own nesting without a lock.
thread_local int callNesting = 0;

// The constructor counts the call before tooDeep is asked: the 256th nested call runs, the 257th
// is refused. The destructor takes the count back on a refused call too; a copy would take it back
// twice.
class CallNesting {
  public:
    CallNesting() { ++callNesting; }
    ~CallNesting() { --callNesting; }
    CallNesting(const CallNesting&) = delete;
    CallNesting& operator=(const CallNesting&) = delete;
    bool tooDeep() const { return callNesting > deepestCallNesting; }
};

// Exports are called through the renderer interface's function types, the
// types every shader defines them with.
template <typename Function> Function* exportAs(void* symbol) {
    return reinterpret_cast<Function*>(symbol);
}

// Points state->shader at the instance's record for the duration of a call.
class RunningShader {
  public:
    // The old record is saved before the body replaces it, so nested calls unwind to the outer
    // shader's record. The state must not be null.
    RunningShader(miState* state, ShaderInstance& instance, miInteger callType)
        : state_(state), saved_(state->shader), callType_(state->renderContext, callType) {
        state_->shader = &instance.function;
    }
    ~RunningShader() { state_->shader = saved_; }
    RunningShader(const RunningShader&) = delete;
    RunningShader& operator=(const RunningShader&) = delete;

  private:
    miState* state_;
    miFunction* saved_;
    CallTypeScope callType_;
};

} // namespace

// The library pointer is kept, not owned. With null, exportsOf refuses new names even if libraries
// are added afterwards.
void LifeCycle::setLibrary(const ShaderLibrary* library) {
    library_ = library;
    addedLibraries_.clear();
    exports_.clear();
    initOrder_.clear();
}

// Null, the main library and repeats are ignored. Cached exports can stay, because a later library
// never takes precedence over an earlier one.
void LifeCycle::addLibrary(const ShaderLibrary* library) {
    if (library != nullptr && library != library_ &&
        std::find(addedLibraries_.begin(), addedLibraries_.end(), library) == addedLibraries_.end()) {
        addedLibraries_.push_back(library);
    }
}

const ShaderLibrary* LifeCycle::libraryExporting(const std::string& name) const {
    if (library_ != nullptr && library_->symbol(name.c_str()) != nullptr) {
        return library_;
    }
    for (const ShaderLibrary* library : addedLibraries_) {
        if (library->symbol(name.c_str()) != nullptr) {
            return library;
        }
    }
    return nullptr;
}

const ShaderDeclaration* LifeCycle::declaration(const std::string& exportName) const {
    const ShaderLibrary* library = libraryExporting(exportName);
    return library != nullptr ? library->declarations().find(exportName) : nullptr;
}

std::vector<const ShaderLibrary*> LifeCycle::libraries() const {
    std::vector<const ShaderLibrary*> loaded;
    if (library_ != nullptr) {
        loaded.push_back(library_);
    }
    loaded.insert(loaded.end(), addedLibraries_.begin(), addedLibraries_.end());
    return loaded;
}

// Only successes are cached, so a missing name is searched for and reported again at each request,
// and can be found once its library is added.
ShaderExports* LifeCycle::exportsOf(const std::string& name) {
    auto found = exports_.find(name);
    if (found != exports_.end()) {
        return &found->second;
    }
    if (library_ == nullptr) {
        errors_.report(Misuse::shaderLibrary, "no shader library is loaded for " + name);
        return nullptr;
    }
    const ShaderLibrary* library = libraryExporting(name);
    if (library == nullptr) {
        errors_.report(Misuse::shaderLibrary, library_->path() + " does not export " + name);
        return nullptr;
    }
    ShaderExports exports;
    exports.name = name;
    exports.shader = library->symbol(name.c_str());
    // The companions come from the library that exports the shader itself: for a shader named x
    // these are x_version, x_init and x_exit. Each may be missing and is then null.
    exports.version = library->symbol((name + "_version").c_str());
    exports.init = library->symbol((name + "_init").c_str());
    exports.exit = library->symbol((name + "_exit").c_str());
    if (exports.version != nullptr) {
        const int version = exportAs<miShaderVersionFunction>(exports.version)();
        // A wrong version is reported once, when the entry is first made; the shader stays usable.
        if (version != expectedVersion) {
            errors_.report(Misuse::shaderLibrary,
                           name + "_version answers " + std::to_string(version) + ", not 2");
        }
    }
    // Elements of a std::map stay in place when others are added, so the pointer holds until
    // exports_ is cleared.
    return &exports_.emplace(name, std::move(exports)).first->second;
}

void LifeCycle::runShaderLevelInit(ShaderExports& exports, miState* state, miInteger callType) {
    if (exports.shaderLevelInit) {
        return;
    }
    // Set before the init runs, so an init that leads back here does not start it again. The name
    // is recorded even without an init, since the shader may still have an exit.
    exports.shaderLevelInit = true;
    initOrder_.push_back(exports.name);
    if (exports.init == nullptr) {
        return;
    }
    CallTypeScope scope(state->renderContext, callType);
    miFunction* saved = state->shader;
    // A null record and null parameters mark the shader-level call. The init answers through
    // instanceInit, which stays false if the shader leaves it alone.
    state->shader = nullptr;
    exports.instanceInit = miFALSE;
    exportAs<miShaderInitFunction>(exports.init)(state, nullptr, &exports.instanceInit);
    state->shader = saved;
}

void LifeCycle::runInstanceInit(ShaderInstance& instance, miState* state) {
    ShaderExports& exports = *instance.exports;
    if (exports.init == nullptr || exports.instanceInit == miFALSE) {
        return;
    }
    RunningShader running(state, instance, instance.callType);
    // The signature wants this third argument; only the shader-level answer counts.
    miBoolean unused = miFALSE;
    exportAs<miShaderInitFunction>(exports.init)(state, instance.function.parameters, &unused);
    instance.instanceInitDone = true;
}

miTag LifeCycle::create(const std::string& exportName, const void* block, size_t size, miState* state,
                        miInteger callType, const std::function<void(miTag)>& beforeInit) {
    if (state == nullptr || size > largestBlock) {
        errors_.report(Misuse::badArgument,
                       "cannot create " + exportName + ": no state or a block too large");
        return 0;
    }
    ShaderExports* exports = exportsOf(exportName);
    if (exports == nullptr) {
        return 0;
    }
    runShaderLevelInit(*exports, state, callType);
    ShaderInstance& instance = instances_.create(*exports, block, size);
    instance.callType = callType;
    // The tag is handed out before the instance init, so that the init sees parameters already
    // connected.
    if (beforeInit) {
        beforeInit(instance.function.tag);
    }
    runInstanceInit(instance, state);
    return instance.function.tag;
}

miBoolean LifeCycle::call(miTag tag, void* result, miState* state, miInteger callType) {
    // A null fourth argument: a shader that takes one (a state or shadow shader the
    // scene uses otherwise) finds none instead of whatever a register holds.
    return callWithArgument(tag, result, state, nullptr, callType);
}

miBoolean LifeCycle::callWithArgument(miTag tag, void* result, miState* state, void* argument,
                                      miInteger callType) {
    ShaderInstance* instance = instances_.find(tag);
    if (instance == nullptr || state == nullptr) {
        errors_.report(Misuse::badArgument,
                       "shader call: tag " + std::to_string(tag) +
                           (state == nullptr ? " without a state" : " is not a shader instance"));
        return miFALSE;
    }
    const CallNesting nesting;
    if (nesting.tooDeep()) {
        errors_.report(Misuse::badArgument,
                       "shader calls nest deeper than " + std::to_string(deepestCallNesting) + " at " +
                           describedInstance(*instance) + ": a shader chain calls itself");
        return miFALSE;
    }
    // A negative call type takes the one stored by create: an instance made as a material runs as
    // a material.
    RunningShader running(state, *instance, callType < 0 ? instance->callType : callType);
    return exportAs<miShaderFunction>(instance->exports->shader)(result, state, instance->function.parameters,
                                                                 argument);
}

// The argument lives on this stack frame and is valid only during the call.
miBoolean LifeCycle::callStateShader(miTag tag, miState* state, miInteger op, miBoolean shaderReturn) {
    miShaderstateArg argument{op, shaderReturn};
    // State shaders have no result; they still get somewhere to write one.
    std::max_align_t unusedResult[4] = {};
    return callWithArgument(tag, unusedResult, state, &argument, miCT_STATE);
}

void LifeCycle::exit(miTag tag, miState* state) {
    ShaderInstance* instance = instances_.find(tag);
    if (instance == nullptr || state == nullptr || !instance->instanceInitDone) {
        return;
    }
    // Cleared before the exit runs, so a second exit, or finish after an exit, does nothing. An
    // instance whose init never ran is turned away above.
    instance->instanceInitDone = false;
    if (instance->exports->exit == nullptr) {
        return;
    }
    RunningShader running(state, *instance, instance->callType);
    exportAs<miShaderExitFunction>(instance->exports->exit)(state, instance->function.parameters);
}

void LifeCycle::finish(miState* state) {
    if (state == nullptr) {
        return;
    }
    // Works on a list of tags taken beforehand; exit looks each one up again and skips those that
    // are gone.
    std::vector<miTag> tags = instances_.tags();
    std::reverse(tags.begin(), tags.end());
    for (miTag tag : tags) {
        exit(tag, state);
    }
    for (auto name = initOrder_.rbegin(); name != initOrder_.rend(); ++name) {
        ShaderExports& exports = exports_.at(*name);
        if (!exports.shaderLevelInit) {
            continue;
        }
        // Cleared so that a later create runs the shader-level init again.
        exports.shaderLevelInit = false;
        if (exports.exit != nullptr) {
            miFunction* saved = state->shader;
            state->shader = nullptr;
            exportAs<miShaderExitFunction>(exports.exit)(state, nullptr);
            state->shader = saved;
        }
    }
    initOrder_.clear();
}

// Keeps the libraries, unlike setLibrary, so the next create looks its shader up afresh.
void LifeCycle::clear() {
    exports_.clear();
    initOrder_.clear();
}

} // namespace vorn::host
