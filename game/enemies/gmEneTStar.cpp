/*
 * Runs a star that waits until the player is near, drifts towards where the player was at that
 * moment, pauses and bursts into shards. The step in main2 goes one way, from wait through drift,
 * pause and burst to gone, with stateTimer reloaded for each timed step. The shards are separate
 * objects made through the event manager; the burst gives them their velocity, and their own step
 * does nothing.
 */
#include "game/enemies/gmEneTStar.h"

#include <cmath>

#include "framework/gsSnd.h"
#include "game/manager/base/gmDepth.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmEvtMgr.h"
#include "game/player/base/gmPlyWork.h"
#include "graphics/qxMath.h"

namespace {

constexpr uint32_t kStarNoLockOn = 0x8000;
constexpr int32_t kStarWakeDistSq = 0x4000;  // 128 x 128
constexpr int32_t kStarDriftFrames = 120;
constexpr int32_t kStarSpinAt = 60;
constexpr uint16_t kStarSpinFrames = 36;
constexpr uint16_t kStarSpinStep = 0x71C;  // 36 steps make 0xFFF0: the spin ends on 0
constexpr int32_t kStarPauseFrames = 15;
constexpr int32_t kStarGoneFrames = 300;
constexpr int32_t kStarShards = 5;
constexpr int32_t kStarShardStep = 0x3333;  // 72 degrees
constexpr float kShardSpeed = 4.0f;
constexpr float kShardStart = 10.0f;

GM_ENE_TSTAR* star(GM_OBJ_WORK* o) { return reinterpret_cast<GM_ENE_TSTAR*>(o); }

void starWait(GM_OBJ_WORK* o);
void starDrift(GM_OBJ_WORK* o);
void starPause(GM_OBJ_WORK* o);
void starBurst(GM_OBJ_WORK* o);
void starGone(GM_OBJ_WORK* o);
void shardFly(GM_OBJ_WORK*) {}

// The unit vector to the lead player in x and y; a carried player reads as
// far off down-right, and a zero vector stays zero.
GM_VEC3 starAim(const GM_OBJ_WORK* o) {
  // Used with no player as well as a carried one. Equal parts normalise to about 0.707 each, so
  // the star then drifts down-right.
  float dx = 724.0f, dy = 724.0f;
  if (GM_OBJ_WORK* p = gmEnePlayer()) {
    if (!(gmPlyWork(p)->status & 0x400)) {
      dx = p->pos.x - o->pos.x;
      dy = p->pos.y - o->pos.y;
    }
  }
  const float len = std::sqrt(dx * dx + dy * dy);
  if (len == 0.0f) return GM_VEC3{0.0f, 0.0f, 0.0f};
  return GM_VEC3{dx / len, dy / len, 0.0f};
}

void starWait(GM_OBJ_WORK* o) {
  if (gmEneDistSqToPlayer(o) >= kStarWakeDistSq) return;
  GM_ENE_TSTAR* s = star(o);
  o->dispFlags |= kGmDispLoop;
  o->dispFlags &= ~(kGmDispLoop | kGmDispEnded);
  o->moveFlags &= ~0x4u;
  s->stateTimer = kStarDriftFrames;
  const GM_VEC3 d = starAim(o);
  // The direction is taken once, on waking, and not corrected later. At scale 1 the speed is 0.5,
  // so 120 frames of drift cover about 60 units.
  o->speed.x = d.x * 0.5f * s->speedScale;
  o->speed.y = d.y * 0.5f * s->speedScale;
  gmEneSetMatAnim(o, 0);
  s->spinCount = 0;
  o->main2 = starDrift;
}

void starDrift(GM_OBJ_WORK* o) {
  GM_ENE_TSTAR* s = star(o);
  o->dispFlags |= kGmDispLoop;
  if (s->spinCount > 0) {
    o->angle[2] = uint16_t(o->angle[2] + kStarSpinStep);
    if (--s->spinCount == 0) o->angle[2] = 0;
  }
  if (s->stateTimer > 0) {
    // Reached halfway through the drift. The spin block above has already run in this call, so the
    // first turn comes on the next one.
    if (--s->stateTimer == kStarSpinAt) s->spinCount = kStarSpinFrames;
    return;
  }
  s->stateTimer = kStarPauseFrames;
  o->speed.x = o->speed.y = 0.0f;
  o->main2 = starPause;
}

void starPause(GM_OBJ_WORK* o) {
  GM_ENE_TSTAR* s = star(o);
  o->dispFlags |= kGmDispLoop;
  if (s->stateTimer > 0) --s->stateTimer;
  // The timer is tested after its decrement, so the effect appears on the 15th call and the shards
  // one call later.
  if (s->stateTimer > 0) return;
  gmEffSpawnExt(11, o);
  o->main2 = starBurst;
}

// Five shards from straight up, 72 degrees apart, each 10 out and flying
// at 4; the star stays hidden and harmless until it is deleted.
void starBurst(GM_OBJ_WORK* o) {
  const uint8_t none[4] = {0, 0, 0, 0};
  for (int32_t k = 0; k < kStarShards; ++k) {
    GM_OBJ_WORK* sh = gmEvtSpawnObj(kGmEneTStarShardType, o->pos.x, o->pos.y, 0, none, 0);
    if (!sh) continue;
    sh->parent = gmObjHandle(o);
    // The conversion goes through int32_t because a negative float cannot be cast to an unsigned
    // type portably. For k = 1 it gives -13107, stored as 52429.
    sh->angle[2] = uint16_t(int32_t(float(-72 * k) * 182.04443f));
    // With y pointing down, k = 0 gives a 0 and b 1, a shard flying straight up at -4. For k = 1,
    // 72 degrees, a is about -0.951 and b 0.309, so the speed is (-3.80, -1.24), up and to the
    // left.
    const float a = -qxSinAngle(QX_ANGLE(k * kStarShardStep));
    const float b = qxCosAngle(QX_ANGLE(k * kStarShardStep));
    sh->speed.x = kShardSpeed * a;
    sh->speed.y = -kShardSpeed * b;
    sh->pos.x += kShardStart * a;
    sh->pos.y -= kShardStart * b;
    gmStageObj(sh)->stageFlags |= kStarNoLockOn;
    if (GM_EFF_WORK* eff = gmEffSpawnExt(10, sh)) eff->obj.angle[2] = sh->angle[2];
  }
  o->dispFlags |= 0x24u;
  o->speed.x = o->speed.y = 0.0f;
  o->moveFlags &= ~0x4u;
  gmEneBoxActive(o, kGmEneBoxAttack, false);
  gmEneBoxActive(o, kGmEneBoxBody, false);
  gmEneBoxActive(o, kGmEneBoxSearch, false);
  // Reuses the timer for the hidden wait: starGone counts these 300 frames down and then marks the
  // star for deletion.
  star(o)->stateTimer = kStarGoneFrames;
  gsSndPlayCue(nullptr, "Boss2_03", 0);
  gmStageObj(o)->stageFlags |= kGmStageObjGone;
  o->main2 = starGone;
}

void starGone(GM_OBJ_WORK* o) {
  GM_ENE_TSTAR* s = star(o);
  if (s->stateTimer > 0) --s->stateTimer;
  if (s->stateTimer <= 0) o->flags |= kGmObjKillNext;
}

const GM_ENE_STATE_NAME kStarStates[] = {{starWait, "TStarWait"},   {starDrift, "TStarDrift"}, {starPause, "TStarPause"},
                                         {starBurst, "TStarBurst"}, {starGone, "TStarGone"},   {shardFly, "TStarShard"}};

void starCommon(GM_OBJ_WORK* o) {
  o->pos.z = gmDepthEntry(24);
  o->dispFlags |= kGmDispNoFacing | kGmDispLoop;
  o->moveFlags = (o->moveFlags & ~(kGmMoveGravity | 0x4u)) | kGmMoveNoMap;
  o->scale = GM_VEC3{1.25f, 1.25f, 1.25f};
}

}  // namespace

GM_OBJ_WORK* gmEneTStarCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  gmEneStateNamesAdd(kStarStates, int32_t(sizeof(kStarStates) / sizeof(kStarStates[0])));
  GM_ENE_WORK* e = gmEneCreateKind(rec, x, y, sizeof(GM_ENE_TSTAR),
                                   {kGmEneTStarMotionSlot, 0, kGmEneTStarMatSlot});
  if (!e) return nullptr;
  GM_OBJ_WORK* o = gmEneObj(e);
  GM_ENE_TSTAR* s = star(o);
  gmEneBoxOn(o, kGmEneBoxAttack, -16, -16, 16, 16);
  gmEneBoxOn(o, kGmEneBoxBody, -10, -10, 10, 10);
  gmEneBoxOn(o, kGmEneBoxSearch, -20, -20, 20, 20);
  gmEneBoxActive(o, kGmEneBoxSearch, false);
  starCommon(o);
  const uint16_t flags = gmEneParams(rec).flags;
  // The three low bits add up: 0x5 gives 0.5 + 0.125 = 0.625, and all three give 0.875. With none
  // set the scale is 1, so a star is not left without speed.
  s->speedScale = (flags & 0x7) ? ((flags & 0x1) ? 0.5f : 0.0f) + ((flags & 0x2) ? 0.25f : 0.0f) +
                                      ((flags & 0x4) ? 0.125f : 0.0f)
                                : 1.0f;
  o->speed = GM_VEC3{0.0f, 0.0f, 0.0f};
  gmEneSnmInit(o, &s->nodeOverride, 10);
  for (int32_t node = 4; node <= 8; ++node) gmEneNodePos(o, node);
  e->so.stageFlags |= kStarNoLockOn;
  o->main2 = starWait;
  return o;
}

GM_OBJ_WORK* gmEneTStarShardCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  gmEneStateNamesAdd(kStarStates, int32_t(sizeof(kStarStates) / sizeof(kStarStates[0])));
  GM_ENE_WORK* e = gmEneCreateKind(rec, x, y, sizeof(GM_ENE_TSTAR), {kGmEneTStarMotionSlot, 1});
  if (!e) return nullptr;
  GM_OBJ_WORK* o = gmEneObj(e);
  gmEneBoxOn(o, kGmEneBoxAttack, -11, -12, 11, 12);
  gmEneBoxOn(o, kGmEneBoxSearch, -19, -16, 19, 16);
  gmEneBoxActive(o, kGmEneBoxSearch, false);
  starCommon(o);
  // The shard has no speed yet; starBurst sets velocity, angle and parent once the spawn returns.
  o->main2 = shardFly;
  return o;
}
