// Co-op move boards (types 706, 707, 708 and 726; kinds 2 to 5): they open
// when a player comes near, show a co-operative move, and 30 frames after
// opening unlock it for the rest of the stage (gmCoopMoveFlags: kind 2 adds
// 1, kind 3 adds 4, kind 4 adds 2; kind 5 unlocks nothing and counts as
// unlocked from the start). In online co-op a board whose move is still
// locked opens only while both players stand near it.
#pragma once
#include <cstdint>

#include "game/gimmicks/common/gmGmkCommon.h"
#include "game/objects/gmModelSlots.h"
#include "game/objects/gmObjTypeTable.h"

struct GM_EVT_REC;
struct QX_DRAW_CONTEXT;

inline constexpr int32_t kGmGmkTBoardModelSlot = kGmSlotGmkTBoard;  // the board set (textures in the next slot)
inline constexpr int32_t kGmGmkTBoardMatSlot = kGmSlotGmkTBoard + 2;     // its material animations
inline constexpr int32_t kGmGmkTBoardCountdown = 30;

// A further model with the words its draw and material callback read.
struct GM_GMK_TBOARD_PART {
  GM_MODEL model;
  uint32_t dispFlags;
  int32_t kind;
  float scale;
};

// Second general word: the picture's start frame (120.0 unlocked, 0
// otherwise); third: the countdown after opening.
struct GM_GMK_TBOARD {
  GM_STAGE_OBJ_WORK so;
  GM_MODEL model;     // the frame
  GM_GMK_TBOARD_PART picture;
  GM_GMK_TBOARD_PART cover;
  int32_t kind;
  float scale;
  int32_t state;  // 0 closed, 1 opening or closing, 2 open
  GM_VEC3 base;
  int32_t touched[2];
  uint16_t direction;
  void (*step)(GM_GMK_TBOARD* w);
};

// What the draw hands a material callback for one frame (a copy in draw
// memory: the callbacks run on the render thread).
struct GM_GMK_TBOARD_MAT {
  float scale;
  int32_t kind;
};

inline constexpr GM_OBJ_TYPE_IDS kGmGmkTBoardTypes[] = {{706, 708}, {726, 726}};

GM_OBJ_WORK* gmGmkTBoardCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
// The board set kept for the stage from the common lists, and its release.
void gmGmkTBoardBuild();
void gmGmkTBoardRelease();

// Whether the board's move counts as unlocked (kind 5 always).
bool gmGmkTBoardKindSeen(int32_t kind);
// The move flag a kind unlocks (0 for none).
uint32_t gmGmkTBoardFlag(int32_t kind);
// The board's scale on the current stage: 0.5 in zone 0 and stage 5.
float gmGmkTBoardScale();

void gmGmkTBoardMain(GM_OBJ_WORK* board);
void gmGmkTBoardOpenStep(GM_GMK_TBOARD* w);
void gmGmkTBoardSeenStep(GM_GMK_TBOARD* w);
void gmGmkTBoardCloseStep(GM_GMK_TBOARD* w);
int gmGmkTBoardAccept(GM_HIT_BOX* own, GM_HIT_BOX* other);
void gmGmkTBoardHit(GM_HIT_BOX* own, GM_HIT_BOX* other);
// The material callbacks, reading only their frame's copy.
int32_t gmGmkTBoardFrameMaterial(QX_DRAW_CONTEXT* ctx, void* arg);
int32_t gmGmkTBoardPictureMaterial(QX_DRAW_CONTEXT* ctx, void* arg);
// The material id of a mesh: the eighth header word where it has one, else 0.
uint32_t gmGmkTBoardMaterialId(const QX_DRAW_CONTEXT* ctx);
