// The lockstep digest of the players: FNV-1a 64 over each player's movement
// and state words every frame, folded with the seeds of the game's two
// random sequences and of the run-time generator, and the object pause stack. Two runs of the same input must give the same digest;
// the tests keep golden values so a change of any float step shows.
#pragma once
#include <cstdint>
#include <cstring>

#include "framework/kyRand.h"
#include "game/objects/gmObjHandle.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmRand.h"
#include "game/player/base/gmPlyWork.h"

namespace plytest {

struct Fnv64 {
  uint64_t h = 0xcbf29ce484222325ull;
  void bytes(const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    for (size_t i = 0; i < n; ++i) {
      h ^= b[i];
      h *= 0x100000001b3ull;
    }
  }
  template <typename T>
  void add(const T& v) {
    bytes(&v, sizeof(T));
  }
};

// A link to another object: 0 for none, else the object's kind and
// position. Handle ids depend on what the process made before, so two runs
// of the same input would not agree on them.
inline void plyDigestLink(Fnv64& f, GM_OBJ_HANDLE h) {
  const GM_OBJ_WORK* o = gmObjGet(h);
  if (!o) {
    f.add(uint32_t{0});
    return;
  }
  f.add(uint32_t{1});
  f.add(o->kind);
  f.add(o->pos.x), f.add(o->pos.y), f.add(o->pos.z);
}

// One player's words of a frame.
inline void plyDigestAdd(Fnv64& f, const GM_PLY_WORK* p) {
  if (!p) {
    f.add(uint32_t{0xffffffffu});
    return;
  }
  const GM_OBJ_WORK& o = p->obj;
  f.add(o.pos.x), f.add(o.pos.y), f.add(o.pos.z);
  f.add(o.speed.x), f.add(o.speed.y), f.add(o.speed.z);
  f.add(o.groundSpeed);
  f.add(o.angle[0]), f.add(o.angle[1]), f.add(o.angle[2]), f.add(o.moveAngle);
  f.add(o.flags), f.add(o.moveFlags), f.add(o.dispFlags);
  f.add(p->status), f.add(p->mode), f.add(p->action), f.add(p->extra);
  f.add(p->state), f.add(p->prevState), f.add(p->motion), f.add(p->prevMotion);
  f.add(o.model ? o.model->motionFrame[0] : -1.0f);
  const float timers[] = {p->hurtTimer,    p->invincibleTimer,   p->crushTimer,       p->spareTimer,
                          p->airTimer,     p->inputLockTimer,    p->homingCooldown,   p->speedUpTimer,
                          p->targetSearchTimer, p->dropOffTimer, p->springTimer,      p->runBoostTimer,
                          p->superDrainTimer,   p->carryFlightTimer, p->linkCooldown, p->controlLock};
  f.add(timers);
  f.add(p->frameCounter), f.add(p->stateCounter);
  f.add(p->held), f.add(p->pressed), f.add(p->repeated), f.add(p->released);
  f.add(p->triggerBalance), f.add(p->stickStrength);
  plyDigestLink(f, p->holder);
  plyDigestLink(f, p->target);
  plyDigestLink(f, p->prevTarget);
}

// The digest of a frame over both slots, the seeds and the pause stack.
inline uint64_t plyFrameDigest(uint64_t prev, const GM_PLY_WORK* p0, const GM_PLY_WORK* p1) {
  Fnv64 f;
  f.add(prev);
  plyDigestAdd(f, p0);
  plyDigestAdd(f, p1);
  f.add(gmRandSeed);
  f.add(gmRand2Seed);
  f.add(kyRandSeed());
  f.add(gmObjSys.pauseDepth);
  for (int i = 0; i < gmObjSys.pauseDepth && i < kGmPauseStackMax; ++i) f.add(gmObjSys.pauseLevels[i]);
  return f.h;
}

}  // namespace plytest
