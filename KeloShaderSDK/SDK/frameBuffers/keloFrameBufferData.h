// Reading the scene's FrameBufferData block safely. The block is outside input:
// its arrays are checked against the block's real size once, and the element
// accessors below may be used only on a block that passed the check.
#pragma once

#include "foundation/keloMIDataPtr.h"
#include "kelo/keloFrameBufferTypes.h"
#include "vorn/mi_shader_api.h"

namespace kelo {

// The camera's FrameBufferData as found on its user-data chain, not yet checked.
struct FoundFrameBufferData {
    MIDataPtr<FrameBufferData> block;
    miInteger size; // bytes of the block's data
};

FoundFrameBufferData findFrameBufferData(miState* state);

// Null when the block is sound, else a sentence saying what is wrong.
const char* frameBufferDataProblem(const FrameBufferData& data, miInteger size, bool byteSwapped);

FrameBufferInfo frameBufferInfoAt(const FrameBufferData& data, miInteger k);
miTag nonMaterialPassAt(const FrameBufferData& data, miInteger k);
// Records of PassType t; types beyond the array's count have none.
miInteger typeCountAt(const FrameBufferData& data, miInteger t);

} // namespace kelo
