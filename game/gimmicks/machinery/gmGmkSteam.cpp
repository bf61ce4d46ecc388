/*
 * Blows the lead player along one of four axis directions, either without end or in turns with a
 * pause. Creation reads the record and leaves gmGmkSteamSetUp as the first step; that step sizes
 * the hit box and hands over to the continuous step, or to the blow and pause steps, which call
 * each other directly so that a change of state loses no frame. One timer links those two: the
 * pause counts it up to the period, the blow counts it down, and the rotor's angle follows it. The
 * hit callback only marks contact; steamPush turns the mark into a push and clears it.
 */
#include "game/gimmicks/machinery/gmGmkSteam.h"

#include "framework/gsSnd.h"
#include "framework/gsTask.h"
#include "framework/kyEffect.h"
#include "framework/kyStreak.h"
#include "game/gimmicks/common/gmGmkPly.h"
#include "game/gimmicks/common/gmGmkTouchBox.h"
#include "game/manager/base/gmDepth.h"
#include "game/manager/base/gmMain.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmEffInst.h"
#include "game/objects/gmEvtLayer.h"
#include "game/objects/gmModelSet.h"
#include "game/objects/gmObjSys.h"
#include "game/player/draw/gmPlyEffTask.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/base/gmPlyWork.h"

namespace {

constexpr uint16_t kSteamVertical = 0x4000;
constexpr uint16_t kSteamNegative = 0x8000;
constexpr uint32_t kSteamNoFacingTurn = 0x400000;
constexpr int32_t kSteamPuffEffect = 92;
constexpr int32_t kSteamBaseModel = 8;
constexpr int32_t kSteamRotorModel = 12;
constexpr int32_t kSteamBurstCycle = 180;
constexpr int32_t kSteamNoPushState = 24;
constexpr float kSteamDefaultSpeed = 15.0f;

struct SteamDir {
  uint16_t bits;
  uint16_t angle;
  int16_t box[4];  // x from, y from, x to, y to (medium size)
  float baseX, baseY;
  float rotorX, rotorY;
  float puff[3][2];
  float burst[2];  // direction in drawing axes (y up)
};

// Indexed by direction, with angles in 65536ths of a turn. Boxes and offsets use the world's
// downward y, so the upward jet's box runs from -96 to 0, while its burst direction is +1 because
// drawing has y up.
constexpr SteamDir kSteamDirs[4] = {
    {0xC000, 0x0000, {-8, -96, 8, 0}, 0, 96, 0, 41, {{-16, 16}, {0, 16}, {16, 16}}, {0, 1}},
    {0x0000, 0x4000, {0, -8, 96, 8}, -96, 0, -41, 0, {{-16, -16}, {-16, 0}, {-16, 16}}, {1, 0}},
    {0x4000, 0x8000, {-8, 0, 8, 96}, 0, -96, 0, -41, {{16, -16}, {0, -16}, {-16, -16}}, {0, -1}},
    {0x8000, 0xC000, {-96, -8, 0, 8}, 96, 0, 41, 0, {{16, 16}, {16, 0}, {16, -16}}, {-1, 0}},
};

constexpr float kSteamShake[10][2] = {{0, 0}, {1, 0}, {0, 0}, {-1, 0}, {0, 0},
                                      {0, 1}, {0, 0}, {1, 1}, {0, 0}, {-1, 1}};

// Steam effect and burst values by size.
constexpr int32_t kSteamEffect[3] = {95, 94, 93};
constexpr float kSteamBurstLife[3] = {150.0f, 180.0f, 200.0f};
constexpr float kSteamBurstSpeed[3] = {0.8f, 0.9f, 1.1f};

GM_GMK_STEAM* steamOf(GM_OBJ_WORK* o) { return gmGmkWork<GM_GMK_STEAM>(o); }

// The record stores half the length: 120 in param[3] gives 240 frames, and the largest value, 255,
// gives 510.
int16_t steamRecordPeriod(const GM_GMK_STEAM* w) {
  const GM_EVT_REC* rec = w->so.rec;
  return int16_t(rec ? rec->param[3] * 2 : 0);
}

// Forgets the handle even when its object is already gone. The effect is told to stop, but its
// object is not killed here.
void steamStopEffect(GM_OBJ_HANDLE* h) {
  if (GM_OBJ_WORK* e = gmObjGet(*h)) {
    if (e->effect && e->effect->effect) kyEffectStop(e->effect->effect);
  }
  *h = {};
}

void steamStopPuffs(GM_GMK_STEAM* w) {
  for (GM_OBJ_HANDLE& h : w->puff) steamStopEffect(&h);
}

void steamSpawnEffect(GM_GMK_STEAM* w, float dz) {
  GM_OBJ_WORK* o = &w->so.obj;
  if (GM_EFF_WORK* e = gmEffSpawn(kSteamEffect[w->size], o)) {
    e->obj.angle[2] = o->angle[2];
    e->obj.pos.z = o->pos.z + dz;
    w->steam = gmObjHandle(&e->obj);
  }
}

void steamSpawnPuffs(GM_GMK_STEAM* w) {
  GM_OBJ_WORK* o = &w->so.obj;
  const SteamDir& d = kSteamDirs[w->direction];
  for (int i = 0; i < 3; ++i) {
    if (GM_EFF_WORK* e = gmEffSpawn(kSteamPuffEffect, nullptr)) {
      // Placed from the rest position, because the warning shake moves the jet's own pos while
      // puffs are being spawned.
      e->obj.pos = GM_VEC3{w->restX + d.puff[i][0], w->restY + d.puff[i][1], o->pos.z + 16.0f};
      // The three puffs fan out by an eighth of a turn: -0x2000, 0 and +0x2000 around the blow's
      // angle.
      e->obj.angle[2] = uint16_t(o->angle[2] + (i - 1) * 0x2000);
      w->puff[i] = gmObjHandle(&e->obj);
    }
  }
}

bool steamPuffsHeld(const GM_GMK_STEAM* w) {
  for (const GM_OBJ_HANDLE& h : w->puff)
    if (gmObjGet(h)) return true;
  return false;
}

// The burst of white particles 30 units out along the blow.
void steamBurst(GM_GMK_STEAM* w) {
  const GM_OBJ_WORK* o = &w->so.obj;
  const SteamDir& d = kSteamDirs[w->direction];
  KY_STREAK_DESC desc{};
  desc.position[0] = o->pos.x + 30.0f * d.burst[0];
  // The world y is negated for the drawing axes; for an upward jet at y = 200 this gives -200 + 30
  // = -170, which is 30 above the mouth.
  desc.position[1] = -o->pos.y + 30.0f * d.burst[1];
  desc.position[2] = gmDepthEntry(24);
  desc.direction[0] = d.burst[0];
  desc.direction[1] = d.burst[1];
  desc.life = kSteamBurstLife[w->size];
  desc.speed = kSteamBurstSpeed[w->size];
  gmPlyParticleBurst(4, &desc);
}

// One blowing frame: the lead in the steam is pushed along it.
void steamPush(GM_GMK_STEAM* w, bool burst) {
  if (w->contact & kGmGmkSteamTouched) {
    GM_PLY_WORK* lead = gmPlyOfSlot(0);
    // Without a lead, or with the lead in this state, the contact is dropped whole, so a later
    // touch counts as a first one again. The early return also skips a burst due on this frame.
    if (!lead || lead->state == kSteamNoPushState) {
      w->contact = 0;
      w->contactPly = {};
      return;
    }
    const float v = (w->dirBits & kSteamNegative) ? -w->speed : w->speed;
    const bool vertical = (w->dirBits & kSteamVertical) != 0;
    const GM_EVT_REC* rec = w->so.rec;
    // Read as a signed byte and doubled, so 15 in the record passes 30.
    const float lock = float(rec ? int8_t(rec->param[1]) * 2 : 0);
    gmGmkPly().steamPush(lead, vertical ? 0.0f : v, vertical ? v : 0.0f, lock);
    // The pushing flag survives from step to step while contact lasts, so the cue and the rumble
    // come only on the first pushed step. One step without contact clears it and arms them again.
    if (!(w->contact & kGmGmkSteamPushing)) {
      gsSndPlayCue(nullptr, "Steam", 0);
      gmGmkRumble(0, kGmGmkRumbleStrength, 30.0f);
    }
    w->contact |= kGmGmkSteamPushing;
  } else {
    w->contact &= ~kGmGmkSteamPushing;
  }
  // The mark is good for one step only; gmGmkSteamHit has to set it again for the push to go on.
  w->contact &= ~kGmGmkSteamTouched;
  if (burst) steamBurst(w);
}

// The timer is not set here: the caller leaves it at the value to count down from, which after a
// pause is the full period. The first blow step runs at once.
void steamStartBlow(GM_GMK_STEAM* w) {
  GM_OBJ_WORK* o = &w->so.obj;
  o->flags &= ~kGmObjDefeated;
  steamSpawnEffect(w, 0.0f);
  o->main2 = gmGmkSteamBlowStep;
  gmGmkSteamBlowStep(o);
}

// Expects the timer to be set already, since the first pause step runs inside this call and adds 1
// to it.
void steamEnterPause(GM_GMK_STEAM* w) {
  GM_OBJ_WORK* o = &w->so.obj;
  o->flags |= kGmObjDefeated;
  o->main2 = gmGmkSteamPauseStep;
  gmGmkSteamPauseStep(o);
}

void steamBaseCreate(GM_GMK_STEAM* w, const GM_MODEL* set, int32_t count) {
  GM_OBJ_WORK* o = &w->so.obj;
  const SteamDir& d = kSteamDirs[w->direction];
  GM_EFF_WORK* e = gmEffCreate(sizeof(GM_EFF_WORK), nullptr);
  if (!e) return;
  GM_OBJ_WORK* b = &e->obj;
  b->parent = gmObjHandle(o);
  gmGmkAttachModel(b, nullptr, set, count, kSteamBaseModel + w->direction, -1);
  b->draw = gmGmkSteamDraw;
  b->pos = GM_VEC3{o->pos.x + d.baseX, o->pos.y + d.baseY, o->pos.z - 16.0f};
  b->angle[2] = o->angle[2];
  b->moveFlags |= kGmMoveNoMap;
  b->dispFlags |= kSteamNoFacingTurn;
  b->main2 = nullptr;
}

// Turns the rotor by the share of the period that the timer holds: timer 60 of 240 gives 60 *
// 65536 / 240 = 0x4000, a quarter turn. It therefore makes one turn during the pause and winds
// back during the blow. The test for a period of 0 or less keeps the division valid.
void steamRotorMain(GM_OBJ_WORK* r) {
  GM_OBJ_WORK* o = gmObjGet(r->parent);
  if (!o) return;
  const GM_GMK_STEAM* w = steamOf(o);
  if (w->period <= 0) return;
  const uint32_t t = (uint32_t(int32_t(w->timer)) << 16) / uint32_t(int32_t(w->period));
  r->angle[2] = uint16_t(o->angle[2] + t);
  // Depth grows with the turn, by about 0.5 at a quarter turn and 2 at a full one.
  r->parentOffset.z = float(t + 1) * 0.125f / 4096.0f;
  // The jet's draw offset is copied as well, so both are drawn shifted alike.
  r->drawOffset.x = o->drawOffset.x;
  r->drawOffset.y = o->drawOffset.y;
}

void steamRotorCreate(GM_GMK_STEAM* w, const GM_MODEL* set, int32_t count) {
  GM_OBJ_WORK* o = &w->so.obj;
  const SteamDir& d = kSteamDirs[w->direction];
  GM_EFF_WORK* e = gmEffCreate(sizeof(GM_EFF_WORK), o);
  if (!e) return;
  GM_OBJ_WORK* r = &e->obj;
  gmGmkAttachModel(r, nullptr, set, count, kSteamRotorModel, -1);
  r->flags |= kGmObjFollowParent;
  r->parentOffset = GM_VEC3{d.rotorX, d.rotorY, 0.0f};
  r->pos = GM_VEC3{o->pos.x + d.rotorX, o->pos.y + d.rotorY, o->pos.z};
  r->moveFlags |= kGmMoveNoMap;
  r->dispFlags |= kSteamNoFacingTurn;
  r->angle[2] = o->angle[2];
  r->main2 = steamRotorMain;
  w->rotor = gmObjHandle(r);
}

// The jet's steam and puffs end with it: a looping steam effect would
// otherwise blow on where the jet was.
void steamDestroy(GS_TASK_HEAD* head) {
  if (auto* o = static_cast<GM_OBJ_WORK*>(head->extra)) {
    GM_GMK_STEAM* w = steamOf(o);
    GM_OBJ_HANDLE* held[] = {&w->steam, &w->puff[0], &w->puff[1], &w->puff[2]};
    for (GM_OBJ_HANDLE* h : held) {
      // The kill flag must be set first, because steamStopEffect empties the handle.
      if (GM_OBJ_WORK* e = gmObjGet(*h)) e->flags |= kGmObjKill;
      steamStopEffect(h);
    }
  }
  // Released last: the handles read above lie in the work that belongs to this task.
  gmStageObjRelease(head);
}

}  // namespace

GM_OBJ_WORK* gmGmkSteamCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  const int32_t d = rec ? int32_t(rec->type) - kGmGmkSteamType : 0;
  // A type outside the four directions is refused before any object is made.
  if (d < 0 || d > 3) return nullptr;
  GM_GMK_CREATE c;
  c.dispSet = kSteamNoFacingTurn;
  GM_GMK_STEAM* w = gmGmkCreate<GM_GMK_STEAM>(rec, x, y, c);
  if (!w) return nullptr;
  GM_OBJ_WORK* o = gmGmkObj(w);
  const uint8_t* p = rec->param;
  w->direction = d;
  w->period = int16_t(p[3] * 2);
  // The two low bits choose the size: 1 is small, 2 is large, and both 0 and 3 fall to medium.
  switch (rec->flags & 0x3) {
    case 1: w->size = 0; break;
    case 2: w->size = 2; break;
    default: w->size = 1; break;
  }
  w->speed = p[2] ? float(p[2] * 2) : kSteamDefaultSpeed;
  int32_t count = 0;
  const GM_MODEL* set = gmModelSetKept(kGmGmkSteamModelSlot, &count);
  // Models 0 to 3 are the periodic jets by direction, 4 to 7 the endless ones.
  gmGmkAttachModel(o, &w->model, set, count, w->period ? d : d + 4, -1);
  o->pos.z = gmDepthEntry(24) - 8.0f;
  o->draw = gmGmkSteamDraw;
  o->angle[2] = kSteamDirs[d].angle;
  o->main2 = gmGmkSteamSetUp;
  o->task->destroy = steamDestroy;
  return o;
}

// The z angle is zeroed only for the draw call, as each direction has its own model. It must be
// put back, because the effects, the base and the rotor take their angle from it.
void gmGmkSteamDraw(GM_OBJ_WORK* obj) {
  const uint16_t z = obj->angle[2];
  obj->angle[2] = 0;
  gmObjDraw(obj);
  obj->angle[2] = z;
}

void gmGmkSteamSetUp(GM_OBJ_WORK* o) {
  GM_GMK_STEAM* w = steamOf(o);
  GM_STAGE_OBJ_WORK* so = &w->so;
  const SteamDir& d = kSteamDirs[w->direction];
  gmGmkBoxOff(o, 0);
  gmGmkBoxOff(o, 1);
  GM_HIT_BOX& b = so->box[2];
  gmGmkTouchBox(&b, 0, 1, gmGmkSteamHit);
  // The callback has to come again on each frame of contact, since steamPush uses up the touched
  // flag every step.
  b.flags &= ~kGmHitOnce;
  // The blow's far side reaches 64, 96 or 128 by size.
  int16_t box[4] = {d.box[0], d.box[1], d.box[2], d.box[3]};
  // Only the far side holds 96 or -96, so only it is changed. Dividing by 96 keeps the sign: for a
  // small jet -96 becomes -1 * 64 = -64.
  for (int16_t& v : box) {
    if (v == 96 || v == -96) v = int16_t(v / 96 * (w->size == 0 ? 64 : w->size == 2 ? 128 : 96));
  }
  gmHitBoxInit(&b, box[0], box[1], box[2], box[3]);
  o->flags &= ~kGmObjDefeated;
  w->dirBits = d.bits;
  o->angle[2] = d.angle;
  w->timer = 0;
  w->restX = o->pos.x;
  w->restY = o->pos.y;
  w->contact = 0;
  w->steam = {};
  // An endless jet never reaches the code below, so it has neither base nor rotor, and it never
  // enters the blow or pause step.
  if (w->period == 0) {
    steamSpawnEffect(w, -1.0f);
    o->main2 = gmGmkSteamContinuousMain;
    return;
  }
  int32_t count = 0;
  const GM_MODEL* set = gmModelSetKept(kGmGmkSteamModelSlot, &count);
  // The stage frame chooses the starting state: with period 240 the cycle is 300, frames 0 to 59
  // start in a blow and 60 to 299 in a pause.
  const uint32_t cycle = uint32_t(w->period) + 60u;
  const int32_t h = int32_t(uint32_t(gmStageFrame) % cycle);
  if (h >= 60) {
    w->timer = int16_t(w->period - h + 60);
    for (GM_OBJ_HANDLE& p : w->puff) p = {};
    steamEnterPause(w);
  } else {
    w->timer = int16_t(int32_t(w->period) * h / 60);
    steamStartBlow(w);
  }
  steamBaseCreate(w, set, count);
  steamRotorCreate(w, set, count);
}

void gmGmkSteamBlowStep(GM_OBJ_WORK* o) {
  GM_GMK_STEAM* w = steamOf(o);
  // Takes off a sixtieth of the period in whole numbers: period 240 loses 4 a step and runs out
  // after 60 steps.
  w->timer = int16_t(w->timer - w->period / 60);
  if (w->timer > 0) {
    steamPush(w, false);
    return;
  }
  steamStopEffect(&w->steam);
  w->timer = 0;
  for (GM_OBJ_HANDLE& p : w->puff) p = {};
  steamEnterPause(w);
}

void gmGmkSteamPauseStep(GM_OBJ_WORK* o) {
  GM_GMK_STEAM* w = steamOf(o);
  w->timer = int16_t(w->timer + 1);
  if (w->timer < w->period) {
    // With period 240 the warning starts at 180 and fills the last 60 steps of the pause.
    const int32_t warn = w->period * 3 / 4;
    if (w->timer >= warn) {
      // A new set is spawned only once none of the three handles finds its object, so puffs that
      // end early are replaced until the blow.
      if (!steamPuffsHeld(w)) steamSpawnPuffs(w);
      int32_t& shake = o->word[2].i;
      // The index lives in a general word of the object, so it is brought into the table's range
      // before use.
      if (shake < 0 || shake > 9) shake = 0;
      o->pos.x = w->restX + kSteamShake[shake][0];
      o->pos.y = w->restY + kSteamShake[shake][1];
      shake = (shake + 1) % 10;
    }
    // The timer climbs by 1, so it equals warn once and the burst marks the warning's first step.
    steamPush(w, w->timer == warn);
    return;
  }
  // The jet returns to its rest position before the blow, which would otherwise keep the last
  // shake offset. The timer stays at the period for the blow to count down.
  steamStopPuffs(w);
  o->pos.x = w->restX;
  o->pos.y = w->restY;
  o->word[2].i = 0;
  steamStartBlow(w);
}

void gmGmkSteamContinuousMain(GM_OBJ_WORK* o) {
  GM_GMK_STEAM* w = steamOf(o);
  int32_t& cycle = o->word[1].i;
  steamPush(w, cycle == 0);
  // The count takes the 181 values 0 to 180, so a burst comes every 181 steps, the first on the
  // first step.
  cycle = cycle >= kSteamBurstCycle ? 0 : cycle + 1;
}

void gmGmkSteamHit(GM_HIT_BOX* own, GM_HIT_BOX* other) {
  if (!own || !own->owner) return;
  GM_GMK_STEAM* w = steamOf(own->owner);
  const GM_PLY_WORK* lead = gmPlyOfSlot(0);
  // Other objects that meet the steam are ignored, but the box's hit flags are cleared below
  // whoever touched it.
  if (other && lead && other->owner == &lead->obj) {
    w->contact |= kGmGmkSteamTouched;
    w->contactPly = gmObjHandle(&lead->obj);
  }
  own->flags &= ~(kGmHitWasHit | kGmHitTouched | kGmHitContact);
}

int32_t gmGmkSteamScriptRestart(GM_OBJ_WORK* jet, int32_t value) {
  if (!jet) return value;
  GM_GMK_STEAM* w = steamOf(jet);
  if (jet->main2 == gmGmkSteamBlowStep) {
    w->period = steamRecordPeriod(w);
    // Already below zero, so the next blow step stops the steam and goes on to the pause.
    w->timer = -1;
    return -1;
  }
  if (jet->main2 == gmGmkSteamPauseStep) {
    w->period = steamRecordPeriod(w);
    // For period 240 this is 178: one step makes it 179, the next 180, where the warning begins.
    // Puffs already out are stopped so that the warning can spawn its own.
    w->timer = int16_t((w->period * 3 >> 2) - 2);
    steamStopPuffs(w);
    return w->timer;
  }
  return value;
}

int32_t gmGmkSteamScriptHold(GM_OBJ_WORK* jet, int32_t value) {
  if (!jet) return value;
  GM_GMK_STEAM* w = steamOf(jet);
  if (jet->main2 == gmGmkSteamBlowStep) {
    w->period = steamRecordPeriod(w);
    // The blow still loses its sixtieth each step: at 4 a step, 32767 lasts 8192 steps.
    w->timer = 0x7FFF;
    return 0x7FFF;
  }
  if (jet->main2 == gmGmkSteamPauseStep) {
    w->period = steamRecordPeriod(w);
    // One below the warning's start, 179 for period 240, so the next step begins it.
    w->timer = int16_t((w->period * 3 >> 2) - 1);
    return w->timer;
  }
  return value;
}

void gmGmkSteamScript(int32_t arg) {
  int32_t value = 0;
  for (GM_OBJ_WORK* o = gmObjList(); o; o = o->next) {
    // The jet's base draws with the same callback but is an effect object,
    // not a jet: only placed objects are asked.
    if (o->draw != gmGmkSteamDraw || o->kind != kGmObjKindOther) continue;
    value = arg ? gmGmkSteamScriptRestart(o, value) : gmGmkSteamScriptHold(o, value);
  }
}
