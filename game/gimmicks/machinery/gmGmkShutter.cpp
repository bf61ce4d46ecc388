/*
 * Moves shutter doors by counters held in gmGmkShutterState, which timer objects advance and doors
 * only read. A frame object spawns its door and links itself as the parent; each frame the door
 * works out its height from the counter, its start frame and its speed. Player contacts come in
 * through the door's hit boxes and either switch the solid, take a hit or break the door. Hits
 * taken are kept in byte 11 of the frame's event record, so a frame created again gives its door
 * only the hits that remain.
 */
#include "game/gimmicks/machinery/gmGmkShutter.h"

#include <algorithm>
#include <cmath>

#include "framework/gsSnd.h"
#include "game/gimmicks/common/gmGmkDebris.h"
#include "game/gimmicks/common/gmGmkPly.h"
#include "game/gimmicks/common/gmGmkSlotAnims.h"
#include "game/gimmicks/common/gmGmkSolidShape.h"
#include "game/manager/base/gmDepth.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmEvtLayer.h"
#include "game/objects/gmEvtMgr.h"
#include "game/objects/gmModelSet.h"
#include "game/objects/gmRand.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/base/gmPlyWork.h"
#include "graphics/qxMath.h"

GM_GMK_SHUTTER_STATE gmGmkShutterState;

namespace {

constexpr uint32_t kTimerActive = 0x1;
constexpr uint16_t kShutterRumble = 0x2000;
constexpr int32_t kShutterZoneRow = 4;
constexpr float kShutterGravity = 0.1640625f;

// Sizes of one door, relative to its own position. The numbers depend on each other: the first
// door starts at -30 with its foot 48 lower, so 18 units show below the frame's position. It
// travels 96 - 18 = 78 down to 48, where its top edge is level with the frame. A changed row must
// keep this relation of spawnDy, top and h.
struct DoorShape {
  float spawnDy;
  int16_t first[4];
  int16_t third[4];
  uint16_t w, h;
  int16_t left, top;
  int32_t model;
  int32_t matAnim;
  int32_t damaged[3];  // models for 3 or more, 2 and 1 hits left
};
constexpr DoorShape kDoorShapes[4] = {
    {-30, {-48, -48, 48, 48}, {-32, -48, 32, 48}, 64, 96, -32, -48, 3, 3, {5, 4, 3}},
    {-46, {-48, -64, 48, 64}, {-32, -64, 32, 64}, 64, 128, -32, -64, 6, 4, {8, 7, 6}},
    {-62, {-48, -96, 48, 96}, {-32, -96, 32, 96}, 64, 160, -32, -80, 9, 5, {11, 10, 9}},
    {-30, {}, {-40, -48, 40, 48}, 64, 96, -32, -48, 2, 2, {2, 2, 2}},
};

int32_t shutterCounterIndex(uint8_t b) { return std::min<int32_t>(b, kGmGmkShutterCounters - 1); }
// Byte 11 has two uses: in a timer's record it marks the counter as already cleared, in a frame's
// record it counts the hits taken from the door.
uint8_t& recByte11(GM_EVT_REC* rec) { return reinterpret_cast<uint8_t*>(rec)[11]; }

GM_PLY_WORK* shutterPlayer(GM_HIT_BOX* other) {
  GM_OBJ_WORK* po = other ? other->owner : nullptr;
  return po && po->kind == kGmObjKindPlayer ? gmPlyWork(po) : nullptr;
}
bool shutterLinked(const GM_PLY_WORK* p) { return (p->mode & kGmPlyMdCoopHold) != 0; }
bool shutterSuper(const GM_PLY_WORK* p) { return (p->status & kGmPlyStSuper) != 0; }
bool shutterRival(const GM_PLY_WORK* p) { return p->kind == 2; }

void shutterMatDraw(GM_OBJ_WORK* obj) {
  gmGmkMatAnimAt(obj->model, float(gmStageFrame));
  gmObjDraw(obj);
}

void shutterModel(GM_OBJ_WORK* o, GM_MODEL* own, int32_t model, int32_t matAnim) {
  int32_t count = 0;
  const GM_MODEL* set = gmModelSetKept(kGmGmkShutterModelSlot, &count);
  if (GM_MODEL* m = gmGmkAttachModel(o, own, set, count, model, -1)) {
    gmGmkBindSlotMatAnims(m, kGmGmkShutterMatSlot);
    gmGmkSelectMatAnim(m, matAnim);
  }
}

void shutterSolid(GM_STAGE_OBJ_WORK* so, uint16_t w, uint16_t h, int16_t left, int16_t top) {
  GM_SOLID& s = so->solid;
  s.owner = &so->obj;
  s.width = w;
  s.height = h;
  s.boxLeft = left;
  s.boxTop = top;
  gmGmkSolidBlock(&s);
}

// ---- timers ----

// A waiting timer starts when a player passes it (`byPlayer`) or on the
// race's signal. Every waiting timer starts on the signal, but only the
// crushing door's timer (`takesSignal`) uses it up: an ordinary timer that
// happened to be in view first would otherwise leave the door the race
// closes open, and the lead of a lost race held in front of it.
void timerRun(GM_OBJ_WORK* o, int32_t* counter, int32_t limit, bool byPlayer, bool takesSignal) {
  if (*counter > limit) return;
  if (o->word[0].u & kTimerActive) {
    // The count saturates: at a limit of 1200 the next step gives 1201, which is put back to 1200,
    // and the timer gives up its hold against culling.
    if (++*counter > limit) {
      *counter = limit;
      o->flags &= ~kGmObjNoCull;
    }
    return;
  }
  bool start = false;
  if (byPlayer) {
    if (GM_PLY_WORK* lead = gmPlyOfSlot(0)) start = lead->obj.pos.x > o->pos.x;
    // The partner counts only in online play below stage 28, and only
    // when there is one.
    if (!start && (gmGameFlags & kGmGfOnline) && gmStageNo < 28) {
      if (GM_PLY_WORK* partner = gmPlyOfSlot(1)) start = partner->obj.pos.x > o->pos.x;
    }
  }
  if (!start && gmGmkShutterState.trigger) {
    if (takesSignal) gmGmkShutterState.trigger = 0;
    start = true;
  }
  // NoCull keeps a started timer counting after the view has left it; without it the counter, and
  // the doors that read it, could stop halfway.
  if (start) o->word[0].u |= kTimerActive, o->flags |= kGmObjNoCull;
}

void timerMain(GM_OBJ_WORK* o) {
  const GM_EVT_REC* rec = gmStageObj(o)->rec;
  timerRun(o, &gmGmkShutterState.counter[shutterCounterIndex(rec ? rec->param[3] : 0)], kGmGmkShutterCounterMax,
           true, false);
}

void timer2Main(GM_OBJ_WORK* o) {
  const GM_EVT_REC* rec = gmStageObj(o)->rec;
  timerRun(o, &gmGmkShutterState.counter2, kGmGmkShutterCounter2Max, rec && rec->flags != 0, true);
}

GM_OBJ_WORK* timerCreate(GM_EVT_REC* rec, float x, float y, bool second) {
  GM_GMK_CREATE c;
  c.objSet = 0x2120;
  c.dispSet = kGmDispHidden;
  GM_STAGE_OBJ_WORK* so = gmGmkCreateObj(rec, x, y, sizeof(GM_STAGE_OBJ_WORK), c);
  if (!so) return nullptr;
  GM_OBJ_WORK* o = &so->obj;
  // The race's signal is left alone: it may have been given before the
  // timer came into view, and a stale one is gone with the stage's start.
  if (rec && recByte11(rec) == 0) {
    // Cleared on the first creation only. While byte 11 stays 1, a timer made again leaves the
    // counter as it was, so a door that has closed does not open.
    if (second) gmGmkShutterState.counter2 = 0;
    else gmGmkShutterState.counter[shutterCounterIndex(rec->param[3])] = 0;
    recByte11(rec) = 1;
  }
  o->main2 = second ? timer2Main : timerMain;
  return o;
}

// ---- doors ----

GM_GMK_SHUTTER_DOOR* doorOf(GM_HIT_BOX* own) {
  return own && own->owner ? gmGmkWork<GM_GMK_SHUTTER_DOOR>(own->owner) : nullptr;
}
// The hits are kept in the frame's record, not in the door's. If the frame is gone this gives null
// and the callers skip the write.
GM_EVT_REC* doorFrameRec(GM_GMK_SHUTTER_DOOR* w) {
  GM_OBJ_WORK* frame = gmObjGet(gmGmkObj(w)->parent);
  return frame ? gmStageObj(frame)->rec : nullptr;
}
// The door's own cue player is the object's (freed by its destroy).
void doorCueStop(GM_GMK_SHUTTER_DOOR* w) {
  if (GS_SND_CUE* cue = gmGmkObj(w)->cue) gsSndStopCue(cue, 0);
}

int32_t doorCounter(const GM_GMK_SHUTTER_DOOR* w) {
  return w->index == 3 ? gmGmkShutterState.counter2 : gmGmkShutterState.counter[w->counter];
}

// Counter frames from the start to closed. A travel of 78 at speed 4 gives 19.5 + 1, cut to 20:
// after 19 frames the door is at 76, and frame 20 sets the end exactly. The speed must not be 0,
// so doorCreate turns a 0 byte into 4 and doorMain ignores an override of 0.
void doorSteps(GM_GMK_SHUTTER_DOOR* w) { w->steps = int32_t((w->endY - w->startY) / w->speed + 1.0f); }

// The height comes from the counter, not from adding up steps, so a door created late takes its
// proper place on its first run. A new speed is taken before the step count is read, because it
// changes that count.
void doorMain(GM_GMK_SHUTTER_DOOR* w) {
  GM_OBJ_WORK* o = gmGmkObj(w);
  if (w->index == 3 && gmGmkShutterState.speedOverride != 0.0f) {
    w->speed = gmGmkShutterState.speedOverride;
    doorSteps(w);
    gmGmkShutterState.speedOverride = 0.0f;
  }
  const int32_t c = doorCounter(w), s = w->startFrame, n = w->steps;
  const float before = o->pos.y;
  if (c <= s) {
    doorCueStop(w);
  } else if (c < s + n) {
    o->pos.y = std::min(w->startY + float(c - s) * w->speed, w->endY);
    if (!w->movingCue) {
      gmGmkCuePlay(o, "Shutter01");
      w->movingCue = 1;
    }
  } else {
    o->pos.y = w->endY;
    w->so.stageFlags |= 0x2000;
    doorCueStop(w);
    if (!w->closedCue) {
      gsSndPlayCue(nullptr, "Shutter02", 0);
      w->closedCue = 1;
    }
  }
  o->moveDisp.y = o->pos.y - before;
}

void doorDebris(GM_GMK_SHUTTER_DOOR* w, float playerVx) {
  GM_OBJ_WORK* o = gmGmkObj(w);
  const int32_t n = gmGmkShutterDebrisCount(w->index);
  const DoorShape& sh = kDoorShapes[w->index];
  int32_t count = 0;
  const GM_MODEL* set = gmModelSetKept(kGmGmkShutterModelSlot, &count);
  // The force of the blow from 0 to 1, full from a speed of 15. At 7.5 a top piece gets 2 + (8 -
  // 2) x 0.5 = 5; at 0 each piece still gets 2.
  const float t = std::min(std::fabs(playerVx), 15.0f) / 15.0f;
  for (int32_t k = 0; k < n; ++k) {
    // Two columns of pieces down the door, thrown up and away from the
    // hitter, the upper ones harder.
    const int32_t rows = (n + 1) / 2;
    const float dx = (k & 1) ? 12.0f : -12.0f;
    // The lowest door has 10 pieces, so its 5 rows lie at -40, -20, 0, 20 and 40. The max keeps
    // the divisor above 0.
    const float dy = float(sh.top + 8) + float((k / 2) * (sh.h - 16)) / float(std::max(rows - 1, 1));
    const int32_t spread = 0x800;
    const float full = 8.0f - float(k / 2) * 0.5f, rest = 2.0f;
    const float rx = float(int32_t(gmRand() & 15) - 7), ry = float(int32_t(gmRand() & 15) - 7);
    GM_GMK_DEBRIS* d = gmGmkDebrisCreate(set, count, 12 + k % 3, o->pos.x + dx + rx, o->pos.y + dy + ry, o->pos.z);
    if (!d) continue;
    GM_OBJ_WORK* p = &d->obj;
    // 0xE000 points up and to the right, as y grows downward, with a spread of 0x800 either way.
    // For a hitter on the right it is mirrored: 0x8000 - 0xE000 wraps to 0xA000, up and to the
    // left.
    uint16_t a = uint16_t(0xE000 + int32_t(gmRand() % uint32_t(2 * spread + 1)) - spread);
    if (w->fromRight) a = uint16_t(0x8000 - a);
    const float v = rest + (full - rest) * t;
    p->speed.x = qxCosAngle(a) * v;
    p->speed.y = qxSinAngle(a) * v;
    p->moveFlags |= kGmMoveGravity;
    for (int i = 0; i < 3; ++i) d->spin[i] = int16_t(int32_t(gmRand() & 0x3FF) - 512);
    p->pos.z += float(int32_t(gmRand() % 17) - 8);
    // Frames until the fall speed reaches 5 at kShutterGravity, plus 40. A piece that starts
    // upward at 5 needs 10 / 0.1640625, about 61, and lives 100 after the cut.
    d->life = std::min(int32_t(40.0f + (5.0f - p->speed.y) / kShutterGravity), 140);
  }
}

// Callers set fromRight and hits first: the debris takes its side from fromRight, and 0 hits stop
// later contacts from acting on the door. Without a player the pieces fly at their lowest speed.
void doorBreak(GM_GMK_SHUTTER_DOOR* w, GM_PLY_WORK* p) {
  GM_OBJ_WORK* o = gmGmkObj(w);
  w->so.solid.owner = nullptr;
  o->flags |= kGmObjDefeated;
  o->dispFlags |= kGmDispHidden;
  gsSndPlayCue(nullptr, "Shutter04", 0);
  if (p && p->slot < 2) gmGmkRumble(p->slot, kShutterRumble, 30.0f);
  doorDebris(w, p ? p->obj.speed.x : 0.0f);
  if (GM_EFF_WORK* e = gmEffSpawnZone(1, o, kShutterZoneRow)) e->obj.flags |= 0x80010;
  if (GM_OBJ_WORK* spark = gmObjGet(w->spark)) spark->flags |= kGmObjKill;
}

// Taken by a co-op-linked, super or rival player at once.
void doorBreakAtOnce(GM_GMK_SHUTTER_DOOR* w, GM_PLY_WORK* p) {
  w->hits = 0;
  // Marks all hits as taken, so baseCreate finds none left and does not spawn the door again.
  if (GM_EVT_REC* rec = doorFrameRec(w)) recByte11(rec) = uint8_t(gmGmkShutterHits(rec->param[1]));
  doorBreak(w, p);
}

void doorSpark(GM_GMK_SHUTTER_DOOR* w) {
  if (gmObjGet(w->spark)) return;
  GM_OBJ_WORK* o = gmGmkObj(w);
  if (GM_EFF_WORK* e = gmEffSpawnZone(3, o, kShutterZoneRow)) {
    e->obj.flags |= 0x80010;
    e->obj.pos.z += 32.0f;
    w->spark = e->obj.handle;
  }
}

void doorBox(GM_HIT_BOX& b, const int16_t r[4]) {
  b.attackMask = 0;
  b.guardMask = 0xFFFE;
  b.strength = 0;
  b.resistance = 0;
  b.flags |= kGmHitActive;
  gmHitBoxInit(&b, r[0], r[1], r[2], r[3]);
}

GM_GMK_SHUTTER_DOOR* doorCreate(GM_EVT_REC* rec, float x, float y, int32_t index) {
  GM_GMK_CREATE c;
  c.moveSet = 0x2100;
  c.dispSet = 0x400000;
  c.objSet = kGmObjNoCull;
  GM_GMK_SHUTTER_DOOR* w = gmGmkCreate<GM_GMK_SHUTTER_DOOR>(rec, x, y, c);
  if (!w) return nullptr;
  GM_OBJ_WORK* o = gmGmkObj(w);
  const DoorShape& sh = kDoorShapes[index];
  w->index = index;
  shutterModel(o, &w->model, sh.model, sh.matAnim);
  o->draw = shutterMatDraw;
  o->pos.z = gmDepthSecondPlay();
  shutterSolid(&w->so, sh.w, sh.h, sh.left, sh.top);
  // Only the body box, box 2, is turned on here. The crusher keeps to that one;
  // gmGmkShutterDoorCreate turns on the other two.
  for (GM_HIT_BOX& b : w->so.box) b.flags &= ~kGmHitActive;
  doorBox(w->so.box[2], sh.third);
  const uint8_t speed = rec ? rec->param[0] : 0;
  w->speed = speed ? float(speed) : 4.0f;
  w->startFrame = rec ? rec->param[2] : 0;
  w->counter = shutterCounterIndex(rec ? rec->param[3] : 0);
  w->startY = y;
  w->endY = y + float(sh.h) - 18.0f;
  doorSteps(w);
  w->state = doorMain;
  o->main2 = gmGmkRunState<GM_GMK_SHUTTER_DOOR>;
  return w;
}

GM_OBJ_WORK* baseCreate(GM_EVT_REC* rec, float x, float y, bool crusher) {
  GM_GMK_CREATE c;
  c.moveSet = 0x2100;
  c.dispSet = 0x400010;
  struct Frame {
    GM_STAGE_OBJ_WORK so;
    GM_MODEL model;
  };
  Frame* w = gmGmkCreate<Frame>(rec, x, y, c);
  if (!w) return nullptr;
  GM_OBJ_WORK* o = gmGmkObj(w);
  shutterModel(o, &w->model, crusher ? 1 : 0, crusher ? 1 : 0);
  o->draw = shutterMatDraw;
  w->so.stageFlags |= 0x4000;
  o->pos.z = gmDepthSecondPlay();
  shutterSolid(&w->so, 64, 64, -32, -64);
  const uint16_t flags = rec ? rec->flags : 0;
  uint8_t param[4] = {};
  if (rec) std::copy(rec->param, rec->param + 4, param);
  GM_OBJ_WORK* door = nullptr;
  if (crusher) {
    door = gmEvtSpawnObj(kGmGmkShutterCrusherType, x, y + kDoorShapes[3].spawnDy, flags, param, 0);
  } else {
    // gmGmkShutterDoorCreate makes the same choice from the flags passed on here. Both must agree,
    // or the door is placed for one height and built with another. Flags 3 give index 2.
    const int32_t index = (flags & 0x2) ? 2 : (flags & 0x1) ? 1 : 0;
    const int32_t hits = gmGmkShutterHits(param[1]);
    const int32_t taken = rec ? recByte11(rec) : 0;
    // With 3 hits in all and 1 taken the door comes back with 2; with 3 taken none is spawned and
    // the passage stays open.
    if (hits > taken) {
      door = gmEvtSpawnObj(kGmGmkShutterDoorType, x, y + kDoorShapes[index].spawnDy, flags, param, hits - taken);
    }
  }
  // Linked after the spawn call, so the door's create function cannot look up the frame yet and
  // gets its hits as extra.
  if (door) door->parent = o->handle;
  return o;
}

}  // namespace

void gmGmkShutterSignal(int32_t trigger, float speed) {
  gmGmkShutterState.trigger = trigger;
  gmGmkShutterState.speedOverride = speed;
}

void gmGmkShutterReset() { gmGmkShutterState = GM_GMK_SHUTTER_STATE{}; }

int32_t gmGmkShutterHits(uint8_t param) { return std::clamp<int32_t>(param, 1, 10); }
int32_t gmGmkShutterDebrisCount(int32_t index) { return index >= 0 && index < 3 ? 10 + index : 0; }

GM_OBJ_WORK* gmGmkShutterTimerCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  return timerCreate(rec, x, y, false);
}
GM_OBJ_WORK* gmGmkShutterTimer2Create(GM_EVT_REC* rec, float x, float y, int32_t) {
  return timerCreate(rec, x, y, true);
}
GM_OBJ_WORK* gmGmkShutterBaseCreate(GM_EVT_REC* rec, float x, float y, int32_t) { return baseCreate(rec, x, y, false); }
GM_OBJ_WORK* gmGmkShutterBase2Create(GM_EVT_REC* rec, float x, float y, int32_t) {
  return baseCreate(rec, x, y, true);
}

GM_OBJ_WORK* gmGmkShutterDoorCreate(GM_EVT_REC* rec, float x, float y, int32_t extra) {
  const uint16_t flags = rec ? rec->flags : 0;
  const int32_t index = (flags & 0x2) ? 2 : (flags & 0x1) ? 1 : 0;
  GM_GMK_SHUTTER_DOOR* w = doorCreate(rec, x, y, index);
  if (!w) return nullptr;
  const DoorShape& sh = kDoorShapes[index];
  w->hits = std::clamp<int32_t>(extra, 1, 10);
  w->so.box[2].onDefence = gmGmkShutterHit;
  // Reaches 16 units further out than the solid on both sides, so a player who may pass meets this
  // box before the wall and gmGmkShutterPushBox can drop the solid.
  GM_HIT_BOX& first = w->so.box[0];
  doorBox(first, sh.first);
  first.group = 2;
  first.hitGroups = 1u << 5;
  first.onDefence = gmGmkShutterPushBox;
  GM_HIT_BOX& second = w->so.box[1];
  doorBox(second, sh.third);
  second.attackMask = 2;
  second.strength = 5;
  second.group = 0;
  second.hitGroups = 1u << 4;
  second.accept = gmGmkShutterRivalTouch;
  return gmGmkObj(w);
}

GM_OBJ_WORK* gmGmkShutterCrusherCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  GM_GMK_SHUTTER_DOOR* w = doorCreate(rec, x, y, 3);
  if (!w) return nullptr;
  w->so.box[2].onDefence = gmGmkShutterCrush;
  return gmGmkObj(w);
}

// Sets or clears the solid's owner at each player contact, so a player who may not pass makes the
// door solid again. A super player passes from a speed of 4 in either direction. The test for 0
// hits keeps a broken door from turning solid at the next touch.
void gmGmkShutterPushBox(GM_HIT_BOX* own, GM_HIT_BOX* other) {
  GM_GMK_SHUTTER_DOOR* w = doorOf(own);
  GM_PLY_WORK* p = shutterPlayer(other);
  if (!w || !p) return;
  const bool passes = shutterLinked(p) || shutterRival(p) || (shutterSuper(p) && std::fabs(p->obj.speed.x) >= 4.0f);
  w->so.solid.owner = passes || w->hits == 0 ? nullptr : gmGmkObj(w);
}

// Linked, super and rival players break the door whatever their motion. Others need one of the
// listed motions and must not be rising, or the contact does nothing.
void gmGmkShutterHit(GM_HIT_BOX* own, GM_HIT_BOX* other) {
  GM_GMK_SHUTTER_DOOR* w = doorOf(own);
  GM_PLY_WORK* p = shutterPlayer(other);
  if (!w || !p || w->hits == 0) return;
  GM_OBJ_WORK* o = gmGmkObj(w);
  w->hitter = p->obj.handle;
  w->fromRight = p->obj.pos.x > o->pos.x ? 1 : 0;
  if (shutterLinked(p) || shutterSuper(p) || shutterRival(p)) {
    doorBreakAtOnce(w, p);
    return;
  }
  const int32_t m = p->motion;
  const bool spin = m == 26 || m == 27 || m == 29 || m == 30;
  if (!(spin || m == 31 || m == 39) || p->obj.speed.y < 0.0f) return;
  if (spin) p->obj.moveFlags |= 0x10;
  gmGmkPly().rebound(p);
  doorSpark(w);
  const float away = m == 31 ? 2.0f : 4.0f;
  // Set after the rebound, so this is the speed the player leaves with. On a last hit doorBreak
  // reads it too: the debris is thrown by this 2 or 4, not by the speed of the approach.
  p->obj.speed.x = w->fromRight ? away : -away;
  w->hits = std::max(w->hits - 1, 0);
  const DoorShape& sh = kDoorShapes[w->index];
  const int32_t model = sh.damaged[w->hits >= 3 ? 0 : w->hits == 2 ? 1 : 2];
  shutterModel(o, &w->model, model, sh.matAnim);
  if (GM_EVT_REC* rec = doorFrameRec(w)) {
    // Total minus left: with 5 in all and 3 left, byte 11 becomes 2, and a new frame gives its
    // door 5 - 2 = 3.
    recByte11(rec) = uint8_t(std::max(gmGmkShutterHits(rec->param[1]) - w->hits, 0));
  }
  if (w->hits > 0) {
    gsSndPlayCue(nullptr, "Shutter03", 0);
  } else {
    doorBreak(w, p);
  }
}

// Returns 1 whether or not the door breaks. Box 2 covers the same area, but a rival touching both
// breaks the door once, as the first contact leaves hits at 0.
int gmGmkShutterRivalTouch(GM_HIT_BOX* own, GM_HIT_BOX* other) {
  GM_GMK_SHUTTER_DOOR* w = doorOf(own);
  GM_PLY_WORK* p = shutterPlayer(other);
  if (w && p && shutterRival(p) && w->hits > 0) {
    w->hitter = p->obj.handle;
    w->fromRight = p->obj.pos.x > gmGmkObj(w)->pos.x ? 1 : 0;
    doorBreakAtOnce(w, p);
  }
  return 1;
}

void gmGmkShutterCrush(GM_HIT_BOX* own, GM_HIT_BOX* other) {
  GM_PLY_WORK* p = shutterPlayer(other);
  if (own && own->owner && p) gmGmkPly().changeState(p, 23);
}
