/*
 * Builds the one host of the process and controls how its parts are emptied and refilled. The
 * service state points at the global lock, the first render context and the scene's options, so it
 * is prepared again whenever those are replaced. Exits run before anything they might use is
 * cleared.
 */
#include "host.h"

namespace vorn::host {

namespace {

// Set once the host is made: every later call of instance() is one load.
std::atomic<Host*> madeHost{nullptr};

} // namespace

Host& Host::made() {
    static Host host;
    // The release store pairs with the acquire load in instance(), so a thread that sees the
    // pointer also sees a fully constructed host. Threads racing here wait on the static's
    // initialisation and store the same address.
    madeHost.store(&host, std::memory_order_release);
    return host;
}

Host& Host::instance() {
    Host* host = madeHost.load(std::memory_order_acquire);
    return host != nullptr ? *host : made();
}

Host::Host() {
    globalLock_ = locks_.create(false);
    contexts_.push_back(std::make_unique<miRenderContext>());
    prepareServiceState();
}

void Host::prepareServiceState() {
    serviceState_ = miState{};
    serviceState_.version = 2;
    serviceState_.options = &scene_.options();
    serviceState_.globalLock = globalLock_;
    serviceState_.renderContext = contexts_.front().get();
    serviceState_.type = miRAY_NONE;
    serviceState_.child = contexts_.front()->childBuffer(1);
}

void Host::reset() {
    // Must come first: the exits run with the service state, whose lock and context are destroyed
    // below.
    lifeCycle_.finish(&serviceState_);
    shaders_.clear();
    lifeCycle_.clear();
    frameBuffers_.clear();
    database_.clear();
    memory_.clear();
    messages_.clear();
    errors_.clear();
    locks_.clear();
    random_.seed(0);
    scene_.reset();
    {
        std::lock_guard<std::mutex> lock(contextsMutex_);
        contexts_.clear();
        contexts_.push_back(std::make_unique<miRenderContext>());
    }
    globalLock_ = locks_.create(false);
    prepareServiceState();
}

void Host::setLibrary(const ShaderLibrary* library) {
    if (library == lifeCycle_.library()) {
        return;
    }
    lifeCycle_.finish(&serviceState_);
    shaders_.clear();
    lifeCycle_.setLibrary(library);
}

void Host::setServices(RendererServices* doubles) {
    services_.store(doubles != nullptr ? doubles : &ownServices_, std::memory_order_release);
}

miRenderContext* Host::createRenderContext() {
    std::lock_guard<std::mutex> lock(contextsMutex_);
    // Each context is allocated separately, so pointers handed out earlier stay valid as the deque
    // grows.
    contexts_.push_back(std::make_unique<miRenderContext>());
    return contexts_.back().get();
}

} // namespace vorn::host
