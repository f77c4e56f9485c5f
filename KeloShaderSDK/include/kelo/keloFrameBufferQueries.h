// The frame-buffer records of a render state, and the renderer frame buffers of
// passes, for the shaders of this and of other libraries.
#pragma once

#include "kelo/keloExportMarkers.h"
#include "kelo/keloFrameBufferTypes.h"
#include "vorn/mi_shader_api.h"

// The number of records of the state (0: no passes), with the PassTypeTable and
// the record array. Out pointers are set to what was found even when the
// answer is 0.
KELO_C_EXPORT miUint getFrameBufferInfo(miState* state, PassTypeTable** table, FrameBufferRecord** records);

// The state's FrameBufferState while pass output is active, else null.
KELO_C_EXPORT FrameBufferState* getFrameBufferState(miState* state);

// The renderer frame buffer of non-material pass `pass`; 0 when unresolved.
KELO_C_EXPORT miUint getNonMaterialPassFrameBufferIndex(miState* state, int pass);

// The renderer frame buffer named by the string `nameTag`; 0 when unresolved.
KELO_C_EXPORT miUint getNamedFrameBufferID(miState* state, miTag nameTag);
