// Suspends pass writes for a scope: while record 0's suspended flag is set,
// shaders find no frame-buffer records and write no passes. Colour operations
// open one around every parameter that is not their pass-writing input.
#pragma once

#include "kelo/keloFrameBufferTypes.h"

class PassWriteSuspension {
  public:
    // Sets the flag when there are records and it is clear; a guard opened
    // inside another suspension changes nothing, so it never ends the outer one.
    PassWriteSuspension(miUint recordCount, FrameBufferRecord* record0)
        : suspended(recordCount != 0 && record0 != nullptr && (record0->flags & FB_WRITING_SUSPENDED) == 0
                        ? record0
                        : nullptr) {
        if (suspended != nullptr) {
            suspended->flags |= FB_WRITING_SUSPENDED;
        }
    }

    ~PassWriteSuspension() {
        if (suspended != nullptr) {
            suspended->flags &= ~static_cast<miUint>(FB_WRITING_SUSPENDED);
        }
    }

    PassWriteSuspension(const PassWriteSuspension&) = delete;
    PassWriteSuspension& operator=(const PassWriteSuspension&) = delete;

  private:
    FrameBufferRecord* suspended; // the record whose flag this guard set
};
