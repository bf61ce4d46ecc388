// The quicksand controller (type 636): an invisible one-per-stage object
// that turns the map's sand cells into quicksand for both players while it
// lives. It puts its own map collision in the players' place: a player who
// lands in sand stands on its surface while he moves faster than 5 a frame;
// slower, he starts to sink after 4 frames, in the bogged-down form, deeper
// and faster each frame; reaching solid ground with sand still under a foot
// kills him. Splashes mark where he leaves and wades. Its destroy puts the
// players' own map collision back.
#pragma once
#include <cstdint>

#include "game/gimmicks/common/gmGmkCommon.h"

struct GM_EVT_REC;

inline constexpr uint16_t kGmGmkQuicksandType = 636;
// Sand: a cell whose attribute, as hit bits, has 0x40.
inline constexpr uint32_t kGmGmkSandHitBit = 0x40;
// Record flags.
inline constexpr uint32_t kGmGmkQsInSand = 0x1;
inline constexpr uint32_t kGmGmkQsSinking = 0x2;
inline constexpr uint32_t kGmGmkQsDied = 0x4;
// The player's fourth-word bits while sinking.
inline constexpr uint32_t kGmGmkQsSinkBits = 0x3F000;
// The speed above which a player stays on the surface, the frames a slower
// one stands before he sinks, the sink speed's start, growth and cap.
inline constexpr float kGmGmkQsStandSpeed = 5.0f;
inline constexpr float kGmGmkQsSlowFrames = 4.0f;
inline constexpr float kGmGmkQsSinkStart = 0.05f;
inline constexpr float kGmGmkQsSinkGrow = 0.01f;
inline constexpr float kGmGmkQsSinkMax = 0.5f;

struct GM_GMK_QUICKSAND;

struct GM_GMK_QUICKSAND_REC {
  GM_OBJ_HANDLE player;
  uint32_t flags;  // kGmGmkQs...
  void (*step)(GM_GMK_QUICKSAND* q, GM_GMK_QUICKSAND_REC* r);
  int32_t surface;  // -1 when not in sand
  float depth;      // the y of the feet while sinking
  float sinkSpeed;
  float slowTimer;
  GM_OBJ_HANDLE splash;
};

struct GM_GMK_QUICKSAND {
  GM_STAGE_OBJ_WORK so;
  GM_GMK_QUICKSAND_REC rec[2];
};

GM_OBJ_WORK* gmGmkQuicksandCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
// The map collision installed in both players.
void gmGmkQuicksandCollide(GM_OBJ_WORK* player);
// The live controller, or null.
GM_GMK_QUICKSAND* gmGmkQuicksand();
// Whether the map cell at (x, y) of layer 0 or 1 is sand.
bool gmGmkQuicksandIsSand(float x, float y, int layer);
