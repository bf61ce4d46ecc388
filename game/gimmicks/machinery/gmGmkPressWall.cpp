/*
 * Slides a solid wall rightward through the stage as a chain of step functions, each of which
 * stores the next one in main2. The wall normally stays hidden until the camera's left edge
 * reaches it; then Main moves it until a stop, and kind 9 can also pass through Slow and Resume
 * after a box hit. Stop points and speed triggers are separate objects that find the wall through
 * gPressWall and write its fields directly, and the wall's own step reacts when it next reads
 * them. A wall that gPressWall no longer names removes itself in Main or Stopped.
 */
#include "game/gimmicks/machinery/gmGmkPressWall.h"

#include <cmath>

#include "framework/gsSnd.h"
#include "framework/gsTask.h"
#include "framework/kyEffect.h"
#include "game/gimmicks/common/gmGmkSolidShape.h"
#include "game/manager/base/gmDepth.h"
#include "game/manager/play/gmGameCamera.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmEffInst.h"
#include "game/objects/gmEvtLayer.h"
#include "game/objects/gmModelSet.h"
#include "game/objects/gmModelSlots.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmRand.h"
#include "game/objects/gmResTable.h"
#include "game/objects/gmStageHooks.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/base/gmPlyWork.h"

namespace {

constexpr int32_t kWallMotionSlot = kGmSlotGmkPressWall + 2;
constexpr int32_t kWallDustEffect8 = 47;
constexpr int32_t kWallDustEffect9 = 2;
constexpr float kWallPiece = 192.0f;
constexpr uint16_t kWallRumble = 0x4000;
// The first eight offsets repeat while a kind 8 wall moves, and the rest play out as it stops. The
// last entry is 0, so the wall settles at its unshaken height.
constexpr float kWallShake[20] = {1, 0, 2, 1, 0, 2, 1, 0, 2, -2, 0, 4, 0, -4, 0, 4, 0, -2, 2, 0};

GM_GMK_ONE<GM_GMK_PRESSWALL> gPressWall;

GM_GMK_PRESSWALL* wallOf(GM_OBJ_WORK* o) { return gmGmkWork<GM_GMK_PRESSWALL>(o); }
float camLeft() { return gmScrollOriginX(); }
float camTop() { return gmScrollOriginY(); }
bool leadCarried() {
  const GM_PLY_WORK* lead = gmPlyOfSlot(0);
  return lead && (lead->status & kGmPlyStCarried);
}
bool wallIsOne(const GM_OBJ_WORK* o) { return gPressWall.get() && &gPressWall.get()->so.obj == o; }

void wallGone(GM_OBJ_WORK* o) {
  o->flags |= kGmObjKillNext;
  gmStageObj(o)->stageFlags |= kGmStageObjGone;
  gmGmkCueRelease(&wallOf(o)->cue);
}

void wallStopDust(GM_GMK_PRESSWALL* w) {
  if (GM_OBJ_WORK* e = gmObjGet(w->dust)) {
    if (e->effect && e->effect->effect) kyEffectStop(e->effect->effect);
  }
  w->dust = {};
}

void wallPuff(const GM_OBJ_WORK* o, float x, float y, float vx) {
  if (GM_EFF_WORK* e = gmEffSpawnZone(kWallDustEffect8, nullptr, gmEffZone)) {
    gmEffSetMode(e, 8, 0);
    e->obj.pos = GM_VEC3{x, y, o->pos.z};
    e->obj.speed.x = vx;
  }
}

// Being carried by the partner stops the wall for good.
bool wallCarryStop(GM_GMK_PRESSWALL* w) {
  if (!leadCarried()) return false;
  w->speed = 0.0f;
  w->stop = 1;
  gmGmkCueRelease(&w->cue);
  return true;
}

// Only records the hit; Main reads the flag on its next pass and goes to Slow. kGmObjDefeated
// keeps further hits off until Resume is back at full speed.
void wallBoxHit(GM_HIT_BOX* own, GM_HIT_BOX*) {
  if (!own || !own->owner) return;
  own->owner->flags |= kGmObjDefeated;
  own->owner->word[0].u |= kGmGmkPressWallFlag;
}

// Stacks 192-unit pieces by moving pos.y for each draw, then puts it back because the solid and
// the other steps use it. word[2] is the shake offset and shifts the picture only.
void wallDraw(GM_OBJ_WORK* o) {
  GM_GMK_PRESSWALL* w = wallOf(o);
  const float y = o->pos.y;
  float at = w->baseY + o->word[2].f;
  if (w->height > 0.0f) {
    const int32_t n = int32_t(std::ceil(w->height / kWallPiece));
    for (int32_t i = 0; i < n; ++i) {
      o->pos.y = at + kWallPiece * float(i);
      gmObjDraw(o);
    }
  } else {
    // With no height given, the start moves in whole pieces to the last one at or above the view's
    // top, so the pattern stays fixed to the stage while the camera scrolls. With top 1000 and a
    // start of 500 it goes to 884, and pieces are drawn at 884 and 1076.
    const float top = camTop();
    while (at > top) at -= kWallPiece;
    while (at + kWallPiece <= top) at += kWallPiece;
    for (; at < top + 256.0f; at += kWallPiece) {
      o->pos.y = at;
      gmObjDraw(o);
    }
  }
  o->pos.y = y;
}

void wallDestroy(GS_TASK_HEAD* head) {
  if (auto* o = static_cast<GM_OBJ_WORK*>(head->extra)) {
    gPressWall.forget(o);
    gmGmkCueRelease(&wallOf(o)->cue);
  }
  gmStageObjRelease(head);
}

int32_t wallKind() {
  const int32_t zone = gmStageZone(gmStageNo);
  return zone == 8 || zone == 9 ? zone : 0;
}

GM_OBJ_WORK* pressWallCreate(GM_EVT_REC* rec, float x, float y, bool atOnce) {
  const int32_t kind = wallKind();
  if (!kind) return nullptr;
  GM_GMK_CREATE c;
  c.objSet = kGmObjDefeated | kGmObjNoCull;
  c.dispSet = 0x400000u | kGmDispHidden;
  GM_GMK_PRESSWALL* w = gmGmkCreate<GM_GMK_PRESSWALL>(rec, x, y, c);
  if (!w) return nullptr;
  GM_OBJ_WORK* o = gmGmkObj(w);
  int32_t count = 0;
  const GM_MODEL* set = gmModelSetKept(kGmGmkPressWallModelSlot, &count);
  const uint8_t p8 = rec ? rec->param[2] : 0, p9 = rec ? rec->param[3] : 0;
  w->kind = kind;
  if (gmGmkAttachModel(o, &w->model, set, count, 0, -1) && kind == 9) {
    if (GM_RES_SLOT* slot = gmResSlot(kWallMotionSlot)) {
      gmModelLoadMotion(nullptr, o->model, 0, 1, slot, nullptr, 0, 64, 16);
    }
    gmGmkSetMotion(o, 0, true);
  }
  // A given height is measured up from the record's y, so the wall is raised by it. A fourth
  // parameter of 3 means 192 units in kind 8 and 576 in kind 9; zero makes wallDraw fill the view.
  w->height = float(p9) * (kind == 8 ? 64.0f : 192.0f);
  o->pos.y -= p9 ? w->height : (kind == 8 ? 128.0f : 192.0f);
  o->pos.z = gmDepthEntry(kind == 8 ? 17 : 19) - 1.0f;
  o->draw = wallDraw;
  w->speed = p8 ? float(p8) / 10.0f : 1.0f;
  w->baseY = o->pos.y;
  if (atOnce) o->word[0].u |= kGmGmkPressWallFlag;
  o->task->destroy = wallDestroy;
  gPressWall.set(w);
  o->main2 = gmGmkPressWallWait;
  return o;
}

}  // namespace

GM_GMK_PRESSWALL* gmGmkPressWall() { return gPressWall.get(); }

GM_OBJ_WORK* gmGmkPressWallCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  return pressWallCreate(rec, x, y, false);
}

void gmGmkPressWallWait(GM_OBJ_WORK* o) {
  GM_GMK_PRESSWALL* w = wallOf(o);
  const bool atOnce = w->kind == 8 && (o->word[0].u & kGmGmkPressWallFlag);
  // pos.x is the wall's leading right face, since the solid reaches from -192 to 0. The wall wakes
  // once that face is at or beyond the view's left edge.
  if (!atOnce && o->pos.x > camLeft()) return;
  GM_SOLID& s = w->so.solid;
  s.owner = o;
  s.flags |= kGmSolidNoOwnerAngle | kGmSolidKeepAngle;
  s.attribute &= ~0x1u;
  s.width = 192;
  s.height = 256;
  s.boxLeft = -192;
  s.boxTop = 0;
  gmGmkSolidBlock(&s);
  o->dispFlags &= ~kGmDispHidden;
  if (w->kind == 9) {
    GM_HIT_BOX& b = w->so.box[1];
    gmHitBoxSet(&b, -16, 0, 0, 192, -32, 32);
    b.flags |= kGmHitActive | kGmHitOnce;
    b.onAttack = wallBoxHit;
    gmGmkBoxOff(o, 0);
    gmGmkBoxOff(o, 2);
    o->flags &= ~kGmObjDefeated;
  }
  if (atOnce) {
    o->word[0].u &= ~kGmGmkPressWallFlag;
  } else {
    gmGmkRumble(0, kWallRumble, 60.0f);
    gmGmkCuePlay(&w->cue, "MovingWall");
  }
  w->dust = {};
  // main2 is set before the direct call because Main may replace it with a stop step, which the
  // other order would undo. The call moves the wall on the frame it wakes.
  o->main2 = gmGmkPressWallMain;
  gmGmkPressWallMain(o);
}

void gmGmkPressWallMain(GM_OBJ_WORK* o) {
  GM_GMK_PRESSWALL* w = wallOf(o);
  wallCarryStop(w);
  if (w->kind == 8) {
    if (w->speed == 0.0f || w->stop) {
      for (int i = 0; i < 4; ++i) {
        const float px = o->pos.x - float((gmRand() & 0x1F) + 64 * i);
        const float py = camTop() - float((gmRand() & 0x1F) + 8 * i);
        wallPuff(o, px, py, w->speed);
      }
      w->curSpeed = w->speed;
      // The closing shake starts at entry 3 to 6 and runs to the end of the table, so it lasts 14
      // to 17 frames.
      w->shake = uint16_t((w->shake & 3) + 3);
      o->main2 = gmGmkPressWallStop;
      gmGmkPressWallStop(o);
      gsSndPlayCue(nullptr, "MovingWall3", 0);
    } else {
      o->pos.x += w->speed;
      o->word[2].f = kWallShake[w->shake & 7];
      ++w->shake;
      if (w->dustTimer == 0) {
        wallPuff(o, o->pos.x, camTop(), w->speed);
        w->dustTimer = uint16_t((gmRand() & 0x3F) + 90);
      }
      --w->dustTimer;
      // The solid follows the view's top, so it keeps blocking as the camera moves up or down,
      // while the picture stays tied to baseY.
      o->pos.y = camTop();
    }
  } else {
    o->pos.x += w->speed;
    if (w->stop || w->speed == 0.0f) {
      wallStopDust(w);
      w->dustTimer = 0;
      o->main2 = gmGmkPressWallHalt;
      gsSndPlayCue(nullptr, "MovingWall4", 0);
    } else if (o->word[0].u & kGmGmkPressWallFlag) {
      o->word[0].u &= ~kGmGmkPressWallFlag;
      w->curSpeed = w->speed;
      o->main2 = gmGmkPressWallSlow;
      wallStopDust(w);
    } else {
      // A fresh effect replaces the old one every 45 frames. If the spawn fails, the old one keeps
      // running until the next try.
      if (w->dustTimer == 0) {
        const float viewH = gmCameraViewHeight();
        if (GM_EFF_WORK* e = gmEffSpawnZone(kWallDustEffect9, o, gmEffZone)) {
          gmEffSetMode(e, 9, 0);
          e->obj.pos.y = camTop() + float(int32_t(viewH * kGmCameraZoomScale)) / 2.0f;
          wallStopDust(w);
          w->dust = gmObjHandle(&e->obj);
        }
        w->dustTimer = 45;
      }
      if (GM_OBJ_WORK* e = gmObjGet(w->dust)) e->pos.x = o->pos.x;
      --w->dustTimer;
    }
  }
  if (!wallIsOne(o)) wallGone(o);
}

void gmGmkPressWallStop(GM_OBJ_WORK* o) {
  GM_GMK_PRESSWALL* w = wallOf(o);
  w->curSpeed -= w->speed / 20.0f;
  o->pos.x += w->curSpeed;
  if (w->shake < 20) {
    o->word[2].f = kWallShake[w->shake];
    ++w->shake;
  }
  if (w->shake >= 20) {
    o->main2 = gmGmkPressWallStopped;
    gmGmkCueRelease(&w->cue);
  }
}

void gmGmkPressWallStopped(GM_OBJ_WORK* o) {
  if (!wallIsOne(o)) wallGone(o);
}

// Takes off one 64th of speed each frame, so the wall glides to a standstill in 64 frames; at
// speed 2 the step is 0.03125. A stop or a zero speed then leads to Halt, otherwise to Resume.
void gmGmkPressWallSlow(GM_OBJ_WORK* o) {
  GM_GMK_PRESSWALL* w = wallOf(o);
  wallCarryStop(w);
  w->curSpeed -= w->speed / 64.0f;
  if (w->curSpeed <= 0.0f || w->speed == 0.0f) {
    w->curSpeed = 0.0f;
    o->main2 = (w->stop || w->speed == 0.0f) ? gmGmkPressWallHalt : gmGmkPressWallResume;
  }
  o->pos.x += w->curSpeed;
}

void gmGmkPressWallResume(GM_OBJ_WORK* o) {
  GM_GMK_PRESSWALL* w = wallOf(o);
  if (leadCarried()) {
    w->speed = 0.0f;
    w->stop = 1;
    o->main2 = gmGmkPressWallHalt;
    return;
  }
  // Mirrors Slow and needs 64 frames from rest. If a trigger sets speed to 0 meanwhile, the test
  // below passes at once, and Main then sees the zero and halts the wall.
  w->curSpeed += w->speed / 64.0f;
  if (w->curSpeed >= w->speed) {
    o->flags &= ~kGmObjDefeated;
    w->curSpeed = w->speed;
    w->stop = 0;
    o->main2 = gmGmkPressWallMain;
  }
  o->pos.x += w->curSpeed;
}

void gmGmkPressWallHalt(GM_OBJ_WORK* o) { gmGmkCueRelease(&wallOf(o)->cue); }

// ---- stop points and speed triggers ----

namespace {

struct GM_GMK_PRESSWALL_MARK {
  GM_STAGE_OBJ_WORK so;
  GM_OBJ_HANDLE wall;
  float lowY, highY;
  float prevX, prevY;
};

GM_GMK_PRESSWALL_MARK* markOf(GM_OBJ_WORK* o) { return gmGmkWork<GM_GMK_PRESSWALL_MARK>(o); }

void markGone(GM_OBJ_WORK* o) {
  o->flags |= kGmObjKillNext;
  gmStageObj(o)->stageFlags |= kGmStageObjGone;
}

// Pins the wall to the stop's x once the wall has passed it; the zero speed then makes Main begin
// the stop. A stop made for another wall, or when there was none, removes itself.
void stopMain(GM_OBJ_WORK* o) {
  GM_GMK_PRESSWALL* w = gPressWall.get();
  if (!w) {
    o->flags |= kGmObjKillNext;
    return;
  }
  if (o->word[0].i == 1 && (o->pos.y < camTop() - 128.0f || o->pos.y > camTop() + 384.0f)) return;
  GM_OBJ_WORK* wall = &w->so.obj;
  if (o->pos.x < wall->pos.x) {
    wall->pos.x = o->pos.x;
    w->speed = 0.0f;
    markGone(o);
  } else if (markOf(o)->wall != wall->handle) {
    markGone(o);
  }
}

// Fires once when the lead crosses from left to right: with the trigger at 500, a step from 497 to
// 503 counts. prevX begins at 0, so a lead already beyond a trigger at a positive x sets it off on
// the first step.
void triggerMain(GM_OBJ_WORK* o) {
  GM_GMK_PRESSWALL_MARK* m = markOf(o);
  const GM_PLY_WORK* lead = gmPlyOfSlot(0);
  if (!lead) return;
  const float x = lead->obj.pos.x, y = lead->obj.pos.y;
  GM_GMK_PRESSWALL* w = gPressWall.get();
  const uint32_t mode = o->word[0].u;
  const bool inY = !(mode & 0x2) || (y >= m->lowY && y <= m->highY);
  if (w && (mode & 0x1) && m->prevX < o->pos.x && o->pos.x <= x && inY) {
    GM_OBJ_WORK* wall = &w->so.obj;
    if ((mode & 0x4) && wall->pos.x < camLeft() - 8.0f) wall->pos.x = camLeft() - 8.0f;
    w->speed = o->word[2].f;
    if (w->speed == 0.0f) w->stop = 1;
    markGone(o);
    return;
  }
  m->prevX = x;
  m->prevY = y;
}

}  // namespace

GM_OBJ_WORK* gmGmkPressWallStopCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  // In zone 8 a stop can bring its own wall, made from the same record and started at once. It has
  // to exist before its handle is taken below, or the stop would belong to no wall.
  if (wallKind() == 8 && !gPressWall.get()) pressWallCreate(rec, x, y, true);
  GM_GMK_CREATE c;
  c.objSet = kGmObjNoCull;
  c.moveSet = 0x2300;
  c.dispSet = kGmDispHidden;
  GM_GMK_PRESSWALL_MARK* m = gmGmkCreate<GM_GMK_PRESSWALL_MARK>(rec, x, y, c);
  if (!m) return nullptr;
  GM_OBJ_WORK* o = gmGmkObj(m);
  o->word[0].i = (rec && (rec->flags & 0x1)) ? 1 : 0;
  GM_GMK_PRESSWALL* w = gPressWall.get();
  m->wall = w ? w->so.obj.handle : GM_OBJ_HANDLE{};
  o->main2 = stopMain;
  return o;
}

GM_OBJ_WORK* gmGmkPressWallTriggerCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  GM_GMK_CREATE c;
  c.moveSet = 0x2300;
  c.dispSet = kGmDispHidden;
  GM_GMK_PRESSWALL_MARK* m = gmGmkCreate<GM_GMK_PRESSWALL_MARK>(rec, x, y, c);
  if (!m) return nullptr;
  GM_OBJ_WORK* o = gmGmkObj(m);
  const uint8_t* p = rec ? rec->param : nullptr;
  const int8_t p6 = p ? int8_t(p[0]) : 0, p7 = p ? int8_t(p[1]) : 0;
  const int8_t p8 = p ? int8_t(p[2]) : 0, p9 = p ? int8_t(p[3]) : 0;
  GM_HIT_BOX& b = m->so.box[2];
  if (p6) {
    gmHitBoxInit(&b, int16_t(2 * p6), 0, int16_t(2 * p8), 1);
  } else {
    gmHitBoxInit(&b, 0, int16_t(2 * p7), 1, int16_t(2 * p9));
    o->word[0].u |= 0x1;
  }
  b.flags |= kGmHitActive;
  b.onAttack = nullptr;
  b.onDefence = nullptr;
  o->flags &= ~kGmObjDefeated;
  const uint16_t flags = rec ? rec->flags : 0;
  if (flags & 0x1) o->word[0].u |= 0x2;
  if (flags & 0x2) o->word[0].u |= 0x4;
  // The speed is in fifths of a unit a frame and read unsigned, unlike the box sizes: 10 gives 2.0
  // and 200 gives 40.
  o->word[2].f = 0.2f * float(p6 ? uint8_t(p9) : uint8_t(p8));
  m->lowY = y + 2.0f * float(p7);
  m->highY = y + 2.0f * float(p9);
  m->prevX = m->prevY = 0.0f;
  o->main2 = triggerMain;
  return o;
}
