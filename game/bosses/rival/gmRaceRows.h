// The race's rows of the final-zone controller's first action table
// (15-23): the trigger, the gathering and settling of the players, the
// rival's run-in, the start, the race itself, the rival's win (the players
// run into the closing shutter), the players' win (they are driven to a halt
// at the stop mark while the shutter closes on the rival) and the act's
// clear.
#pragma once
#include <cstdint>

struct GM_BOSS_VIEW;
struct GM_OBJ_WORK;
struct GM_PLY_WORK;

int32_t gmRaceTriggerWait(const GM_BOSS_VIEW*);  // 15
void gmRaceGather(GM_OBJ_WORK*);                       // 16
int32_t gmRaceSettle(const GM_BOSS_VIEW*);
int32_t gmRaceRunInWait(const GM_BOSS_VIEW*);  // 17
int32_t gmRaceStart(const GM_BOSS_VIEW*);      // 18
void gmRaceRouteStart(GM_OBJ_WORK*);                 // 19
int32_t gmRaceRun(const GM_BOSS_VIEW*);
void gmRaceRivalWon(GM_OBJ_WORK*);  // 20
int32_t gmRaceRivalWonWait(const GM_BOSS_VIEW*);
void gmRaceLostLand(GM_OBJ_WORK*);  // 21
int32_t gmRaceLostRun(const GM_BOSS_VIEW*);
void gmRacePlayersWon(GM_OBJ_WORK*);  // 22
int32_t gmRaceWonRun(const GM_BOSS_VIEW*);
void gmRaceActClear(GM_OBJ_WORK*);  // 23

// The player that decides the race: player 1, or in online play below
// stage 28 the leading player; null when player 1 is carried or coming back
// into play (the race then ends only by the rival).
GM_PLY_WORK* gmRaceDecider();
// The player touches a closing shutter door (layout type 794).
bool gmRaceTouchesCrusher(const GM_PLY_WORK* ply);
