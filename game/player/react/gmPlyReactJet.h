// The jet float: a jet wall blows the player along its column of jets,
// wobbling in scale and depth, and lets go at the column's end. The jet wall
// record is filled by the jet wall gimmicks; the float reads and writes its
// per-slot part.
#pragma once
#include <cstdint>

#include "game/objects/gmStageObj.h"
#include "game/player/base/gmPlyWork.h"

inline constexpr int kGmJetSegments = 8;
inline constexpr uint8_t kGmJetNoSegment = 255;
inline constexpr uint8_t kGmJetScaled = 3;  // scale mode: constants scaled by the column's extent

// Blow directions.
inline constexpr uint8_t kGmJetUp = 0;
inline constexpr uint8_t kGmJetLeft = 1;
inline constexpr uint8_t kGmJetDown = 2;
inline constexpr uint8_t kGmJetRight = 3;

// The ride view of a segment object of a jet column: the segment's placed
// object work, then its state as the ride reads it (0 not shown yet and 5
// gone are inactive), its direction and its offset from the wall with y
// growing upward (as drawn). The jet wall gimmicks keep them up to date.
struct GM_JET_SEGMENT {
  GM_STAGE_OBJ_WORK so;
  uint8_t kind;
  uint8_t dir;
  float offset[2];
};

struct GM_JET_COLUMN {
  GM_OBJ_HANDLE seg[kGmJetSegments];  // a segment that is gone reads as none
};

// What the float keeps per player slot.
struct GM_JET_SLOT {
  float entryDepth, entryScale;
  float targetDepth, targetScale;
  float sign;        // +1 or -1, flipped for each wobble target
  uint8_t stage;     // 0 drawn in, 1 arrived, 2 wobbling
  uint8_t startSeg;  // kGmJetNoSegment: none
  float initLift, lift, decay;
  float releaseTimer;
};

struct GM_JET_WALL {
  GM_STAGE_OBJ_WORK stage;
  GM_JET_SLOT slot[2];
  uint8_t blowDir;    // kGmJetUp...
  uint8_t scaleMode;  // kGmJetScaled or not
  uint32_t flags;     // read by the column's segment count
  int32_t columnNo;
  GM_JET_COLUMN* column;  // owned by the jet wall; null: none
};

// The jet wall record of a holder, null when its work is too small to be one.
GM_JET_WALL* gmPlyJetWall(GM_OBJ_WORK* holder);

// State 143.
void gmPlyJetWallFloat(GM_PLY_WORK* ply, GM_OBJ_WORK* jetWall);
void gmPlyJetWallFloatMain(GM_PLY_WORK* ply);
// Out along the blow direction at least 4.7 (vertical) or 6 (sideways);
// state 16 after 20 frames or at the first contact.
void gmPlyJetWallRelease(GM_PLY_WORK* ply);
void gmPlyJetWallFallMain(GM_PLY_WORK* ply);
