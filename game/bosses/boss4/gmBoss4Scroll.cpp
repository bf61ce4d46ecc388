// The chase scroll: camera 0's callback while the Boss4 chase runs. It ramps
// the scroll speed, moves the camera and the scroll bounds, carries the lost
// rings, sets player 1's base speed and wraps the repeating stretch.
#include "framework/kyScreen.h"
#include "game/bosses/boss4/gmBoss4.h"
#include "game/bosses/common/gmBossRowLoad.h"
#include "game/gimmicks/course/gmGmkCameraLimitObj.h"
#include "game/manager/scenery/gmDeco.h"
#include "game/manager/play/gmGameCamera.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/play/gmRing.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmCamera.h"
#include "game/objects/gmEvtMgr.h"
#include "game/objects/gmMapColl.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmStageSetup.h"
#include "game/player/moves/gmPlyForms.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/base/gmPlyWork.h"

namespace {

constexpr uint32_t kB4rHold = 0x40;  // stage status: the scroll does nothing
constexpr float kB4rStartMark = -100.0f;
constexpr float kB4rRise = 0.1f;
constexpr float kB4rFall = 0.2f;
constexpr uint32_t kB4rOpenCode = 14;
constexpr float kB4rInputLock = 180.0f;
// The band around the base speed that player 1's forced run may hold with
// right held (below stage 28; from 28 the run keeps its own 8.4 .. 8.7).
// The base speed trails the scroll by 0.5, so without a band the lead could
// never close on the body that the chase holds at the right edge; this one
// gives it the later stages' pace, 0.4 .. 0.7 a frame faster than the scroll.
constexpr float kB4rBandLow = 0.9f;
constexpr float kB4rBandHigh = 1.2f;


// Ends the chase scroll: the bounds open to the whole map and the camera
// follows again.
void b4rEnd(GM_CAMERA* c, GM_PLY_WORK* p) {
  GM_MAP_COLL& bounds = gmCameraBounds();
  bounds.right = int32_t(gmMapColl.width) * 64;
  bounds.left = 0;
  c->callback = gmCameraFollowKv1;
  gmGmkSpawnCameraLimit(kB4rOpenCode);
  if (p) p->inputLockTimer = 0.0f;
}

void b4rRings() {
  GM_BOSS4_SYS& s = gmBoss4Sys;
  GM_RING_WORK* w = gmRingWork;
  if (!w) return;
  if (w->lost.first) {
    if (!s.ringsCarried) {
      s.ringsCarried = 1;
      for (GM_RING* r = w->lost.first; r; r = r->newer) {
        r->pos.x += float(s.frameShift);
        r->speed[0] += 1.0f;
      }
    }
  } else {
    s.ringsCarried = 0;
  }
  for (GM_RING* r = w->lost.first; r; r = r->newer) {
    r->pos.x += float(s.frameShift);
    r->speed[0] -= 0.1f;
  }
}

void b4rBaseSpeed(GM_CAMERA* c, GM_PLY_WORK* p) {
  GM_BOSS4_SYS& s = gmBoss4Sys;
  if (s.scrollState == 1 || s.scrollState == 2) {
    float v = s.scrollSpeed - 0.5f;
    if (s.scrollState == 2) v = s.scrollSpeed + (p->obj.pos.x <= c->base.x ? 1.4f : 0.6f);
    gmPlySetPush(p, v, 1);
    p->pushLow = kB4rBandLow;
    p->pushHigh = kB4rBandHigh;
  } else {
    gmPlySetPush(p, 0.0f, 0);
    p->pushLow = p->pushHigh = 0.0f;
    if (gmDecoPost.task) gmDecoPost.counterMode = 2;
  }
  if (s.scrollState == 2) {
    p->inputLockTimer = kB4rInputLock;
    if (p->state == 0) {
      gmPlyChangeState(p, 1);
      p->obj.groundSpeed = s.scrollSpeed;
    }
  }
}

void b4rAdvance() {
  GM_BOSS4_SYS& s = gmBoss4Sys;
  const int32_t d = int32_t(s.scrollSpeed);
  s.scrollPos += d;
  s.frameShift = d;
  const int32_t start = gmBossLoopLow, end = gmBossLoopHigh;
  if (s.restart) {
    s.restart = 0;
    s.frameShift = start - s.scrollPos;
    s.scrollPos = start;
  }
  if (s.scrollPos > end) {
    s.frameShift = d + start - end;
    s.scrollPos -= end - start;
  }
}

}  // namespace

void gmBoss4ScrollCamera(GM_CAMERA* c) {
  if (!c || (gmStageStatus & kB4rHold)) return;
  GM_BOSS4_SYS& s = gmBoss4Sys;
  GM_PLY_WORK* p = gmPlyOfSlot(0);
  if (s.scrollSpeed <= kB4rStartMark && s.scrollPos == 0) {
    const float moved = c->base.x - c->prevBase.x;
    s.scrollSpeed = moved == 0.0f && p ? p->obj.pos.x - p->obj.prevPos.x : moved;
    s.scrollPos = int32_t(c->base.x + s.scrollSpeed);
  }
  s.scrollSpeed += s.scrollState != 0 ? kB4rRise : -kB4rFall;
  if (s.scrollSpeed > s.topSpeed) s.scrollSpeed = s.topSpeed;
  if (s.scrollSpeed < 0.0f) s.scrollSpeed = 0.0f;
  if (s.scrollState == 0 && s.scrollSpeed == 0.0f) {
    b4rEnd(c, p);
    return;
  }
  if (p) c->goal = GM_VEC3{p->obj.pos.x, 6.0f - p->obj.pos.y, c->goal.z};
  if (s.scrollState == 0 && p) {
    p->inputLockTimer = 0.0f;
    const int32_t at = int32_t(p->obj.speed.x + p->obj.pos.x);
    const int32_t m = int32_t(c->deadZone.x);
    if (s.scrollPos > at + m) s.scrollPos = at + m;
    if (s.scrollPos < at - m) s.scrollPos = at - m;
  }
  c->prevBase.x = c->base.x;
  c->base.x = c->eye.x = c->viewCentre.x = float(s.scrollPos);
  c->targetPoint.x = float(s.scrollPos) + s.lookAhead;
  GM_SCROLL& sc = gmObjSys.scroll;
  sc.view[0] = sc.viewPrev[0] = float(s.scrollPos - gmObjSys.viewW / 2);
  sc.view[1] = sc.viewPrev[1] = -c->base.y - float(gmObjSys.viewH / 2);
  gmCameraUpdateScroll(c);
  if (c->base.x < c->prevBase.x && gmBossFinalZone()) {
    if (s.scrollState == 1 || s.scrollState == 2) gmDecoCountersRestore();
    gmEvtSpawnView(0);
    if (gmDecoPost.task)
      for (int32_t& w : gmDecoPost.saved) w = 0;
  }
  b4rRings();
  if (p) {
    const float px = float(gmCameraPixelView.w);
    if (px > 0.0f) s.lookAhead = (p->obj.pos.x - c->base.x) * (kyScreen.displayWidth / px - 1.0f) / 30.0f;
    b4rBaseSpeed(c, p);
  }
  b4rAdvance();
  const int32_t h = int32_t(kyScreen.displayWidth / 2.0f * kGmCameraZoomScale);
  GM_MAP_COLL& bounds = gmCameraBounds();
  bounds.left = s.scrollPos - h - 48;
  bounds.right = s.scrollPos + h;
}
