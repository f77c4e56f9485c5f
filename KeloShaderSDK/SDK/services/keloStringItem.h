// A string item of the renderer's database (a pass mask, a frame-buffer or
// transform name), pinned while the holder lives. Its text is read within the
// item's size as the renderer reports it (query 11 on the string's tag): a
// text that fills its item without a NUL ends at the item's end, and an item
// whose size the renderer cannot tell holds no text.
#pragma once

#include "foundation/keloMIDataPtr.h"
#include "vorn/mi_shader_api.h"

#include <cstddef>

namespace kelo {

class StringItem {
  public:
    StringItem() = default;
    StringItem(miState* state, miTag tag);

    bool empty() const { return length_ == 0; }
    // The text's characters; not NUL-terminated when the text fills the item.
    const char* characters() const { return item_.get(); }
    size_t length() const { return length_; }
    // The text as a C string: null unless a NUL ends it inside the item.
    const char* terminated() const { return terminated_ ? item_.get() : nullptr; }

  private:
    MIDataPtr<const char> item_;
    size_t length_ = 0;
    bool terminated_ = false;
};

} // namespace kelo
