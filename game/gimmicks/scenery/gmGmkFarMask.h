// The far-scenery mask: a manager (type 723, one per stage) and its areas
// (type 724), rectangles of the world in which the far scenery must not
// show. Each frame the manager marks the 32-unit cells the areas cover in a
// window around the view, covers them with at most six rectangles (largest
// first) and draws those as a depth-only mask in front of the far scenery;
// a rectangle covering the whole screen hides the far scenery instead.
#pragma once
#include <cstdint>

#include "framework/kyRenderState.h"
#include "game/gimmicks/common/gmGmkCommon.h"

inline constexpr uint32_t kGmGmkFarMaskType = 723;
inline constexpr uint32_t kGmGmkFarMaskAreaType = 724;
inline constexpr int32_t kGmGmkFarMaskAreas = 128;
inline constexpr int32_t kGmGmkFarMaskGrid = 32;
inline constexpr int32_t kGmGmkFarMaskRects = 6;
inline constexpr float kGmGmkFarMaskCell = 32.0f;

// An area in world units, y upward (top > bottom).
struct GM_GMK_FARMASK_AREA {
  const GM_EVT_REC* key;
  const GM_EVT_REC* rec;
  float left, top, right, bottom;
};
struct GM_GMK_FARMASK_LIST {
  int32_t count;
  GM_GMK_FARMASK_AREA areas[kGmGmkFarMaskAreas];
};
// A rectangle of cells, both ends included.
struct GM_GMK_FARMASK_RECT {
  int32_t left, top, right, bottom;
};
struct GM_GMK_FARMASK_CELL {
  int32_t col, row;
};
// Screen points 0..1: left-top, right-top, left-bottom, right-bottom.
struct GM_GMK_FARMASK_QUAD {
  float x[4], y[4];
};

struct GM_GMK_FARMASK {
  GM_STAGE_OBJ_WORK so;
  uint32_t drawKey;
  GM_GMK_FARMASK_LIST* list;
  float gridZ;
  float maskZ;
  int32_t originX, originY;
  int32_t width, height;
  uint8_t marks[kGmGmkFarMaskGrid * kGmGmkFarMaskGrid];
};

GM_OBJ_WORK* gmGmkFarMaskCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
GM_OBJ_WORK* gmGmkFarMaskAreaCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
// The live manager, or null.
GM_GMK_FARMASK* gmGmkFarMaskLive();
// Adds an area (world units, y upward) keyed by its record: nothing for a
// record already taken (x and y bytes 255), one already in the list, or a
// full list.
void gmGmkFarMaskAddArea(GM_GMK_FARMASK* w, const GM_EVT_REC* rec, float left, float top, float right, float bottom);

// The cells of one frame for a view rectangle (world units, y upward): the
// window and its marks, then up to six rectangles in absolute cells, the
// largest first. Returns how many were found.
int32_t gmGmkFarMaskRectsFor(GM_GMK_FARMASK* w, float viewLeft, float viewTop, float viewRight, float viewBottom,
                             GM_GMK_FARMASK_RECT out[kGmGmkFarMaskRects]);
// 1 when the quad covers the whole screen.
int gmGmkFarMaskCoversScreen(const GM_GMK_FARMASK_QUAD& q);
// The mask's triangle strip: six vertices a quad (P0, P0, P1, P2, P3, P3)
// into `out` (16-byte vertices: x, y, z, colour), on the plane z.
struct GM_GMK_FARMASK_VERTEX {
  float x, y, z;
  uint32_t colour;
};
static_assert(sizeof(GM_GMK_FARMASK_VERTEX) == 16);
void gmGmkFarMaskBuildStrip(const QX_MATRIX* view, const QX_MATRIX* projection, const GM_GMK_FARMASK_QUAD* quads,
                            int32_t count, float z, GM_GMK_FARMASK_VERTEX* out);
// The mask's primitive record: a triangle strip of those vertices, no
// texture, blend (zero, one, add), depth test (less or equal) and depth
// writes on, drawn at once, U and V clamped.
KY_PRIM_BATCH gmGmkFarMaskBatch(const GM_GMK_FARMASK_VERTEX* verts, int32_t count);
void gmGmkFarMaskMain(GM_OBJ_WORK* obj);
