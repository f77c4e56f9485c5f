// MIDataPtr: owner of one pinned item of the renderer's database. Moving it
// hands the pin on; destroying it unpins.
#pragma once

#include "vorn/mi_shader_api.h"

#include <utility>

template <typename T> class MIDataPtr {
  public:
    MIDataPtr() noexcept = default;

    // Pins the item of `tag`; tag 0 or a failed access gives an empty holder.
    explicit MIDataPtr(miTag itemTag) noexcept {
        if (itemTag != 0) {
            data_ = static_cast<T*>(mi_db_access(itemTag));
            tag_ = data_ != nullptr ? itemTag : 0;
        }
    }

    // Takes over an item pinned by the caller; a null pointer keeps only the flag.
    MIDataPtr(T* itemData, miTag itemTag, bool byteSwapped) noexcept : swapped_(byteSwapped) {
        if (itemData != nullptr) {
            data_ = itemData;
            tag_ = itemTag;
        }
    }

    MIDataPtr(MIDataPtr&& other) noexcept { take(other); }

    MIDataPtr& operator=(MIDataPtr&& other) noexcept {
        if (other.tag_ == tag_) {
            return *this;
        }
        unpin();
        take(other);
        return *this;
    }

    MIDataPtr(const MIDataPtr&) = delete;
    MIDataPtr& operator=(const MIDataPtr&) = delete;

    ~MIDataPtr() { unpin(); }

    explicit operator bool() const noexcept { return tag_ != 0 && data_ != nullptr; }
    bool operator!() const noexcept { return !static_cast<bool>(*this); }
    T* get() const noexcept { return data_; }
    T* operator->() const noexcept { return data_; }
    miTag tag() const noexcept { return tag_; }
    // The block was found under the byte-swapped magic; nothing converts it.
    bool byteSwapped() const noexcept { return swapped_ != 0; }

  private:
    void take(MIDataPtr& other) noexcept {
        if (other) {
            data_ = other.data_;
            tag_ = other.tag_;
            swapped_ = other.swapped_;
        } else {
            data_ = nullptr;
            tag_ = 0;
            swapped_ = 0;
        }
        other.data_ = nullptr;
        other.tag_ = 0;
    }

    void unpin() noexcept {
        if (*this) {
            mi_db_unpin(tag_);
        }
        data_ = nullptr;
        tag_ = 0;
        swapped_ = 0;
    }

    T* data_ = nullptr;
    miTag tag_ = 0;
    miUchar swapped_ = 0;
};
