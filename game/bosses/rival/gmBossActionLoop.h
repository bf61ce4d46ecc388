// The state loop of the rival fights' controllers (the zone-2 chase and the
// final-zone race controller's action tables). Their tables are the bosses'
// {enter, update} rows (GM_BOSS_STATE), but their rule differs from the zone
// boss loop (gmBossStateLoopStep): an update returns -1 to stay, and any
// other index switches, its own included: returning the current index runs
// that state's enter again (an attack repeated with a new target).
//
//   int32_t next = gmBossActionUpdate(table, count, state, &view);
//   if (hitPending) next = kHitState;           // a caller may override
//   gmBossActionSwitch(ctrl, next, &loop);
#pragma once
#include <cstdint>

#include "game/bosses/common/gmBossStateTable.h"

inline constexpr int32_t kGmBossActionStay = -1;

struct GM_BOSS_ACTION_LOOP {
  int32_t state;
  int32_t prevState;
  int32_t frames;  // frames in the state; 0 on every switch
  const GM_BOSS_STATE* table;
  int32_t count;
};

// The current state's update; -1 (stay) without a table, a row or an update.
int32_t gmBossActionUpdate(const GM_BOSS_ACTION_LOOP& loop, const GM_BOSS_VIEW* view);
// next -1: nothing. Else previous = current, current = next, frames 0 and
// next's enter. An index outside the table stays, with one debug line.
void gmBossActionSwitch(GM_OBJ_WORK* ctrl, int32_t next, GM_BOSS_ACTION_LOOP* loop);
