/*
 * Forwards each stack call unchanged to the framework, which keeps the depth and bounds rules.
 */
#include "graphics/qxMatrixStack.h"

// Levels lie back to back in the caller's buffer, so both matrix types must agree in size.
static_assert(sizeof(QX_MATRIX) == sizeof(KY_MATRIX));

void qxMatrixStackInit(QX_MATRIX_STACK* s, QX_MATRIX* buffer, uint32_t capacity) {
  kyMatrixStackInit(s, buffer, capacity);
}

QX_MATRIX* qxMatrixStackTop(QX_MATRIX_STACK* s) {
  return kyMatrixStackTop(s);
}

void qxMatrixStackLoad(QX_MATRIX_STACK* s, const QX_MATRIX* m) {
  kyMatrixStackLoad(s, m);
}

void qxMatrixStackPush(QX_MATRIX_STACK* s, const QX_MATRIX* m) {
  kyMatrixStackPush(s, m);
}

void qxMatrixStackPop(QX_MATRIX_STACK* s) {
  kyMatrixStackPop(s);
}
