// Two stage objects that take hold of a player on touch, as the gimmicks
// do: a cart that puts the player on itself (gmPlyCartRideStart) and a goal
// that starts the goal run (gmPlyGoalRun). Touch: the player's position
// within 16 units across and 32 up or down of the object, checked in the
// object's post; each acts once per player.
#pragma once
#include <cmath>
#include <cstdint>

#include "game/objects/gmObjSys.h"
#include "game/player/moves/gmPlyForms.h"
#include "game/player/moves/gmPlyScripted.h"
#include "game/player/base/gmPlyState.h"

namespace gmtest {

struct TestToucher {
  GM_OBJ_WORK obj;
  uint32_t touched;  // bit per slot
  void (*act)(GM_OBJ_WORK* self, GM_PLY_WORK* player);
};

// Runs act(player) once for each player of slots 0 and 1 that touches o and
// has no bit in touched yet, setting the bit.
template <class Act>
inline void testTouchEach(GM_OBJ_WORK* o, uint32_t& touched, Act&& act) {
  for (int slot = 0; slot < 2; ++slot) {
    GM_PLY_WORK* p = gmPlyOfSlot(slot);
    if (!p || (touched & (1u << slot))) continue;
    if (std::fabs(p->obj.pos.x - o->pos.x) > 16.0f || std::fabs(p->obj.pos.y - o->pos.y) > 32.0f) continue;
    touched |= 1u << slot;
    act(p);
  }
}

inline void testToucherPost(GM_OBJ_WORK* o) {
  TestToucher* t = reinterpret_cast<TestToucher*>(o);
  testTouchEach(o, t->touched, [&](GM_PLY_WORK* p) { t->act(o, p); });
}

inline TestToucher* testToucherCreate(float x, float y, void (*act)(GM_OBJ_WORK*, GM_PLY_WORK*)) {
  GM_OBJ_WORK* o = gmObjCreate(0x1200, 1, 2, sizeof(TestToucher));
  if (!o) return nullptr;
  o->flags |= kGmObjNoCull;
  o->pos = GM_VEC3{x, y, 0.0f};
  o->post = testToucherPost;
  TestToucher* t = reinterpret_cast<TestToucher*>(o);
  t->touched = 0;
  t->act = act;
  return t;
}

// The cart's map rectangle: 24 across, 32 high above its base.
inline TestToucher* testCartCreate(float x, float y) {
  return testToucherCreate(x, y, [](GM_OBJ_WORK* cart, GM_PLY_WORK* p) {
    gmPlyCartRideStart(cart, p, -12, -32, 12, 0);
  });
}

inline TestToucher* testGoalCreate(float x, float y) {
  return testToucherCreate(x, y, [](GM_OBJ_WORK*, GM_PLY_WORK* p) { gmPlyGoalRun(p); });
}

}  // namespace gmtest
