#include "exr_writer.h"

#include <OpenEXR/ImfChannelList.h>
#include <OpenEXR/ImfFrameBuffer.h>
#include <OpenEXR/ImfHeader.h>
#include <OpenEXR/ImfOutputFile.h>
#include <OpenEXR/ImfThreading.h>
#include <exception>
#include <mutex>
#include <thread>

namespace vorn::output {

namespace {

constexpr const char* channelNames[4] = {"R", "G", "B", "A"};

bool sameSize(const std::vector<ImageLayer>& layers) {
    for (const auto& layer : layers) {
        if (layer.width != layers.front().width || layer.height != layers.front().height ||
            !layer.complete()) {
            return false;
        }
    }
    return true;
}

void addColourChannels(const ImageLayer& layer, Imf::Header& header, Imf::FrameBuffer& frameBuffer) {
    for (int c = 0; c < 4; ++c) {
        const std::string channel = layer.name + "." + channelNames[c];
        header.channels().insert(channel, Imf::Channel(Imf::FLOAT));
        char* base = reinterpret_cast<char*>(const_cast<float*>(layer.rgba.data() + c));
        frameBuffer.insert(channel, Imf::Slice(Imf::FLOAT, base, sizeof(float) * 4,
                                               sizeof(float) * 4 * static_cast<size_t>(layer.width)));
    }
}

void addLabelChannel(const ImageLayer& layer, Imf::Header& header, Imf::FrameBuffer& frameBuffer) {
    const std::string channel = layer.name + ".label";
    header.channels().insert(channel, Imf::Channel(Imf::UINT));
    char* base = reinterpret_cast<char*>(const_cast<uint32_t*>(layer.labels.data()));
    frameBuffer.insert(channel, Imf::Slice(Imf::UINT, base, sizeof(uint32_t),
                                           sizeof(uint32_t) * static_cast<size_t>(layer.width)));
}

// Lines are compressed on a thread per core.
void useEveryCore() {
    static std::once_flag once;
    std::call_once(once,
                   [] { Imf::setGlobalThreadCount(static_cast<int>(std::thread::hardware_concurrency())); });
}

} // namespace

bool writeMultiLayerExr(const std::string& path, const std::vector<ImageLayer>& layers, std::string& error) {
    if (layers.empty() || !sameSize(layers) || layers.front().width <= 0 || layers.front().height <= 0) {
        error = "cannot write " + path + ": the layers are empty or differ in size";
        return false;
    }
    const int width = layers.front().width;
    const int height = layers.front().height;
    try {
        useEveryCore();
        Imf::Header header(width, height);
        Imf::FrameBuffer frameBuffer;
        for (const auto& layer : layers) {
            if (layer.holdsLabels) {
                addLabelChannel(layer, header, frameBuffer);
            } else {
                addColourChannels(layer, header, frameBuffer);
            }
        }
        Imf::OutputFile file(path.c_str(), header);
        file.setFrameBuffer(frameBuffer);
        file.writePixels(height);
    } catch (const std::exception& exception) {
        error = "cannot write " + path + ": " + exception.what();
        return false;
    }
    return true;
}

} // namespace vorn::output
