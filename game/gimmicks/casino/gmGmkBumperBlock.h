// The casino bumper blocks (types 150 to 159, kind = type - 150): long bars
// in four facings (kinds 0-3), corner pieces (4-7) and short bars (8, 9)
// that shoot a player touching their face off at a fixed speed. They never
// wear out; a block sounds, flashes and rumbles at most once per playing of
// its own cue.
#pragma once
#include <cstdint>

#include "game/gimmicks/common/gmGmkCommon.h"
#include "game/objects/gmObjTypeTable.h"

struct GS_SND_CUE;

inline constexpr uint32_t kGmGmkBumperBlockType = 150;  // to 159

struct GM_GMK_BUMPER_BLOCK {
  GM_STAGE_OBJ_WORK so;
  GM_MODEL model;  // the shape
  GM_MODEL base;
  GS_SND_CUE* cue;
};

inline constexpr GM_OBJ_TYPE_IDS kGmGmkBumperBlockTypes[] = {{kGmGmkBumperBlockType, kGmGmkBumperBlockType + 9}};

GM_OBJ_WORK* gmGmkBumperBlockCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
void gmGmkBumperBlockHit(GM_HIT_BOX* own, GM_HIT_BOX* other);
// 1 when the point (px, py) lies inside the kind's face edges around the
// block at (bx, by) (always for kinds 8 and 9).
int gmGmkBumperBlockFaceTest(float px, float py, int32_t kind, float bx, float by);
// The bounce of a toucher at (dx, dy) from the block (dy already less 3)
// moving at (*vx, *vy): the speeds it leaves with (clamped to 4 and 6) and
// the frames it is held.
int32_t gmGmkBumperBlockBounce(int32_t kind, float dx, float dy, float* vx, float* vy);
