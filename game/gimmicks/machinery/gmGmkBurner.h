// The gas burner (types 570 to 572, one kind in three mountings): a jet of
// flame on a timetable of the stage frame counter (off, a warning flicker,
// the flame, which hurts, and a short puff as it dies), so burners of the
// same settings fire in step and a layout offset staggers them. At most
// four burners sound at once and at most one starts its cue a frame.
#pragma once
#include <cstdint>

#include "game/gimmicks/common/gmGmkCommon.h"
#include "game/objects/gmModelSlots.h"
#include "game/objects/gmObjTypeTable.h"

struct GM_EFF_WORK;
struct GM_EVT_REC;

inline constexpr uint16_t kGmGmkBurnerType = 570;  // 571 and 572 follow
// The burner set (textures in the next slot) and its motions (0 idle, 1
// burning).
inline constexpr int32_t kGmGmkBurnerModelSlot = kGmSlotGmkBurner;
inline constexpr int32_t kGmGmkBurnerMotionSlot = kGmSlotGmkBurner + 2;

// Record flags: +180 off frames (either of 0x3), +180 flame frames (0xC),
// +180 offset frames (0x30); always burning.
inline constexpr uint16_t kGmGmkBurnerLongOff = 0x3;
inline constexpr uint16_t kGmGmkBurnerLongFlame = 0xC;
inline constexpr uint16_t kGmGmkBurnerLate = 0x30;
inline constexpr uint16_t kGmGmkBurnerAlwaysRec = 0x40;

// Own flags: always burning; its cue counts as playing; it started its cue
// this frame.
inline constexpr uint32_t kGmGmkBurnerAlways = 0x1;
inline constexpr uint32_t kGmGmkBurnerSounding = 0x2;
inline constexpr uint32_t kGmGmkBurnerStarted = 0x4;

enum GmGmkBurnerPhase : int32_t { kGmGmkBurnerOff, kGmGmkBurnerWarn, kGmGmkBurnerFlame, kGmGmkBurnerPuff };
// A motion choice before the first one.
inline constexpr int32_t kGmGmkBurnerNoChoice = 3;
// Frames of the warning and of the puff; a period is the off and flame
// lengths and these.
inline constexpr int32_t kGmGmkBurnerWarnFrames = 60;
inline constexpr int32_t kGmGmkBurnerPuffFrames = 10;
inline constexpr int32_t kGmGmkBurnerExtra = 70;
// Burners that may sound at once.
inline constexpr int32_t kGmGmkBurnerVoices = 4;

struct GM_GMK_BURNER {
  GM_STAGE_OBJ_WORK so;
  GM_MODEL model;
  void (*state)(GM_GMK_BURNER* w);
  int32_t variant;  // type - 570
  int32_t choice;   // motion: 0 idle, 1 burning
  int32_t prevChoice;
  GM_OBJ_HANDLE warning;
  GM_OBJ_HANDLE flame;
  GM_OBJ_HANDLE puff;
  int32_t phase;
  uint32_t own;
  int32_t period;
  int32_t offLength;
  int32_t flameLength;
  // The cycle offset is the third general word.
};

inline constexpr GM_OBJ_TYPE_IDS kGmGmkBurnerTypes[] = {{kGmGmkBurnerType, kGmGmkBurnerType + 2}};

GM_OBJ_WORK* gmGmkBurnerCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
// The frame of the cycle: the stage frame modulo the period plus the
// offset, brought back below the period once. A period of 0 or less gives
// 0 (the layout can make one).
int32_t gmGmkBurnerCycleTime(const GM_GMK_BURNER* w);
void gmGmkBurnerPhase(GM_GMK_BURNER* w);
void gmGmkBurnerSpawnEffects(GM_GMK_BURNER* w);
void gmGmkBurnerMain(GM_GMK_BURNER* w);

// Live burners and burners sounding.
int32_t gmGmkBurnerLiveCount();
int32_t gmGmkBurnerPlayingCount();

// Where the burner's zone effects come from (column, parent, zone row);
// null puts gmEffSpawnZone back.
using GM_GMK_BURNER_EFF_FN = GM_EFF_WORK* (*)(int32_t column, GM_OBJ_WORK* parent, int32_t zone);
void gmGmkBurnerEffectSource(GM_GMK_BURNER_EFF_FN spawn);
