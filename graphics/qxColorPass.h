// The debug colour passes of object drawing: with draw-flag bits 0x7000 set
// (the pass value 0x1000-0x7000), every mesh is drawn in one flat colour that
// shows one of its properties instead of its material: wireframe, texture
// count, triangle strips, mesh, material, rigid or skinned, and shader
// permutation. The material set-up has already set plain render states for
// these passes. The strip pass writes its colours into the vertices; every
// other pass sends its colour as the flat permutation's diffuse colour.
//
// The colours come from the project's 15-bit generator (framework/kyRand.h),
// seeded from the mesh's identity, so a mesh keeps its colour from frame to
// frame. Render thread only.
#pragma once
#include <cstdint>

#include "graphics/qxObject.h"

// The routine of the pass value (draw flags & 0x7000), null for 0.
QX_MESH_DRAW qxColorPassRoutine(uint32_t drawFlags);

// Colours from the generator: seeded with seed x 986956175, then three
// results over 32767.
void qxColorFromSeed(uint32_t seed, float* r, float* g, float* b);
// A colour that mixes every word into the seed chain (a shader key's four
// 32-bit words, low word first).
void qxColorFromWords(int count, const uint32_t* words, float* r, float* g, float* b);

// The strip pass's three vertex declarations (rigid, first and second skinned
// kind), made when the library starts and released before a reset.
void qxStripDeclsCreate();
void qxStripDeclsRelease();
