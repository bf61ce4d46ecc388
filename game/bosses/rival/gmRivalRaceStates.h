// The rival's states around the race of the final-zone encounter: 195, the
// beaten rival shakes, rises, hovers, sinks and flies off to the right (then
// 199); 196, a fresh rival runs in ahead of the players, brakes, taunts and
// runs off into the course, where it becomes a computer-driven racer in the
// ordinary player states; 197, after its win, it keeps beside the leading
// player and brakes to a stop at the stop mark; 198, after its loss, it runs
// behind the leading player until it crashes into the closing door (then
// 199). The race controller enters them with gmPlyChangeState.
#pragma once
#include <cstdint>

struct GM_PLY_WORK;

inline constexpr int32_t kGmRivalStEscape = 195;
inline constexpr int32_t kGmRivalStRaceIn = 196;
inline constexpr int32_t kGmRivalStPace = 197;
inline constexpr int32_t kGmRivalStFinish = 198;

// Puts the entries into the rival's state table (table 5).
void gmRivalRaceStatesInstall();

void gmRivalStEscape(GM_PLY_WORK* rival);  // 195
void gmRivalStRaceIn(GM_PLY_WORK* rival);  // 196
void gmRivalStPace(GM_PLY_WORK* rival);    // 197
void gmRivalStFinish(GM_PLY_WORK* rival);  // 198
