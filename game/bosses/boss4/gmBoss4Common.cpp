// The Boss4 shared routines: timed move, turn, pulse, bounce, effects from
// the Boss4 slots, bursts and node records.
#include "game/bosses/boss4/gmBoss4Common.h"

#include <cmath>

#include "framework/gsSnd.h"
#include "framework/kyEffect.h"
#include "framework/kyRand.h"
#include "game/bosses/boss4/gmBoss4.h"
#include "game/bosses/common/gmBossMotion.h"
#include "game/bosses/common/gmBossNodePlace.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmModel.h"
#include "game/objects/gmObjDamageFlash.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmResTable.h"
#include "game/player/moves/gmPlyAirStates.h"
#include "game/player/moves/gmPlyMove.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/base/gmPlyWork.h"
#include "graphics/qxMath.h"
#include "shell/gmMathUtil.h"

namespace {

// Gives the Boss4 objects their per-frame helpers. Moves, turns and pulses are plain records: the
// owner or a start routine fills one, and a step routine advances it by a frame per call and
// returns 1 when it is over. Effects begin in gmBoss4EffSpawnRes, which installs
// gmBoss4EffNodeMain; the burst emitter swaps in gmBoss4EffScrollMain. What has to keep up with
// the chase adds gmBoss4Sys.frameShift to its x.
constexpr uint32_t kB4cAirborne = 0x10;
constexpr uint32_t kB4cKnockClear = 0xE;
constexpr uint32_t kB4cKnockSet = 0x81;
constexpr float kB4cKnockFrames = 25.0f;
constexpr uint32_t kB4cHeld = 0x1000;  // display bit: the object holds still
constexpr uint32_t kB4cInstQuat = 0x20;

float b4cCos(int32_t angle) { return qxCosAngle(QX_ANGLE(angle)); }

}  // namespace

// The frame is counted before it is used, so the first call already moves by 1/frames, and a count
// of 0 or less lands at once without the division below. The last frame copies the target exactly,
// and later calls keep returning 1.
int gmBoss4MoveStep(GM_BOSS4_MOVE* m) {
  if (m->frame < m->frames) ++m->frame;
  if (m->frame >= m->frames) {
    for (int i = 0; i < 3; ++i) m->cur[i] = m->target[i];
    return 1;
  }
  const float t = float(m->frame) / float(m->frames);
  float f = t;
  // Half a cosine wave slows both ends of the move: at t = 0.25 the angle is 45 degrees and f
  // about 0.15, at t = 0.5 it is 0.5.
  if (m->eased) f = 0.5f - b4cCos(int32_t(t * 180.0f * kGmBossDegree)) * 0.5f;
  for (int i = 0; i < 3; ++i) m->cur[i] = m->start[i] + (m->target[i] - m->start[i]) * f;
  return 0;
}

void gmBoss4TurnStart(uint16_t target, GM_BOSS4_TURN* t, int32_t frames, int increasing) {
  t->startYaw = t->yaw;
  t->offset = 0;
  t->phase = 0;
  const int32_t d = int32_t(uint16_t(target - t->yaw));
  // d is the way upward, 0 to 0xFFFF; taking 0x10000 off reaches the same target going downward.
  // From 0xD555 to 0x2AAA that is 0x5555 (120 degrees up) or -0xAAAB (240 degrees down). Equal
  // angles give 0 upward but a full circle downward.
  t->total = increasing ? d : d - 0x10000;
  t->step = gmBossTurnPhaseStep(frames);
  t->yaw = uint16_t(t->startYaw + t->offset);
}

int gmBoss4TurnStep(GM_BOSS4_TURN* t) {
  const int done = gmBossTurnEase(&t->phase, t->step, t->total, &t->offset);
  t->yaw = uint16_t(t->startYaw + t->offset);
  return done;
}

// Restarts the turn from the present yaw on each call, so a caller that runs it every frame, as
// b4pDropMain does, follows a player who changes sides. Without player 1 the object counts as
// being on the left.
int gmBoss4TurnToPlayer(GM_BOSS4_TURN* t, const GM_OBJ_WORK* obj, int32_t frames) {
  const GM_OBJ_WORK* p1 = gmPlyOfSlot(0) ? &gmPlyOfSlot(0)->obj : nullptr;
  const bool right = p1 && obj->pos.x > p1->pos.x;
  t->startYaw = t->yaw;
  if (right) {
    t->side = 1;
    t->total = int32_t(uint16_t(kGmBoss4YawLeft - t->yaw)) - 0x10000;
  } else {
    t->side = 0;
    t->total = int32_t(uint16_t(kGmBoss4YawRight - t->yaw));
  }
  t->phase = 0;
  t->offset = 0;
  t->step = gmBossTurnPhaseStep(frames);
  return gmBoss4TurnStep(t);
}

void gmBoss4PulseStart(int32_t pulses, int32_t firstDelay, GM_BOSS4_PULSE* p, const float colour[3],
                       GM_OBJ_WORK* obj, int32_t framesPerPulse, int32_t pause) {
  *p = GM_BOSS4_PULSE{};
  p->active = 1;
  p->pulses = pulses;
  p->delay = firstDelay;
  p->phase = 0;
  // One extra frame brings the wave back to zero: with framesPerPulse 4 the step is 72 degrees,
  // about 13107 units, and the fifth step reaches 65535, just past the 0xFFFE limit in
  // gmBoss4PulseStep. A framesPerPulse of -1 would divide by zero.
  p->step = int32_t(360.0f / float(framesPerPulse + 1) * kGmBossDegree);
  p->pause = pause;
  for (int i = 0; i < 3; ++i) p->colour[i] = colour[i];
  gmObjResetFlash(obj);
}

int gmBoss4PulseStep(GM_BOSS4_PULSE* p, GM_OBJ_WORK* obj) {
  if (!p->active) return 1;
  // The count is tested before the delay, so the pause after the last pulse isn't waited out: the
  // call after that pulse clears the record and returns 1.
  if (p->pulses <= 0) {
    *p = GM_BOSS4_PULSE{};
    gmObjResetFlash(obj);
    return 1;
  }
  if (p->delay > 0) {
    --p->delay;
  } else {
    p->phase += p->step;
    if (p->phase > 0xFFFE) {
      --p->pulses;
      p->phase = 0;
      p->delay = p->pause;
    }
  }
  gmObjSetFlashColor(p->colour, obj, (1.0f - b4cCos(p->phase)) / 2.0f, 0.0f, 10000.0f);
  return 0;
}

void gmBoss4PlayerBounceFrom(GM_OBJ_WORK* player, const GM_OBJ_WORK* body, int32_t frameShift) {
  if (!player || player->kind != kGmObjKindPlayer) return;
  GM_PLY_WORK* p = gmPlyWork(player);
  GM_OBJ_WORK& o = *player;
  if (o.moveFlags & kB4cAirborne) {
    gmPlyRebound(&o);
    o.word[2].i = 0;
    if (p->springTimer == 0.0f) p->status &= ~kGmPlyStSpring;
    p->status = (p->status & ~kB4cKnockClear) | kB4cKnockSet;
    p->stateFunc = gmPlyFallCallback(p);
    o.groundSpeed = 0.0f;
    // With no body the last frame's motion decides: a player who moved left is thrown right. A
    // throw to the left is -5 on a still screen, but becomes +3 when the scroll shifted this
    // frame.
    const bool away = body ? body->pos.x <= o.pos.x : (o.pos.x - o.prevPos.x) < 0.0f;
    o.speed.x = away ? 5.0f : (frameShift != 0 ? 3.0f : -5.0f);
    o.speed.y = -4.0f;
    p->status |= kGmPlyStSpring;
    p->springTimer = kB4cKnockFrames;
    return;
  }
  o.dispFlags ^= kGmDispMirrorX;
  gmPlyChangeState(p, 10);
  // A moving player has the speed reversed, 6 to -6, and keeps the facing flipped above. One
  // standing still gets 12 away from the body and a facing set anew, overriding the flip; a
  // missing body counts as being on the left.
  if (o.groundSpeed != 0.0f) {
    o.groundSpeed = -o.groundSpeed;
    return;
  }
  const bool bodyLeft = !body || body->pos.x <= o.pos.x;
  o.dispFlags = bodyLeft ? (o.dispFlags & ~kGmDispMirrorX) : (o.dispFlags | kGmDispMirrorX);
  o.groundSpeed = bodyLeft ? 12.0f : -12.0f;
}

void gmBoss4PlayerBounce(GM_OBJ_WORK* player) {
  gmBoss4PlayerBounceFrom(player, gmBoss4BodyObj(), gmBoss4Sys.frameShift);
}

namespace {

GM_BOSS4_EFF_WORK* b4cEff(GM_OBJ_WORK* o) { return reinterpret_cast<GM_BOSS4_EFF_WORK*>(o); }

// The holder's flag word while the holder lives; null otherwise.
uint32_t* b4cFlagWord(GM_BOSS4_EFF_WORK* e) {
  return e->flagWord && gmObjGet(e->holder) ? e->flagWord : nullptr;
}

}  // namespace

GM_BOSS4_EFF_WORK* gmBoss4EffSpawnRes(GM_OBJ_WORK* parent, int32_t slot, const GM_VEC3* pos, int32_t blend,
                                      GM_SNM_SYS* snm, int32_t node, const float* angles, uint32_t* flagWord,
                                      uint32_t mask, GM_OBJ_WORK* holder) {
  GM_EFF_DESC row{};
  row.entry = 0;
  row.mode = blend;
  row.scale = 1.0f;
  row.modelEntry = -1;
  row.textureEntry = -1;
  GM_EFF_WORK* made = gmEffBuild(sizeof(GM_BOSS4_EFF_WORK), parent, &row, nullptr, slot, kGmBoss4EffTexArchiveSlot,
                                 kGmBoss4EffTexListSlot, 0, 0);
  if (!made) return nullptr;
  GM_BOSS4_EFF_WORK* e = b4cEff(&made->obj);
  e->holder = gmObjHandle(holder ? holder : parent);
  e->node = -1;
  if (pos) made->obj.pos = *pos;
  made->obj.flags |= kGmObjNoPause;
  made->obj.main2 = gmBoss4EffNodeMain;
  e->flagWord = flagWord;
  e->mask = mask;
  // Set before the effect first runs, because gmBoss4EffNodeMain stops an effect whose mask bits
  // are clear.
  if (flagWord) *flagWord |= mask;
  if (node >= 0 && snm) {
    e->snm = snm;
    e->node = node;
    if (pos) gmEffAddOffset(made, pos->x, pos->y, pos->z);
  }
  if (angles) {
    made->inst.angle[0] = uint16_t(int32_t(std::lround(angles[0] * kGmBossDegree)));
    made->inst.angle[1] = uint16_t(int32_t(angles[1] * kGmBossDegree));
    made->inst.angle[2] = uint16_t(int32_t(angles[2] * kGmBossDegree));
  }
  return e;
}

int gmBoss4RideScroll(GM_OBJ_WORK* o) {
  if (gmObjSys.sysFlags & kGmSysPaused) {
    o->dispFlags |= kB4cHeld;
    return 0;
  }
  o->dispFlags &= ~kB4cHeld;
  o->pos.x += float(gmBoss4Sys.frameShift);
  return 1;
}

void gmBoss4EffNodeMain(GM_OBJ_WORK* o) {
  GM_BOSS4_EFF_WORK* e = b4cEff(o);
  gmBoss4RideScroll(o);
  uint32_t* word = b4cFlagWord(e);
  if (o->dispFlags & kGmDispEnded) {
    o->flags |= kGmObjKill;
    if (word) *word &= ~e->mask;
  }
  // Ends the effect when the holder is gone or when the mask bits were cleared from outside, which
  // is how an effect is called off early.
  if (e->flagWord && (!word || !(*word & e->mask))) gmObjEffectStop(o);
  if (e->node >= 0 && gmObjGet(e->holder)) {
    const int32_t i = gmBoss4NodeEntry(e->snm, e->node);
    if (i >= 0) {
      gmBossPlaceAtNodeEffect(o, &e->snm->table, i, 1, nullptr);
      e->eff.inst.flags |= kB4cInstQuat;
    }
  }
}

void gmBoss4EffScrollMain(GM_OBJ_WORK* o) {
  if (gmBoss4RideScroll(o) && (o->dispFlags & kGmDispEnded)) o->flags |= kGmObjKill;
}

void gmBoss4BurstStep(GM_BOSS4_BURST* b) {
  b->x += float(gmBoss4Sys.frameShift);
  if (b->delay > 0) {
    --b->delay;
    return;
  }
  // An interval of 4 gives a burst on every fifth call: four count down and the fifth fires.
  b->delay = b->interval;
  const float r1 = float(kyRand()) / 32768.0f;
  const float r2 = float(kyRand()) / 32768.0f;
  GM_OBJ_WORK* owner = gmObjGet(b->owner);
  const GM_VEC3 at{b->x - b->width / 2.0f + b->width * r1, b->y - b->height / 2.0f + b->height * r2,
                   (owner ? owner->pos.z : 0.0f) + 96.0f};
  GM_EFF_WORK* e = nullptr;
  if (b->kind == 0) {
    e = gmEffSpawn(7, nullptr);
    if (e) gmEffSetMode(e, 2, 1);
    gsSndPlayCue(nullptr, "Boss0_02", 0);
  } else if (b->kind == 5) {
    GM_BOSS4_EFF_WORK* r = gmBoss4EffSpawnRes(nullptr, 1852, nullptr, 1, nullptr, -1, nullptr, nullptr, 0);
    e = r ? &r->eff : nullptr;
    if (e) gmEffSetMode(e, 2, 0x40);
  }
  if (!e) return;
  e->obj.pos = at;
  // Replaces the node main that gmBoss4EffSpawnRes installs: a burst has no node or flag word to
  // follow and just drifts with the scroll until it ends.
  e->obj.main2 = gmBoss4EffScrollMain;
}

void gmBoss4SnmInit(GM_SNM_SYS* snm, GM_OBJ_WORK* owner, int32_t entries) { gmSnmInit(snm, owner, entries); }

int32_t gmBoss4NodeEntry(GM_SNM_SYS* snm, int32_t node) {
  if (!snm) return -1;
  return gmSnmEntry(snm, node);
}

bool gmBoss4NodePos(GM_SNM_SYS* snm, int32_t node, GM_VEC3* out) {
  const int32_t i = gmBoss4NodeEntry(snm, node);
  if (i < 0) return false;
  // Elements 12 to 14 are the translation; model space has y upward and game space downward, hence
  // the sign.
  const KY_MATRIX& m = snm->table.entries[i].world;
  *out = GM_VEC3{m.m[12], -m.m[13], m.m[14]};
  return true;
}
