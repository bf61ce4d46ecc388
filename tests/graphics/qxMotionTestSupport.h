// Shared by the node motion tests: a motion file written, loaded into the
// data region and relocated; a matrix stack; matrix comparisons.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "framework/kyModel.h"
#include "graphics/qxMotion.h"
#include "tests/support/writers/graphics/motionWriter.h"
#include "tests/support/writers/common/regionBytes.h"

// The motion is a pointer into the bytes file_ owns, so it must not be used after this object is
// gone.
class LoadedMotion {
 public:
  explicit LoadedMotion(const MotionDesc& d, const char* magic = "QZMO") {
    ModelFileDesc f;
    f.chunks.push_back(motionChunk(d, magic));
    ModelLayout layout;
    const std::vector<uint8_t> bytes = modelWrite(f, &layout);
    file_ = std::make_unique<RegionBytes>(bytes);
    // A failed parse leaves motion_ null, which is why the corrupt-motion test asserts motion()
    // before it calls validate().
    if (kyModelParse(file_->data(), file_->size(), nullptr, nullptr) == 1)
      motion_ = reinterpret_cast<QX_MOTION*>(file_->data() + motionRecordAt(bytes, layout, 0));
  }
  QX_MOTION* motion() const { return motion_; }
  // The motion once qxMotionValidate has accepted it.
  QX_MOTION* valid() const {
    const char* why = nullptr;
    // A refusal fails the test without stopping it, and the pointer is returned all the same.
    EXPECT_EQ(0, qxMotionValidate(motion_, file_->data(), file_->size(), &why)) << (why ? why : "");
    return motion_;
  }
  // Unlike valid(), records no test failure, so a test can expect the -1 of a refused motion.
  int validate(const char** why) const { return qxMotionValidate(motion_, file_->data(), file_->size(), why); }

 private:
  std::unique_ptr<RegionBytes> file_;
  QX_MOTION* motion_ = nullptr;
};

struct MotionStack {
  QX_MATRIX levels[32];
  QX_MATRIX_STACK s;
  MotionStack() { qxMatrixStackInit(&s, levels, 32); }
};

// Compares bytes, not values: 0.0f and -0.0f differ, while NaNs with equal bits match.
inline bool sameBits(const QX_MATRIX& a, const QX_MATRIX& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

inline void expectNear(const QX_MATRIX& a, const QX_MATRIX& b, float eps, const char* what) {
  // eps is an absolute tolerance, applied to rotation and translation elements alike.
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(a.m[i], b.m[i], eps) << what << " element " << i;
}
