// Scoped use of the renderer's object-based shader interface (version 3): the
// camera's frame-buffer names and the options' string options.
#pragma once

#include "vorn/mi_shader_api.h"

namespace kelo {

class ShaderInterface {
  public:
    ShaderInterface() : interface_(mi_get_shader_interface(miSHADER_INTERFACE_VERSION)) {
        if (interface_ != nullptr && interface_->version < miSHADER_INTERFACE_VERSION) {
            release();
        }
    }
    ~ShaderInterface() { release(); }
    ShaderInterface(const ShaderInterface&) = delete;
    ShaderInterface& operator=(const ShaderInterface&) = delete;

    // The renderer's index of the camera's frame buffer `name`; 0 when unknown.
    miUint frameBufferIndex(miState* state, const char* name) const {
        if (interface_ == nullptr || interface_->accessFrameBuffers == nullptr ||
            interface_->frameBufferIndex == nullptr) {
            return 0;
        }
        miFrameBufferCollection* buffers = interface_->accessFrameBuffers(interface_, state);
        if (buffers == nullptr) {
            return 0;
        }
        const miUint index = interface_->frameBufferIndex(interface_, buffers, name);
        if (interface_->releaseFrameBuffers != nullptr) {
            interface_->releaseFrameBuffers(interface_, buffers);
        }
        return index;
    }

    // A boolean string option; false when absent.
    bool booleanOption(const miOptions* options, const char* name) const {
        miBoolean value = miFALSE;
        if (interface_ == nullptr || interface_->booleanOption == nullptr || options == nullptr ||
            !interface_->booleanOption(interface_, options, name, &value)) {
            return false;
        }
        return value != miFALSE;
    }

  private:
    void release() {
        if (interface_ != nullptr && interface_->release != nullptr) {
            interface_->release(interface_);
        }
        interface_ = nullptr;
    }

    miShaderInterface* interface_;
};

} // namespace kelo
