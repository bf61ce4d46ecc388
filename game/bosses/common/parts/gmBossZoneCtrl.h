// What the zone bosses' controllers (zone 1, zone 3) share. A controller is
// an invisible arena group whose children are the boss's parts; it runs the
// fight as a table of numbered states {enter, update}: each frame the
// current state's update reads a freshly built view of the fight and returns
// the state to be in; a different index inside the table becomes the state
// and runs its enter, which gives the parts their orders. An index outside
// the table stays, with one debug line.
//
// Each zone keeps its own work, view and table; the work starts with the
// group and the view with the words gmBossZoneViewStart fills.
#pragma once
#include <cstdint>

#include "game/bosses/common/gmBossArena.h"
#include "game/bosses/common/parts/gmBossPart.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/base/gmPlyWork.h"

// Child i of the controller's group: null outside its spawn list or when the
// child is absent (its spawn found the task pool full, or it is gone).
GM_OBJ_WORK* gmBossZoneChild(GM_OBJ_WORK* ctrl, int32_t i);
// Child i's part block when the child is a placed part of the given type;
// null otherwise.
GM_BOSS_WORK* gmBossZonePartOf(GM_OBJ_WORK* ctrl, int32_t i, uint16_t type);
// The same as the part's own work (which starts with GM_BOSS_WORK).
template <typename T>
T* gmBossZonePart(GM_OBJ_WORK* ctrl, int32_t i, uint16_t type) {
  return reinterpret_cast<T*>(gmBossZonePartOf(ctrl, i, type));
}

// A controller placed from a record: a placed object of `size` (priority
// 0x1500) whose group has the spawn list, no flags, no children yet and
// `step` as its step; the group's spawn as its main; never culled, hidden,
// second flag word 0x2100. Null when none could be made.
GM_OBJ_WORK* gmBossZoneCtrlCreate(GM_EVT_REC* rec, float x, float y, uint32_t size, const GM_BOSS_SPAWN_ENTRY* list,
                                  int32_t count, GM_OBJ_FUNC step);
// A part touched something: the cap (child `cap`) to part state 4, and the
// contact event of each of the first `children` parts cleared.
void gmBossZoneTouched(GM_OBJ_WORK* ctrl, int32_t cap, int32_t children);

// Whether an update's answer changes the state: false when it is the state
// itself or outside the table (one debug line); else true, with a trace of
// the change.
bool gmBossZoneStateChanges(int32_t zone, int32_t state, int32_t next, int32_t count);

// One step of the loop over {state, frames, table, count, view}: the current
// state's update (nothing without a table, outside it or without an
// update); a change sets the state, the frames to 0 unless `keepFrames`, and
// runs the new state's enter with ctrl.
template <typename State, typename View>
void gmBossZoneLoopStep(int32_t zone, GM_OBJ_WORK* ctrl, int32_t* state, int32_t* frames, const State* table,
                        int32_t count, const View* view, bool keepFrames) {
  if (!table || *state < 0 || *state >= count) return;
  const auto update = table[*state].update;
  if (!update) return;
  const int32_t next = update(view);
  if (!gmBossZoneStateChanges(zone, *state, next, count)) return;
  *state = next;
  if (!keepFrames) *frames = 0;
  if (table[next].enter) table[next].enter(ctrl);
}

// The words every view starts with: the controller's hits left, attack kind,
// state and frame count, its place, the target player's place (0 without
// one) and the done word of each of the first `children` children; the rest
// of the view 0.
template <typename Work, typename View>
void gmBossZoneViewStart(GM_OBJ_WORK* ctrl, const Work* w, View* v, int32_t children) {
  *v = View{};
  v->hitsLeft = w->hitsLeft;
  v->attackKind = w->attackKind;
  v->state = w->state;
  v->frames = w->frames;
  v->cx = ctrl->pos.x;
  v->cy = ctrl->pos.y;
  v->cz = ctrl->pos.z;
  if (const GM_PLY_WORK* p = gmPlyOfSlot(w->targetPlayer == 1 ? 1 : 0)) {
    v->px = p->obj.pos.x;
    v->py = p->obj.pos.y;
    v->pz = p->obj.pos.z;
  }
  for (int32_t i = 0; i < children; ++i) v->done[i] = gmBossPartDoneWord(gmBossZoneChild(ctrl, i));
}
