// The per-character constant tables, chosen by kind x 11 + form: movement
// parameters, state tables, state attributes and the motion tables; and the
// loading of the movement parameters into a player.
#pragma once
#include <cstdint>

#include "game/player/base/gmPlyWork.h"

struct GM_PLY_PARAM {
  float runAccel, runTop, runDecel, dashBase, dashStep, dashMax, rollFriction, slopeBonus;
  int16_t airLimit, hurtTime, unread;
  uint16_t dropOffTime;
  float runSlopeFactor, slopeSpeedCap, rollDownhill, rollUphill, rollSlope109, ridingSlope;
  float jumpSpeed, gravity, fallCap, fourthMove;
  float airAccel, airTop, airDrag, boardAccel, boardTop, boardDecel, boardSlopeBonus;
};

// The motion tables of one kind and form, indexed by motion 0..211.
struct GM_PLY_MOTION_TBL {
  uint16_t idRight[kGmPlyMotions];
  uint16_t idLeft[kGmPlyMotions];
  uint8_t group[kGmPlyMotions];
  uint8_t blend[kGmPlyMotions];
};

inline constexpr int kGmPlyTableRows = kGmPlyKinds * kGmPlyForms;

// Kind x 11 + form; kinds above 2 and forms outside 0..10 read row 0.
int gmPlyTableRow(int32_t kind, int32_t form);
const GM_PLY_PARAM& gmPlyParam(int32_t kind, int32_t form);
// Null where no player of that kind and form exists (lead and partner form 10).
const GM_PLY_STATE_FUNC* gmPlyStateTable(int32_t kind, int32_t form);
const GM_PLY_STATE_ATTR* gmPlyAttrTable(int32_t kind, int32_t form);
const GM_PLY_MOTION_TBL* gmPlyMotionTable(int32_t kind, int32_t form);
// The ten attribute tables A0..A9 as data.
const GM_PLY_STATE_ATTR* gmPlyAttrTableAt(int index);

// An entry row of the state tables T0..T5 (lead, special stage, cart ride,
// partner, partner variant, rival): the state, the tables it goes into (bit
// t for Tt) and its entry function. The entries are the families' states, so
// the rows are written with the wiring (wiring/gmPlyStateRows.cpp); before
// the first look-up or change of an entry the tables are filled from them in
// order, a later row over an earlier one.
struct GM_PLY_STATE_ROW {
  int16_t state;
  uint8_t tables;
  GM_PLY_STATE_FUNC entry;
};
extern const GM_PLY_STATE_ROW gmPlyStateRows[];
extern const int gmPlyStateRowCount;

// Entry functions of states that other folders' state tables install (the
// rival fights' race and chase states); null: the state has no entry.
void gmPlyStateEntrySet(int table, int32_t state, GM_PLY_STATE_FUNC entry);
// The entry of a state in table 0..5, null when none (or outside).
GM_PLY_STATE_FUNC gmPlyStateEntry(int table, int32_t state);

void gmPlyLoadParams(GM_PLY_WORK* ply);
void gmPlySetWaterParams(GM_PLY_WORK* ply, int underWater);
