// The sand branch (653): a large branch resting in one of two poses that
// swings over to the other when a player touches the switch box at its
// lowered end. A grounded player who runs onto it slides down along it; an
// airborne one who touches a hang box hangs below it. The pose survives a
// respawn in byte 11 of its record (1 pose A, 2 pose B). The vine (654) is
// a fixed hanging bar with the same hang handling.
#pragma once
#include <cstdint>

#include "game/gimmicks/common/gmGmkCommon.h"
#include "game/objects/gmModelSlots.h"

struct GM_EVT_REC;

inline constexpr uint16_t kGmGmkSandBranchType = 653;
inline constexpr uint16_t kGmGmkSandVineType = 654;
// The model set (0 branch, 1 its second part, 2 vine, 3 decoration), the
// motions and the material animations.
inline constexpr int32_t kGmGmkSandBranchModelSlot = kGmSlotGmkSandBranch;
inline constexpr int32_t kGmGmkSandBranchMotionSlot = kGmSlotGmkSandBranch + 2;
inline constexpr int32_t kGmGmkSandBranchMatSlot = kGmSlotGmkSandBranch + 3;
// The nodes whose world matrices the branch reads while drawn.
inline constexpr int32_t kGmGmkSandBranchTipNode = 2;
inline constexpr int32_t kGmGmkSandBranchNodeA = 76;
inline constexpr int32_t kGmGmkSandBranchNodeB = 75;
// The bar speed handed to the player.
inline constexpr float kGmGmkSandBranchBarSpeed = 6.0f;

// word[0]: the swing flag (1 from a swing's start to its end's cue).
struct GM_GMK_SAND_BRANCH {
  GM_STAGE_OBJ_WORK so;
  GM_MODEL model;
  GM_MODEL second;  // model 1, swinging with model 0
  GM_MODEL third;   // model 3, the decoration
  float start, end;  // frames of the current row
  void (*onEnd)(GM_GMK_SAND_BRANCH* w);
  GM_HIT_BOX switchBox, dropA, dropB;
  KY_MATRIX node[3];  // the tip (node 2 of model 0), nodes 76 and 75 of model 1
  float frame;        // the row's frame when model 0 plays no motion
  uint16_t tilt;      // -0x4000..0x4000 as a QX_ANGLE
};

struct GM_GMK_SAND_VINE {
  GM_STAGE_OBJ_WORK so;
  GM_MODEL model;
};

GM_OBJ_WORK* gmGmkSandBranchCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
GM_OBJ_WORK* gmGmkSandVineCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
void gmGmkSandBranchSwitchHit(GM_HIT_BOX* own, GM_HIT_BOX* other);
int gmGmkSandBranchDropAccept(GM_HIT_BOX* own, GM_HIT_BOX* other);
void gmGmkSandBranchHangHit(GM_HIT_BOX* own, GM_HIT_BOX* other);
void gmGmkSandBranchSlideHit(GM_HIT_BOX* own, GM_HIT_BOX* other);
// The row's frame (model 0's, or the branch's own count without a motion).
float gmGmkSandBranchFrame(const GM_GMK_SAND_BRANCH* w);

// The end callbacks: the rest rows repeat, the swings end in the other
// pose.
void gmGmkSandBranchLoop(GM_GMK_SAND_BRANCH* w);
void gmGmkSandBranchRestA(GM_GMK_SAND_BRANCH* w);
void gmGmkSandBranchRestB(GM_GMK_SAND_BRANCH* w);
void gmGmkSandBranchSwingAB(GM_GMK_SAND_BRANCH* w);
void gmGmkSandBranchSwingBA(GM_GMK_SAND_BRANCH* w);
