// Drawing many copies of one model object, each placed by its own matrix
// palette, in one walk: a mesh's material is set up once and the mesh is then
// drawn for every palette before the walk moves on, so material state changes
// once per mesh instead of once per mesh and copy. The draw context, the
// material callback and the per-mesh draw routines are those of qxDrawObject.
// Render thread only.
#pragma once
#include <cstdint>

#include "graphics/qxMath.h"

struct QX_OBJECT;  // graphics/qxObject.h

// palettes: count palette pointers (a null one skips that copy); hidden: null
// or count node state arrays (null entries allowed). Returns 1 when draw flag
// bit 0 is set (nothing drawn), else 0.
int qxDrawObjectMulti(const QX_OBJECT* object, const QX_MATRIX* const* palettes, const uint32_t* const* hidden,
                      uint32_t passMask, uint32_t drawFlags, uint32_t userValue, int count);
