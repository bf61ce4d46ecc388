// The snow walls of the snow zone's first act and the co-op plough through
// them. A wall (type 625) is a block of tiles that stays solid for players
// unless the lead is co-op-linked; a linked pair that runs into it starts a
// hidden controller (type 789) that follows the lead, pushes a blade of
// four snow chunks ahead, lays a trail of up to 16 chunks (a plough, type
// 787) behind, slows the pair and sprays snow. Leaving the box, splitting
// up or turning back ends the plough: an edge piece (type 788) and a burst
// mark the exit and the trail crumbles chunk by chunk. Small snow lumps
// (type 626) vanish at a linked player's touch.
#pragma once
#include <cstdint>

#include "game/gimmicks/common/gmGmkCommon.h"
#include "game/gimmicks/common/gmGmkHooks.h"
#include "game/objects/gmModelSlots.h"

inline constexpr uint32_t kGmGmkSnowWallType = 625;
inline constexpr uint32_t kGmGmkSnowBitType = 626;
inline constexpr uint32_t kGmGmkPloughType = 787;
inline constexpr uint32_t kGmGmkPloughEdgeType = 788;
inline constexpr uint32_t kGmGmkPloughCtrlType = 789;
// The plough model set's resource slot (textures next) and its motions.
inline constexpr int32_t kGmGmkPloughModelSlot = kGmSlotGmkPlough;
inline constexpr int32_t kGmGmkPloughMotionSlot = kGmSlotGmkPlough + 2;
inline constexpr int32_t kGmGmkPloughChunks = 16;
inline constexpr float kGmGmkPloughChunkScale = 3.2f;

// The wall's box relative to its position: x0, y0, x1, y1. General word 1
// holds the tile index (0 to 3).
struct GM_GMK_SNOW_WALL {
  GM_STAGE_OBJ_WORK so;
  GM_MODEL model;
  int16_t box[4];
};

struct GM_GMK_PLOUGH;
// The third general word: the frame counter of the laying, the wait and
// the crumbling.
struct GM_GMK_PLOUGH {
  GM_STAGE_OBJ_WORK so;
  GM_MODEL model;
  void (*state)(GM_GMK_PLOUGH* w);
  uint16_t direction;
  int32_t chunks;  // fixed so far, 0 to 16
  GM_GMK_NODE nodes[kGmGmkPloughChunks];
  QX_MATRIX place[kGmGmkPloughChunks];
  QX_MATRIX scale[kGmGmkPloughChunks];
};

// The stored wall: box (x0, y0, x1, y1) and position.
struct GM_GMK_PLOUGH_WALL {
  int16_t box[4];
  GM_VEC3 pos;
};

// The third general word: the pad vibration counter.
struct GM_GMK_PLOUGH_CTRL {
  GM_STAGE_OBJ_WORK so;
  GM_OBJ_HANDLE blade;
  GM_OBJ_HANDLE trail;
  GM_GMK_PLOUGH_WALL wall;
  uint16_t flags;
  GM_OBJ_HANDLE spray;
  int32_t column;  // -1: none
};

// The running controller, null while none.
GM_GMK_PLOUGH_CTRL* gmGmkPloughLive();

// Starts the plough for a wall (or only replaces the running one's wall).
void gmGmkPloughStart(const GM_GMK_PLOUGH_WALL& wall, float x, float y, uint16_t wallFlags, int facingLeft);
// Lays the trail at (x, y) heading g; 1 when the plough ends.
int gmGmkPloughAdvance(GM_GMK_PLOUGH* w, float x, float y, uint16_t g);
// The spray's effect column for a heading: 63 within 45 degrees of
// horizontal, else 64.
int32_t gmGmkPloughSprayColumn(uint16_t a);
// The slow-down factor for the lead's co-op move speed.
float gmGmkPloughDrag(float coopSpeed);

GM_OBJ_WORK* gmGmkSnowWallCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
GM_OBJ_WORK* gmGmkSnowBitCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
GM_OBJ_WORK* gmGmkPloughCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
GM_OBJ_WORK* gmGmkPloughEdgeCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
GM_OBJ_WORK* gmGmkPloughCtrlCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
