/*
 * Pins the item and measures its text once with strnlen; a null item, failed query or non-positive
 * size leaves the holder empty.
 */
#include "services/keloStringItem.h"

#include <cstring>

namespace kelo {

StringItem::StringItem(miState* state, miTag tag) : item_(tag) {
    miInteger size = 0;
    if (!item_ || !mi_query(miQ_DATA_PARAM_SIZE, state, tag, &size) || size <= 0) {
        item_ = MIDataPtr<const char>();
        return;
    }
    const size_t room = static_cast<size_t>(size);
    length_ = strnlen(item_.get(), room);
    terminated_ = length_ < room;
}

} // namespace kelo
