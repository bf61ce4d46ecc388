// The Hari, the spiked ball of both editions: still ones (0, 380, 397-399),
// ones that push their spikes out on a cycle (15, 381, 400-402) and movers
// on the stage clock (382 horizontal, 383 vertical), so every mover of a
// stage is in step whenever it was created. Two model sets share the
// archives: set A with the kind's textures, set B with the second colouring.
#pragma once
#include <cstdint>

#include "game/enemies/gmEne.h"
#include "game/objects/gmModelSlots.h"
#include "game/objects/gmObjTypeTable.h"

inline constexpr int32_t kGmEneHariMotionSlot = kGmSlotEneHari + 2;
inline constexpr int32_t kGmEneHariModelSlot = kGmSlotEneHari;

enum GM_ENE_HARI_MODE : int32_t {
  kGmEneHariHorizontal = 0,
  kGmEneHariVertical = 1,
  kGmEneHariFixed = 3,
};

struct GM_ENE_HARI {
  GM_ENE_WORK e;
  GM_OBJ_HANDLE eff[3];  // effect 12 (first edition) or 13, 14, 15
  int32_t colorIndex;
  float colorTime;
  uint32_t turnFlag;  // bit 0: a turn motion was started in this pause
  int32_t travel;     // 256 while travelling horizontally
  float cx, cy;
  int32_t pause;  // P
  float v;
  int32_t mode;
  int32_t n;  // travel frames
  float d;    // travel length D
  int32_t t0;
  float restTime, spikeTime, timer;
  uint16_t type;
};

// Its type ids.
inline constexpr GM_OBJ_TYPE_IDS kGmEneHariTypes[] = {{0, 0}, {15, 15}, {380, 383}, {397, 402}};

GM_OBJ_WORK* gmEneHariCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
// Registers set A (with the textures) and set B (the texture archive's last
// entry as override) from the stage's Hari slots; release queues both.
void gmEneHariLoad();
void gmEneHariRelease();
// Set A (0) or B (1) and its model count; null before the load.
GM_MODEL* gmEneHariModels(int32_t set, int32_t* count = nullptr);
// The mover's phase on stage frame `frame`, and its position along its axis
// for that phase (the cycle rules of the movers).
int32_t gmEneHariPhase(const GM_ENE_HARI* h, int32_t frame);
float gmEneHariAxisPos(const GM_ENE_HARI* h, int32_t phase);
