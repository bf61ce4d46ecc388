// Eased interpolation for the scripts' native functions: a small in-place
// list of curve modifiers bends the linear position t before a + (b - a) t.
#pragma once
#include <cstddef>
#include <new>

namespace er::script {

// a and b the end values, t the eased position, t0 the linear position.
struct ER_EASE_STATE {
  float a, b, t, t0;
};

class erEaseModifier {
 public:
  virtual ~erEaseModifier() = default;
  virtual void Apply(ER_EASE_STATE& state) const = 0;
};

// Powers of t: p = -1 gives t², -2 t⁴, -3 t⁸, fractional p blends linearly
// between neighbouring powers, positive p mirrors the curve (ease-out), 0
// leaves t.
class erEasePower final : public erEaseModifier {
 public:
  explicit erEasePower(float p) : p_(p) {}
  void Apply(ER_EASE_STATE& state) const override;

 private:
  float p_;
};

// t0 + p (t0 - t²): p = -1 gives t², 1 gives 2t - t², 0 leaves t.
class erEaseQuad final : public erEaseModifier {
 public:
  explicit erEaseQuad(float p) : p_(p) {}
  void Apply(ER_EASE_STATE& state) const override;

 private:
  float p_;
};

// Modifiers kept in place in a buffer of 16 words, applied in order.
class ER_EASE_LIST {
 public:
  ER_EASE_LIST() = default;
  ~ER_EASE_LIST();
  ER_EASE_LIST(const ER_EASE_LIST&) = delete;
  ER_EASE_LIST& operator=(const ER_EASE_LIST&) = delete;

  // false when the buffer has no room left.
  template <class M>
  bool Add(const M& modifier) {
    if (count_ == kMax || used_ + sizeof(M) > sizeof(buffer_)) return false;
    items_[count_++] = new (buffer_ + used_) M(modifier);
    used_ += (sizeof(M) + alignof(std::max_align_t) - 1) & ~(alignof(std::max_align_t) - 1);
    return true;
  }
  void Apply(ER_EASE_STATE& state) const;

 private:
  static constexpr size_t kMax = 4;
  alignas(std::max_align_t) unsigned char buffer_[64];
  erEaseModifier* items_[kMax] = {};
  size_t count_ = 0;
  size_t used_ = 0;
};

// a + (b - a) t after the modifiers have bent t.
float erEaseInterpolate(float a, float b, float t, const ER_EASE_LIST& modifiers);

}  // namespace er::script
