// Pass masks: strings of hex digits in which position p is bit (p mod 4) of the
// digit at index p / 4. A material, light or instance without a mask
// contributes to every pass.
#pragma once

#include "keloExport.h"
#include "keloMIDataPtr.h"
#include "vorn/mi_shader_api.h"

// Whether position p is set in the mask; a null mask contains every p >= 0.
KELO_C_EXPORT bool contributesToPass(int p, const char* passMask);

namespace kelo {

// The pass mask of a material, light instance or object instance, pinned while
// the holder lives. text() is null when the item carries no mask (or an empty one).
class PassMask {
  public:
    static PassMask lookUp(miState* state, miTag item);

    const char* text() const { return string_ ? string_.get() : nullptr; }
    bool contains(int p) const { return contributesToPass(p, text()); }

  private:
    MIDataPtr<const char> string_;
};

} // namespace kelo
