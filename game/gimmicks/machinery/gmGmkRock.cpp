/*
 * Runs two machines on one rock model. A boulder waits with a null state until its trigger box is
 * touched, then falls and rolls, and falls again when the ground ends. A dropper counts frames and
 * spawns rocks that pass through Fall, Wait, Tumble and Away. The spawner writes the holder's
 * handle into the rock after creating it; the rock uses it to tip the holder and then forgets it.
 * The boulder's sound and rumble do not end by themselves with a state, so boulderDrop and
 * boulderDestroy see to them.
 */
#include "game/gimmicks/machinery/gmGmkRock.h"

#include <algorithm>
#include <cmath>

#include "framework/gsSnd.h"
#include "framework/gsTask.h"
#include "game/gimmicks/common/gmGmkSlotAnims.h"
#include "game/manager/base/gmDepth.h"
#include "game/manager/play/gmGameCamera.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmEvtLayer.h"
#include "game/objects/gmEvtMgr.h"
#include "game/objects/gmModelSet.h"
#include "game/objects/gmObjMove.h"
#include "game/objects/gmRand.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/base/gmPlyWork.h"

namespace {

constexpr int32_t kRockFxZone = 8;
constexpr int32_t kRockFxDust = 35, kRockFxFall = 47, kRockFxLand = 28;
constexpr float kRockFxLift = 50.0f;
constexpr float kBoulderGiveUp = 512.0f;
constexpr float kBoulderFar = 300.0f;
constexpr int32_t kDropRockTumbleFrames = 30;
constexpr int32_t kDropRockSlowPeriod = 120;
constexpr uint32_t kRockBoxClear = 0x10300, kRockBoxSet = kGmHitActive | kGmHitOnce;

const GM_MODEL* rockSet(int32_t* count) { return gmModelSetKept(kGmGmkRockModelSlot, count); }

// A falling or rolling rock: no body or attack box, the rock model.
void rockBody(GM_OBJ_WORK* o, GM_MODEL* model) {
  gmGmkBoxOff(o, 0);
  gmGmkBoxOff(o, 1);
  int32_t count = 0;
  gmGmkAttachModel(o, model, rockSet(&count), count, 0, -1);
}

GM_EVT_REC* rockRecOf(GM_OBJ_WORK* o) { return gmStageObj(o)->rec; }

// Spawns type `type` at (x, y) with the record's flags and bytes 6-9.
GM_OBJ_WORK* rockSpawn(uint32_t type, const GM_EVT_REC* rec, float x, float y, int32_t extra) {
  const uint8_t none[4] = {};
  return gmEvtSpawnObj(type, x, y, rec ? rec->flags : 0, rec ? rec->param : none, extra);
}

// One box in two roles. As a trigger it guards and calls gmGmkBoulderTrigger; as a damage box it
// attacks, and its cleared onDefence keeps it from setting the boulder off a second time.
void rockBox(GM_HIT_BOX* b, int16_t yMax, bool damage) {
  gmHitBoxSet(b, -40, -40, 40, yMax, -500, 500);
  b->attackMask = damage ? 2 : 0;
  b->guardMask = damage ? 0 : 0xFFFE;
  b->strength = damage ? 2 : 0;
  b->resistance = damage ? 0 : 1;
  b->flags = (b->flags & ~kRockBoxClear) | kRockBoxSet;
  b->onDefence = damage ? nullptr : gmGmkBoulderTrigger;
}

// A zone effect of row 8 on the object, lifted by 50, at depth entry 3,
// with no step of its own.
GM_OBJ_WORK* rockEffect(int32_t column, GM_OBJ_WORK* on) {
  GM_EFF_WORK* e = gmEffSpawnZone(column, on, kRockFxZone);
  if (!e) return nullptr;
  e->obj.main2 = nullptr;
  e->obj.parentOffset.y = kRockFxLift;
  e->obj.parentOffset.z = gmDepthEntry(3);
  return &e->obj;
}

void rockShake(float y) { gmCameraShake(0.0f, y, 0.0f, 0); }

// ---- holders ----

void holderTip(GM_OBJ_WORK* h) {
  // Without a model there is no end flag to wait for, so the holder goes back to rest at once.
  if (h->model && !(h->dispFlags & kGmDispEnded)) return;
  gmGmkSetMotion(h, 0, false);
  h->main2 = nullptr;
}

GM_OBJ_WORK* holderBase(GM_EVT_REC* rec, float x, float y) {
  // Snaps the height to a grid of 32, toward zero: 1000 becomes 992 and -40 becomes -32.
  const float cut = std::trunc(y / 32.0f) * 32.0f;
  GM_GMK_CREATE c;
  c.moveSet = 0;
  GM_GMK_ROCK_HOLDER* w = gmGmkCreate<GM_GMK_ROCK_HOLDER>(rec, x, cut, c);
  if (!w) return nullptr;
  GM_OBJ_WORK* o = gmGmkObj(w);
  for (int i = 0; i < 3; ++i) gmGmkBoxOff(o, i);
  int32_t count = 0;
  if (GM_MODEL* m = gmGmkAttachModel(o, &w->model, rockSet(&count), count, 1, -1)) {
    gmGmkBindSlotMotions(m, kGmGmkRockMotionSlot);
  }
  o->moveFlags |= kGmMoveNoMap;
  o->pos.z = gmDepthEntry(4);
  o->dispFlags |= 0x400000u;
  gmGmkSetMotion(o, 0, false);
  o->main2 = nullptr;
  return o;
}

// ---- the boulder ----

void boulderRumbleStop(GM_GMK_BOULDER* w) {
  // The flag ties the stop to a rumble this boulder started, so a second call does nothing.
  if (!w->vibrating) return;
  gmGmkRumbleStop(0);
  w->vibrating = 0;
}

GM_OBJ_WORK* boulderLead(GM_GMK_BOULDER* w) {
  return gmGmkKeptLead(&w->target);
}

// Entered from the trigger and again when a rolling boulder leaves the ground, so it also ends the
// rolling sound and the rumble. Speed is zeroed so that the fall starts from rest.
void boulderDrop(GM_GMK_BOULDER* w) {
  GM_OBJ_WORK* o = gmGmkObj(w);
  rockBox(&w->so.box[2], 40, true);
  o->groundSpeed = 0.0f;
  o->speed.x = o->speed.y = 0.0f;
  o->flags |= kGmObjNoCull;
  o->moveFlags = (o->moveFlags & ~0x80000u) | kGmMoveGravity | kGmMoveGroundSpeed;
  o->angle[2] = 0;
  if (w->cue) gsSndStopCue(w->cue, 0);
  boulderRumbleStop(w);
  w->state = gmGmkBoulderFall;
}

void boulderRollStart(GM_GMK_BOULDER* w) {
  GM_OBJ_WORK* o = gmGmkObj(w);
  o->groundSpeed = 0.0f;
  o->speed.x = o->speed.y = 0.0f;
  // 0 makes the next Roll step choose the direction anew, from the angle at this landing.
  w->direction = 0;
  w->state = gmGmkBoulderRoll;
  // boulderDrop leaves the dust alone, so it may still live from an earlier roll; a new one is
  // spawned when the handle is dead.
  if (!gmObjGet(w->dust)) w->dust = gmObjHandle(rockEffect(kRockFxDust, o));
  gmGmkCuePlay(&w->cue, "BigRock2");
}

// Puts hop, spin and tilt into the object for the draw and takes them out again. They must not
// stay: Roll reads angle[2] to choose its direction, and a hop left in pos.y would add up frame by
// frame.
void boulderDraw(GM_OBJ_WORK* o) {
  GM_GMK_BOULDER* w = gmGmkWork<GM_GMK_BOULDER>(o);
  const float y = o->pos.y;
  const uint16_t ax = o->angle[0], az = o->angle[2];
  o->pos.y += w->hopOffset;
  o->angle[2] = w->spin;
  o->angle[0] = uint16_t(o->word[1].u);
  gmObjDraw(o);
  o->pos.y = y;
  o->angle[0] = ax;
  o->angle[2] = az;
}

void boulderDestroy(GS_TASK_HEAD* head) {
  if (auto* o = static_cast<GM_OBJ_WORK*>(head->extra)) {
    GM_GMK_BOULDER* w = gmGmkWork<GM_GMK_BOULDER>(o);
    // Cue and rumble are reached through the work, so they are ended before gmStageObjRelease.
    gmGmkCueRelease(&w->cue);
    // Its endless rumble ends with it.
    boulderRumbleStop(w);
  }
  gmStageObjRelease(head);
}

// ---- the dropped rock ----

void dropRockDraw(GM_OBJ_WORK* o) {
  GM_GMK_DROP_ROCK* w = gmGmkWork<GM_GMK_DROP_ROCK>(o);
  const uint16_t ay = o->angle[1], az = o->angle[2];
  o->angle[1] = w->roll;
  // The z angle is the fixed random tilt plus the roll, cut to 16 bits so that it wraps at 65536.
  o->angle[2] = uint16_t(o->word[1].u + w->roll);
  gmObjDraw(o);
  o->angle[1] = ay;
  o->angle[2] = az;
}

void dropperMain(GM_OBJ_WORK* o) {
  GM_GMK_ROCK_DROPPER* w = gmGmkWork<GM_GMK_ROCK_DROPPER>(o);
  // The create starts the counter at the period, so the first rock comes on the first step. The
  // spawning step leaves it at 1, which puts the next rock one period later: a byte of 2 gives 120
  // steps.
  if (o->word[2].i >= w->period) {
    o->word[2].i = 0;
    const GM_EVT_REC* rec = rockRecOf(o);
    const float up = rec ? 2.0f * float(int8_t(rec->param[1])) : 0.0f;
    // A period of 120 or more passes 1, which makes the rock rest 30 frames in the holder; with 60
    // it passes 0 and the rock goes straight on.
    GM_OBJ_WORK* rock =
        rockSpawn(kGmGmkDropRockType, rec, o->pos.x, o->pos.y - up, w->period >= kDropRockSlowPeriod ? 1 : 0);
    // The spawn returns a plain object, so the type is checked before the cast. Gravity and the
    // fall cap come from here and not from the rock's create.
    if (rock && gmGmkType(rock) == kGmGmkDropRockType) {
      rock->gravity = kGmGmkDropRockGravity;
      rock->fallSpeedMax = kGmGmkDropRockFallCap;
      gmGmkWork<GM_GMK_DROP_ROCK>(rock)->holder = w->holder;
    }
  }
  ++o->word[2].i;
}

}  // namespace

void gmGmkRockHolderTipStart(GM_OBJ_WORK* h) {
  if (!h) return;
  gmGmkSetMotion(h, 1, false);
  h->main2 = holderTip;
}

GM_OBJ_WORK* gmGmkRockHolderCreate(GM_EVT_REC* rec, float x, float y, int32_t) { return holderBase(rec, x, y); }

GM_OBJ_WORK* gmGmkRockHolderBoulderCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  GM_OBJ_WORK* h = holderBase(rec, x, y);
  if (!h) return nullptr;
  GM_OBJ_WORK* b = rockSpawn(kGmGmkBoulderType, rec, x, y, 0);
  // The boulder is spawned at the unsnapped y, while holderBase has put the holder on the grid.
  if (b && gmGmkType(b) == kGmGmkBoulderType) gmGmkWork<GM_GMK_BOULDER>(b)->holder = gmObjHandle(h);
  return h;
}

GM_OBJ_WORK* gmGmkBoulderCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  GM_GMK_CREATE c;
  c.moveSet = 0;
  GM_GMK_BOULDER* w = gmGmkCreate<GM_GMK_BOULDER>(rec, x, y, c);
  if (!w) return nullptr;
  GM_OBJ_WORK* o = gmGmkObj(w);
  rockBody(o, &w->model);
  // Signed bytes, doubled: 20 becomes 40, and the range is -256 to 254.
  w->keep = rec ? 2.0f * float(int8_t(rec->param[0])) : 0.0f;
  w->threshold = rec ? 2.0f * float(int8_t(rec->param[1])) : 0.0f;
  // A trigger column 80 wide, from 40 above the boulder to 500 below it, to catch a player passing
  // underneath.
  rockBox(&w->so.box[2], 500, false);
  o->pos.z = gmDepthEntry(2);
  o->mapBox[0] = -28;
  o->mapBox[1] = -28;
  o->mapBox[2] = 28;
  o->mapBox[3] = 42;
  o->moveFlags &= ~kGmMoveNoMap;
  o->dispFlags |= 0x400000u;
  w->spin = uint16_t(gmRand());
  o->word[1].u = gmRand();
  w->target = gmObjHandle(gmPlyOfSlot(0) ? &gmPlyOfSlot(0)->obj : nullptr);
  w->cue = gsSndCueAlloc();
  // Null is the waiting state, and gmGmkBoulderTrigger tests for it.
  w->state = nullptr;
  o->main2 = gmGmkRunState<GM_GMK_BOULDER>;
  o->move = gmObjMove;
  o->draw = boulderDraw;
  o->task->destroy = boulderDestroy;
  return o;
}

void gmGmkBoulderTrigger(GM_HIT_BOX* own, GM_HIT_BOX*) {
  GM_OBJ_WORK* o = own ? own->owner : nullptr;
  if (!o) return;
  GM_GMK_BOULDER* w = gmGmkWork<GM_GMK_BOULDER>(o);
  // A boulder already falling or rolling ignores the touch, so the holder is tipped and the effect
  // spawned once.
  if (w->state) return;
  if (GM_OBJ_WORK* h = gmObjGet(w->holder)) gmGmkRockHolderTipStart(h);
  w->holder = {};
  rockEffect(kRockFxFall, o);
  boulderDrop(w);
}

void gmGmkBoulderFall(GM_GMK_BOULDER* w) {
  GM_OBJ_WORK* o = gmGmkObj(w);
  if (o->moveFlags & kGmMoveGround) {
    gsSndPlayCue(nullptr, "BigRock1", 0);
    rockShake(3.0f);
    boulderRollStart(w);
    return;
  }
  GM_OBJ_WORK* lead = boulderLead(w);
  // y grows downward: with the lead at 1000 the boulder gives up beyond 1512. It then stops
  // meeting the map, loses its protection from culling and has no state left.
  if (lead && o->pos.y - kBoulderGiveUp > lead->pos.y) {
    boulderRumbleStop(w);
    o->flags &= ~kGmObjNoCull;
    o->moveFlags |= kGmMoveNoMap;
    w->state = nullptr;
  }
}

void gmGmkBoulderRoll(GM_GMK_BOULDER* w) {
  GM_OBJ_WORK* o = gmGmkObj(w);
  GM_OBJ_WORK* lead = boulderLead(w);
  // Signed distance from boulder to lead. The cases below are tried in order and give an
  // acceleration and a speed cap, both counted in the rolling direction.
  const float d = lead ? lead->pos.x - o->pos.x : 0.0f;
  const float g = lead ? std::fabs(lead->groundSpeed) : 0.0f;
  if (w->direction == 0) w->direction = o->angle[2] >= 0x8000 ? 2 : 1;
  float a, cap;
  const bool passed = (w->direction == 1 && d < 0.0f) || (w->direction == 2 && d >= 0.0f);
  if (passed) {
    // The lead is behind the boulder now, so it rolls on at no more than 8.
    a = 0.1875f;
    cap = 8.0f;
    boulderRumbleStop(w);
  } else if (g < w->threshold) {
    a = 0.125f;
    cap = 16.0f;
  } else if (std::fabs(d) > std::max(2.0f * w->keep, kBoulderFar)) {
    // With keep at 40 the limit is 300. A lead 400 ahead at speed 10 lets the boulder gain 0.9375
    // a frame up to 18, and the rumble stops at this distance.
    a = 0.9375f;
    cap = g + 8.0f;
    boulderRumbleStop(w);
  } else {
    if (std::fabs(d) > w->keep) {
      // The same lead 200 ahead gives a cap of 12.5, a little faster than he is, so the gap
      // closes.
      a = 0.1875f;
      cap = g + 2.5f;
    } else {
      // At 30 ahead, inside keep, the boulder loses 0.1875 a frame and is cut to 8.5 at most, so a
      // lead who holds his speed draws away again.
      a = -0.1875f;
      cap = g - 1.5f;
    }
    // Started once; the flag stays set until a case above, a drop or the destroy stops the rumble.
    if (!w->vibrating) {
      gmGmkRumble(0, kGmGmkBoulderRumble, -1.0f);
      w->vibrating = 1;
    }
  }
  if (w->direction == 1) {
    w->spin = uint16_t(w->spin + 1000);
    o->groundSpeed = std::min(o->groundSpeed + a, cap);
  } else {
    w->spin = uint16_t(w->spin - 1000);
    // The mirror of the other direction: with a at 0.1875 and a cap of 12.5 the speed sinks toward
    // -12.5.
    o->groundSpeed = std::max(o->groundSpeed - a, -cap);
  }
  if (!(o->moveFlags & kGmMoveGround)) {
    boulderDrop(w);
    return;
  }
  // The hop lifts the drawing alone, so it does not disturb the ground test above. From the ground
  // about one frame in ten starts a hop of 32 to 47, with the rolling sound stopped until the
  // landing.
  if (w->hopOffset >= 0.0f) {
    w->hopOffset = 0.0f;
    if (gmRand() % 10 != 0) return;
    w->hopHeight = -float(32 + (gmRand() & 15));
    w->hopOffset = -2.0f;
    if (w->cue) gsSndStopCue(w->cue, 0);
    return;
  }
  // Rises by 2 a frame until past the target: with -32 the offset gets to -34. hopHeight then
  // becomes 0, which marks the way down, and the offset returns by 2 a frame to 0.
  if (w->hopHeight != 0.0f && w->hopOffset >= w->hopHeight) {
    w->hopOffset -= 2.0f;
    return;
  }
  w->hopHeight = 0.0f;
  w->hopOffset += 2.0f;
  if (w->hopOffset >= 0.0f) {
    gsSndPlayCue(nullptr, "BigRock1", 0);
    gmGmkCuePlay(&w->cue, "BigRock2");
    rockShake(3.0f);
  }
}

GM_OBJ_WORK* gmGmkRockDropperCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  GM_GMK_CREATE c;
  c.dispSet = kGmDispHidden;
  GM_GMK_ROCK_DROPPER* w = gmGmkCreate<GM_GMK_ROCK_DROPPER>(rec, x, y, c);
  if (!w) return nullptr;
  GM_OBJ_WORK* o = gmGmkObj(w);
  for (int i = 0; i < 3; ++i) gmGmkBoxOff(o, i);
  w->period = rec ? 60 * int32_t(int8_t(rec->param[0])) : 0;
  o->word[2].i = w->period;
  o->main2 = dropperMain;
  const float up = rec ? 2.0f * float(int8_t(rec->param[1])) : 0.0f;
  // The holder is asked for 64 below the point where the rocks start. With y 1000 and a byte of 10
  // the rocks start at 980 and the holder at 1044, which holderBase snaps to 1024.
  if (GM_OBJ_WORK* h = rockSpawn(kGmGmkRockHolderType, rec, x, y - up + 64.0f, 0)) {
    h->flags |= kGmObjNoCull;
    h->parent = gmObjHandle(o);
    w->holder = gmObjHandle(h);
  }
  return o;
}

GM_OBJ_WORK* gmGmkDropRockCreate(GM_EVT_REC* rec, float x, float y, int32_t extra) {
  GM_GMK_CREATE c;
  // The rock does not meet the map; gmGmkDropRockFall stops it by comparing its height with the
  // holder's.
  c.moveSet = kGmMoveGravity | kGmMoveNoMap;
  c.moveClear = 0;
  GM_GMK_DROP_ROCK* w = gmGmkCreate<GM_GMK_DROP_ROCK>(rec, x, y, c);
  if (!w) return nullptr;
  GM_OBJ_WORK* o = gmGmkObj(w);
  rockBody(o, &w->model);
  w->wait = extra != 0 ? 30 : 0;
  rockBox(&w->so.box[2], 40, true);
  o->pos.z = gmDepthEntry(2);
  o->dispFlags |= 0x400000u;
  o->word[1].u = gmRand();
  w->roll = uint16_t(gmRand());
  // The lowest bit of the random roll also picks the turning direction.
  w->rollSpeed = (w->roll & 1) ? -128 : 128;
  o->word[2].i = 0;
  w->state = gmGmkDropRockFall;
  o->main2 = gmGmkRunState<GM_GMK_DROP_ROCK>;
  o->move = gmObjMove;
  o->draw = dropRockDraw;
  return o;
}

void gmGmkDropRockFall(GM_GMK_DROP_ROCK* w) {
  GM_OBJ_WORK* o = gmGmkObj(w);
  GM_OBJ_WORK* h = gmObjGet(w->holder);
  // Without its holder it falls on, tipping nothing.
  if (!h) {
    w->holder = {};
    w->state = gmGmkDropRockAway;
    return;
  }
  if (o->pos.y < h->pos.y + 24.0f) return;
  if (GM_EFF_WORK* e = gmEffSpawnZone(kRockFxLand, o, kRockFxZone)) e->obj.parentOffset.z = gmDepthEntry(3);
  gsSndPlayCue(nullptr, "BigRock4", 0);
  // The rock may have fallen past the resting height within a frame, so it is put back on it.
  // Gravity and speed are then cleared, or it would sink during the wait.
  o->pos.y = h->pos.y + 24.0f;
  rockShake(1.0f);
  o->moveFlags &= ~kGmMoveGravity;
  o->speed.y = 0.0f;
  w->state = gmGmkDropRockWait;
}

void gmGmkDropRockWait(GM_GMK_DROP_ROCK* w) {
  GM_OBJ_WORK* o = gmGmkObj(w);
  ++o->word[2].i;
  // With a wait of 0 the rock leaves on the first call, with 30 on the thirtieth.
  if (o->word[2].i < w->wait) return;
  o->moveFlags |= kGmMoveGravity;
  o->word[2].i = 0;
  gmGmkRockHolderTipStart(gmObjGet(w->holder));
  w->holder = {};
  gsSndPlayCue(nullptr, "BigRock5", 0);
  w->state = gmGmkDropRockTumble;
}

void gmGmkDropRockTumble(GM_GMK_DROP_ROCK* w) {
  GM_OBJ_WORK* o = gmGmkObj(w);
  // 30 frames at 128 turn the roll by 3840 before the falling effect appears.
  w->roll = uint16_t(w->roll + w->rollSpeed);
  if (++o->word[2].i < kDropRockTumbleFrames) return;
  o->word[2].i = 0;
  if (GM_OBJ_WORK* e = rockEffect(kRockFxFall, o)) {
    e->pos.y = w->so.initY - 64.0f;
    w->effect = gmObjHandle(e);
  }
  w->state = gmGmkDropRockAway;
}

// The last state: nothing leads out of it, and the roll goes on at the same rate while the rock
// falls.
void gmGmkDropRockAway(GM_GMK_DROP_ROCK* w) {
  GM_OBJ_WORK* o = gmGmkObj(w);
  o->moveFlags |= kGmMoveGravity;
  w->roll = uint16_t(w->roll + w->rollSpeed);
}
