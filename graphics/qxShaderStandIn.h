// Temporary: the permutation shader calls the 3D primitives make, until the
// permutation system is merged in.
#pragma once
#include "graphics/qxMath.h"

void qxShaderSetBaseMatrix(const QX_MATRIX* m);
void qxShaderSetLocalMatrix(const QX_MATRIX* m, int transpose);
void qxShaderSelectPrim(int lighting, int vertexNormal, int vertexColor, int textured, int generatedCoords);
