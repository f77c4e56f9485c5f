/*
 * Describes every layer to OpenEXR as channels of one file and has the library fetch all pixels in
 * a single write. Header and frame buffer are filled side by side, so that each channel has a
 * slice of the same name and type. The slices are bare pointers into the layers' arrays or into
 * converted half buffers, so both must stay alive and in place until writePixels returns.
 * Exceptions from the library end here as false with a message.
 */
#include "exr_writer.h"

#include <Imath/half.h>
#include <OpenEXR/ImfChannelList.h>
#include <OpenEXR/ImfDoubleAttribute.h>
#include <OpenEXR/ImfFrameBuffer.h>
#include <OpenEXR/ImfHeader.h>
#include <OpenEXR/ImfIntAttribute.h>
#include <OpenEXR/ImfOutputFile.h>
#include <OpenEXR/ImfStandardAttributes.h>
#include <OpenEXR/ImfStringAttribute.h>
#include <OpenEXR/ImfThreading.h>
#include <algorithm>
#include <deque>
#include <exception>
#include <mutex>

namespace vorn::output {

namespace {

// Also checks that each layer's array fills its size, because the library later reads through
// pointers and strides without knowing where an array ends.
bool sameSize(const std::vector<ImageLayer>& layers) {
    for (const auto& layer : layers) {
        if (layer.width != layers.front().width || layer.height != layers.front().height ||
            !layer.complete()) {
            return false;
        }
    }
    return true;
}

// The channel names of a float layer, in the order of its pixel values.
std::string channelLetters(const ImageLayer& layer) {
    // Any other channel string is written as RGBA, which fits the four floats stored per pixel.
    return layer.channels == "XYZ" || layer.channels == "Y" || layer.channels == "Z" ? layer.channels
                                                                                     : "RGBA";
}

// Pixel values converted to 16-bit floats, kept until the file is written.
using HalfPixels = std::vector<half>;

// Values beyond the half range, which ends at 65504, turn into infinity.
HalfPixels halvesOf(const ImageLayer& layer) {
    HalfPixels halves(layer.rgba.size());
    std::transform(layer.rgba.begin(), layer.rgba.end(), halves.begin(), [](float v) { return half(v); });
    return halves;
}

void addFloatChannels(const ImageLayer& layer, bool halfFloatColour, Imf::Header& header,
                      Imf::FrameBuffer& frameBuffer, std::deque<HalfPixels>& halves) {
    const std::string letters = channelLetters(layer);
    const bool asHalves = halfFloatColour && letters == "RGBA";
    const Imf::PixelType type = asHalves ? Imf::HALF : Imf::FLOAT;
    const size_t valueSize = asHalves ? sizeof(half) : sizeof(float);
    // Slice takes a non-const pointer for reading and writing alike; an output file only reads
    // through it.
    char* pixels = reinterpret_cast<char*>(const_cast<float*>(layer.rgba.data()));
    if (asHalves) {
        // The buffer goes into the caller's deque because the slice made below is read only after
        // this function has returned.
        halves.push_back(halvesOf(layer));
        pixels = reinterpret_cast<char*>(halves.back().data());
    }
    const std::string prefix = layer.mainImage ? "" : layer.name + ".";
    for (size_t c = 0; c < letters.size(); ++c) {
        const std::string channel = prefix + letters[c];
        header.channels().insert(channel, Imf::Channel(type));
        // The pixel stride is four values even when fewer channels are written, as the storage
        // stays four wide. An XYZ layer of width 100 steps 16 bytes per pixel and 1600 per row,
        // its Y starting at byte 4.
        frameBuffer.insert(channel, Imf::Slice(type, pixels + c * valueSize, valueSize * 4,
                                               valueSize * 4 * static_cast<size_t>(layer.width)));
    }
}

// Labels are packed one per pixel, so the stride is a single integer. The layer's name is always
// part of the channel name, even for a main image.
void addLabelChannel(const ImageLayer& layer, Imf::Header& header, Imf::FrameBuffer& frameBuffer) {
    const std::string channel = layer.name + ".label";
    header.channels().insert(channel, Imf::Channel(Imf::UINT));
    char* base = reinterpret_cast<char*>(const_cast<uint32_t*>(layer.labels.data()));
    frameBuffer.insert(channel, Imf::Slice(Imf::UINT, base, sizeof(uint32_t),
                                           sizeof(uint32_t) * static_cast<size_t>(layer.width)));
}

// Imath takes the elements row by row, so m[12] to m[14] land in the last row, where it keeps a
// translation.
Imath::M44f matrixOf(const float (&m)[16]) {
    return Imath::M44f(m[0], m[1], m[2], m[3], m[4], m[5], m[6], m[7], m[8], m[9], m[10], m[11], m[12], m[13],
                       m[14], m[15]);
}

void addMetadata(const ExrMetadata& metadata, Imf::Header& header) {
    header.insert("Software", Imf::StringAttribute(metadata.software));
    header.insert("sceneFile", Imf::StringAttribute(metadata.sceneFile));
    header.insert("samplesPerPixel", Imf::IntAttribute(metadata.samplesPerPixel));
    header.insert("renderTime", Imf::DoubleAttribute(metadata.renderSeconds));
    Imf::addWorldToCamera(header, matrixOf(metadata.worldToCamera));
    Imf::addWorldToNDC(header, matrixOf(metadata.worldToNdc));
}

// The library's thread pool compresses lines beside the calling thread: one
// thread asked for means none beside it.
void useThreads(int threads) {
    static std::mutex mutex;
    std::lock_guard<std::mutex> lock(mutex);
    // Asking for 8 gives a pool of 8, asking for 1 or less gives none. The pool is shared by the
    // whole process, so the lock keeps comparing and setting together when several writers call
    // this.
    const int helpers = threads > 1 ? threads : 0;
    if (Imf::globalThreadCount() != helpers) {
        Imf::setGlobalThreadCount(helpers);
    }
}

} // namespace

bool writeMultiLayerExr(const std::string& path, const std::vector<ImageLayer>& layers,
                        const ExrOptions& options, std::string& error) {
    // The test for an empty list has to come first, since the later ones read layers.front().
    if (layers.empty() || !sameSize(layers) || layers.front().width <= 0 || layers.front().height <= 0) {
        error = "cannot write " + path + ": the layers are empty or differ in size";
        return false;
    }
    const int width = layers.front().width;
    const int height = layers.front().height;
    try {
        useThreads(options.threads);
        Imf::Header header(width, height);
        addMetadata(options.metadata, header);
        Imf::FrameBuffer frameBuffer;
        std::deque<HalfPixels> halves;
        for (const auto& layer : layers) {
            if (layer.holdsLabels) {
                addLabelChannel(layer, header, frameBuffer);
            } else {
                addFloatChannels(layer, options.halfFloatColour, header, frameBuffer, halves);
            }
        }
        // The header is written as the file is opened, so all channels must have been added by
        // now.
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
