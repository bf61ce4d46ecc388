/*
 * Runs a sand pit from one shared body, the blocks that close it and two kinds of touch area.
 * Creating a block fetches the body, spawning it if none is live, and may set its place, speed or
 * level. The block then waits for the players, and bit 0 of its record's flags decides whether its
 * drop starts the pour or only makes the block the body's parent. The body goes through pour,
 * ramp, rise and fade by swapping its state pointer, which its main calls once per step. Smaller y
 * is higher, so a rise is a negative speed.y and the sand stops once its y is less than level.
 */
#include "game/gimmicks/zone/gmGmkSandTank.h"

#include <algorithm>
#include <cmath>

#include "framework/gsSnd.h"
#include "framework/gsTask.h"
#include "framework/kyMotion.h"
#include "game/gimmicks/common/gmGmkSecondModel.h"
#include "game/gimmicks/common/gmGmkSlotAnims.h"
#include "game/gimmicks/common/gmGmkSolidShape.h"
#include "game/gimmicks/common/gmGmkTouchBox.h"
#include "game/manager/base/gmDepth.h"
#include "game/manager/play/gmGameCamera.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmEvtLayer.h"
#include "game/objects/gmEvtMgr.h"
#include "game/objects/gmMapColl.h"
#include "game/objects/gmModelSet.h"
#include "game/objects/gmObjSys.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/base/gmPlyWork.h"

namespace {

constexpr float kTankNoLevel = -1.0e30f;  // a body whose level was never set keeps rising
constexpr int32_t kTankRampFrames = 29;
constexpr uint32_t kTankOutFlags = 0x1300400;
constexpr uint32_t kTankStreamStart = 0x401024;
constexpr uint32_t kTankSolidBorrowed = 0x8000000;
constexpr float kTankPlugRise = 80.0f;

GM_GMK_ONE<GM_GMK_SAND_TANK> gSandTank;

// Decides whether slot 1 is looked at as well; everywhere else in this code only the player in
// slot 0 counts.
bool tankOnlineCoop() { return gmIsOnlinePlay() && gmStageNo < 28; }

// Sets the speed that tankBodyMain steps surfaceFrame by and mirrors it to the model. It does not
// touch speed.y, so a caller that changes the rise must set both.
void tankSetSpeed(GM_GMK_SAND_TANK* w, float v) {
  w->surfaceSpeed = v;
  if (GM_MODEL* m = w->so.obj.model) m->texAnimSpeed = v;
}

// Ends the rise: snaps the surface to level, because the last step may have overshot it, and hands
// over to the fade. word[1] keeps the speed at this moment so that the fade can take it down in 60
// equal parts.
void tankStop(GM_GMK_SAND_TANK* w) {
  GM_OBJ_WORK* o = gmGmkObj(w);
  o->pos.y = w->level;
  o->word[2].i = 60;
  o->word[1].f = w->surfaceSpeed;
  o->speed.y = -0.0f;
  o->moveFlags |= kGmMoveNoMoveCb;
  w->streamFlags |= 0x8000000u;
  w->streamAlpha = 1.0f;
  w->stream.colorMul[3] = 1.0f;
  w->state = gmGmkSandTankFade;
  gmGmkCueRelease(&o->cue);
}

void tankBodyMain(GM_OBJ_WORK* o) {
  GM_GMK_SAND_TANK* w = gmGmkWork<GM_GMK_SAND_TANK>(o);
  // The surface animation steps with the game; a paused surface stands.
  if (!(o->dispFlags & (kGmDispFrozen | kGmDispHeld))) {
    w->surfaceFrame += w->surfaceSpeed * gmObjSys.timeStep;
    // After its first pass the surface repeats from frame 60.
    if (o->model && o->model->motion) {
      const float len = kyMatAnimLastFrame(o->model->motion) - kyMatAnimFirstFrame(o->model->motion);
      // Subtracting the length less 60 keeps the fraction: with a length of 180, frame 181 becomes
      // 61. A length of 60 or less is left alone, as the subtraction would not move the frame
      // back.
      if (len > kGmGmkSandTankRiseFrame && w->surfaceFrame >= len) w->surfaceFrame -= len - kGmGmkSandTankRiseFrame;
    }
  }
  if (w->state) w->state(w);
  // The stream follows the surface at streamOffset but goes no lower than 416 below the view's
  // top, even while the surface is still far beneath the view.
  w->streamPos.y = std::min(o->pos.y + w->streamOffset, gmScrollOriginY() + 416.0f);
  // Both players out of play: the sand stops at the view's top.
  GM_PLY_WORK* p = gmPlyOfSlot(0);
  const bool leadOut = !p || (p->status & kTankOutFlags);
  if (leadOut && tankOnlineCoop()) p = gmPlyOfSlot(1);
  // The new level lies below a surface that is above the view, so the next call of
  // gmGmkSandTankRising finds it passed and stops there. The other states do not read level.
  if (leadOut && (!p || (p->status & kTankOutFlags)) && gmScrollOriginY() > o->pos.y) w->level = gmScrollOriginY();
}

void tankBodyDraw(GM_OBJ_WORK* o) {
  GM_GMK_SAND_TANK* w = gmGmkWork<GM_GMK_SAND_TANK>(o);
  if (GM_MODEL* m = o->model) {
    m->texAnimSpeed = 0.0f;  // the main steps the frame
    m->texAnimFrame = w->surfaceFrame;
  }
  gmObjDraw(o);
  if (!gmGmkSecondModelLive(&w->stream) || (w->streamFlags & kGmDispHidden)) return;
  // Bits 0x30 come from the body and the rest from the stream. The local copy keeps streamFlags
  // unchanged by the draw.
  uint32_t flags = (w->streamFlags & ~0x30u) | (o->dispFlags & 0x30u);
  gmModelDraw(&w->streamPos, &w->stream, o->angle, &w->streamScale, &flags);
}

// Releases the stream's animations here because the stream is a second model beside the object's
// own, and clears the shared body pointer so that gmGmkSandTankBodyGet can spawn a new one.
void tankBodyDestroy(GS_TASK_HEAD* head) {
  if (auto* o = static_cast<GM_OBJ_WORK*>(head->extra)) {
    gmModelReleaseAnims(&gmGmkWork<GM_GMK_SAND_TANK>(o)->stream);
    gSandTank.forget(o);
  }
  gmStageObjRelease(head);
}

// A player who does not count for the block: missing, carried, or in state
// 31, 33 or 73.
bool tankPlayerOut(const GM_PLY_WORK* p) {
  return !p || (p->status & kGmPlyStCarried) || p->state == 31 || p->state == 33 || p->state == 73;
}

// Falls 4 per call whatever the time step. From 80 above, 20 calls reach the target exactly and
// the 21st passes it, snaps back, ends the drop and spawns the effect.
void plugDrop(GM_OBJ_WORK* o) {
  GM_GMK_SAND_PLUG* w = gmGmkWork<GM_GMK_SAND_PLUG>(o);
  o->pos.y += 4.0f;
  if (o->pos.y <= w->target) return;
  o->pos.y = w->target;
  o->main2 = nullptr;
  gmEffSpawnZone(25, o, 2);
}

void plugSolidOn(GM_GMK_SAND_PLUG* w) { w->so.solid.owner = gmGmkObj(w); }

// Runs once, since it replaces plugWait as main2. The solid is switched on before the fall begins,
// so the way is shut while the block is still moving.
void plugTrigger(GM_GMK_SAND_PLUG* w) {
  GM_OBJ_WORK* o = gmGmkObj(w);
  GM_GMK_SAND_TANK* body = gmGmkSandTankBodyGet();
  o->main2 = plugDrop;
  plugSolidOn(w);
  w->target = o->pos.y + kTankPlugRise;
  GM_EVT_REC* rec = w->so.rec;
  if (body) {
    if (rec && (rec->flags & 0x1)) {
      gmGmkObj(body)->parent = gmObjHandle(o);
    } else {
      gmGmkSandTankPour(body);
      gmGmkObj(body)->parent = {};
    }
  }
  // The high byte 1 marks the block as dropped and the low byte is kept: 0x0003 becomes 0x0103.
  // gmGmkSandTankPlugCreate reads it back when the block is created again.
  if (rec) rec->last = uint16_t((rec->last & 0xFF) | 0x100);
  gsSndPlayCue(nullptr, "SandTrank01", 0);
}

void plugWait(GM_OBJ_WORK* o) {
  GM_PLY_WORK* lead = gmPlyOfSlot(0);
  if (!lead) return;
  const float at = o->pos.x + 40.0f;
  bool passed;
  if (tankOnlineCoop()) {
    GM_PLY_WORK* second = gmPlyOfSlot(1);
    if (!second) return;
    const bool leadOut = tankPlayerOut(lead), secondOut = tankPlayerOut(second);
    // A player who is out does not hold the block up, but at least one who still counts must have
    // passed. With both out it stays open.
    passed = (leadOut || lead->obj.pos.x >= at) && (secondOut || second->obj.pos.x >= at) && !(leadOut && secondOut);
  } else {
    passed = lead->obj.pos.x >= at;
  }
  if (passed) plugTrigger(gmGmkWork<GM_GMK_SAND_PLUG>(o));
}

// Builds a hidden object whose only use is box 2, from x0 to x1 and 32 high above y. The ends are
// sorted, so x1 may lie left of x0. The caller stores its value in word[1] afterwards.
GM_STAGE_OBJ_WORK* tankAreaCreate(GM_EVT_REC* rec, float x, float y, int16_t x0, int16_t x1, GM_HIT_FUNC hit) {
  GM_GMK_CREATE c;
  c.dispSet = kGmDispHidden;
  GM_STAGE_OBJ_WORK* so = gmGmkCreateObj(rec, x, y, sizeof(GM_STAGE_OBJ_WORK), c);
  if (!so) return nullptr;
  GM_OBJ_WORK* o = &so->obj;
  gmGmkBoxOff(o, 0);
  gmGmkBoxOff(o, 1);
  GM_HIT_BOX& b = so->box[2];
  gmHitBoxSet(&b, std::min(x0, x1), -32, std::max(x0, x1), 0, -500, 500);
  gmGmkTouchBox(&b, 0, 0, hit);
  if (!tankOnlineCoop()) {
    for (GM_HIT_BOX& box : so->box) {
      box.group = 6;
      box.hitGroups = 0x2;
    }
    for (GM_HIT_BOX& box : so->box2) box.flags &= ~kGmHitActive;
    o->collide = nullptr;
  }
  o->main2 = nullptr;
  return so;
}

}  // namespace

GM_GMK_SAND_TANK* gmGmkSandTank() { return gSandTank.get(); }

// The create function registers the body itself, so the result is read from gSandTank; the type
// test rejects a spawn that gave some other object.
GM_GMK_SAND_TANK* gmGmkSandTankBodyGet() {
  if (GM_GMK_SAND_TANK* w = gSandTank.get()) return w;
  const uint8_t none[4] = {};
  GM_OBJ_WORK* o = gmEvtSpawnObj(kGmGmkSandTankBodyType, 0.0f, float(gmCameraBounds().bottom), 0, none, 0);
  return o && gmGmkType(o) == kGmGmkSandTankBodyType ? gSandTank.get() : nullptr;
}

GM_OBJ_WORK* gmGmkSandTankBodyCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  GM_GMK_CREATE c;
  c.objSet = kGmObjNoCull;
  // Created frozen, so surfaceFrame stands still until the pour reaches the surface.
  c.dispSet = 0x400004u | kGmDispFrozen;
  GM_GMK_SAND_TANK* w = gmGmkCreate<GM_GMK_SAND_TANK>(rec, x, y, c);
  if (!w) return nullptr;
  GM_OBJ_WORK* o = gmGmkObj(w);
  o->task->destroy = tankBodyDestroy;
  for (int i = 0; i < 3; ++i) gmGmkBoxOff(o, i);
  int32_t count = 0;
  const GM_MODEL* set = gmModelSetKept(kGmGmkSandTankModelSlot, &count);
  if (GM_MODEL* m = gmGmkAttachModel(o, &w->model, set, count, 0, -1)) {
    m->drawFlagsB |= 0x2000000u;
    gmGmkBindSlotMatAnims(m, kGmGmkSandTankMatSlot);
    gmGmkSelectMatAnim(m, 0);
  }
  o->pos.z = gmDepthEntry(4);
  GM_SOLID& s = w->so.solid;
  s.owner = o;
  s.flags |= kTankSolidBorrowed;
  // The solid spans 224 to each side with its top at pos.y, so pos.y is the height players stand
  // on.
  s.boxLeft = -224;
  s.boxTop = 0;
  s.width = 448;
  s.height = 64;
  gmGmkSolidBlock(&s);
  gmGmkSecondModel(&w->stream, set, count, 1, kGmGmkSandTankMatSlot, 1);
  w->streamFlags = kTankStreamStart;
  w->streamPos = o->pos;
  w->streamScale = GM_VEC3{1.0f, 1.0f, 1.0f};
  w->streamAlpha = 1.0f;
  w->level = kTankNoLevel;
  w->state = nullptr;
  gSandTank.set(w);
  o->main2 = tankBodyMain;
  o->draw = tankBodyDraw;
  return o;
}

// Shows the stream above the surface and lets it fall. At zoom 1 the offset starts at -215 and
// grows by 4 per call, so the 54th call brings it to 1, past the surface, and starts the ramp.
void gmGmkSandTankPour(GM_GMK_SAND_TANK* w) {
  GM_OBJ_WORK* o = gmGmkObj(w);
  w->streamPos.x = o->pos.x;
  w->streamPos.z = o->pos.z;
  w->streamOffset = -215.0f * gmCameraMgr.zoom;
  w->streamPos.y = o->pos.y + w->streamOffset;
  w->streamFlags &= ~kGmDispHidden;
  gmGmkCuePlay(o, "SandTrank02");
  w->state = gmGmkSandTankPourStep;
}

void gmGmkSandTankPourStep(GM_GMK_SAND_TANK* w) {
  GM_OBJ_WORK* o = gmGmkObj(w);
  w->streamOffset += 4.0f;
  if (w->streamOffset <= 0.0f) return;
  o->dispFlags &= ~kGmDispFrozen;
  w->streamFlags &= ~kGmDispFrozen;
  w->streamOffset = 0.0f;
  // A surface that does not move has no ramp: its rise waits for frame 60.
  o->word[2].i = w->surfaceSpeed > 0.0f ? int32_t(std::ceil(kGmGmkSandTankRiseFrame / w->surfaceSpeed)) - kTankRampFrames
                                        : -kTankRampFrames;
  w->state = gmGmkSandTankRiseRamp;
}

// Eases the surface in before the full rise. At surface speed 1 and time step 1 the timer starts
// at 60 - 29 = 31, calls 32 to 59 move the surface by 1/30 to 28/30 of speed.y, and call 60 finds
// frame 60 and switches to the rise.
void gmGmkSandTankRiseRamp(GM_GMK_SAND_TANK* w) {
  GM_OBJ_WORK* o = gmGmkObj(w);
  const int32_t t = --o->word[2].i;
  if (t > -kTankRampFrames && t <= 0) o->pos.y += o->speed.y * float(-t) / 30.0f;
  if (w->surfaceFrame >= kGmGmkSandTankRiseFrame) {
    // Until now the ramp moved pos.y by hand; from here the object's own move applies speed.y.
    // Clearing the flag earlier would add both movements.
    o->moveFlags &= ~kGmMoveNoMoveCb;
    w->state = gmGmkSandTankRising;
  }
}

void gmGmkSandTankRising(GM_GMK_SAND_TANK* w) {
  if (w->level > gmGmkObj(w)->pos.y) tankStop(w);
}

// Slows the surface to a stop while the stream thins out. The stream is gone after 32 calls, well
// before the surface stops.
void gmGmkSandTankFade(GM_GMK_SAND_TANK* w) {
  GM_OBJ_WORK* o = gmGmkObj(w);
  tankSetSpeed(w, std::max(w->surfaceSpeed - o->word[1].f / 60.0f, 0.0f));
  w->streamAlpha -= 1.0f / 32.0f;
  w->streamScale.x -= 1.0f / 32.0f;
  if (w->streamAlpha < 0.0f) w->streamAlpha = w->streamScale.x = 0.0f;
  w->stream.colorMul[3] = w->streamAlpha;
  // Lowered before the test, so a start of 60 makes the 61st call the one that freezes the surface
  // and hides the stream.
  if (--o->word[2].i >= 0) return;
  tankSetSpeed(w, 0.0f);
  o->dispFlags |= kGmDispFrozen;
  w->streamFlags |= kGmDispFrozen | kGmDispHidden;
  w->state = nullptr;
}

// Places the block 80 above its rest position and sets up the shared body. A block already marked
// as dropped comes back at rest, solid and with no main2.
GM_OBJ_WORK* gmGmkSandTankPlugCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  GM_GMK_CREATE c;
  c.dispSet = 0x400000u;
  GM_GMK_SAND_PLUG* w = gmGmkCreate<GM_GMK_SAND_PLUG>(rec, x, y, c);
  if (!w) return nullptr;
  GM_OBJ_WORK* o = gmGmkObj(w);
  for (int i = 0; i < 3; ++i) gmGmkBoxOff(o, i);
  int32_t count = 0;
  gmGmkAttachModel(o, &w->model, gmModelSetKept(kGmGmkSandTankModelSlot, &count), count, 2, -1);
  o->pos.y = y - kTankPlugRise;
  o->pos.z = gmDepthEntry(4) + 16.0f;
  GM_SOLID& s = w->so.solid;
  s.owner = nullptr;  // no collision until it drops
  s.flags |= kGmSolidAbsolute | kTankSolidBorrowed;
  // The solid's position is the rest place, not the raised block, so it needs no update during the
  // fall.
  s.offset[0] = x;
  s.offset[1] = y;
  s.offset[2] = 0.0f;
  s.boxLeft = -32;
  s.boxTop = -80;
  s.width = 64;
  s.height = 80;
  gmGmkSolidBlock(&s);
  o->main2 = plugWait;
  GM_GMK_SAND_TANK* body = gmGmkSandTankBodyGet();
  const bool left = rec && (rec->flags & 0x1);
  const bool triggered = rec && (rec->last >> 8) == 1;
  const float level = y + float(rec ? rec->param[3] : 0);
  if (triggered) {
    o->main2 = nullptr;
    plugSolidOn(w);
    o->pos.y = y;
  }
  if (!body) return o;
  GM_OBJ_WORK* b = gmGmkObj(body);
  if (left) {
    // Before its drop, a block with bit 0 sets only the stop level. The body's place and speed
    // come from a block without the bit.
    if (!triggered) {
      body->level = level;
      return o;
    }
    // 256 is the surface's half width of 224 plus the block's 32, so the sand's right edge meets
    // the block's left side. The other branch mirrors this.
    b->pos.x = x - 256.0f;
    // Taking the smaller y means that creating a block can raise the sand but not lower it.
    b->pos.y = std::min(b->pos.y, level);
    b->speed.y = -0.0f;
    tankSetSpeed(body, 0.0f);
  } else {
    if (triggered) return o;
    const float v = float(rec ? rec->param[2] : 0) / 10.0f;
    b->pos.x = x + 256.0f;
    b->pos.y = std::min(b->pos.y, level);
    b->speed.y = -v;
    tankSetSpeed(body, v / kGmGmkSandTankAnimRatio);
  }
  b->parent = gmObjHandle(o);
  return o;
}

// param[0] is a signed left end and param[2] the width: 0xF0 and 32 give -16 to 16. param[3] is in
// tenths, so 15 is a speed of 1.5.
GM_OBJ_WORK* gmGmkSandTankSpeedCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  const int16_t x0 = rec ? int8_t(rec->param[0]) : 0;
  const int16_t x1 = int16_t(x0 + (rec ? rec->param[2] : 0));
  GM_STAGE_OBJ_WORK* so = tankAreaCreate(rec, x, y, x0, x1, gmGmkSandTankSpeedHit);
  if (!so) return nullptr;
  so->obj.word[1].f = float(rec ? rec->param[3] : 0) / 10.0f;
  return &so->obj;
}

// Like the speed area but in units of 4: -8 and 16 give -32 to 32, and a param[3] of 10 puts the
// level 40 below y.
GM_OBJ_WORK* gmGmkSandTankLevelCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  const int16_t x0 = int16_t((rec ? int8_t(rec->param[0]) : 0) * 4);
  const int16_t x1 = int16_t(((rec ? int8_t(rec->param[0]) : 0) + (rec ? rec->param[2] : 0)) * 4);
  GM_STAGE_OBJ_WORK* so = tankAreaCreate(rec, x, y, x0, x1, gmGmkSandTankLevelHit);
  if (!so) return nullptr;
  so->obj.word[1].f = y + float(rec ? rec->param[3] : 0) * 4.0f;
  return &so->obj;
}

// The box stays active, so the speed is set again on each hit. A speed of 1.6 gives a surface
// speed of about 1.5, the same ratio as in the block's create.
void gmGmkSandTankSpeedHit(GM_HIT_BOX* own, GM_HIT_BOX* other) {
  GM_OBJ_WORK* o = own ? own->owner : nullptr;
  if (!o || !other || !other->owner || other->owner->kind != kGmObjKindPlayer) return;
  GM_GMK_SAND_TANK* body = gmGmkSandTankBodyGet();
  if (!body) return;
  const float v = o->word[1].f;
  gmGmkObj(body)->speed.y = -v;
  tankSetSpeed(body, v / kGmGmkSandTankAnimRatio);
}

void gmGmkSandTankLevelHit(GM_HIT_BOX* own, GM_HIT_BOX* other) {
  GM_OBJ_WORK* o = own ? own->owner : nullptr;
  if (!o || !other || !other->owner || other->owner->kind != kGmObjKindPlayer) return;
  GM_GMK_SAND_TANK* body = gmGmkSandTankBodyGet();
  if (!body) return;
  GM_OBJ_WORK* b = gmGmkObj(body);
  // Sand already higher than this level stays where it is, yet the area is used up all the same.
  // Only a failed body lookup leaves it active for another try.
  if (o->word[1].f < b->pos.y) b->pos.y = o->word[1].f;
  own->flags &= ~kGmHitActive;
}
