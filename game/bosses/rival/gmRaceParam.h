// The final-zone encounter's parameter block: 482 words, each read as an
// integer or a float by its users. One live copy; it starts as the
// widescreen table, and the fight copies the widescreen or the 4:3 table in
// when it is created.
#pragma once
#include <cstdint>

#include "game/objects/gmObjWork.h"

inline constexpr int kGmRaceParamWords = 482;
// The energy ball's three routes of four segments of 18 words.
inline constexpr int kGmRaceBallRoutes = 45;
inline constexpr int kGmRaceBallRouteWords = 72;
inline constexpr int kGmRaceBallSegmentWords = 18;
// The machine's three routes of 12 words.
inline constexpr int kGmRaceMachineRoutes = 303;
inline constexpr int kGmRaceMachineRouteWords = 12;

struct GM_RACE_PARAM {
  GM_OBJ_WORD w[kGmRaceParamWords];
};

extern GM_RACE_PARAM gmRaceParam;

// Word i of the loaded table, as a whole number or as a float.
inline int32_t gmRaceParamI(int i) { return gmRaceParam.w[i].i; }
inline float gmRaceParamF(int i) { return gmRaceParam.w[i].f; }

// Builds the widescreen (wide != 0) or the 4:3 table.
GM_RACE_PARAM gmRaceParamTable(int wide);
// Copies the table chosen by the game's widescreen flag (0x20000) in.
void gmRaceParamLoad();
