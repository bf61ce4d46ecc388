// The primitive drawer: immediate geometry that is not part of a model.
//
// Callers set a small state (texture, blend, alpha test, depth, material,
// world matrix), begin, hand over vertices in the source layouts below any
// number of times, and end (qxPrimEnd, graphics/qxDevice.h). The drawer turns
// the vertices into device layouts, copies them into one shared dynamic
// vertex buffer (the vertex ring) in batches that fit it and draws each
// batch. 2D vertices are pre-transformed (pixels); 3D vertices are in world
// space and drawn through the permutation shaders.
//
// Source colours are 32-bit words 0xRRGGBBAA (red in the top byte); the
// device gets 0xAARRGGBB. Compare and blend values are in OpenGL numbering.
//
// Render thread only; the state and the ring are plain globals. A begin saves
// the device state into the library's single slot, so sequences do not nest.
#pragma once
#include <cstdint>

#include "graphics/qxDevice.h"
#include "graphics/qxMath.h"
#include "graphics/qxShaderSelect.h"
#include "graphics/qxTexture.h"
#include "platform/plDevice.h"

// ---- Source vertex layouts -----------------------------------------------------

// 2D kind 1: coloured.
struct QX_PRIM2D_VERTEX {
  float x, y;
  uint32_t color;
};
// 2D kind 2: coloured and textured.
struct QX_PRIM2D_TEX_VERTEX {
  float x, y;
  uint32_t color;
  float u, v;
};
// 2D lines and points.
struct QX_PRIM2D_POINT {
  float x, y;
};
// 3D kind 1: position and normal.
struct QX_PRIM3D_NORMAL_VERTEX {
  QX_VECTOR position, normal;
};
// 3D kind 2: position and colour.
struct QX_PRIM3D_COLOR_VERTEX {
  QX_VECTOR position;
  uint32_t color;
};
// 3D kind 3: position, normal and texture coordinate.
struct QX_PRIM3D_NORMAL_TEX_VERTEX {
  QX_VECTOR position, normal;
  float u, v;
};
// 3D kind 4: position, colour and texture coordinate.
struct QX_PRIM3D_COLOR_TEX_VERTEX {
  QX_VECTOR position;
  uint32_t color;
  float u, v;
};
static_assert(sizeof(QX_PRIM2D_VERTEX) == 12 && sizeof(QX_PRIM2D_TEX_VERTEX) == 20 && sizeof(QX_PRIM2D_POINT) == 8);
static_assert(sizeof(QX_PRIM3D_NORMAL_VERTEX) == 24 && sizeof(QX_PRIM3D_COLOR_VERTEX) == 16 &&
              sizeof(QX_PRIM3D_NORMAL_TEX_VERTEX) == 32 && sizeof(QX_PRIM3D_COLOR_TEX_VERTEX) == 24);

// Draw modes.
enum : int { QX_PRIM_MODE_LIST = 0, QX_PRIM_MODE_STRIP = 1 };
// Kinds of qxPrim2DBegin and qxPrim3DBegin.
enum : int { QX_PRIM2D_COLOR = 1, QX_PRIM2D_TEXTURED = 2 };
enum : int {
  QX_PRIM3D_POSITION = 0,  // lines and points only
  QX_PRIM3D_NORMAL = 1,
  QX_PRIM3D_COLOR = 2,
  QX_PRIM3D_NORMAL_TEX = 3,
  QX_PRIM3D_COLOR_TEX = 4,
};

// ---- Built-in declarations ---------------------------------------------------------

// Selectors of qxPrimSelectDecl (all on stream 0):
enum : int {
  QX_DECL_T_C = 0,       // float4 pre-transformed position, colour: 20 bytes
  QX_DECL_T_C_UV = 1,    // ... and a float2 texture coordinate: 28
  QX_DECL_P = 2,         // float3 position: 12
  QX_DECL_P_C = 3,       // position, colour: 16
  QX_DECL_P_C_UV = 4,    // position, colour, texture coordinate: 24
  QX_DECL_P_N = 5,       // position, normal: 24
  QX_DECL_P_N_UV = 6,    // position, normal, texture coordinate: 32
  QX_DECL_P_UV = 7,      // position, texture coordinate: 20
  QX_DECL_P_UV2 = 8,     // position, two texture coordinates: 28
  QX_DECL_P_C_UV2 = 9,   // position, colour, two texture coordinates: 32
  QX_DECL_P_N_UV2 = 10,  // position, normal, two texture coordinates: 40
  QX_DECL_BUILTIN_COUNT = 11,
};
// SetVertexDeclaration of built-in declaration n through the current-
// declaration filter; another n selects nothing.
void qxPrimSelectDecl(int n);

// Creates the eleven declarations (a failure returns -1 at once), the three
// vertex shaders (a failure leaves that one null) and the three pixel shaders
// (a failure returns -3); 0 on success. qxInit runs it through its hooks.
int qxPrimResourcesCreate();
// Releases pixel shaders, vertex shaders and declarations, each group in
// reverse order, skipping nulls and clearing the pointers.
void qxPrimResourcesRelease();

// ---- Vertex ring -------------------------------------------------------------------

// The dynamic vertex buffer the framework makes (no reference is taken) and
// its size in bytes; write and last-lock offsets start at 0. Null forgets it.
void qxVertexRingSet(PlVertexBuffer* buffer, uint32_t size);
// Locks n bytes at the write offset: when they would run past the end the
// offset goes back to 0 and the lock discards the buffer (PL_LOCK_DISCARD),
// otherwise it promises not to touch data in use (PL_LOCK_NOOVERWRITE). The
// last-lock offset becomes the write offset, which then advances by n.
// Returns the flags used; *data is null when the lock failed (or there is no
// ring, or n is larger than the ring).
uint32_t qxVertexRingLock(void** data, uint32_t n);
void qxVertexRingUnlock();
uint32_t qxVertexRingLastOffset();
PlVertexBuffer* qxVertexRingBuffer();
uint32_t qxVertexRingSize();

// ---- State setters (store only) --------------------------------------------------

// Texture = entry `index` of the list; none for a null list, a null entry
// pointer, or an index outside 0 .. count - 1.
void qxPrimSetTexture(QX_TEXLIST* list, int index);
// Texture = the drawer's default entry, which holds no image: a begin takes
// the textured path (the textured shaders and permutation, stage 0's
// addressing) and leaves stage 0 empty, for a caller that binds a render
// target's texture there right after the begin.
void qxPrimSetDefaultTexture();
const QX_TEXINFO* qxPrimGetTexture();
// 2D pixel-shader choice (0 texture x colour, 1 texture alone, another value
// keeps the current pixel shader), 3D texture blend mode, clamp flags (1
// clamps that axis, anything else wraps).
void qxPrimSetTextureMode(int pixelShader, int blendMode, uint32_t clampU, uint32_t clampV);
// World matrix of 3D primitives (identity at start).
void qxPrimSetMatrix(const QX_MATRIX* m);
const QX_MATRIX* qxPrimGetMatrix();

// Material of 3D primitives (QX_PRIM_MATERIAL, graphics/qxShaderSelect.h),
// which the permutation shaders upload: diffuse (0.8, 0.8, 0.8, 1), ambient
// (0.2, 0.2, 0.2) and specular level 0 at start.
void qxPrimSetMaterial(const float* diffuse4, const float* ambient3, float specular);
const QX_PRIM_MATERIAL* qxPrimGetMaterial();

void qxPrim2DAlphaTestEnable(int on);
void qxPrim2DSetAlphaFunc(uint32_t compare, uint32_t reference);
void qxPrim2DDepthTestEnable(int on);
void qxPrim2DSetDepthFunc(uint32_t compare);
void qxPrim2DDepthMask(int on);
// Stores the factors and equation and from then on uses them for every
// blended 2D draw (there is no way back to the default).
void qxPrim2DSetBlendFunc(uint32_t src, uint32_t dst, uint32_t equation);
void qxPrim3DAlphaTestEnable(int on);
void qxPrim3DSetAlphaFunc(uint32_t compare, uint32_t reference);
void qxPrim3DDepthTestEnable(int on);
void qxPrim3DSetDepthFunc(uint32_t compare);
void qxPrim3DDepthMask(int on);
void qxPrim3DSetBlendFunc(uint32_t src, uint32_t dst, uint32_t equation);

// Back to the start values of every setter above and of the current kinds
// (the ring and the device objects stay). For start-up and tests.
void qxPrimStateReset();

// ---- Drawing ----------------------------------------------------------------------

// z of a 2D vertex for a view depth d: (d·P[10] + P[14]) / (d·P[11]) with the
// current projection P, 1.0 when d·P[11] is 0.
float qxProjectDepth(float d);

// Saves the device state, solid fill, applies the 2D state (blending only
// when blend is exactly 1; textured unless kind is 1) and keeps the kind.
void qxPrim2DBegin(int kind, int blend);
// Mode 0 triangle list, 1 strip; vertices in the current 2D kind's layout.
// Another kind or mode draws nothing.
void qxPrim2DDraw(int mode, const void* vertices, int count, float depth);
// Mode 0 line list, 1 line strip, in the 2D line colour (0: transparent
// black). After qxPrim2DBegin with kind 1.
void qxPrim2DDrawLines(int mode, const QX_PRIM2D_POINT* points, int count, float depth);
void qxPrim2DDrawPoints(const QX_PRIM2D_POINT* points, int count, float depth);

// Saves the device state; for a kind outside 0-4 nothing more. Otherwise
// solid fill, the 3D state (cull 0 none, 1 clockwise, 2 counter-clockwise,
// another value none; shading turns lighting on) and the kind.
void qxPrim3DBegin(int kind, int blend, int shading, int cull);
// Mode 0 list, 1 strip, in the current 3D kind (1-4; kind 0 draws nothing).
void qxPrim3DDraw(int mode, const void* vertices, int count);
// Saves the device state, keeps the 3D material's diffuse colour and puts the
// given colour (zero when null) in its place; unlit, untextured, no culling.
void qxPrim3DLinesBegin(const QX_RGBA* color, int blend);
// Mode 0 line list, 1 line strip of plain positions.
void qxPrim3DDrawLines(int mode, const QX_VECTOR* positions, int count);
void qxPrim3DDrawPoints(const QX_VECTOR* positions, int count);
// Restores the device state and the kept diffuse colour.
void qxPrim3DLinesEnd();
