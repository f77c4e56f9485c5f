// Puts a value back when the scope ends: the ray weight, the accumulators of
// the base state and the state fields that a helper changes only around one
// renderer call.
#pragma once

namespace kelo {

template <typename T> class SavedValue {
  public:
    explicit SavedValue(T& target) : target_(target), saved_(target) {}
    ~SavedValue() { target_ = saved_; }
    SavedValue(const SavedValue&) = delete;
    SavedValue& operator=(const SavedValue&) = delete;

    const T& saved() const { return saved_; }

  private:
    T& target_;
    T saved_;
};

} // namespace kelo
