// Camera-limit objects: invisible placed objects that move the scroll bounds
// (gmCameraBounds). Closing objects pull chosen bounds in to targets given by
// their record; opening objects push chosen bounds back out to the map's
// limits. A bound that is on screen moves a few units a frame so the view
// slides; one that is off screen is set at once. Stage flag 0x8000 is set
// while an object moves bounds, and bosses wait for it to clear.
//
// Edge bits (the record's flag word, kept whole in general word 0): 0x1
// left, 0x2 top, 0x4 right, 0x8 bottom; 0x10 and 0x80 a latent left and
// bottom that the waiting closers turn on once the players have passed; 0x20
// opening objects also reach to the last camera update's view; 0x8000 on a
// closing record sets the bounds at once without an object.
#pragma once
#include <cstdint>

#include "game/gimmicks/common/gmGmkCommon.h"

struct GM_EVT_REC;

// Closing types: 102 and 451 wait until passed, 762 and 373 (stages 28 and
// up) close at once, 771 slides. Opening types: 112 and 452 wait, 763 and
// 374 (stages 28 and up) open at once.
inline constexpr uint16_t kGmGmkCloseWaitType = 102;
inline constexpr uint16_t kGmGmkCloseWaitType2 = 451;
inline constexpr uint16_t kGmGmkCloseType = 762;
inline constexpr uint16_t kGmGmkCloseTypeCampaign = 373;
inline constexpr uint16_t kGmGmkCloseSlideType = 771;
inline constexpr uint16_t kGmGmkOpenWaitType = 112;
inline constexpr uint16_t kGmGmkOpenWaitType2 = 452;
inline constexpr uint16_t kGmGmkOpenType = 763;
inline constexpr uint16_t kGmGmkOpenTypeCampaign = 374;

inline constexpr uint32_t kGmGmkEdgeLeft = 0x1;
inline constexpr uint32_t kGmGmkEdgeTop = 0x2;
inline constexpr uint32_t kGmGmkEdgeRight = 0x4;
inline constexpr uint32_t kGmGmkEdgeBottom = 0x8;
inline constexpr uint32_t kGmGmkEdgeLatentLeft = 0x10;
inline constexpr uint32_t kGmGmkEdgeView = 0x20;
inline constexpr uint32_t kGmGmkEdgeLatentBottom = 0x80;
inline constexpr uint32_t kGmGmkEdgeInstant = 0x8000;
// gmStageFlags bit: bounds are moving.
inline constexpr uint32_t kGmStBoundsMoving = 0x8000;

// The closing object: four targets in the order left, top, right, bottom.
// General word 0 holds the record's flag word.
struct GM_GMK_CAMERA_LIMIT {
  GM_STAGE_OBJ_WORK so;
  int32_t target[4];
};

// The one live closing object (none between closes).
extern GM_GMK_ONE<GM_GMK_CAMERA_LIMIT> gmGmkCameraLimitLive;

GM_OBJ_WORK* gmGmkCameraCloseCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
// The opening object: general word 0 the record flags, word 1 the extra step
// a frame (3), word 2 the frames it has run.
GM_OBJ_WORK* gmGmkCameraOpenCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);

// Opens the edges (the low six bits count) from the next frame: spawns an
// opening object at (0, 0). Null when none could be made.
GM_OBJ_WORK* gmGmkSpawnCameraLimit(uint32_t edges);
// Whether the bounds of the edges (kGmGmkEdge… bits) already stand at the
// map's limits, where an opening pushes them: opening them moves nothing.
bool gmGmkCameraEdgesAtMap(uint32_t edges);
// Closes the bounds as the record says around (x, y): spawns a closing object
// (or merges into the live one, which returns null).
GM_OBJ_WORK* gmGmkSpawnCameraClose(const GM_EVT_REC& rec, float x, float y);

// The states (second main callbacks).
void gmGmkCameraCloseWait(GM_OBJ_WORK* obj);
void gmGmkCameraCloseStep(GM_OBJ_WORK* obj);
void gmGmkCameraSlideStep(GM_OBJ_WORK* obj);
void gmGmkCameraOpenWait(GM_OBJ_WORK* obj);
void gmGmkCameraOpenStep(GM_OBJ_WORK* obj);
