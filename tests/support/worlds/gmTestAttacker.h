// An object whose one attack box hits a player's body box: armed for a number
// of frames, it registers its box in the hit pass each post. Place it on the
// player and arm it to land a hit.
#pragma once
#include <cstdint>

#include "game/objects/gmHitBox.h"
#include "game/objects/gmObjSys.h"

namespace gmtest {

struct TestAttacker {
  GM_OBJ_WORK obj;
  GM_HIT_BOX box;
  int32_t armed;  // frames left to register the box
};

inline void testAttackerPost(GM_OBJ_WORK* o) {
  TestAttacker* a = reinterpret_cast<TestAttacker*>(o);
  if (!a->armed) return;
  --a->armed;
  a->box.owner = o;
  gmHitBoxRegister(&a->box);
}

// A 32 x 32 box of strength 2 that attacks the body box (mask 0x2) of the
// player groups (0x1); null when the object pool is full.
inline TestAttacker* testAttackerCreate() {
  GM_OBJ_WORK* o = gmObjCreate(0x1200, 1, 2, sizeof(TestAttacker));
  if (!o) return nullptr;
  o->flags |= kGmObjNoCull;
  o->post = testAttackerPost;
  TestAttacker* a = reinterpret_cast<TestAttacker*>(o);
  gmHitBoxSet(&a->box, -16, -16, 16, 16, -500, 500);
  a->box.flags = kGmHitActive;
  a->box.attackMask = 0x2;
  a->box.strength = 2;
  a->box.group = 3;
  a->box.hitGroups = 0x1;
  return a;
}

}  // namespace gmtest
