// The core, the final boss's only weak point: it rides on the body, carries
// the shield the controller raises, and its contact handler decides between
// a counted hit, a spark on the shield and the breaking of the shield. The
// shield's debris pieces fly off when it breaks.
#include <cmath>

#include "framework/gsSnd.h"
#include "framework/kyRand.h"
#include "game/bosses/common/gmBossMotion.h"
#include "game/bosses/common/gmBossRes.h"
#include "game/bosses/common/gmBossUpCalls.h"
#include "game/bosses/final/gmBossFinal.h"
#include "game/bosses/final/gmBossFinalPartFx.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/manager/base/gmMain.h"
#include "game/objects/gmCamera.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmHitBox.h"
#include "game/objects/gmModel.h"
#include "game/objects/gmObjMath.h"
#include "game/objects/gmObjMove.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmRand.h"
#include "game/objects/gmStageObj.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/base/gmPlyWork.h"
#include "game/player/moves/gmPlyAirStates.h"
#include "shell/gmMathUtil.h"
#include "shell/gsSysInit.h"

namespace gm::boss {

namespace {

using namespace final_fx;

// Update pins the core to a node of the body and keeps its hit boxes centred on the body, while
// PostDraw draws the shield as a separate model record. gmBossFinalShieldOn starts the shield:
// forming effect A, or a frame count in its place, fades it in and sets the shield-up bit when it
// ends. gmBossFinalCoreHit reads that bit to choose between spark, break and counted hit, and
// reports a hit through a request bit and the controller's hitsLeft. The request bits are the
// shared state, and clearing the two shield bits also ends a shield still forming.
constexpr int32_t kCoreModel = 17, kShieldModel = 18;
constexpr uint32_t kCoreMoveFlags = 0x2100;
constexpr uint32_t kCoreDispFlags = 0x8410100;
constexpr float kCoreScriptRate = 0.0125f;
constexpr int16_t kCoreBox = 110, kCoreInnerBox = 40;
constexpr float kCoreFlash = 100.0f;
constexpr int32_t kShieldAnim = 1;
// The shield fades in from -2 by 0.05 a frame: seen from frame 40, full at 60.
constexpr float kShieldAlphaStart = -2.0f, kShieldAlphaStep = 0.05f;
// When the forming effect cannot be made the core forms the shield itself
// over the effect's length.
constexpr int32_t kShieldFormFrames = 60;
// Contact radii around the shield's centre, with the shield up and without it.
constexpr float kShieldRadius = 144.0f, kBareRadius = 96.0f;
constexpr float kTooLow = 64.0f;
constexpr int32_t kReboundMotion = 27;
constexpr float kReboundSpeed = 5.0f, kBounceTimer = 10.0f;
// The value 0x400 appears twice but in different words: paired is tested in the player's mode,
// carried in its status.
constexpr uint32_t kCorePlyPaired = 0x400, kCorePlyPairPartner = 0x40000;
constexpr uint32_t kCorePlyCarried = 0x400, kCorePlySuper = 0x4000, kCorePlyBounced = 0x20;
constexpr uint32_t kStageStatusClear = 0xC00, kStageStatusBeaten = 0x100000;
constexpr int32_t kDebrisPieces = 10;
// A fifth of a turn, so pieces 0 to 4 go once round and 5 to 9 round again.
constexpr int32_t kDebrisSector = 13107;
constexpr float kDebrisSpeed = 8.0f;
constexpr int32_t kDebrisDepthSpeeds = 10;
constexpr QX_ANGLE kDebrisSpin = 3640;  // 20 degrees

enum : int32_t { kEffShieldBreak = 200, kEffSpark = 201, kEffFormA = 202, kEffFormB = 203, kEffGlow = 207 };

CFinalCore* coreOf(const GM_OBJ_WORK* o) { return dynamic_cast<CFinalCore*>(gmBossClassPartOf(const_cast<GM_OBJ_WORK*>(o))); }
const CFinalBody* bodyOf(const CFinalCore* c) { return c && c->controller ? c->controller->Body() : nullptr; }
// Without a body the shield falls back to the core's own place, and without an object to the
// origin.
GM_VEC3 shieldPlace(const CFinalCore* c) {
  const CFinalBody* b = bodyOf(c);
  return b ? nodePlace(b, 1) : (c && c->object ? c->object->pos : GM_VEC3{});
}
// Either bit will do: the request covers the forming, the up bit the finished shield.
bool shieldWanted(const CFinalCore* c) {
  return c->Requests() & (kGmBossFinalCoreShieldReq | kGmBossFinalCoreShieldUp);
}

void placeOnShield(GM_OBJ_WORK* e, const CFinalCore* c) {
  e->pos = shieldPlace(c);
}

// One frame of forming A: the fade-in, and the shield up when it ends.
void formA(CFinalCore* c, bool ended) {
  c->shieldAlpha = std::fmin(c->shieldAlpha + kShieldAlphaStep, 1.0f);
  if (shieldWanted(c) && ended) c->SetRequests(kGmBossFinalCoreShieldUp, true);
}

// Drives the shield as well as showing the effect, so its length decides when the shield counts.
// If the shield is no longer wanted, it stops emitting and hands over to gmObjKillAfterMotion,
// which ends the calls to formA.
void formAStep(GM_OBJ_WORK* e) {
  const bool ended = motionEnded(e);
  if (ended) e->flags |= kGmObjKill;
  CFinalCore* c = dynamic_cast<CFinalCore*>(parentPart(e));
  if (!c) return;
  placeOnShield(e, c);
  const bool wanted = shieldWanted(c);
  formA(c, ended);
  if (!wanted) {
    effectStop(e);
    e->main2 = gmObjKillAfterMotion;
  } else if (ended) {
    e->main2 = gmObjKillAfterMotion;
  }
}

// Picture only: it leaves alpha and bits alone, otherwise the fade would run at double speed
// beside effect A.
void formBStep(GM_OBJ_WORK* e) {
  const bool ended = motionEnded(e);
  if (ended) e->flags |= kGmObjKill;
  CFinalCore* c = dynamic_cast<CFinalCore*>(parentPart(e));
  if (!c) return;
  placeOnShield(e, c);
  if (!shieldWanted(c)) {
    effectStop(e);
    e->main2 = gmObjKillAfterMotion;
  } else if (ended) {
    e->main2 = gmObjKillAfterMotion;
  }
}

void breakStep(GM_OBJ_WORK* e) {
  if (motionEnded(e)) e->flags |= kGmObjKill;
  if (CFinalCore* c = dynamic_cast<CFinalCore*>(parentPart(e))) placeOnShield(e, c);
}

// The flag set in coreGlow makes the effect use this quaternion, so the glow turns with the body's
// node.
void coreGlowStep(GM_OBJ_WORK* e) {
  if (motionEnded(e)) e->flags |= kGmObjKill;
  CFinalCore* c = dynamic_cast<CFinalCore*>(parentPart(e));
  if (!c) return;
  if (e->effect) e->effect->quat = c->rotation;
  placeOnShield(e, c);
  if (!(c->Requests() & kGmBossFinalCoreFlashing)) {
    effectStop(e);
    e->main2 = gmObjKillAfterMotion;
  }
}

void coreGlow(CFinalCore* c) {
  GM_EFF_WORK* e = effect(kEffGlow, c->object, coreGlowStep);
  if (!e) return;
  effectOffset(e, -64.0f, 0.0f, 0.0f, true);
  e->inst.flags |= kGmEffQuat;
}

// The spark has no parent: it stays where the player touched.
void shieldSpark(const CFinalCore* c, const GM_VEC3& at) {
  GM_EFF_WORK* e = effect(kEffSpark, nullptr, nullptr);
  if (!e) return;
  e->obj.pos = at;
  e->inst.flags |= kGmEffQuat;
  const GM_VEC3 k = shieldPlace(c);
  // Game y points down, so it is negated for atan2. With the player straight to the right and no
  // camera roll, theta is 0 and the spark is turned by 0x8000, half a turn. The 16-bit cast below
  // wraps sums outside one turn.
  const int32_t theta = int32_t(std::atan2(-(at.y - k.y), at.x - k.x) * -kRadToAngle);
  const GM_CAMERA* cam = gmCameraGet(0);
  const int32_t roll = cam ? cam->roll : 0;
  qxQuatRotationXYZ(&e->inst.quat, 0, 0, QX_ANGLE(uint16_t(0x8000 - theta - roll)));
}

}  // namespace

// The shield record is held by this class apart from the object's model, so it is released here.
CFinalCore::~CFinalCore() { gmBossModelDrawRelease(&shield); }

void CFinalCore::Init() {
  GM_OBJ_WORK* o = object;
  if (GM_BOSS_CLASS_WORK* w = gmBossClassWork(o); w && model(kCoreModel))
    gmObjAttachModel(&w->modelBuf, o, model(kCoreModel));
  gmBossAttachMotion(kMotionsCore, o);
  gmBossSetMotion(1, o, 0, 1);
  o->flags |= kGmObjNoCull;
  o->moveFlags |= kCoreMoveFlags;
  o->dispFlags |= kCoreDispFlags;
  o->scriptRate = kCoreScriptRate;
  o->word[0].u = 0;
  GM_STAGE_OBJ_WORK* so = gmStageObj(o);
  gmHitBoxSet(&so->box[0], -kCoreBox, -kCoreBox, kCoreBox, kCoreBox, -kCoreBox, kCoreBox);
  // The outer box stays active and brings contacts to the handler, which then applies the round
  // radii. The inner one follows the body's attack from the first Update with a body.
  so->box[0].flags |= kGmHitActive;
  so->box[0].onDefence = gmBossFinalCoreHit;
  gmHitBoxSet(&so->box[1], -kCoreInnerBox, -kCoreInnerBox, kCoreInnerBox, kCoreInnerBox, -kCoreInnerBox,
              kCoreInnerBox);
  so->box[1].flags |= kGmHitActive;
  if (o->model) {
    gmBossPartNodesStart(this);
    const GM_BOSS_NODE_PAIR pairs[] = {{0, 2}};
    gmBossPartNodeLink(this, pairs, 1);
  }
  keepWorld = true;
  colour.on = true;
  eventsOn = true;
  recordSetUp(&shield, model(kShieldModel), kMatBody, kShieldAnim);
  // Invisible until gmBossFinalShieldOn starts the fade.
  shieldAlpha = 0.0f;
  state = 0;
}

void CFinalCore::ShowShield(bool shown) { recordShow(&shield, shown); }

// Event 1 starts the flash and any other event ends it, since the bit is rewritten each time.
void CFinalCore::OnEvent(int32_t e) {
  CFinalPart::OnEvent(e);
  SetRequests(kGmBossFinalCoreFlashing, e == 1);
}

void CFinalCore::Update() {
  GM_OBJ_WORK* o = object;
  const CFinalBody* body = bodyOf(this);
  GM_STAGE_OBJ_WORK* so = gmStageObj(o);
  if (body) {
    QX_VECTOR at{};
    // The rotation is kept for PostDraw and the glow effect, which have no lookup of their own.
    body->GetNodeWorld(0, &at, &rotation, nullptr);
    o->pos = GM_VEC3{at.x, -at.y, at.z};
    const GM_VEC3 bp = body->object->pos;
    for (int i = 0; i < 2; ++i) {
      // The core's object rides on the node but its boxes stay centred on the body: with the body
      // at y 100 and the core at 80 the offset is 20.
      so->box[i].offset[0] = bp.x - o->pos.x;
      so->box[i].offset[1] = bp.y - o->pos.y;
      so->box[i].offset[2] = bp.z - o->pos.z;
    }
    const bool attack = gmStageObj(body->object)->box[1].flags & kGmHitActive;
    so->box[1].flags = attack ? (so->box[1].flags | kGmHitActive) : (so->box[1].flags & ~kGmHitActive);
  }
  // Stands in for a missing effect A: 60 steps of 0.05 take alpha from -2 to 1, and the last one
  // sets the up bit. A shield no longer wanted cancels the count.
  if (formFrames > 0) {
    --formFrames;
    const bool wanted = shieldWanted(this);
    formA(this, formFrames == 0);
    if (!wanted) formFrames = 0;
  }
  const uint32_t r = Requests();
  if (state == 0) {
    // A flash takes the shield down, finished or forming. The state changes once per flash, so
    // StartFlash is not repeated while the bit stays set.
    if (r & kGmBossFinalCoreFlashing) {
      state = 1;
      StartFlash(kCoreFlash);
      SetRequests(kGmBossFinalCoreShieldReq | kGmBossFinalCoreShieldUp, false);
      ShowShield(false);
      formFrames = 0;
    } else if (!(r & (kGmBossFinalCoreShieldReq | kGmBossFinalCoreShieldUp))) {
      // Counts just the frames with neither a flash nor a shield requested or up.
      ++frameCounter;
    }
  } else if (!(r & kGmBossFinalCoreFlashing)) {
    state = 0;
  }
}

void CFinalCore::PostDraw() {
  // A hidden core hides its shield too.
  if (!object || (object->dispFlags & kGmDispHidden)) return;
  shield.pos = shieldPlace(this);
  // The angles are zeroed because the whole rotation is passed in the matrix below.
  shield.angles[0] = shield.angles[1] = shield.angles[2] = 0;
  qxMatrixRotationQuat(&shield.model.postMatrix, &rotation);
  shield.drawFlags |= kGmBossDrawOwnMatrix;
  // Alpha runs from -2, and the negative part is clamped to 0 for drawing, which delays the
  // shield's appearance.
  shield.model.colorMul[3] = std::fmax(0.0f, std::fmin(shieldAlpha, 1.0f));
  gmBossModelDrawRun(&shield);
}

}  // namespace gm::boss

using namespace gm::boss;
using namespace gm::boss::final_fx;

// Does not set the shield request itself: it has to be set by the time the effects first step, or
// they cancel the forming.
void gmBossFinalShieldOn(CFinalCore* core) {
  if (!core || !core->object) return;
  GM_EFF_WORK* a = effect(kEffFormA, core->object, formAStep);
  if (a) gmEffSetOffset(a, 0.0f, 0.0f, 0.0f);
  // With effect A alive the count stays 0, so the two ways of forming never advance the fade
  // together.
  core->formFrames = a ? 0 : kShieldFormFrames;
  if (GM_EFF_WORK* b = effect(kEffFormB, core->object, formBStep)) gmEffSetOffset(b, 0.0f, 0.0f, 0.0f);
  core->ShowShield(true);
  core->shieldAlpha = kShieldAlphaStart;
  gsSndPlayCue(nullptr, "k2_BossF_10", 0);
}

namespace {

void shieldBreak(CFinalCore* c) {
  if (GM_EFF_WORK* e = effect(kEffShieldBreak, c->object, breakStep)) effectOffset(e, -128.0f, 0.0f, 0.0f, false);
  for (int32_t n = 0; n < kDebrisPieces; ++n) gmBossFinalDebrisCreate(n, c->object->pos);
  // Played on a reserved cue at full volume; with none free the break is silent.
  if (GS_SND_CUE* fixed = gsSndReserveCue()) {
    fixed->fade.volume = 1.0f;
    gsSndPlayCue(fixed, "k2_BossF_11", 0);
  }
  // Clearing both bits also makes forming effects still running wind down.
  c->SetRequests(kGmBossFinalCoreShieldReq | kGmBossFinalCoreShieldUp, false);
  c->ShowShield(false);
  c->formFrames = 0;
}

}  // namespace

void gmBossFinalCoreHit(GM_HIT_BOX* self, GM_HIT_BOX* other) {
  CFinalCore* core = self ? coreOf(self->owner) : nullptr;
  GM_PLY_WORK* p = contactPlayer(other);
  if (!core || !p) return;
  // During a flash or the no-contact request a touch has no effect at all, not even a bounce.
  if (core->Requests() & (kGmBossFinalCoreFlashing | kGmBossFinalCoreNoContact)) return;
  const bool shielded = core->Requests() & kGmBossFinalCoreShieldUp;
  const GM_VEC3 k = shieldPlace(core);
  float dx = p->obj.pos.x - k.x, dy = p->obj.pos.y - k.y;
  const float len = std::hypot(dx, dy);
  // Distance decides inside the square box, so its corners do not count as contact with a bare
  // core.
  if (len > (shielded ? kShieldRadius : kBareRadius)) return;

  bool paired = false;
  // A pair is not thrown back: the player of slot 1 is marked instead, and this is the one contact
  // that breaks the shield.
  if (p->mode & kCorePlyPaired) {
    if (GM_PLY_WORK* p2 = gmPlyOfSlot(1)) p2->mode |= kCorePlyPairPartner;
    paired = true;
  } else if (p->motion == kReboundMotion) {
    p->obj.groundSpeed = -p->obj.groundSpeed;
  } else {
    // In states 17 and 20 the rebound call is left out, but the player is still pushed away below.
    if (p->state != 17 && p->state != 20) gmPlyRebound(&p->obj);
    p->status |= kCorePlyBounced;
    p->springTimer = kBounceTimer;
    // Default direction for a player exactly at the centre, where dividing by len would fail.
    // Otherwise dx 30 and dy -40 give len 50 and a speed of 3, -4: away from the core and up.
    float sx = 1.0f, sy = 0.0f;
    if (len > 0.0f) {
      sx = dx / len;
      sy = dy / len;
    }
    sx *= kReboundSpeed;
    sy *= kReboundSpeed;
    // Into the player's frame, which turns with its up direction (its
    // gravity angle), as the movement step turns the speed back.
    gmRotate2D(&sx, &sy, uint16_t(-int32_t(p->obj.moveAngle)));
    p->obj.speed = GM_VEC3{sx, sy, 0.0f};
  }

  if (shielded) {
    if (paired) {
      shieldBreak(core);
      hitRumble(0);
      hitRumble(1);
    } else {
      // Restarts the shield's animation so that each blocked touch shows a reaction.
      recordFrame(&core->shield, 0.0f);
      shieldSpark(core, p->obj.pos);
      gsSndPlayCue(nullptr, "k2_BossF_16", 0);
      hitRumble(p->slot);
    }
    return;
  }

  const CFinalBody* body = bodyOf(core);
  // Into the body's frame, so that "below" turns with the body. A touch more than 64 below the
  // centre does no damage, though the player has already bounced.
  gmRotate2D(&dx, &dy, uint16_t(-int32_t(body ? body->object->angle[2] : 0)));
  if (dy > kTooLow) return;
  const GM_PLY_WORK* p1 = gmPlyOfSlot(0);
  // While the player of slot 0 has the carried bit, a touch counts only in an online game on a
  // stage below 28.
  if (p1 && (p1->status & kCorePlyCarried) && !(gmStageNo < 28 && gmIsOnlinePlay())) return;

  coreGlow(core);
  core->SetRequests(kGmBossFinalCoreHit, true);
  hitRumble(p->slot);
  gsSndPlayCue(nullptr, "Boss0_01", 0);
  CFinalBoss* boss = core->controller;
  if (!boss) return;
  boss->hitsLeft -= 1;
  // A player with this bit takes two: eight hits become four. From one left the count falls to -1,
  // which is why the test below is for 0 or less.
  if (p->status & kCorePlySuper) boss->hitsLeft -= 1;
  if (boss->hitsLeft <= 0) {
    gmStageStatus = (gmStageStatus & ~kStageStatusClear) | kStageStatusBeaten;
    gsMarkStageKindCleared();
    gmBossTrophyEvent(2);
  }
}

// --- the shield's debris ---

CFinalDebris* gmBossFinalDebrisCreate(int32_t n, const GM_VEC3& point) {
  auto* d = new CFinalDebris(n);
  GM_OBJ_WORK* o = d->Create(nullptr);
  if (!o) {
    delete d;
    return nullptr;
  }
  o->pos = point;
  const uint16_t a = uint16_t(int32_t(gmRand() % uint32_t(kDebrisSector)) + n * kDebrisSector);
  float sx = kDebrisSpeed, sy = 0.0f;
  gmRotate2D(&sx, &sy, a);
  o->angle[2] = a;
  o->speed = GM_VEC3{sx, sy, 0.0f};
  // Depth speed is 0 to 9, in one direction.
  o->speed.z += float(gmRand() % uint32_t(kDebrisDepthSpeeds));
  return d;
}

namespace gm::boss {

// The pieces have no end of their own: the object layer's view test ends
// them once they have flown out of sight.
void CFinalDebris::Init() {
  GM_OBJ_WORK* o = object;
  auto* w = reinterpret_cast<GM_BOSS_CLASS_EFF_WORK*>(o);
  if (const GM_MODEL* src = tableModel(19 + index)) gmObjAttachModel(&w->modelBuf, o, src);
  o->moveFlags |= kGmMoveNoMap;
  o->dispFlags |= 0x410100;
  // The no-cull flag must be off for the view test set on the next line to end the piece.
  o->flags &= ~kGmObjNoCull;
  o->killTest = gmObjOutOfView;
  o->move = gmObjMove;
  o->moveFlags &= ~kGmMoveNoMoveCb;
  // The spin axis is cosmetic and comes from the run-time generator, leaving the game's sequence
  // untouched.
  const float h = float(kyRand()) / 32768.0f;
  const QX_ANGLE a = QX_ANGLE(int32_t(float(kyRand()) / 32768.0f * 65535.0f));
  QX_VECTOR axis{};
  gmDirFromAngle(&axis, a, h);
  qxQuatFromAxisAngle(&spinStep, axis.x, axis.y, axis.z, kDebrisSpin);
  o->dispFlags |= kGmDispPostMatrix;
  // Update multiplies onto this matrix, so it has to start as identity.
  if (o->model) qxMatrixIdentity(&o->model->postMatrix);
}

void CFinalDebris::Update() {
  GM_OBJ_WORK* o = object;
  if (!o || !o->model) return;
  QX_MATRIX spin;
  qxMatrixRotationQuat(&spin, &spinStep);
  // The turn accumulates by 20 degrees a frame about a fixed axis, about 18 frames for a full
  // turn.
  qxMatrixMultiply(&o->model->postMatrix, &o->model->postMatrix, &spin);
}

}  // namespace gm::boss
