// The result record a Surface material composes into: SurfaceShaderReturnType
// or a record that begins with one, within the room the renderer made for the
// running shader's result.
#pragma once

#include "shading/keloCompositing.h"
#include "vorn/mi_state.h"

#include <cstring>
#include <type_traits>

namespace kelo {

// The surface part of a result record, as compositing sees it.
inline SurfaceShaderReturnType& surfaceRecord(SurfaceShaderReturnType& result) {
    return result;
}
inline SurfaceShaderReturnType& surfaceRecord(OceanShaderReturnType& result) {
    return result.surface;
}

// The result as far as the renderer made room for it. When the running
// shader's record declares a result smaller than R, the record is composed on
// the stack and only the bytes that fit reach the renderer's room; with no
// size declared the room is taken to hold all of R.
template <typename R> class ResultRoom {
    static_assert(std::is_trivially_copyable_v<R>, "results are plain records");

  public:
    ResultRoom(R* room, const miState* state) : room_(room), size_(roomSize(state)) {
        if (size_ < sizeof(R)) {
            std::memset(static_cast<void*>(&local_), 0, sizeof local_);
            std::memcpy(static_cast<void*>(&local_), room_, size_);
            record_ = &local_;
        }
    }
    ~ResultRoom() {
        if (record_ == &local_) {
            std::memcpy(static_cast<void*>(room_), &local_, size_);
        }
    }
    ResultRoom(const ResultRoom&) = delete;
    ResultRoom& operator=(const ResultRoom&) = delete;

    R& record() { return *record_; }

  private:
    static size_t roomSize(const miState* state) {
        const miInteger declared = state->shader != nullptr ? state->shader->resultSize : 0;
        return declared > 0 && static_cast<size_t>(declared) < sizeof(R) ? static_cast<size_t>(declared)
                                                                         : sizeof(R);
    }

    R* room_;
    size_t size_;
    R local_;
    R* record_ = room_;
};

} // namespace kelo
