// The slot machine (type 174): three reels of 16 symbols. A casino stopper
// asks a machine to spin by writing its id into gmSlotRequest and the player
// into gmSlotPlayer while the request is -1; the machine fixes the outcome
// in advance, spins, stops the reels one after the other on their targets
// and pays (rings and points, or the bomb that shakes the player and takes
// its rings), then sets the request back to -1.
#pragma once
#include <cstdint>

#include "game/gimmicks/common/gmGmkCommon.h"

inline constexpr uint32_t kGmGmkSlotType = 174;
inline constexpr int kGmGmkSlotReels = 3;
inline constexpr int kGmGmkSlotSymbols = 16;
inline constexpr int32_t kGmGmkSlotBomb = 1;

struct GM_GMK_SLOT_REEL {
  float pos;    // in symbols, 0 to 16
  float speed;  // symbols a frame
  float accel;
  int32_t delay;  // frames before it speeds up
  int32_t stop;   // stop position, 0 to 15
  int32_t symbol;  // target symbol
  int32_t wobble;
  int32_t lastWhole;  // for the tick cue
};

struct GM_GMK_SLOT {
  GM_STAGE_OBJ_WORK so;
  GM_MODEL model;  // the cabinet
  void (*state)(GM_GMK_SLOT* w);
  GM_GMK_SLOT_REEL reel[kGmGmkSlotReels];
  int32_t current;  // the reel being stopped
  int32_t id;
  int32_t timer;
  int32_t gap;  // frames between a reel's stop and the next stop command
  int32_t step;
  float savedX, savedY;  // the player's place while the bomb shakes it
  int16_t weights[5];
  int16_t outcome;
  int32_t stopStarted;
  GM_OBJ_HANDLE reelObj[kGmGmkSlotReels];
};

// The reel objects: their own model and the texture offset of their strip.
struct GM_GMK_SLOT_REEL_OBJ {
  GM_OBJ_WORK obj;
  GM_MODEL model;
  GM_OBJ_HANDLE machine;
  int32_t index;
  float texU, texV;
};

// The request pair and the random state every machine shares.
extern int32_t gmSlotRequest;
extern GM_PLY_WORK* gmSlotPlayer;
extern uint32_t gmSlotRandom;

// Outcomes (-1 a loss; 8 three bombs by the low draw, 1 once shown).
inline constexpr int16_t kGmGmkSlotLoss = -1;
inline constexpr int16_t kGmGmkSlotLowBombs = 8;

GM_OBJ_WORK* gmGmkSlotCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
// The start of a requested spin from gmSlotRandom: outcome and stop
// positions fixed, the spin's first step run.
void gmGmkSlotStart(GM_GMK_SLOT* w);

// The machines' random step: S * 330382099 + 10 * (S / 13), in 32 bits.
uint32_t gmGmkSlotStep(uint32_t s);
// The symbol reel `reel` shows at whole position p.
int32_t gmGmkSlotSymbolAt(int32_t reel, int32_t p);
// The draw of a spin from the random state: outcome and the three targets;
// `super` is the lead in super form. Steps the state as the machine does.
int16_t gmGmkSlotDraw(uint32_t* random, bool super, int32_t targets[kGmGmkSlotReels]);
// The stop position of a reel for its target from step value v.
int32_t gmGmkSlotStopFor(int32_t reel, int32_t target, uint32_t v);
// Rings and points of an outcome (0 for the bomb and a loss).
int32_t gmGmkSlotRings(int32_t outcome);
int32_t gmGmkSlotPoints(int32_t outcome);
// The reel's texture offset at position `pos`.
void gmGmkSlotTexOffset(float pos, float* u, float* v);
