// The zone 4 boss's body: creation, the frame, its boxes and the damage path.
#include "game/bosses/zone4/gmBossZone4Body.h"

#include "framework/gsSnd.h"
#include "framework/kyEffect.h"
#include "framework/kyMotion.h"
#include "framework/kyPad.h"
#include "framework/kyTrace.h"
#include "game/bosses/common/gmBossUpCalls.h"
#include "game/bosses/common/parts/gmBossClassEffect.h"
#include "game/bosses/common/parts/gmBossPartHit.h"
#include "game/bosses/common/parts/gmBossPartList.h"
#include "game/bosses/zone4/gmBossZone4Data.h"
#include "game/bosses/zone4/gmBossZone4States.h"
#include "game/manager/base/gmDepth.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/play/gmPadVib.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmEvtMgr.h"
#include "game/objects/gmModelSlots.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmResTable.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/base/gmPlyWork.h"
#include "shell/gsSysInit.h"

namespace {

constexpr int32_t kZ4BodyMotionSlot = kGmSlotGmkMetal + 2;
constexpr int32_t kZ4BodyTexSlot = kGmSlotGmkMetal + 3;
constexpr int32_t kZ4MotionTable = 64;
constexpr int32_t kZ4MatTable = 16;
constexpr int32_t kZ4EmitterBank = 15;
constexpr uint32_t kZ4StrongMode = 0x80000;
constexpr uint32_t kZ4StageBossOn = 0x400;
constexpr int32_t kZ4DefeatScore = 1000;
constexpr float kZ4KnockBack = 5.0f;
constexpr uint16_t kZ4Rumble = 0x2000;
constexpr float kZ4RumbleFrames = 30.0f;
// Jet i hangs on node key 13 + i, so the eight jets take keys 13 to 20, the last eight pairs of
// kZ4BodyNodes.
constexpr int32_t kZ4JetFirstKey = 13;
// Effect bank rows of jet kinds 1, 2 and 3.
constexpr int32_t kZ4JetEffects[4] = {-1, 10, 9, 8};
constexpr uint32_t kZ4JetInstFlag = 0x20;
constexpr int32_t kZ4BurstEffect = 166;
constexpr float kZ4BurstDepth = 32.0f;

// The jets whose requested kind changed: the old effect stopped (one that
// has ended is only forgotten), the new one spawned at the jet's node.
void z4JetStep(gm::boss::CZone4Body* body) {
  for (int32_t i = 0; i < 8; ++i) {
    GM_BOSS_JET& j = body->jets[i];
    if (j.requested == j.kind) continue;
    if (GM_OBJ_WORK* old = gmObjGet(j.effect)) {
      if (old->effect && old->effect->effect) kyEffectStop(old->effect->effect);
    }
    // Forgotten before the spawn, so a request of 0 or a failed spawn leaves an empty handle and
    // not one to the stopped effect.
    j.effect = GM_OBJ_HANDLE{};
    if (j.requested >= 1 && j.requested <= 3) {
      if (GM_EFF_WORK* e = gmBossZone4SpawnEffect(body, kZ4JetEffects[j.requested])) {
        e->inst.flags |= kZ4JetInstFlag;
        // gmBossZone4JetDraw reads both words back: word 0 picks the jet's rotation, word 1 the
        // node key to draw at.
        e->obj.word[0].i = i;
        e->obj.word[1].i = kZ4JetFirstKey + i;
        e->obj.main2 = gmObjKillAfterMotion;
        e->obj.draw = gmBossZone4JetDraw;
        j.effect = gmObjHandle(&e->obj);
      }
    }
    // Taken over even when the spawn failed, so another spawn is tried only after the request
    // changes again.
    j.kind = j.requested;
  }
}

// The first numbers run from 0 to 20 without a gap. Collide asks for key 0, Init hangs its node
// effects on 5 to 12, and the jets use 13 to 20.
constexpr GM_BOSS_NODE_PAIR kZ4BodyNodes[] = {
    {0, 59},  {1, 58},  {2, 56},  {3, 57},  {4, 55},  {5, 34},  {6, 35},  {7, 36},  {8, 37},  {9, 38},  {10, 39},
    {11, 40}, {12, 41}, {13, 44}, {14, 45}, {15, 46}, {16, 47}, {17, 48}, {18, 49}, {19, 70}, {20, 71},
};

// Rebuilds the body's three boxes from zero and adds to the first two boxes of the stage object.
// Box 0 of both sets is the one that takes damage, through gmBossZone4BodyBoxHit. The body's boxes
// are left switched off, so a hit layout has to be applied afterwards.
void z4BodyBoxes(gm::boss::CZone4Body* body) {
  GM_OBJ_WORK* obj = body->object;
  struct Row {
    uint16_t attack, defence;
  };
  constexpr Row kRows[3] = {{0x0000, 0xFFFD}, {0x0002, 0xFFFF}, {0x0001, 0xFFFE}};
  for (int i = 0; i < 3; ++i) {
    GM_HIT_BOX& b = body->boxes[i];
    b = GM_HIT_BOX{};
    b.owner = obj;
    b.strength = 2;
    b.resistance = 1;
    b.group = 2;
    b.hitGroups = 1;
    b.attackMask = kRows[i].attack;
    b.guardMask = kRows[i].defence;
    gmBossZone4BoxSwitch(&b, false);
  }
  // OR-ed in, since the switch above has already set the disabled bit and a plain assignment would
  // lose it.
  body->boxes[0].flags |= kGmHitAbsolute;
  body->boxes[0].onDefence = gmBossZone4BodyBoxHit;
  body->boxes[1].flags |= kGmHitAbsolute;
  body->boxes[1].strength = 4;
  body->boxes[1].onAttack = gmNop;
  body->boxes[2].flags |= 0x1000E0;
  GM_STAGE_OBJ_WORK* so = gmStageObj(obj);
  so->box[0].flags |= kGmHitAbsolute;
  so->box[0].onDefence = gmBossZone4BodyBoxHit;
  so->box[1].flags |= kGmHitAbsolute;
  so->box[1].strength = 4;
}

}  // namespace

// The two bits change together, so a box is never both active and disabled after a switch, and its
// other flags stay as they were.
void gmBossZone4BoxSwitch(GM_HIT_BOX* b, bool on) {
  if (on)
    b->flags = (b->flags | kGmHitActive) & ~kGmHitDisabled;
  else
    b->flags = (b->flags | kGmHitDisabled) & ~kGmHitActive;
}

gm::boss::CZone4Body* gmBossZone4Body() {
  // Part number 1 is what the constructor passes to CPart, and the static_cast relies on no other
  // class registering under it.
  return static_cast<gm::boss::CZone4Body*>(gm::boss::CPartList::Get()->Find(1));
}

GM_OBJ_WORK* gmBossZone4BodyCreate(GM_EVT_REC* rec, float x, float y, int32_t param) {
  return gmBossClassPartNew<gm::boss::CZone4Body>(rec, x, y, param);
}

namespace gm::boss {

// Binds the helpers to this body before any state runs. The emitter spawns bank row 15, which is
// effect 165 of the extra bank.
CZone4Body::CZone4Body() : CPart(1) {
  gmStateStackInit(&states, this);
  timedEvents.owner = this;
  gmBossEmitterInit(&emitter, this, kZ4EmitterBank);
  gmBossEmitterParamReset(&emitterParam);
}

CZone4Body::~CZone4Body() {
  gmBossZone4EventsClear(&timedEvents);
  gmBossZone4EventsDestroy(timedEvents.calls);
  timedEvents.calls = nullptr;
}

// Sets the body up in an order that matters: registered first so that gmBossZone4Body can find it,
// then model, boxes, nodes and colours, and the first state last, when the things it may drive
// exist.
void CZone4Body::Init() {
  CPartList::Get()->Register(this);
  eventsOn = true;
  GM_BOSS_CLASS_WORK* w = gmBossClassWork(object);
  if (GM_MODEL* src = CPartList::Get()->ModelSource(0)) {
    if (GM_MODEL* m = gmObjAttachModel(&w->modelBuf, object, src)) {
      gmModelLoadMotion(nullptr, m, 0, 1, gmResSlot(kZ4BodyMotionSlot), nullptr, 0, kZ4MotionTable, kZ4MatTable);
      gmModelLoadTexAnim(nullptr, m, 0, gmResSlot(kZ4BodyTexSlot), nullptr, 0, kZ4MotionTable, kZ4MatTable);
      if (m->motion) kyMatAnimSelect(m->motion, 0);
      m->texAnimIndex = 0;
      m->texAnimFrame = 0.0f;
    }
  }
  object->flags |= kGmObjNoCull;
  object->dispFlags |= 0x8400000;
  gmStageObj(object)->stageFlags |= 0x8000;
  object->moveFlags = (object->moveFlags & ~0x80000u) | 0x100u;
  GM_SOLID& s = gmStageObj(object)->solid;
  s.owner = object;
  // Measured from the solid's offset, which Collide rewrites: x runs from -288 to -288 + 288 = 0
  // and y from -32 to -32 + 56 = 24.
  s.boxLeft = -288;
  s.boxTop = -32;
  s.width = 288;
  s.height = 56;
  s.flags = 0;
  z4BodyBoxes(this);
  // Has to follow z4BodyBoxes, which clears the boxes' flags and would wipe out a layout applied
  // earlier.
  gmBossZone4BodySetHitLayout(0, this);
  gmBossPartNodesStart(this);
  gmBossPartNodeLink(this, kZ4BodyNodes, int32_t(sizeof kZ4BodyNodes / sizeof kZ4BodyNodes[0]));
  keepWorld = true;
  object->pos.z = gmDepthPlayfieldFront();
  // Never null, as it points into the static store; the colours are zeros when the settings could
  // not be read.
  const GM_BOSS_ZONE4_SETTINGS* set = gmBossZone4Settings();
  colour.on = true;
  colour.keepBase = set->keepBase;
  for (int i = 0; i < 3; ++i) colour.base[i] = set->baseColour[i];
  colour.baseNear = set->baseNear;
  colour.baseFar = set->baseFar;
  flags &= ~kGmZ4BodyFalling;
  cue = gsSndCueAlloc();
  for (int32_t key = 5; key <= 12; ++key) {
    auto* e = new CNodeEffect(key);
    // Deleted here only when Create fails. A created effect outlives the loop, and the body keeps
    // no pointer to it.
    if (!e->Create(object)) delete e;
  }
  if (GM_OBJ_WORK* rider = gmEvtSpawnObj(kGmBossZone4RiderType, object->pos.x, object->pos.y, 0, nullptr, 0))
    rider->parent = gmObjHandle(object);
  // The root state is put straight into the current level and entered by hand, because this is the
  // start of the stack and no state before it could lead there.
  states.states[states.depth] = gm::boss::zone4::Root();
  states.states[states.depth]->Enter(this, states.depth);
}

// The guard is counted before the states run, and the jets and the emitter come after them, so a
// jet or an emission that a state asks for starts in the same update.
void CZone4Body::Update() {
  gmBossZone4BodyHitGuardStep(this);
  gmStateStackStep(&states);
  // Level 2 is read only once the stack is that deep; before that the trace shows "none".
  // Comparing with tracedState gives one line per change, not one per frame.
  const gm::CState* stage = states.depth >= 2 ? states.states[2] : nullptr;
  if (stage != tracedState) {
    const char* name = gm::boss::zone4::StateName(stage);
    kyTrace("zone 4 boss state %s", name ? name : "none");
    tracedState = stage;
  }
  if (GM_MODEL* m = object->model) {
    // Frame 1 shows while the body falls and frame 0 otherwise; the zero speed below keeps the
    // animation from moving off the chosen frame.
    m->texAnimFrame = (flags & kGmZ4BodyFalling) ? 1.0f : 0.0f;
    m->texAnimSpeed = 0.0f;
  }
  gmBossZone4PoseQueueStep(this);
  z4JetStep(this);
  if (flags & kGmZ4BodyEmitStart) {
    emitter.active = false;
    // A copy, so later changes to emitterParam have no effect until the next start. With the
    // countdown at 0 the step below emits in this same update.
    emitter.param = emitterParam;
    emitter.countdown = 0;
    emitter.active = true;
    flags = (flags & ~kGmZ4BodyEmitStart) | kGmZ4BodyEmitting;
  }
  if (flags & kGmZ4BodyEmitting) {
    gmBossEmitterStep(&emitter);
  } else if (emitter.active) {
    // Reached when the emitting flag has been cleared while the emitter still runs; active goes
    // false, so this clean-up happens once per stop.
    emitter.active = false;
    emitter.countdown = 0;
    gmBossEmitterParamReset(&emitter.param);
  }
  if (flags & kGmZ4BodyDefeatDone) object->flags |= kGmObjKill;
}

void CZone4Body::Release() {
  if (cue) gsSndCueFree(cue);
  cue = nullptr;
  ReleaseNodes();
  CPartList::Get()->Unregister(1);
}

// Moves the boxes and the solid to node 0 as the model is posed now, then registers the active
// boxes for this frame's hit test.
void CZone4Body::Collide() {
  QX_VECTOR p;
  QX_QUATERNION q;
  GetNodeWorld(0, &p, &q, nullptr);
  QX_MATRIX r;
  qxMatrixRotationQuat(&r, &q);
  auto place = [&](float x, float y, float z) {
    const float wx = p.x + r.m[0] * x + r.m[4] * y + r.m[8] * z;
    const float wy = p.y + r.m[1] * x + r.m[5] * y + r.m[9] * z;
    const float wz = p.z + r.m[2] * x + r.m[6] * y + r.m[10] * z;
    // Node space and object space have opposite y signs, hence the flip. With no rotation and the
    // node at (100, -50, 0), a becomes (100, 18, 0) and b becomes (100, 50, -32).
    return GM_VEC3{wx, -wy, wz};
  };
  const GM_VEC3 a = place(0, 32, 0), b = place(0, 0, -32);
  GM_STAGE_OBJ_WORK* so = gmStageObj(object);
  // These boxes carry kGmHitAbsolute, so they get world positions; the solid further down gets the
  // same point relative to the object.
  for (GM_HIT_BOX* box : {&boxes[0], &so->box[0]}) box->offset[0] = a.x, box->offset[1] = a.y, box->offset[2] = a.z;
  for (GM_HIT_BOX* box : {&boxes[1], &so->box[1]}) box->offset[0] = b.x, box->offset[1] = b.y, box->offset[2] = b.z;
  so->solid.offset[0] = b.x - object->pos.x;
  so->solid.offset[1] = b.y - object->pos.y;
  so->solid.offset[2] = b.z - object->pos.z;
  // A defeated or dying body still has its solid and offsets updated, but its own boxes no longer
  // enter the hit test.
  if (object->flags & (kGmObjDefeated | kGmObjKill)) return;
  for (GM_HIT_BOX& box : boxes)
    if ((box.flags & kGmHitActive) && box.group < kGmHitGroups) gmHitBoxRegister(&box);
}

void CZone4Body::OnEvent(int32_t eventId) {
  GM_BOSS_ZONE4_EVENT e{{0, 0, eventId, 0, 0}};
  gmStateStackSendEvent(&states, &e);
}

}  // namespace gm::boss

// Both damage boxes go off at once, the body's and the stage object's; switching off just one
// would leave the other able to report hits.
void gmBossZone4BodyHitGuardStart(gm::boss::CZone4Body* body) {
  body->flags |= kGmZ4BodyGuard;
  body->guard = kGmZ4GuardFrames;
  gmBossZone4BoxSwitch(&body->boxes[0], false);
  gmBossZone4BoxSwitch(&gmStageObj(body->object)->box[0], false);
}

// With guard set to 10, the tenth call reaches 0 and restores the boxes from layoutBits, bit 0 for
// the body's box and bit 1 for the stage object's. At 0 this repeats on each call, so a direct
// switch of these boxes lasts only until the next update; change layoutBits instead.
void gmBossZone4BodyHitGuardStep(gm::boss::CZone4Body* body) {
  if (body->guard > 0) --body->guard;
  if (body->guard != 0) return;
  body->flags &= ~kGmZ4BodyGuard;
  gmBossZone4BoxSwitch(&body->boxes[0], (body->layoutBits & 1u) != 0);
  gmBossZone4BoxSwitch(&gmStageObj(body->object)->box[0], (body->layoutBits & 2u) != 0);
}

void gmBossZone4BodyBoxHit(GM_HIT_BOX* own, GM_HIT_BOX* other) {
  // The callback knows only boxes, so the body is found through the box's owner; an owner that is
  // some other part is ignored.
  auto* body = dynamic_cast<gm::boss::CZone4Body*>(gmBossClassPartOf(own ? own->owner : nullptr));
  if (body) gmBossZone4BodyTakeHit(own, other, body);
}

void gmBossZone4BodyTakeHit(GM_HIT_BOX*, GM_HIT_BOX* other, gm::boss::CZone4Body* body) {
  GM_OBJ_WORK* hitter = other ? other->owner : nullptr;
  if (!hitter || hitter->kind != kGmObjKindPlayer) return;
  GM_PLY_WORK* p = gmPlyWork(hitter);
  const bool strong = (p->mode & kZ4StrongMode) != 0;
  // Slot 0's player is checked whoever made the hit: without that player, or while that player is
  // carried, no hit counts.
  const GM_PLY_WORK* lead = gmPlyOfSlot(0);
  if (!lead || (lead->status & kGmPlyStCarried)) return;
  // Two boxes share this callback, so one contact may be reported twice. The first report starts
  // the guard and the second ends here, costing no extra life.
  if (body->guard > 0) return;
  const bool last = (body->progress & kGmZ4BodyLastPhase) != 0;
  // Before the last phase only a hit without the strong mode counts, and in the last phase only
  // one with it.
  if (last != strong) return;
  if (!strong) gmBossKnockBackPlayer(p, &body->object->pos, kZ4KnockBack, kZ4KnockBack);
  gmBossZone4BodyHitGuardStart(body);
  gsSndPlayCue(nullptr, "Boss0_01", 0);
  gmBossZone4Rumble(kZ4Rumble, kZ4RumbleFrames);
  // With kGmZ4BodyNoLife set the hit still gives guard, sound and rumble, but takes no life.
  if (!(body->flags & kGmZ4BodyNoLife)) gmBossZone4BodyLoseLife(body, (p->status & kGmPlyStSuper) != 0);
}

// Takes 1 or 2 from the arena's life, then applies the floors of the fight's stages before
// deciding between a hit and the defeat.
void gmBossZone4BodyLoseLife(gm::boss::CZone4Body* body, bool twice) {
  gm::boss::CZone4Arena* arena = gmBossZone4Arena();
  if (!arena) return;
  int32_t& life = arena->life;
  if (life > 0) life = life - (twice ? 2 : 1) < 0 ? 0 : life - (twice ? 2 : 1);
  // Phase 1 cannot take life below 2, and nothing before the last phase can take it below 1. A
  // double hit at life 3 in phase 1 gives 1, raised to 2; at life 2 in a later phase it gives 0,
  // raised to 1.
  if (arena->phase == 1 && life <= 1) life = 2;
  if (life <= 0 && !(body->progress & kGmZ4BodyLastPhase)) life = 1;
  if (life > 0) {
    body->PostEvent(kGmZ4EventFlash);
    body->PostEvent(kGmZ4EventHit);
    return;
  }
  body->PostEvent(kGmZ4EventFlash);
  body->PostEvent(kGmZ4EventDefeated);
  // Collide stops registering the body's boxes once this is set.
  body->object->flags |= kGmObjDefeated;
  life = 0;
  gmStageStatus &= ~kZ4StageBossOn;
  if (GM_PLY_WORK* lead = gmPlyOfSlot(0)) lead->score += kZ4DefeatScore;
  gsMarkStageKindCleared();
  gmBossTrophyEvent(2);
}

void gmBossZone4Rumble(uint16_t strength, float frames) {
  if (!gmPadVibWork || !(gmGameFlags & kGmGfVibration)) return;
  for (GM_PAD_VIB& r : gmPadVibWork->rec) {
    // An equal priority passes, so a repeated rumble starts afresh: a running 0x3000 outlasts a
    // request for 0x2000, while a running 0x2000 is replaced.
    if (r.pad < 0 || r.pad >= 4 || r.priority > strength) continue;
    r.kind = kGmPadVibConstant;
    r.flags &= ~kGmPadVibPulseOff;
    r.duration = frames;
    r.fade = r.onTime = r.offTime = r.elapsed = r.pulseTime = 0.0f;
    r.strength[0] = r.strength[1] = strength;
    r.priority = strength;
    kyPadVibration(r.pad, strength, strength);
  }
}

void gmBossZone4JetDraw(GM_OBJ_WORK* obj) {
  // The cast holds because z4JetStep installs this draw only on the obj inside a GM_EFF_WORK.
  auto* e = reinterpret_cast<GM_EFF_WORK*>(obj);
  auto* body = dynamic_cast<gm::boss::CZone4Body*>(gmBossClassPartOf(gmObjGet(obj->parent)));
  if (!obj->effect || !body) return;
  const int32_t jet = obj->word[0].i;
  QX_VECTOR at;
  QX_QUATERNION node;
  body->GetNodeWorld(obj->word[1].i, &at, &node, nullptr);
  // Only the drawing is shifted: the offset is the node's place less the object's own position,
  // with y flipped as in Collide.
  obj->drawOffset = GM_VEC3{at.x - obj->pos.x, -at.y - obj->pos.y, at.z - obj->pos.z};
  if (jet >= 0 && jet < 8) {
    qxQuatMultiply(&e->inst.quat, &node, &body->jets[jet].rotation);
  }
  gmObjDraw(obj);
}

void gmBossZone4BodyBurst(gm::boss::CZone4Body* body) {
  GM_EFF_WORK* e = body && body->object ? gmEffSpawnExt(kZ4BurstEffect, body->object) : nullptr;
  if (!e) return;
  // The parent offset below counts through this flag, which ties the effect to the body.
  e->obj.flags |= kGmObjFollowParent;
  e->obj.parentOffset = GM_VEC3{0.0f, 0.0f, kZ4BurstDepth};
}
