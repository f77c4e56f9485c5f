// Finding a block of scene user data by its magic number on a database item's
// user-data chain.
#pragma once

#include "kelo/keloExportMarkers.h"
#include "vorn/mi_shader_api.h"

// The data of the first element on the chain whose first data word is `magic`.
// `type` 34 takes `tag` as the chain's first element; 7 takes the chain of the
// object `tag` (an instance is followed to its object). The element stays
// pinned: the caller unpins it through *elementTag. With `byteSwapped` given, a
// block under the byte-swapped magic is found too and flagged with 1 (its data
// is not converted). Null when nothing is found.
KELO_C_EXPORT void* get_userdata(miUint magic, int type, miTag tag, miTag* elementTag, int* byteSwapped);
