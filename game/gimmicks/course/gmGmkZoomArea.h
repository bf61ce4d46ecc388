// Camera zoom areas: invisible boxes (type 577) and the four edge lines of
// a region (578 left, 579 top, 580 right, 581 bottom, crossed inward) that
// widen the view (zoom 1.0 to 1.5) once the tracked players have entered,
// and resets (582, a box or a line) back to 1.0. Areas that describe one
// region share a slot and side of the zoom record (type 800, one per
// stage, spawned by the first area), so a line crossed counts for the whole
// region until the player passes back out through the line it watches.
#pragma once
#include <cstdint>

#include "game/gimmicks/common/gmGmkCommon.h"
#include "game/objects/gmObjTypeTable.h"

struct GM_EVT_REC;
struct GM_PLY_WORK;

inline constexpr uint32_t kGmGmkZoomBoxType = 577;
inline constexpr uint32_t kGmGmkZoomResetType = 582;
inline constexpr uint32_t kGmGmkZoomMgrType = 800;
inline constexpr int32_t kGmGmkZoomSlots = 12;

// Slot flag word bits.
inline constexpr uint32_t kGmGmkZoomEntered1 = 0x1;  // << player
inline constexpr uint32_t kGmGmkZoomPending1 = 0x4;  // << player
inline constexpr uint32_t kGmGmkZoomApplied = 0x10;
// The area's kind bits (first general word, beside the tracked players).
inline constexpr uint32_t kGmGmkZoomLeft = 0x10, kGmGmkZoomTop = 0x20, kGmGmkZoomRight = 0x40,
                          kGmGmkZoomBottom = 0x80, kGmGmkZoomBox = 0x100;

struct GM_GMK_ZOOM_PAIR {
  uint32_t flags;
  int32_t count;
};
struct GM_GMK_ZOOM_MGR {
  GM_STAGE_OBJ_WORK so;
  GM_GMK_ZOOM_PAIR slot[kGmGmkZoomSlots][4];  // pair 0 side 0, pair 1 side 1
};

// First general word: tracked players (0x1, 0x2) and the kind bit; third:
// the zoom.
struct GM_GMK_ZOOM_AREA {
  GM_STAGE_OBJ_WORK so;
  GM_VEC3 last[2];
  int32_t slot;
  int32_t side;
};

GM_OBJ_WORK* gmGmkZoomAreaMgrCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
inline constexpr GM_OBJ_TYPE_IDS kGmGmkZoomAreaTypes[] = {{577, 582}};

GM_OBJ_WORK* gmGmkZoomAreaCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);

// The live zoom record, or null.
GM_GMK_ZOOM_MGR* gmGmkZoomMgr();
// Zoom from flags & 0x0F: value x 0.05 + 1.0 within 1.0..1.5.
float gmGmkZoomAreaZoom(uint16_t flags);
// The area's rectangle (lines have no extent across).
struct GM_GMK_ZOOM_RECT {
  float left, top, right, bottom;
};
GM_GMK_ZOOM_RECT gmGmkZoomAreaRect(GM_GMK_ZOOM_AREA* area);
int gmGmkZoomAreaInside(const GM_VEC3& at, GM_GMK_ZOOM_AREA* area);
int gmGmkZoomAreaCrossed(const GM_VEC3& at, GM_GMK_ZOOM_AREA* area, const GM_VEC3& last);
int gmGmkZoomAreaLeft(GM_GMK_ZOOM_AREA* area, const GM_VEC3& at);
// The camera's zoom to `zoom`, or back to 1.0.
void gmGmkZoomApply(float zoom);
void gmGmkZoomReset();

// States (second main).
void gmGmkZoomAreaStepIn(GM_OBJ_WORK* area);
void gmGmkZoomAreaStepOut(GM_OBJ_WORK* area);
void gmGmkZoomAreaOnce(GM_OBJ_WORK* area);
