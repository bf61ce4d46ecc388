/*
 * Runs one row of a rival fight's action table per call and carries out the switch that its update
 * asks for.
 */
#include "game/bosses/rival/gmBossActionLoop.h"

#include <cstdio>

#include "platform/plDebug.h"

int32_t gmBossActionUpdate(const GM_BOSS_ACTION_LOOP& loop, const GM_BOSS_VIEW* view) {
  if (!loop.table || loop.state < 0 || loop.state >= loop.count) return kGmBossActionStay;
  const GM_BOSS_STATE_UPDATE update = loop.table[loop.state].update;
  return update ? update(view) : kGmBossActionStay;
}

void gmBossActionSwitch(GM_OBJ_WORK* ctrl, int32_t next, GM_BOSS_ACTION_LOOP* loop) {
  if (!loop || next == kGmBossActionStay) return;
  if (!loop->table || next < 0 || next >= loop->count) {
    char line[96];
    std::snprintf(line, sizeof line, "action state %d: next state %d outside the table, stays\n",
                  int(loop->state), int(next));
    plDebugOutput(line);
    return;
  }
  // The loop is brought up to date before enter runs, so enter already finds the new state, the
  // state it came from and a zero frame count.
  loop->prevState = loop->state;
  loop->state = next;
  loop->frames = 0;
  if (loop->table[next].enter) loop->table[next].enter(ctrl);
}
