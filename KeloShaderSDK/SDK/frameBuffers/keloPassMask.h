// Pass masks: strings of hex digits in which position p is bit (p mod 4) of the
// digit at index p / 4. A material, light or instance without a mask
// contributes to every pass.
#pragma once

#include "kelo/keloPassContribution.h"
#include "services/keloStringItem.h"
#include "vorn/mi_shader_api.h"

#include <cstddef>

namespace kelo {

// Whether position p >= 0 is set in the first `length` characters of the mask
// (a NUL ends it sooner); positions beyond its end are not set.
bool maskContains(int p, const char* mask, size_t length);

// The pass mask of a material, light instance or object instance, pinned while
// the holder lives and read within its string item. A holder without a mask
// (the item carries none, or an empty one) contains every pass.
class PassMask {
  public:
    static PassMask lookUp(miState* state, miTag item);

    bool present() const { return !string_.empty(); }
    bool contains(int p) const {
        return p >= 0 && (!present() || maskContains(p, string_.characters(), string_.length()));
    }

  private:
    StringItem string_;
};

} // namespace kelo
