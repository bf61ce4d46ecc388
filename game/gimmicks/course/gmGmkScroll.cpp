/*
 * Runs a self-scrolling stretch of a stage: the camera advances by its own speed and loops inside
 * a section until an end is requested. Markers publish the section, and the controller waits for
 * it, then installs its own callback on camera 0. That callback moves the scroll position each
 * unpaused step and, at the section's end, jumps it back and leaves the distance in `shift`. The
 * world shift then moves players, rings, effects and bounds by that distance, so the jump does not
 * show. The scroll state and the section are globals shared by all of these.
 */
#include "game/gimmicks/course/gmGmkScroll.h"

#include <algorithm>
#include <cmath>

#include "framework/kyEffect.h"
#include "framework/kyEffectFormat.h"
#include "framework/kyTrail.h"
#include "game/manager/scenery/gmDeco.h"
#include "game/manager/play/gmGameCamera.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/play/gmRing.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmCamera.h"
#include "game/objects/gmEffInst.h"
#include "game/objects/gmEvtLayer.h"
#include "game/objects/gmMapColl.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmStageObj.h"
#include "game/player/react/gmPlyItems.h"
#include "game/player/base/gmPlyWork.h"

GM_GMK_SCROLL gmGmkScroll{};
GM_GMK_SCROLL_SECTION gmGmkScrollSection{-1, 0.0f, 0.0f};
int32_t gmGmkScrollShiftCount = 0;

namespace {

constexpr uint16_t kScrollPriority = 0x1500;
constexpr float kScrollEpsilon = 1.0f / 8388608.0f;  // 2^-23
constexpr float kScrollKeepStep = 2.0f;
constexpr uint32_t kScrollEffKind = 5;
constexpr int32_t kScrollDecoStart = 1;
constexpr int32_t kScrollDecoEnd = 2;

bool scrollWide() { return (gmGameFlags & 0x20000u) != 0; }

// On stages 7 and 16 without widescreen the camera bounds follow the game
// camera's own view size rather than the base view.
void scrollSizes() {
  const float zoom = gmCameraMgr.zoom;
  // The view size decides when the section loops, the camera size sets the bounds. Both are taken
  // at the start and not refreshed while the camera is held.
  gmGmkScroll.viewWidth = float(kGmCameraBaseW) * zoom;
  gmGmkScroll.viewHeight = float(kGmCameraBaseH) * zoom;
  if ((gmStageNo == 7 || gmStageNo == 16) && !scrollWide()) {
    gmGmkScroll.camWidth = gmCameraViewWidth();
    gmGmkScroll.camHeight = gmCameraViewHeight();
  } else {
    gmGmkScroll.camWidth = gmGmkScroll.viewWidth;
    gmGmkScroll.camHeight = gmGmkScroll.viewHeight;
  }
}

void scrollSectionNone() { gmGmkScrollSection = GM_GMK_SCROLL_SECTION{-1, 0.0f, 0.0f}; }

void scrollSectionTake(const GM_EVT_REC* rec, float x) {
  gmGmkScrollSection.left = x;
  gmGmkScrollSection.number = rec ? int8_t(rec->param[0]) : 0;
  // Widths are stored in blocks of 64: a byte of 20 gives 1280.
  gmGmkScrollSection.width = float(rec ? rec->param[2] : 0) * 64.0f;
}

// Player 1 or 2 at or right of x.
bool scrollPlayerReached(float x) {
  for (GM_OBJ_WORK* p : gmPlayerObjects) {
    if (p && p->pos.x >= x) return true;
  }
  return false;
}

void scrollDecoWord(int32_t value) {
  // The word is written only while the decoration task lives, so a start or end without one goes
  // unannounced.
  if (gmDecoPost.task) gmDecoPost.shared[2] = value;
}

// The zoom must have settled before the scroll takes its start values. Only
// zoom areas (manager flag 0x20) move the zoom during play; while they do,
// the scroll waits until the zoom has reached both of its targets.
bool scrollZoomSettled() {
  const GM_CAMERA_MGR& m = gmCameraMgr;
  if (!(m.flags & kGmCamMgrRange)) return true;
  return std::fabs(m.zoom - m.zoomTarget) <= kScrollEpsilon && std::fabs(m.zoom - m.zoomStep) <= kScrollEpsilon;
}

void scrollShiftList(KY_EFFECT_PLIST& list, float dx, float dy) {
  // The list closes on a tail sentinel, which is not a particle and must not be moved. Particle y
  // runs opposite to object y, hence the subtraction below.
  for (KY_EFFECT_PARTICLE* p = list.headNext; p && p != list.tail(); p = p->next) {
    p->pos[0] += dx;
    p->pos[1] -= dy;
  }
}

void scrollShiftRings(GM_RING_LIST& list, float dx) {
  for (GM_RING* r = list.first; r; r = r->newer) {
    r->pos.x += dx;
  }
}

// The controller and a waiting marker: never culled, no hits, nothing drawn.
GM_OBJ_WORK* scrollObjCreate(GM_EVT_REC* rec, float x, float y, GM_OBJ_FUNC main2) {
  GM_STAGE_OBJ_WORK* so = gmStageObjCreate(rec, x, y, sizeof(GM_STAGE_OBJ_WORK), kScrollPriority);
  if (!so) return nullptr;
  GM_OBJ_WORK* o = &so->obj;
  o->flags |= kGmObjNoCull | kGmObjDefeated;
  o->moveFlags |= kGmMoveNoMoveCb | kGmMoveNoMap;
  o->dispFlags |= kGmDispHidden;
  o->main2 = main2;
  return o;
}

// A player is left out of the keep-in-view while carried or in state 33.
bool scrollExcluded(GM_OBJ_WORK* obj) {
  if (!obj || obj->kind != kGmObjKindPlayer) return true;
  const GM_PLY_WORK* p = gmPlyWork(obj);
  return (p->status & kGmPlyStCarried) != 0 || p->state == 33;
}

}  // namespace

// --- controller (type 591) ---

GM_OBJ_WORK* gmGmkScrollCtrlCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  // Clears the section, so the controller must be created before a marker takes one: a marker that
  // takes its section at once leaves no object behind to publish it again.
  scrollSectionNone();
  gmGmkScroll = GM_GMK_SCROLL{};
  gmGmkScroll.startZoom = 1.0f;
  scrollSizes();
  gmGmkScrollShiftCount = 0;
  return scrollObjCreate(rec, x, y, gmGmkScrollWaitStart);
}

// Waits for a section, for a camera with a settled zoom, and for a player at the section's left
// edge. It also serves gmGmkScrollRun when a new section follows an ended one.
void gmGmkScrollWaitStart(GM_OBJ_WORK* obj) {
  if (gmGmkScrollSection.number == -1) return;
  GM_CAMERA* c = gmCameraGet(0);
  if (!c || !scrollZoomSettled()) return;
  if (!scrollPlayerReached(gmGmkScrollSection.left)) return;
  gmGmkScrollStart();
  obj->main2 = gmGmkScrollRun;
}

void gmGmkScrollStart() {
  GM_GMK_SCROLL& s = gmGmkScroll;
  const bool wasRunning = (s.flags & kGmGmkScrollRunning) != 0;
  if (GM_CAMERA* c = gmCameraGet(0)) {
    if (!(s.flags & (kGmGmkScrollCamera | kGmGmkScrollRunning))) c->callback = gmGmkScrollCamera;
    // While the camera is still held from an earlier section, position and speed are left as they
    // are, so the scroll runs on into the next section without a jump.
    if (!(s.flags & kGmGmkScrollCamera)) {
      const float moved = c->base.x - c->prevBase.x;
      // The camera's last movement becomes the starting speed, so the change from following is
      // smooth; a standing camera leaves the earlier speed in place.
      if (std::fabs(moved) > kScrollEpsilon) s.speed = moved;
      s.x = c->base.x;
      s.camOffset = 0.0f;
      s.startZoom = gmCameraMgr.zoom;
      scrollSizes();
    }
  }
  gmGmkScrollShiftCount = 0;
  s.flags |= kGmGmkScrollCamera | kGmGmkScrollRunning;
  if (!wasRunning) scrollDecoWord(kScrollDecoStart);
}

void gmGmkScrollRun(GM_OBJ_WORK* obj) {
  // After an end the camera may still be held. The controller then looks for the next section from
  // here while the callback keeps scrolling.
  if (!(gmGmkScroll.flags & kGmGmkScrollRunning)) {
    gmGmkScrollWaitStart(obj);
  }
  if (gmGmkScroll.flags & (kGmGmkScrollGiveBack | kGmGmkScrollEndReq)) gmGmkScrollCheckStop(obj);
}

void gmGmkScrollCheckStop(GM_OBJ_WORK* obj) {
  GM_GMK_SCROLL& s = gmGmkScroll;
  if (s.flags & kGmGmkScrollGiveBack) s.flags &= ~(kGmGmkScrollGiveBack | kGmGmkScrollCamera);
  if (s.flags & kGmGmkScrollEndReq) gmGmkScrollEnd();
  // Ending the section and giving the camera back are separate requests. Normal following returns
  // only when both flags are gone; with one left, the scroll callback stays installed.
  if (!(s.flags & (kGmGmkScrollCamera | kGmGmkScrollRunning))) {
    if (GM_CAMERA* c = gmCameraGet(0)) c->callback = gmCameraFollow;
    obj->main2 = gmGmkScrollWaitStart;
  }
}

void gmGmkScrollEnd() {
  scrollDecoWord(kScrollDecoEnd);
  gmGmkScroll.flags &= ~(kGmGmkScrollRunning | kGmGmkScrollEndReq);
  scrollSectionNone();
  gmGmkScrollShiftCount = 0;
}

// The callback of camera 0 while the scroll holds it. It places the camera at the position worked
// out by the previous call, then advances that position for the next one, so `x`, `step` and
// `shift` already describe the coming placement when it returns.
void gmGmkScrollCamera(GM_CAMERA* c) {
  GM_GMK_SCROLL& s = gmGmkScroll;
  // Following runs first for the values the scroll does not own, such as the height; its x is then
  // overwritten.
  gmCameraFollow(c);
  const float d = s.x - c->base.x;
  c->base.x = s.x;
  c->eye.x = s.x;
  c->viewCentre.x = s.x;
  if (gmStageNo == 16) {
    c->goal.x = s.x;
  } else {
    c->goal = c->base;
  }
  if (!scrollWide() && gmStageNo != 7 && gmStageNo != 16) {
    GM_PLY_WORK* local = gmPlyFindLocal();
    GM_OBJ_WORK* p = local ? &local->obj : gmPlayerObjects[0];
    GM_OBJ_WORK* o = nullptr;
    if (p == gmPlayerObjects[0]) {
      // From stage 28 on, player 1 is kept in view without regard to the second player.
      o = gmStageNo >= 28 ? nullptr : gmPlayerObjects[1];
    } else if (p == gmPlayerObjects[1]) {
      o = gmPlayerObjects[0];
    }
    gmGmkScrollKeepInView(p, o, c);
  }
  // Remembers how far the keep-in-view step moved the camera off the scroll position, so that the
  // next call continues from there.
  s.camOffset = c->base.x - s.x;
  c->targetPoint.x = c->goalOffset.x + c->base.x;

  GM_SCROLL& sc = gmObjSys.scroll;
  if (gmStageNo == 16) {
    sc.view[0] += d;
  } else {
    sc.view[0] = c->base.x - gmCameraViewWidth() * 0.5f;
    sc.view[1] = -c->base.y - gmCameraViewHeight() * 0.5f;
  }
  sc.viewPrev[0] = sc.view[0];
  sc.viewPrev[1] = sc.view[1];
  // The draw origin lies half the base view at the zoom in force before the
  // target, so that the view's centre (gmCameraViewCenterX) is the target.
  // The camera's sizes are those of the section's start: taken from them,
  // a zoom changed since (the fourth zone's fight zooms out) would put the
  // centre off the view by the difference.
  sc.base[0] = c->goal.x - float(kGmCameraBaseW) * gmCameraMgr.zoom * 0.5f;
  sc.base[1] = -c->goal.y - float(kGmCameraBaseH) * gmCameraMgr.zoom * 0.5f;

  GM_MAP_COLL& bounds = gmCameraBounds();
  // The bounds are centred on the scroll position, not on the camera's sideways offset: x 1000
  // with a width of 480 gives 760 to 1240.
  bounds.left = int32_t(s.x - s.camWidth * 0.5f);
  bounds.right = int32_t(s.x + s.camWidth * 0.5f);
  gmCameraUpdateScroll(c);

  // A paused game still gets its camera placed above, but the scroll does not advance.
  if (gmObjSys.sysFlags & kGmSysPaused) return;
  s.speed += s.accel;
  if (s.speed < s.minSpeed) s.speed = s.minSpeed;
  if (s.speed > s.maxSpeed) s.speed = s.maxSpeed;
  s.shift = 0.0f;
  s.shift64 = 0.0f;
  s.x += s.speed;
  s.step = s.speed;
  const float end = gmGmkScrollSection.left + gmGmkScrollSection.width;
  // The running test matters after an end: the emptied section ends at 0, and the scroll would
  // loop at once without it.
  if ((s.flags & kGmGmkScrollRunning) && s.x + s.viewWidth * 0.5f > end) {
    // Jumps back by the section width less one view, keeping the overshoot. With left 1000, width
    // 1280, view 480 and x 2042, the right edge 2282 passes 2280, so x becomes 1242, shift -800
    // and shift64 -768.
    const float back = gmGmkScrollSection.width - s.viewWidth;
    s.x -= back;
    s.step = s.speed - back;
    s.shift = s.viewWidth - gmGmkScrollSection.width;
    s.shift64 = std::trunc(s.shift / 64.0f) * 64.0f;
  }
}

// Eases the camera towards the players by at most 2 a call, inside the scrolling view. With x
// 1000, an offset of 10 and a player at 1030, the camera goes from 1010 to 1012 and the caller
// stores an offset of 12.
void gmGmkScrollKeepInView(GM_OBJ_WORK* p, GM_OBJ_WORK* o, GM_CAMERA* c) {
  if (scrollWide()) return;
  const bool outP = scrollExcluded(p), outO = scrollExcluded(o);
  // Past this test at least one of the two is a usable player, which the position reads below rely
  // on.
  if (outP && outO) return;
  const GM_GMK_SCROLL& s = gmGmkScroll;
  const float d = c->base.x + s.camOffset;
  float e = 0.0f;
  if (c->flags & 0x40) {
    e = s.camOffset + d;
  } else if (gmStageNo < 28 && gmIsOnlinePlay() && o) {
    // Online the midpoint of both players is the aim; if one is excluded, the other alone is
    // followed.
    e = outP ? o->pos.x : outO ? p->pos.x : (p->pos.x + o->pos.x) * 0.5f;
  } else {
    e = outP ? o->pos.x : p->pos.x;
  }
  const float zoom = gmCameraMgr.zoom;
  const float h = float(kGmCameraBaseW) * zoom / 2.0f;
  const float g = zoom * float(int16_t(float(gmCameraPixelView.w) * kGmCameraZoomScale)) / 2.0f;
  // The centre's range leaves room for the visible width: with h 240 and g 200 it may lie 40 to
  // either side of the scroll position.
  const float low = c->base.x - h + g, high = c->base.x + h - g;
  float off = low > e ? low - d : high < e ? high - d : e - d;
  off = std::clamp(off, -kScrollKeepStep, kScrollKeepStep);
  c->base.x = d + off;
}

// --- section marker (type 588) ---

GM_OBJ_WORK* gmGmkScrollSectionCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  const int32_t number = rec ? int8_t(rec->param[0]) : 0;
  // A marker takes over at once when no section is set, when it carries the current number or when
  // a player is already past it. Its record is then used up and no object is made.
  if (gmGmkScrollSection.number == -1 || gmGmkScrollSection.number == number || scrollPlayerReached(x)) {
    scrollSectionTake(rec, x);
    if (rec) rec->x = 255;
    return nullptr;
  }
  return scrollObjCreate(rec, x, y, gmGmkScrollSectionWait);
}

void gmGmkScrollSectionWait(GM_OBJ_WORK* obj) {
  GM_STAGE_OBJ_WORK* so = gmStageObj(obj);
  // Waits while another section is in force and no player has reached this marker; an ended
  // section lets it take over early.
  if (gmGmkScrollSection.number != -1 && !scrollPlayerReached(so->initX)) return;
  scrollSectionTake(so->rec, so->initX);
  so->stageFlags |= kGmStageObjGone;
  obj->flags |= kGmObjKill;
}

// Both edges read 0 without a section, so callers cannot take 0 alone as a position.
float gmGmkScrollLeftEdge() { return gmGmkScrollSection.number == -1 ? 0.0f : gmGmkScrollSection.left; }

float gmGmkScrollRightEdge() {
  return gmGmkScrollSection.number == -1 ? 0.0f : gmGmkScrollSection.left + gmGmkScrollSection.width;
}

// --- world shift ---

void gmGmkScrollShiftParticles(GM_EFF_INST* inst, float dx, float dy) {
  KY_EFFECT* e = inst ? inst->effect : nullptr;
  if (!e) return;
  // Stops at lastLink by comparison instead of relying on its next pointer being null.
  for (KY_EFFECT_LINK* l = e->firstLink; l; l = (l == e->lastLink) ? nullptr : l->next) {
    KY_EFFECT_EMITTER* r = l->record;
    if (!r || !r->node) continue;
    switch (r->node->nodeClass()) {
      case KY_EFFECT_CLASS_EMITTER:
        if (r->state) {
          r->state->pos[0] += dx;
          r->state->pos[1] -= dy;
        }
        break;
      case KY_EFFECT_CLASS_GROUP:
        // Pending particles are moved along with the live ones, or they would later appear at the
        // place before the jump.
        scrollShiftList(r->pending, dx, dy);
        scrollShiftList(r->live, dx, dy);
        break;
      default: break;
    }
  }
}

// Applies the last jump to the world. The shift stays set until the next unpaused camera step, so
// this must run once for each step: a second call would move everything again.
void gmGmkScrollShiftWorld() {
  const float s = gmGmkScroll.shift;
  if (!(s < 0.0f)) return;
  GM_SCROLL& sc = gmObjSys.scroll;
  sc.view[0] += s;
  GM_MAP_COLL& bounds = gmCameraBounds();
  bounds.left += int32_t(s);
  bounds.right += int32_t(s);
  ++gmGmkScrollShiftCount;
  const float v[3] = {s, 0.0f, 0.0f};
  kyTrailShift(v);
  for (GM_OBJ_WORK* o = gmObjList(); o; o = o->next) {
    if (o->kind != kScrollEffKind) continue;
    o->pos.x += s;
    const bool releasing = (o->flags & (kGmObjKill | kGmObjKillNext)) != 0;
    // Particles need their own move only when they are kept in world space without the translate
    // flag. Effects being released have their object moved, but not their particles.
    if (!releasing && o->effect && (o->effect->flags & (kGmEffWorld | kGmEffWorldTranslate)) == kGmEffWorld) {
      gmGmkScrollShiftParticles(o->effect, s);
    }
  }
  for (GM_OBJ_WORK* p : gmPlayerObjects) {
    if (p) p->pos.x += s;
  }
  if (gmRingWork) {
    // Lost rings move as well as placed ones, so that scattered rings keep their distance to the
    // players.
    scrollShiftRings(gmRingWork->placed, s);
    scrollShiftRings(gmRingWork->lost, s);
  }
  // The spawn step's view, moved with the world, so that the shifted view
  // spawns nothing anew.
  sc.viewPrev[0] = std::trunc(std::max(0.0f, sc.view[0]));
  sc.viewPrev[1] = std::trunc(std::max(0.0f, sc.view[1]));
}

// Reports the flags and the shift left by the last camera step without clearing either; both
// pointers must be valid.
void gmGmkScrollQuery(uint32_t* flags, float* shift) {
  *flags = gmGmkScroll.flags;
  *shift = gmGmkScroll.shift;
}
