// Stage objects that take hold of a player the way gimmicks do, for the
// object reaction tests: a holder with a carry block (it moves by its own
// velocity each frame, so a follow can be watched and a release velocity
// handed over) and a reactor that calls one entry point on touch with up to
// six stored arguments. Touch: the player within 16 units across and 32 up or
// down, checked in the object's post, once per player.
#pragma once
#include <cmath>
#include <cstdint>

#include "game/objects/gmObjSys.h"
#include "game/objects/gmStageObj.h"
#include "game/player/base/gmPlyState.h"
#include "tests/support/worlds/gmTestTouchers.h"

namespace gmtest {

inline void testHolderMain(GM_OBJ_WORK* o) {
  o->pos.x += o->speed.x;
  o->pos.y += o->speed.y;
  o->pos.z += o->speed.z;
}

// A placed object's work (kind 3) of `size` bytes at (x, y), never culled,
// with an empty carry block.
inline GM_STAGE_OBJ_WORK* testPlacedCreate(float x, float y, uint16_t priority, uint32_t size) {
  GM_OBJ_WORK* o = gmObjCreate(priority, 1, 2, size);
  if (!o) return nullptr;
  o->kind = 3;
  o->flags |= kGmObjNoCull;
  o->pos = GM_VEC3{x, y, 0.0f};
  GM_STAGE_OBJ_WORK* s = gmStageObj(o);
  s->carry = GM_CARRY{};
  return s;
}

// A holder that moves by its own velocity.
inline GM_STAGE_OBJ_WORK* testHolderCreate(float x, float y) {
  GM_STAGE_OBJ_WORK* s = testPlacedCreate(x, y, 0x1100, sizeof(GM_STAGE_OBJ_WORK));
  if (s) s->obj.main = testHolderMain;
  return s;
}

struct TestReactor {
  GM_STAGE_OBJ_WORK stage;
  uint32_t touched;  // bit per slot
  float arg[6];
  void (*act)(TestReactor* self, GM_PLY_WORK* player);
};

inline void testReactorPost(GM_OBJ_WORK* o) {
  TestReactor* t = reinterpret_cast<TestReactor*>(o);
  testTouchEach(o, t->touched, [&](GM_PLY_WORK* p) { t->act(t, p); });
}

// A reactor at (x, y) whose act receives the stored arguments.
inline TestReactor* testReactorCreate(float x, float y, void (*act)(TestReactor*, GM_PLY_WORK*),
                                      const float (&args)[6]) {
  GM_STAGE_OBJ_WORK* s = testPlacedCreate(x, y, 0x1200, sizeof(TestReactor));
  if (!s) return nullptr;
  s->obj.post = testReactorPost;
  TestReactor* t = reinterpret_cast<TestReactor*>(s);
  t->touched = 0;
  for (int i = 0; i < 6; ++i) t->arg[i] = args[i];
  t->act = act;
  return t;
}

}  // namespace gmtest
