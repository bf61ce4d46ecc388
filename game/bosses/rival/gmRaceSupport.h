// Small routines of the final-zone encounter and the zone-2 fight: the
// attack picks, the mover that walks a player to its place on the scrolled
// screen, the players' pad hook after the race, the right camera limit, the
// racing rival's spring launch and route-marker boxes, and the two race
// set-ups of the rival's contact box.
#pragma once
#include <cstdint>

struct GM_EVT_REC;
struct GM_GMK_LIMITS;
struct GM_PLY_RAW_INPUT;
struct GM_PLY_WORK;
struct GM_RACE_CTRL_WORK;

// The machine's weighted route list.
extern const int32_t gmRaceRouteList[6];

// Online below stage 28 one draw of the main sequence; nothing else.
void gmRaceRollTarget(GM_RACE_CTRL_WORK* ctrl);
// With 0..3 hit points the attack route is drawn from the route list; with
// more it stays.
void gmRaceRollAttack(GM_RACE_CTRL_WORK* ctrl);
// Walks a player toward screen x `s` at speed `v` with step `c`; 1 once it
// stands there on the ground. A null player counts as placed.
int gmRaceMovePlayer(GM_PLY_WORK* ply, float v, float s, float c);
// The players' pad hook after a won race: the controller's pad of the
// player's slot (nothing without a controller).
void gmRivalRacePlayerPad(GM_PLY_RAW_INPUT* dest, GM_PLY_WORK* ply, int32_t source);
// The right scroll bound about w units right of (x, y).
GM_GMK_LIMITS gmRaceRightLimit(float w);
void gmRaceSetRightLimit(float x, float y, float w);
// The spring and marker table's row for a layout type, -1 for a type it has
// no row for.
int32_t gmRaceSpringIndex(uint32_t type);
// Launches the rival from a spring of its route; a record of an unknown type
// launches nothing.
void gmRivalSpringLaunch(GM_PLY_WORK* rival, const GM_EVT_REC* rec, float x, float y);
// The box of a marker's type (zeros for an unknown type).
void gmRaceMarkerRect(const GM_EVT_REC* rec, int32_t out[4]);
void gmRivalContactBoxPlain(GM_PLY_WORK* rival);
void gmRivalContactBoxRace(GM_PLY_WORK* rival);
