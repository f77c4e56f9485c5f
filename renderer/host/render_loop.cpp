#include "render_loop.h"

#include "camera_rays.h"
#include "geometry_bridge.h"
#include "host.h"
#include "label_votes.h"
#include "matrix_math.h"
#include "ray_tracer.h"
#include "render_thread.h"
#include "reported_errors.h"
#include "sample_hash.h"
#include "scene_freeze.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

namespace vorn::host {

namespace {

struct Tile {
    int x0, y0, x1, y1;
};

// The count of finished tiles and of the workers still taking them, with a
// wake-up for the thread that reports progress.
class TileCount {
  public:
    void addOne() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            ++done_;
        }
        changed_.notify_one();
    }

    void workerStarts() {
        std::lock_guard<std::mutex> lock(mutex_);
        ++working_;
    }

    void workerEnds() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            --working_;
        }
        changed_.notify_one();
    }

    // Waits until the count differs from `seen` or no worker is left, and returns the count.
    size_t waitPast(size_t seen) {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return done_ != seen || working_ == 0; });
        return done_;
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    size_t done_ = 0;
    size_t working_ = 0;
};

std::vector<Tile> tilesOf(int width, int height, int size) {
    std::vector<Tile> tiles;
    for (int y = 0; y < height; y += size) {
        for (int x = 0; x < width; x += size) {
            tiles.push_back({x, y, std::min(x + size, width), std::min(y + size, height)});
        }
    }
    return tiles;
}

double radicalInverseBase2(unsigned n) {
    double value = 0.0;
    for (double factor = 0.5; n > 0; n >>= 1, factor *= 0.5) {
        value += (n & 1u) * factor;
    }
    return value;
}

// Sample s of n within pixel (px, py): stratified along x, the radical inverse along y, the
// pattern shifted by an offset of the pixel's own so that neighbouring pixels do not repeat it
// (the centre for a single sample).
void samplePosition(int px, int py, int s, int n, double& x, double& y) {
    if (n == 1) {
        x = y = 0.5;
        return;
    }
    const auto column = static_cast<uint32_t>(px);
    const auto row = static_cast<uint32_t>(py);
    x = (s + 0.5) / n + hashToUnit(column, row, SampleSalt::pixelPositionX);
    y = radicalInverseBase2(static_cast<unsigned>(s)) + 0.5 / n +
        hashToUnit(column, row, SampleSalt::pixelPositionY);
    x -= static_cast<int>(x);
    y -= static_cast<int>(y);
}

// The eye results first, then the camera's frame buffers, each without pixels yet.
std::vector<RenderedBuffer> bufferList(const TracedScene& scene) {
    std::vector<RenderedBuffer> list{{eyeResultLayer, {}, {}, false}};
    const miFrameBufferCollection* buffers =
        Host::instance().frameBuffers().find(scene.camera()->frameBufferSet);
    if (buffers != nullptr) {
        for (size_t b = 0; b < buffers->names.size(); ++b) {
            list.push_back({buffers->names[b], {}, {}, b < buffers->labels.size() && buffers->labels[b]});
        }
    }
    return list;
}

uint32_t labelOf(const miColor& value) {
    uint32_t label = 0;
    std::memcpy(&label, &value.r, sizeof label);
    return label;
}

// The eye ray through the raster position at the time, from where the camera is then.
geometry::Ray eyeRayAt(const TracedScene& scene, double time, double rasterX, double rasterY) {
    miMatrix moved;
    const miScalar* cameraToWorld = scene.cameraRecord()->toWorld;
    if (const std::optional<Movement>& camera = scene.motion().camera()) {
        matrixAt(*camera, time, moved);
        cameraToWorld = moved;
    }
    geometry::Ray ray = eyeRay(*scene.camera(), cameraToWorld, rasterX, rasterY);
    ray.time = time;
    return ray;
}

// One render thread: its render state, the tiles it takes, the pixels it fills.
class RenderWorker {
  public:
    RenderWorker(const TracedScene& scene, miRenderContext& context, miUint number, int samples,
                 RenderedImage& image)
        : thread_(scene, context, number), samples_(samples), image_(image), sums_(image.buffers.size()),
          votes_(image.buffers.size()) {
        template_.version = 2;
        template_.threadNumber = thread_.number();
        template_.camera = scene.camera();
        template_.options = &Host::instance().scene().options();
        template_.globalLock = Host::instance().globalLock();
        template_.renderContext = &context;
        template_.cameraInstance = scene.cameraInstance();
        template_.type = miRAY_EYE;
        template_.rayVolume = scene.camera()->volume;
        template_.iorIn = 1.0f;
        template_.ior = 1.0f;
        template_.child = context.childBuffer(1);
    }

    // Takes tiles until none is left or an error was reported since `start`.
    void run(const std::vector<Tile>& tiles, std::atomic<size_t>& next, TileCount& done,
             const ReportedErrors& start) {
        miState state = template_;
        runStateShaders(state, miSHADERSTATE_STATE_INIT);
        for (size_t t = next++; t < tiles.size() && renderTile(tiles[t], start); t = next++) {
            done.addOne();
        }
        state = template_;
        runStateShaders(state, miSHADERSTATE_STATE_EXIT);
    }

  private:
    void runStateShaders(miState& state, miInteger op, miBoolean eyeResult = miFALSE) {
        for (miTag shader : thread_.scene().stateShaders()) {
            Host::instance().lifeCycle().callStateShader(shader, &state, op, eyeResult);
        }
    }

    // False when it stopped at an error.
    bool renderTile(const Tile& tile, const ReportedErrors& start) {
        Host& host = Host::instance();
        for (int y = tile.y0; y < tile.y1; ++y) {
            for (int x = tile.x0; x < tile.x1; ++x) {
                if (start.anySince(host)) {
                    return false;
                }
                renderPixel(x, y);
            }
        }
        return true;
    }

    void renderPixel(int x, int y) {
        std::fill(sums_.begin(), sums_.end(), miColor{});
        for (LabelVotes& votes : votes_) {
            votes.clear();
        }
        for (int s = 0; s < samples_; ++s) {
            renderSample(x, y, s);
        }
        const size_t row = static_cast<size_t>(image_.height - 1 - y);
        const size_t index = row * static_cast<size_t>(image_.width) + static_cast<size_t>(x);
        const float scale = 1.0f / static_cast<float>(samples_);
        for (size_t b = 0; b < sums_.size(); ++b) {
            if (image_.buffers[b].holdsLabels) {
                image_.buffers[b].labels[index] = votes_[b].winner();
                continue;
            }
            float* pixel = &image_.buffers[b].rgba[index * 4];
            pixel[0] = sums_[b].r * scale;
            pixel[1] = sums_[b].g * scale;
            pixel[2] = sums_[b].b * scale;
            pixel[3] = sums_[b].a * scale;
        }
    }

    void renderSample(int x, int y, int s) {
        miRenderContext& context = thread_.context();
        context.beginSample();
        thread_.forgetAllLightLoops();
        miState eye = template_;
        eye.rasterX = static_cast<miScalar>(x);
        eye.rasterY = static_cast<miScalar>(y);
        eye.sampleNumber = (y * image_.width + x) * samples_ + s + 1;
        runStateShaders(eye, miSHADERSTATE_SAMPLE_INIT);
        double dx = 0.5, dy = 0.5;
        samplePosition(x, y, s, samples_, dx, dy);
        const double time = thread_.scene().motion().sampleTime(x, y, s);
        eye.time = static_cast<miScalar>(time);
        const geometry::Ray ray = eyeRayAt(thread_.scene(), time, x + dx, y + dy);
        miColor colour{};
        const miBoolean result = shadeEyeRay(eye, ray, &colour);
        runStateShaders(eye, miSHADERSTATE_SAMPLE_EXIT, result);
        add(sums_[0], colour);
        for (size_t b = 1; b < sums_.size(); ++b) {
            const miColor value = context.sample.get(static_cast<miUint>(b));
            if (image_.buffers[b].holdsLabels) {
                votes_[b].add(labelOf(value));
            } else {
                add(sums_[b], value);
            }
        }
    }

    // Through the camera's lens shader when it has one: the lens traces the ray itself.
    miBoolean shadeEyeRay(miState& eye, const geometry::Ray& ray, miColor* colour) {
        const miTag lens = thread_.scene().camera()->lens;
        if (lens == 0) {
            return shadeRay(thread_, eye, ray, RayClass::eye, colour);
        }
        eye.org = toMiVector(ray.origin);
        eye.dir = toMiVector(ray.direction);
        return Host::instance().lifeCycle().call(lens, colour, &eye);
    }

    static void add(miColor& sum, const miColor& value) {
        sum.r += value.r;
        sum.g += value.g;
        sum.b += value.b;
        sum.a += value.a;
    }

    RenderThread thread_;
    int samples_;
    RenderedImage& image_;
    std::vector<miColor> sums_;
    std::vector<LabelVotes> votes_; // used for the label buffers
    miState template_{};
};

// Every buffer at zero: the eye results first, then the camera's frame buffers.
RenderedImage blankImage(const TracedScene& scene) {
    RenderedImage image;
    image.width = scene.camera()->xResolution;
    image.height = scene.camera()->yResolution;
    const size_t pixels = static_cast<size_t>(image.width) * static_cast<size_t>(image.height);
    image.buffers = bufferList(scene);
    for (RenderedBuffer& buffer : image.buffers) {
        if (buffer.holdsLabels) {
            buffer.labels.assign(pixels, 0);
        } else {
            buffer.rgba.assign(pixels * 4, 0.0f);
        }
    }
    return image;
}

// Tiles taken by the workers, and what became of them.
struct TileQueue {
    explicit TileQueue(const std::vector<Tile>& all) : tiles(all) {}

    const std::vector<Tile>& tiles;
    std::atomic<size_t> next{0};
    TileCount done;
    std::mutex failureLock;
    std::exception_ptr failure; // the first a worker threw
};

void work(const TracedScene& scene, miRenderContext& context, miUint number, int samples,
          RenderedImage& image, TileQueue& queue, const ReportedErrors& start) {
    try {
        RenderWorker(scene, context, number, samples, image).run(queue.tiles, queue.next, queue.done, start);
    } catch (...) {
        const std::lock_guard<std::mutex> lock(queue.failureLock);
        queue.failure = queue.failure ? queue.failure : std::current_exception();
        queue.next = queue.tiles.size();
    }
    queue.done.workerEnds();
}

// One worker per context (as many as threads can be started) takes tiles
// until none is left or an error stops the render; the calling thread reports
// progress. What a worker threw is thrown again once all have ended.
void runWorkers(const TracedScene& scene, const std::vector<miRenderContext*>& contexts, int samples,
                const std::vector<Tile>& tiles, RenderedImage& image, const RenderProgress& progress) {
    TileQueue queue(tiles);
    const ReportedErrors start(Host::instance());
    std::vector<std::thread> workers;
    for (size_t t = 0; t < contexts.size(); ++t) {
        queue.done.workerStarts();
        try {
            workers.emplace_back(
                [&, t] { work(scene, *contexts[t], static_cast<miUint>(t), samples, image, queue, start); });
        } catch (const std::system_error&) {
            queue.done.workerEnds();
            if (workers.empty()) {
                throw;
            }
            break; // no more threads to be had: the ones started take every tile
        }
    }
    for (size_t reported = 0; progress && reported < tiles.size();) {
        const size_t now = queue.done.waitPast(reported);
        if (now == reported) {
            break; // every worker ended before the last tile
        }
        reported = now;
        progress(reported, tiles.size());
    }
    for (std::thread& worker : workers) {
        worker.join();
    }
    if (queue.failure) {
        std::rethrow_exception(queue.failure);
    }
}

} // namespace

std::vector<std::string> bufferNames(const TracedScene& scene) {
    std::vector<std::string> names{eyeResultLayer};
    const miFrameBufferCollection* buffers =
        Host::instance().frameBuffers().find(scene.camera()->frameBufferSet);
    if (buffers != nullptr) {
        names.insert(names.end(), buffers->names.begin(), buffers->names.end());
    }
    return names;
}

RenderedImage render(const TracedScene& scene, const RenderSettings& settings,
                     const RenderProgress& progress) {
    Host& host = Host::instance();
    RenderedImage image = blankImage(scene);
    const int samples = std::max(settings.samplesPerPixel, 1);
    const std::vector<Tile> tiles = tilesOf(image.width, image.height, std::max(settings.tileSize, 1));
    std::vector<miRenderContext*> contexts;
    for (int t = 0; t < std::max(settings.threads, 1); ++t) {
        contexts.push_back(host.createRenderContext());
    }
    const auto start = std::chrono::steady_clock::now();
    {
        SceneFreeze freeze(host);
        runWorkers(scene, contexts, samples, tiles, image, progress);
    }
    image.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    image.samples = static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * samples;
    return image;
}

} // namespace vorn::host
