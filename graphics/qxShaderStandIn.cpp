/*
 * Supplies empty weak bodies for shader calls, letting a matching strong definition win at link
 * time.
 */
#include "graphics/qxShaderStandIn.h"

__attribute__((weak)) void qxShaderSetBaseMatrix(const QX_MATRIX*) {}
__attribute__((weak)) void qxShaderSetLocalMatrix(const QX_MATRIX*, int) {}
__attribute__((weak)) void qxShaderSelectPrim(int, int, int, int, int) {}
