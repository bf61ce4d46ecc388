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

// The pass routines (QX_MESH_DRAW), as object drawing calls them for one mesh
// when the draw flags' pass value is 0x1000 .. 0x7000.
void qxDrawPassWire(const QX_VERTEX_LIST_ENTRY* vertexList, const QX_PRIM_LIST_ENTRY* primList,
                    QX_DRAW_CONTEXT* ctx, int mode);
void qxDrawPassTextureCount(const QX_VERTEX_LIST_ENTRY* vertexList, const QX_PRIM_LIST_ENTRY* primList,
                            QX_DRAW_CONTEXT* ctx, int mode);
void qxDrawPassStripColor(const QX_VERTEX_LIST_ENTRY* vertexList, const QX_PRIM_LIST_ENTRY* primList,
                          QX_DRAW_CONTEXT* ctx, int mode);
void qxDrawPassMeshColor(const QX_VERTEX_LIST_ENTRY* vertexList, const QX_PRIM_LIST_ENTRY* primList,
                         QX_DRAW_CONTEXT* ctx, int mode);
void qxDrawPassMaterialColor(const QX_VERTEX_LIST_ENTRY* vertexList, const QX_PRIM_LIST_ENTRY* primList,
                             QX_DRAW_CONTEXT* ctx, int mode);
void qxDrawPassSkinColor(const QX_VERTEX_LIST_ENTRY* vertexList, const QX_PRIM_LIST_ENTRY* primList,
                         QX_DRAW_CONTEXT* ctx, int mode);
void qxDrawPassShaderColor(const QX_VERTEX_LIST_ENTRY* vertexList, const QX_PRIM_LIST_ENTRY* primList,
                           QX_DRAW_CONTEXT* ctx, int mode);
// The routine of the pass value (draw flags & 0x7000), null for 0.
QX_MESH_DRAW qxColorPassRoutine(uint32_t drawFlags);

// The mesh drawn in one colour (r, g, b, a) through the flat permutation.
void qxDrawMeshFlat(const QX_VERTEX_LIST_ENTRY* vertexList, const QX_PRIM_LIST_ENTRY* primList,
                    QX_DRAW_CONTEXT* ctx, const float* color, int mode);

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

// One strip of `count` indices through the vertex ring, in overlapping pieces
// when it is longer than the ring holds. Each vertex is copied with the
// output stride's layout (16 rigid, 28 and 32 skinned: the source's leading
// position and blend data, then the colour), colour A (0xAARRGGBB) at even
// and colour B at odd positions of its piece.
void qxDrawStripBatched(uint32_t outStride, const uint16_t* indices, uint32_t count, const uint8_t* vertices,
                        uint32_t stride, uint32_t colorA, uint32_t colorB);
