// The stand-in renderer, one per process: the mi_ functions are global C
// functions, so they all reach this object. Tests call reset() between cases.
#pragma once

#include "database.h"
#include "error_report.h"
#include "frame_buffers.h"
#include "host_api.h"
#include "host_services.h"
#include "life_cycle.h"
#include "locks.h"
#include "memory_manager.h"
#include "message_log.h"
#include "random_numbers.h"
#include "render_context.h"
#include "scene.h"
#include "shader_instances.h"

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>

namespace vorn::host {

class ShaderLibrary;

class VORN_HOST_API Host {
  public:
    static Host& instance();

    // Runs the due exits, then forgets every item, block, message and context.
    // The library and the services stay.
    void reset();
    // Binds the shaders to this library. Changing the library first runs the due
    // exits of the old one's shaders and forgets their instances.
    void setLibrary(const ShaderLibrary* library);
    // What of the messages and host errors is shown as they come (the CLI starts it).
    MessageEcho& echo() { return echo_; }

    ErrorReport& errors() { return errors_; }
    Database& database() { return database_; }
    MemoryManager& memory() { return memory_; }
    MessageLog& messages() { return messages_; }
    FrameBufferSets& frameBuffers() { return frameBuffers_; }
    ShaderInstances& shaders() { return shaders_; }
    LifeCycle& lifeCycle() { return lifeCycle_; }
    LockRegistry& locks() { return locks_; }
    RandomNumbers& random() { return random_; }
    Scene& scene() { return scene_; }

    // What the mi_ functions ask the renderer for: a test's double when one is set, else the
    // host's own answers.
    RendererServices& services() { return *services_.load(std::memory_order_acquire); }
    // The host's own answers, which a double passes on to for what it does not script.
    RendererServices& ownServices() { return ownServices_; }
    // Puts a double in front of the host's own answers (null: none). Set it between renders;
    // the host does not own it, and reset() keeps it.
    void setServices(RendererServices* doubles);

    // A new render context; the host owns it until reset.
    miRenderContext* createRenderContext();
    // The renderer's global lock (miState::globalLock).
    miLock globalLock() const { return globalLock_; }
    // A state for calls outside a render (the exits at reset): options, global lock, its own context.
    miState* serviceState() { return &serviceState_; }

  private:
    Host();
    // Makes the host on the first call of instance(); kept out of its fast path.
    [[gnu::noinline, gnu::cold]] static Host& made();
    void prepareServiceState();

    MessageEcho echo_;
    ErrorReport errors_{echo_};
    MessageLog messages_{echo_};
    Database database_{errors_};
    MemoryManager memory_{errors_};
    FrameBufferSets frameBuffers_{database_};
    ShaderInstances shaders_{database_, errors_};
    LifeCycle lifeCycle_{shaders_, errors_};
    LockRegistry locks_;
    RandomNumbers random_;
    Scene scene_;
    HostServices ownServices_;
    std::atomic<RendererServices*> services_{&ownServices_};
    miLock globalLock_ = nullptr;
    std::mutex contextsMutex_;
    std::deque<std::unique_ptr<miRenderContext>> contexts_;
    miState serviceState_{};
};

} // namespace vorn::host
