/*
 * Finds a block of scene user data by the magic word at its start. The search begins at a user
 * data element, or at an object or instance whose chain head is looked up first, and then pins one
 * element at a time until the magic matches. An element is a header followed directly by its data,
 * which is how the size is later read back from the data pointer alone.
 */
#include "kelo/keloUserData.h"
#include "services/keloUserDataSize.h"

#include <cstring>

namespace {

// A chain longer than this is taken to loop back on itself.
constexpr int maxChainLength = 1024;

// 0x11223344 becomes 0x44332211.
miUint reversedBytes(miUint word) {
    return (word >> 24) | ((word >> 8) & 0xFF00u) | ((word << 8) & 0xFF0000u) | (word << 24);
}

const miUserdata* elementHeader(const void* data) {
    return reinterpret_cast<const miUserdata*>(static_cast<const char*>(data) - sizeof(miUserdata));
}

// The object an item stands for: itself, or the item of an instance.
void* accessObject(miTag& tag, miInteger& type) {
    void* item = mi_db_access_type(&type, tag);
    if (item == nullptr || type != miDB_INSTANCE) {
        return item;
    }
    // Read before the unpin; the tag is then replaced so that the caller unpins the object, not
    // the instance.
    const miTag instanced = static_cast<const miInstance*>(item)->item;
    mi_db_unpin(tag);
    tag = instanced;
    return tag != 0 ? mi_db_access_type(&type, tag) : nullptr;
}

// First element of the chain to search.
miTag chainHead(int type, miTag tag) {
    if (type == miDB_USERDATA || tag == 0) {
        return tag;
    }
    miInteger itemType = miDB_NONE;
    void* item = type == miDB_OBJECT ? accessObject(tag, itemType) : nullptr;
    if (item == nullptr) {
        return 0;
    }
    const miTag head = itemType == miDB_OBJECT ? static_cast<const miObject*>(item)->userData : 0;
    mi_db_unpin(tag);
    return head;
}

} // namespace

void* get_userdata(miUint magic, int type, miTag tag, miTag* elementTag, int* byteSwapped) {
    miTag element = chainHead(type, tag);
    for (int hops = 0; element != 0 && hops < maxChainLength; ++hops) {
        miInteger elementType = miDB_NONE;
        void* item = mi_db_access_type(&elementType, element);
        if (item == nullptr) {
            return nullptr;
        }
        if (elementType != miDB_USERDATA) {
            mi_db_unpin(element);
            return nullptr;
        }
        const auto* header = static_cast<const miUserdata*>(item);
        void* data = static_cast<char*>(item) + sizeof(miUserdata);
        miUint word = 0;
        if (header->dataSize >= static_cast<miInteger>(sizeof word)) {
            std::memcpy(&word, data, sizeof word);
            // A byte-swapped match counts only when the caller can be told of it.
            const bool swapped = byteSwapped != nullptr && word == reversedBytes(magic);
            if (word == magic || swapped) {
                if (elementTag != nullptr) {
                    *elementTag = element;
                }
                if (byteSwapped != nullptr) {
                    *byteSwapped = word == magic ? 0 : 1;
                }
                // The match stays pinned for the caller, who needs elementTag to unpin it; the
                // other paths leave nothing pinned.
                return data;
            }
        }
        // Read while the header is still pinned.
        const miTag next = header->next;
        mi_db_unpin(element);
        element = next;
    }
    return nullptr;
}

namespace kelo {

miInteger userDataSize(const void* data) {
    return data != nullptr ? elementHeader(data)->dataSize : 0;
}

} // namespace kelo
