/*
 * Multiplies a matrix onto the framework's stack, at once or through command objects recorded
 * under a draw key.
 */
#include "ui/erDrawMatrix.h"

#include "framework/kyMatrixStack.h"
#include "graphics/qxMath.h"
#include "ui/dmDeferred.h"

void erMatrixPushMultiply(const KY_MATRIX* m) {
  kyMatrixPush(nullptr);
  KY_MATRIX* top = kyMatrixCurrent();
  // Copied because the product is written over top.
  const KY_MATRIX below = *top;
  qxMatrixMultiply(top, &below, m);
}

namespace {

// The command objects: the push carries its own copy of the matrix.
struct MatrixPush {
  KY_MATRIX m;
  void operator()() const { erMatrixPushMultiply(&m); }
};
struct MatrixPop {
  void operator()() const { kyMatrixPop(); }
};

}  // namespace

void erDrawMatrixPush(uint32_t key, const KY_MATRIX* m) {
  // A null m records nothing, so its caller must leave out the pop too.
  if (m) dmDeferredCallPushCommand(key, MatrixPush{*m});
}

void erDrawMatrixPop(uint32_t key) { dmDeferredCallPushCommand(key, MatrixPop{}); }
