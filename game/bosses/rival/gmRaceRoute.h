// How the race controller drives its rival along the route: the test of
// the next waypoint, the speed scaled by the rival's lead over the leading
// player, and the pad written for the rival from the current waypoint's
// action (run, jump, hold a jump, wait for the landing, take a spring).
#pragma once
#include <cstdint>

#include "game/gimmicks/course/gmGmkRoute.h"

struct GM_PLY_RAW_INPUT;
struct GM_PLY_WORK;
struct GM_RACE_CTRL_WORK;

inline constexpr int32_t kGmRaceWaypointPassed = -1;
inline constexpr int32_t kGmRaceWaypointAhead = 0;
inline constexpr int32_t kGmRaceWaypointReached = 1;
// The pad the rival reads: the jump button, the direction bits, the stick.
inline constexpr uint16_t kGmRacePadJump = 0x2000;
inline constexpr uint16_t kGmRacePadLeft = 4;
inline constexpr uint16_t kGmRacePadRight = 8;
inline constexpr int16_t kGmRacePadStick = 0x7000;

// A waypoint's box (left, top, right, bottom) in the world: a spring
// waypoint's is its spring's box carried by the spring's offset, the
// others -16..16 around the point.
void gmRaceWaypointBox(const GM_GMK_ROUTE_STEP& w, float out[4]);
// The next waypoint w against the rival, c the current one: passed (-1),
// not yet (0) or reached (1).
int32_t gmRaceWaypointTest(const GM_GMK_ROUTE_STEP& w, const GM_PLY_WORK* rival, const GM_GMK_ROUTE_STEP& c);
// The rival's movement values scaled for its lead over the leading player
// (or by the current waypoint's speed byte).
void gmRaceRubberBand(GM_RACE_CTRL_WORK* ctrl, GM_PLY_WORK* rival, const GM_GMK_ROUTE_STEP& c);
// This frame's rival pad from the current (c) and next (n) waypoints.
void gmRaceRivalPad(GM_RACE_CTRL_WORK* ctrl, GM_PLY_WORK* rival, GM_PLY_RAW_INPUT* pad, const GM_GMK_ROUTE_STEP& c,
                    const GM_GMK_ROUTE_STEP& n);
// Walks the route: passed waypoints are dropped without their action, a
// reached one becomes the current one. Once the route has no point left
// after the next one, nothing more is tested and the current one stays.
void gmRaceAdvance(GM_RACE_CTRL_WORK* ctrl, GM_PLY_WORK* rival);
