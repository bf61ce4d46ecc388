// The framework's screen-copy pair for tests on the recording device: asked
// for and made through the render requests, and let go again.
#pragma once
#include <gtest/gtest.h>

#include "framework/kyRenderRequest.h"
#include "framework/kyScreenCopy.h"

namespace uitest {

// Asks for the pair and runs frame() until both targets exist.
template <typename Frame>
void screenCopyMake(int32_t width, int32_t height, Frame frame) {
  const KY_REQUEST_TICKET t = kyScreenCopyCreate(width, height);
  for (int i = 0; i < 8 && !kyRenderRequestDone(t); ++i) frame();
  ASSERT_EQ(kyRenderRequestDone(t), 1);
  ASSERT_NE(kyScreenCopy.target[0].texture[0], nullptr);
  ASSERT_NE(kyScreenCopy.target[1].texture[0], nullptr);
}

template <typename Frame>
void screenCopyFree(Frame frame) {
  if (!kyScreenCopy.made) return;
  const KY_REQUEST_TICKET t = kyScreenCopyRelease();
  for (int i = 0; i < 8 && !kyRenderRequestDone(t); ++i) frame();
}

}  // namespace uitest
