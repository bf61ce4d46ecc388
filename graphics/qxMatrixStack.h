// The graphics library's matrix stack: the node walks push one level per tree
// depth on a stack the caller owns. It is the framework's stack record, so
// the per-thread stacks of framework/kyMatrixStack.h can be handed to the
// walks directly; the rules (a full stack ignores pushes, an empty one pops)
// are the framework's.
#pragma once
#include <cstdint>

#include "framework/kyMatrixStack.h"
#include "graphics/qxMath.h"

using QX_MATRIX_STACK = KY_MATRIX_STACK;

// Depth 0, top = buffer, buffer[0] = identity; capacity counts the base level.
void qxMatrixStackInit(QX_MATRIX_STACK* s, QX_MATRIX* buffer, uint32_t capacity);
QX_MATRIX* qxMatrixStackTop(QX_MATRIX_STACK* s);
// Copies m into the top level.
void qxMatrixStackLoad(QX_MATRIX_STACK* s, const QX_MATRIX* m);
// When full (depth = capacity - 1) nothing happens; otherwise the next level
// gets a copy of m, or of the top when m is null, and becomes the top.
void qxMatrixStackPush(QX_MATRIX_STACK* s, const QX_MATRIX* m);
// When depth > 0 the level below becomes the top; otherwise nothing.
void qxMatrixStackPop(QX_MATRIX_STACK* s);
