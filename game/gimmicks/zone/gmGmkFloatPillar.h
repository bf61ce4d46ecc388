// Floating pillars of the first zone's second act (types 500 to 510, 556,
// 557): a plank turning about a horizontal axis, solid only while it passes
// the playing plane; bars spinning or swinging in the playing plane; a bar
// that flips a quarter turn and a block that slides aside when hit in the
// homing attack; and rolling decorations. All but the last two move by a
// law of the stage's frame counter, so a pillar shows the same pose whenever
// it is placed again.
#pragma once
#include <cstdint>

#include "game/gimmicks/common/gmGmkCommon.h"
#include "game/objects/gmModelSlots.h"
#include "game/objects/gmObjTypeTable.h"

struct GM_EVT_REC;
struct GM_PLY_WORK;

inline constexpr int32_t kGmGmkFloatPillarModelSlot = kGmSlotGmkFloatPillar;
inline constexpr int32_t kGmGmkFloatPillarMatSlot = kGmSlotGmkFloatPillar + 2;

// Own flags.
inline constexpr uint32_t kGmFltReversed = 0x1;  // reversed, standing (507) or returning (508)
inline constexpr uint32_t kGmFltFlipUp = 0x2;    // 507 flips toward increasing angles
inline constexpr uint32_t kGmFltInWindow = 0x100;

struct GM_GMK_FLOAT_PILLAR {
  GM_STAGE_OBJ_WORK so;
  GM_MODEL model;
  GM_OBJ_HANDLE windowEff[2];
  GM_OBJ_HANDLE afterEff[2];
  void (*state)(GM_GMK_FLOAT_PILLAR*);
  int32_t timer;
  uint32_t flags;
  int32_t variant;
  // By kind: turning platform phase, fast, slow; spinning speed, phase,
  // current; flip start, progress; rolling phase, speed; swinging phase,
  // speed, amplitude, base.
  uint16_t v[4];
  float pivot;
  float startX, targetX, distance;
  int32_t wait;
  float carry[2];
};

inline constexpr GM_OBJ_TYPE_IDS kGmGmkFloatPillarTypes[] = {{500, 510}, {556, 557}};

GM_OBJ_WORK* gmGmkFloatPillarCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);

// The laws of the stage frame counter (gmStageFrame); a counter of 0 gives
// each its phase. Negative speeds count by their size.
// Turning platform: fast through three spans, slow (s) through the two
// 45-degree windows about the quarter and three-quarter turns.
uint16_t gmGmkFloatPillarTurnAngle(int32_t slow, int32_t fast, int32_t phase);
// Frames of one turn of the platform (the five segments' sum).
int32_t gmGmkFloatPillarTurnPeriod(int32_t slow, int32_t fast);
uint16_t gmGmkFloatPillarSpinAngle(int16_t speed, uint16_t phase);
uint16_t gmGmkFloatPillarSwingAngle(int16_t speed, uint16_t amplitude, uint16_t base, int16_t phase);
// 1 when the turning platform's x angle lies in one of its solid windows.
bool gmGmkFloatPillarInWindow(uint16_t xAngle);
