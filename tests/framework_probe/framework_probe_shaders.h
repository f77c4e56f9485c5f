// Probe shaders built on the framework templates, for the life-cycle tests.
#pragma once

#include "kelo/keloFrameBufferTypes.h"
#include "vorn/mi_types.h"

// Parameter block of every probe: the write triple, then a colour.
struct ProbeParameters {
    miInteger writeOperation;
    miInteger writeFlags;
    miScalar writeFactor;
    miColor color;
};

// Result of a probe call. With records and table given, the probe also writes
// its colour to the beauty records through its Material member.
struct ProbeResult {
    FrameBufferRecord* records;
    PassTypeTable* table;
    miInteger writeOperation; // as the object cached it
    miInteger writeFlags;
    miScalar writeFactor;
    miColor color; // the colour parameter as read at the call
};
