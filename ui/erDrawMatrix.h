// Matrix pushes and pops inside a draw key's commands.
//
// On the render thread they change the framework matrix at once; on the
// game thread they record a draw call under the key that does the same when
// the render thread runs the key's commands, so commands recorded in between
// are drawn under the pushed matrix. Each push needs its pop under the same
// key.
#pragma once
#include <cstdint>

#include "framework/kyMatrix.h"

// Pushes the calling thread's framework matrix and multiplies it by m (m
// applied first). Game thread: records the push with a copy of m.
void erDrawMatrixPush(uint32_t key, const KY_MATRIX* m);
// Pops the framework matrix of the thread that runs it.
void erDrawMatrixPop(uint32_t key);

// The immediate form of a push, for code that knows it runs on the render
// thread (DRAW tasks): pushes the calling thread's matrix and multiplies it
// by m.
void erMatrixPushMultiply(const KY_MATRIX* m);
