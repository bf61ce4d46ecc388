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

struct QX_DRAW_CONTEXT;  // graphics/qxObject.h

// A pass routine, as object drawing calls it for one mesh: the vertex-list
// entry and the primitive-list entry (8-byte entries of the object), the draw
// context and the selection mode (1: rigid variant).
using QX_MESH_PASS = void (*)(const void* vertexListEntry, const void* primListEntry, QX_DRAW_CONTEXT* ctx,
                              int mode);

void qxDrawPassWire(const void* vertexListEntry, const void* primListEntry, QX_DRAW_CONTEXT* ctx, int mode);
void qxDrawPassTextureCount(const void* vertexListEntry, const void* primListEntry, QX_DRAW_CONTEXT* ctx,
                            int mode);
void qxDrawPassStripColor(const void* vertexListEntry, const void* primListEntry, QX_DRAW_CONTEXT* ctx,
                          int mode);
void qxDrawPassMeshColor(const void* vertexListEntry, const void* primListEntry, QX_DRAW_CONTEXT* ctx,
                         int mode);
void qxDrawPassMaterialColor(const void* vertexListEntry, const void* primListEntry, QX_DRAW_CONTEXT* ctx,
                             int mode);
void qxDrawPassSkinColor(const void* vertexListEntry, const void* primListEntry, QX_DRAW_CONTEXT* ctx,
                         int mode);
void qxDrawPassShaderColor(const void* vertexListEntry, const void* primListEntry, QX_DRAW_CONTEXT* ctx,
                           int mode);
// The routine of the draw flags' pass value, null for 0.
QX_MESH_PASS qxColorPassRoutine(uint32_t drawFlags);

// The mesh drawn in one colour through the flat permutation.
void qxDrawMeshFlat(const void* vertexListEntry, const void* primListEntry, QX_DRAW_CONTEXT* ctx,
                    const float* color, int mode);

// Colours from the generator: seeded with seed x 986956175, three results
// over 32767.
void qxColorFromSeed(uint32_t seed, float* r, float* g, float* b);
// A colour that mixes every word into the seed chain (a shader key's four
// 32-bit words, low word first).
void qxColorFromWords(int count, const uint32_t* words, float* r, float* g, float* b);

// The strip pass's three vertex declarations (rigid, first and second skinned
// kind), made when the library starts and released before a reset.
void qxStripDeclsCreate();
void qxStripDeclsRelease();

// One strip through the vertex ring, in overlapping pieces when it is longer
// than the ring holds: each vertex is copied by the output stride's routine
// with colour A at even and colour B at odd positions.
void qxDrawStripBatched(uint32_t outStride, const uint16_t* indices, uint32_t count, const uint8_t* vertices,
                        uint32_t stride, uint32_t colorA, uint32_t colorB);
