// Selecting the permutation of a model mesh during object drawing, and
// requesting every permutation an object's meshes need.
//
// Render thread only.
#pragma once
#include <cstdint>

#include "graphics/qxObject.h"
#include "graphics/qxShaderKey.h"

struct QX_SHADER_ENTRY;

// The state of the context's current mesh: its material entry, the draw
// flags and user value, its subobject's pass bits and its vertex list's
// format (0 when the list is not plain). Mode 1 forces the rigid transform.
// Returns qxShaderStateFromMaterial's result.
int qxShaderMeshState(QX_SHADER_STATE* state, const QX_DRAW_CONTEXT* context, int mode);
// Selects the mesh's permutation (qxShaderSelectKey) and sends the material
// constants when the key changed, the material index differs from the
// previous one, or the context forces it. Returns the entry, or null when the
// fallback was bound.
QX_SHADER_ENTRY* qxShaderSelectMesh(QX_DRAW_CONTEXT* context, int mode);

// Requests every permutation the object's meshes need (and the rigid variant
// beside each skinned one). Returns the table's entry count, or -1 when a
// material is not a shader material or the table is full.
int qxShaderRequestObject(const QX_OBJECT* object, uint32_t drawFlags, uint32_t userValue);
