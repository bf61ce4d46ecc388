/*
 * Checks a matrix stack laid over a caller's three-element buffer: what a push does once it is
 * full, and which level the next pops uncover.
 */
#include <gtest/gtest.h>

#include "graphics/qxMatrixStack.h"
#include "platform/plDebug.h"

namespace {

TEST(QxMatrixStack, FullStackIgnoresPushAndThePopRemovesAnEarlierLevel) {
  QX_MATRIX buffer[3];
  QX_MATRIX_STACK s;
  qxMatrixStackInit(&s, buffer, 3);
  QX_MATRIX a{}, b{}, c{};
  a.m[12] = 1;
  b.m[12] = 2;
  c.m[12] = 3;
  qxMatrixStackLoad(&s, &a);
  qxMatrixStackPush(&s, &b);
  qxMatrixStackPush(&s, nullptr);
  plDebugCaptureBegin();
  qxMatrixStackPush(&s, &c);  // full: depth = capacity - 1
  plDebugCaptureEnd();
  EXPECT_EQ(s.depth, 2u);
  EXPECT_EQ(qxMatrixStackTop(&s)->m[12], 2.0f);
  // The refused push left no level, so this removes the copy that the null push made of b.
  qxMatrixStackPop(&s);
  EXPECT_EQ(qxMatrixStackTop(&s)->m[12], 2.0f);
  qxMatrixStackPop(&s);
  EXPECT_EQ(qxMatrixStackTop(&s), &buffer[0]);
  EXPECT_EQ(qxMatrixStackTop(&s)->m[12], 1.0f);
}

}  // namespace
