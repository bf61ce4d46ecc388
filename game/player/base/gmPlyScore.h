// The stage's ring, total-ring and life counters and the score each player
// earns: collected and dropped rings with the extra lives they bring, the
// score popups and the enemy chain, which grows while a player stays in the
// air and restarts on the ground.
// The rebound after hitting an enemy is gmPlyAirStates.h's.
#pragma once
#include <cstdint>

struct GM_OBJ_WORK;
struct GM_PLY_WORK;

// Adds n rings (may be negative): count 0..999, total 0..9999, the pick-up
// cue; outside play mode 1 an extra life for every hundred crossed up to 900
// (in the special stage one for reaching 50).
void gmPlyAddRings(int32_t n);
// One ring less on both counters, no cue.
void gmPlyDropRing();
// One life more (at most 999); in play mode 1 only on the special stages.
void gmPlyAddLife();
void gmPlyAddScore(int32_t points, GM_PLY_WORK* ply, float x, float y);
// Credits an enemy defeat: 100, 200, 400, 800, 1600 points by the chain
// (times 4 in super form), with a popup at (x, y) that grows with the chain.
void gmPlyEnemyScore(GM_OBJ_WORK* player, float x, float y);

