/*
 * Runs the ball as a chain of effect objects, each with its own frame routine. The charge grows
 * with its timer until the rival's throw motion reaches the launch frame, then spawns a separate
 * flight object and retires. The flight samples curve segments and turns the difference between
 * successive points into speed, so the shared gmRivalBallPathPrev must be zeroed at launch.
 * Touching ground makes a burst, while running out of route only removes the ball. The global
 * handle passes from charge to flight, and the destroy hook clears it only for the object it still
 * names.
 */
#include "game/bosses/rival/gmRivalEnergyBall.h"

#include <algorithm>
#include <cmath>

#include "framework/gsSnd.h"
#include "framework/gsTask.h"
#include "game/bosses/rival/gmRaceBezier.h"
#include "game/bosses/rival/gmRaceCtrl.h"
#include "game/bosses/rival/gmRaceParam.h"
#include "game/bosses/rival/gmRaceServices.h"
#include "game/bosses/rival/gmRivalCore.h"
#include "game/bosses/rival/gmRivalFinal.h"
#include "game/gimmicks/course/gmGmkScroll.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmEffInst.h"
#include "game/objects/gmHitBox.h"
#include "game/objects/gmModel.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmStageObj.h"
#include "game/player/base/gmPlyWork.h"

GM_OBJ_HANDLE gmRivalEnergyBall{};
float gmRivalBallPathPrev[3] = {};

namespace {

constexpr int32_t kEbCharge = 177;
constexpr int32_t kEbFlight = 178;
constexpr int32_t kEbBurst = 179;
constexpr int32_t kEbTrail = 180;
constexpr int32_t kEbPop = 181;
constexpr float kEbGrown = 70.0f;
constexpr float kEbLaunchFrame = 40.0f;
constexpr int32_t kEbThrowMotion = 185;
constexpr float kEbBurstFrames = 55.0f;
constexpr float kEbPopFrames = 30.0f;
constexpr int16_t kEbStrength = 3;
constexpr uint16_t kEbAttack[2] = {0x6, 0x6};
constexpr uint16_t kEbGuard[2] = {0xFFFB, 0xFFFB};
constexpr uint8_t kEbGroups = 3;
constexpr int kEbSegments = 4;
// Work words: 0 the route (the trail: stopped), 1 the path speed, 2 the
// grown flag.
int32_t& ebRoute(GM_OBJ_WORK* o) { return o->word[0].i; }
float& ebPathSpeed(GM_OBJ_WORK* o) { return o->word[1].f; }
int32_t& ebFlag(GM_OBJ_WORK* o) { return o->word[2].i; }

float ebF(int i) { return gmRaceParam.w[i].f; }
// Speed that covers the height from word 41 to word 42 in word 43 frames: from -20 to -60 in 40
// frames gives -1 a frame. Word 43 must not be zero.
float ebRise() { return (ebF(42) - ebF(41)) / ebF(43); }

GM_HIT_BOX& ebBox(GM_OBJ_WORK* o) { return o->boxes[1]; }

// Sets up the hit box shared by charge, flight and burst. The accept callback narrows the
// rectangle to a circle; the burst removes it again afterwards.
void ebBoxes(GM_OBJ_WORK* o, int16_t x0, int16_t y0, int16_t x1, int16_t y1) {
  gmObjSetHitMasks(o, kEbAttack, kEbGuard, kEbGroups);
  GM_HIT_BOX& b = ebBox(o);
  gmHitBoxSet(&b, x0, y0, x1, y1, -500, 500);
  b.flags = (b.flags & ~kGmHitDisabled) | kGmHitActive;
  b.strength = kEbStrength;
  b.resistance = kGmRivalGuarded;
  b.onAttack = gmRivalEnergyBallHit;
  b.accept = gmRivalEnergyBallAccept;
}

void ebStopCue1() {
  if (GS_SND_CUE* c = gmRaceCue1()) gsSndStopCue(c, 0);
}

// Swapping the frame routine keeps the caller's own logic, such as launching or bursting, from
// running again while the object winds down.
void ebKill(GM_OBJ_WORK* o) { o->main2 = gmObjKillAfterMotion; }

const GM_OBJ_WORD* ebSegment(int32_t route, int s) {
  // A route outside 0..2 falls back to route 0 rather than indexing past the route table.
  if (route < 0 || route > 2) route = 0;
  return &gmRaceParam.w[kGmRaceBallRoutes + kGmRaceBallRouteWords * route + kGmRaceBallSegmentWords * s];
}

}  // namespace

GM_OBJ_WORK* gmRivalEnergyBallCreate(GM_PLY_WORK* r, int32_t route) {
  if (!r) return nullptr;
  GM_EFF_WORK* e = gmEffSpawnExt(kEbCharge, &r->obj);
  if (!e) return nullptr;
  GM_OBJ_WORK* o = &e->obj;
  ebRoute(o) = route;
  o->main2 = gmRivalEnergyBallCharge;
  o->task->destroy = gmRivalEnergyBallDestroy;
  o->pos = GM_VEC3{r->obj.pos.x + ebF(40), r->obj.pos.y + ebF(41), r->obj.pos.z};
  gmRivalEnergyBall = o->handle;
  o->speed.x = gmGmkScroll.speed;
  o->speed.y = ebRise();
  o->flags &= ~kGmObjDefeated;
  // The box starts with no size; gmRivalEnergyBallCharge resizes it on each of its frames.
  ebBoxes(o, 0, 0, 0, 0);
  o->moveFlags &= ~kGmMoveNoMoveCb;
  o->timer = 0.0f;
  ebFlag(o) = 0;
  gsSndPlayCue(gmRaceCue1(), "k2_BossM_01", 0);
  return o;
}

void gmRivalEnergyBallCharge(GM_OBJ_WORK* o) {
  o->timer += gmObjSys.timeStep;
  // Stopping the rise once word 43's time has passed leaves the ball at the height ebRise was
  // worked out for.
  if (o->timer >= ebF(43)) o->speed.y = 0.0f;
  const float c = std::min(o->timer, kEbGrown);
  // The flag makes the fully grown cue play once, since this condition stays true on later frames.
  if (c >= kEbGrown && !ebFlag(o)) {
    gsSndPlayCue(gmRaceCue1(), "k2_BossM_02", 0);
    ebFlag(o) = 1;
  }
  // The half-size grows in step with the timer: at 35 it is 35 * 64 / 70 = 32, and from 70 on it
  // stays at 64.
  const int16_t h = int16_t(std::trunc(c * kGmRivalBallReach / kEbGrown));
  gmHitBoxSet(&ebBox(o), int16_t(-h), int16_t(-h), h, h, -500, 500);
  ebBox(o).flags |= kGmHitActive;
  GM_OBJ_WORK* parent = gmObjGet(o->parent);
  // Without the rival nothing could trigger the throw, so the charge ends here and its sound is
  // stopped with it.
  if (!parent) {
    o->flags |= kGmObjKill;
    ebKill(o);
    ebStopCue1();
    return;
  }
  const GM_PLY_WORK* r = gmPlyWork(parent);
  const float frame = parent->model ? parent->model->motionFrame[0] : 0.0f;
  if (r->motion == kEbThrowMotion && frame >= kEbLaunchFrame) {
    // Launch comes before the charge is retired because it reads the charge's parent, route and
    // position.
    gmRivalEnergyBallLaunch(o);
    o->flags |= kGmObjKill;
    ebKill(o);
    ebStopCue1();
    return;
  }
  if (o->dispFlags & kGmDispEnded) o->flags |= kGmObjKill;
}

GM_OBJ_WORK* gmRivalEnergyBallLaunch(GM_OBJ_WORK* charge) {
  GM_OBJ_WORK* rival = gmObjGet(charge->parent);
  GM_EFF_WORK* e = gmEffSpawnExt(kEbFlight, rival);
  if (!e) return nullptr;
  GM_OBJ_WORK* o = &e->obj;
  ebRoute(o) = ebRoute(charge);
  o->main2 = gmRivalEnergyBallFly;
  o->task->destroy = gmRivalEnergyBallDestroy;
  // The flight runs on its own path: it no longer follows the rival.
  o->flags &= ~kGmObjFollowParent;
  o->parent = GM_OBJ_HANDLE{};
  // Setting both positions keeps the jump from the spawn point to the charge's place from looking
  // like movement.
  o->pos = o->prevPos = charge->pos;
  o->speed.x = gmGmkScroll.speed;
  o->speed.y = ebRise();
  o->flags &= ~kGmObjDefeated;
  gmRivalEnergyBall = o->handle;
  ebBoxes(o, -64, -64, 64, 64);
  o->moveFlags &= ~(kGmMoveNoMoveCb | kGmMoveNoMap);
  // Route points are offsets from the launch position, so the first frame's step is measured from
  // zero.
  gmRivalBallPathPrev[0] = gmRivalBallPathPrev[1] = gmRivalBallPathPrev[2] = 0.0f;
  o->timer = 0.0f;
  ebPathSpeed(o) = 1.0f;
  o->mapBox[0] = -8;
  o->mapBox[1] = 0;
  o->mapBox[2] = 8;
  o->mapBox[3] = 56;
  if (GM_EFF_WORK* t = gmEffSpawnExt(kEbTrail, o)) {
    // Lets the trail outlive the ball, so its particles can fade instead of vanishing with it.
    t->obj.flags |= kGmObjKeepOnParentKill;
    t->obj.main2 = gmRivalEnergyBallTrail;
    t->obj.word[0].i = 0;
  }
  gsSndPlayCue(nullptr, "k2_BossM_03", 0);
  return o;
}

void gmRivalEnergyBallFly(GM_OBJ_WORK* o) {
  // Checked before the path is advanced, so a landing wins over the end of the route and always
  // tries to make the burst.
  if (o->moveFlags & kGmMoveGround) {
    o->flags |= kGmObjKill;
    ebKill(o);
    gmRivalEnergyBallBurst(o);
    gsSndPlayCue(nullptr, "k2_BossM_04", 0);
    gmRivalPadBurst(0);
    gmRivalPadBurst(1);
    return;
  }
  // This timer is a position along the route, not elapsed time: it moves by the path speed, which
  // the segments below adjust.
  o->timer += ebPathSpeed(o);
  float start = 0.0f;
  bool current = false;
  float point[2] = {gmRivalBallPathPrev[0], gmRivalBallPathPrev[1]};
  for (int s = 0; s < kEbSegments; ++s) {
    const GM_OBJ_WORD* g = ebSegment(ebRoute(o), s);
    const int32_t n = g[0].i;
    // A segment needs 1 to 6 points, which is what pts can hold (12 floats). An invalid one is
    // skipped and adds no length.
    if (n < 1 || n > 6) continue;
    const float length = g[13].f;
    const float end = start + length;
    // Picks the first segment that ends beyond the timer. With lengths 30 and 40 and a timer of
    // 45, it is the second, at (45 - 30) / 40 = 0.375 of its curve.
    if (!current && end > o->timer) {
      current = true;
      float pts[12];
      for (int i = 0; i < 2 * n; ++i) pts[i] = g[1 + i].f;
      gmBezierPoint(point, n - 1, length > 0.0f ? (o->timer - start) / length : 1.0f, pts);
      // speed.y still holds the previous frame's value here. If it is large enough, a negative one
      // slows the path speed and a positive one raises it, within the segment's limits, and the
      // new value counts from the next frame.
      if (std::fabs(o->speed.y) >= g[17].f) {
        float& v = ebPathSpeed(o);
        if (o->speed.y < 0.0f)
          v = std::max(g[14].f, v - g[16].f);
        else
          v = std::min(g[15].f, v + g[16].f);
      }
    }
    start = end;
  }
  // The scroll is added to x only, so the curve keeps its shape on the moving screen.
  o->speed.x = point[0] - gmRivalBallPathPrev[0] + gmGmkScroll.speed;
  o->speed.y = point[1] - gmRivalBallPathPrev[1];
  gmRivalBallPathPrev[0] = point[0];
  gmRivalBallPathPrev[1] = point[1];
  if (!current) {
    o->flags |= kGmObjKill;
    ebKill(o);
    return;
  }
  if (o->dispFlags & kGmDispEnded) o->flags |= kGmObjKill;
}

// Reacts to players only, with an effect on the player and a sound. The ball is not ended here and
// flies on.
void gmRivalEnergyBallHit(GM_HIT_BOX*, GM_HIT_BOX* other) {
  GM_OBJ_WORK* p = other ? other->owner : nullptr;
  if (!p || p->kind != kGmObjKindPlayer) return;
  if (GM_EFF_WORK* e = gmEffSpawnExt(kEbPop, p)) {
    e->obj.timer = kEbPopFrames;
    e->obj.main2 = gmRivalEnergyBallPop;
  }
  gsSndPlayCue(nullptr, "k2_BossM_05", 0);
}

// Each axis adds only the part outside the rectangle: for bounds 0..10 on both axes, the point
// (13, 14) gives 3 and 4, so the distance is 5.
float gmRivalBallRectDistance(float x, float y, float x0, float y0, float x1, float y1) {
  const float dx = x < x0 ? x0 - x : (x > x1 ? x - x1 : 0.0f);
  const float dy = y < y0 ? y0 - y : (y > y1 ? y - y1 : 0.0f);
  return std::sqrt(dx * dx + dy * dy);
}

int gmRivalEnergyBallAccept(GM_HIT_BOX* own, GM_HIT_BOX* other) {
  if (!own || !other || !own->owner || !other->owner) return 0;
  const GM_OBJ_WORK* b = own->owner;
  const GM_OBJ_WORK* t = other->owner;
  const float d = gmRivalBallRectDistance(b->pos.x, b->pos.y, t->pos.x + other->offset[0] + float(other->xMin),
                                          t->pos.y + other->offset[1] + float(other->yMin),
                                          t->pos.x + other->offset[0] + float(other->xMax),
                                          t->pos.y + other->offset[1] + float(other->yMax));
  // Trims the corners of the square box: a target whose nearest point is 50 away on both axes is
  // about 70.7 away and is refused. During the charge the radius is already 64, so the smaller box
  // is the limit.
  return d <= kGmRivalBallReach ? 1 : 0;
}

void gmRivalEnergyBallTrail(GM_OBJ_WORK* t) {
  if (!t->word[0].i) {
    GM_OBJ_WORK* ball = gmObjGet(t->parent);
    // Testing the kill flags as well as the handle releases the trail while the dying ball still
    // exists. Word 0 makes this happen once.
    if (!ball || (ball->flags & (kGmObjKill | kGmObjKillNext))) {
      gmObjEffectStop(t);
      t->word[0].i = 1;
      t->parent = GM_OBJ_HANDLE{};
      t->flags &= ~kGmObjFollowParent;
    }
  }
  if (t->effect) gmGmkScrollShiftParticles(t->effect, gmGmkScroll.speed);
  if (t->dispFlags & kGmDispEnded) t->flags |= kGmObjKill;
}

GM_OBJ_WORK* gmRivalEnergyBallBurst(GM_OBJ_WORK* ball) {
  GM_EFF_WORK* e = gmEffSpawnExt(kEbBurst, nullptr);
  if (!e) return nullptr;
  GM_OBJ_WORK* o = &e->obj;
  o->pos = GM_VEC3{ball->pos.x, ball->pos.y - float(ball->mapBox[3]), ball->pos.z};
  o->flags &= ~kGmObjDefeated;
  ebBoxes(o, -64, -64, 64, 0);
  // The burst hits with its whole rectangle, so the circle test set by ebBoxes is taken off.
  ebBox(o).accept = nullptr;
  o->speed.x = gmGmkScroll.speed;
  o->moveFlags &= ~kGmMoveNoMoveCb;
  o->timer = kEbBurstFrames;
  o->main2 = gmRivalEnergyBallBurstMain;
  return o;
}

void gmRivalEnergyBallBurstMain(GM_OBJ_WORK* o) {
  // The non-zero test makes the switch-off happen once. The burst stops hurting then, but stays
  // until its effect has ended.
  if (o->timer != 0.0f) {
    o->timer = std::max(0.0f, o->timer - gmObjSys.timeStep);
    if (o->timer == 0.0f) o->flags |= kGmObjDefeated;
  }
  if (o->dispFlags & kGmDispEnded) o->flags |= kGmObjKill;
}

void gmRivalEnergyBallPop(GM_OBJ_WORK* o) {
  o->timer = std::max(0.0f, o->timer - gmObjSys.timeStep);
  if (o->timer == 0.0f) {
    gmObjEffectStop(o);
    o->main2 = gmObjKillAfterMotion;
  }
  if (o->dispFlags & kGmDispEnded) o->flags |= kGmObjKill;
}

void gmRivalEnergyBallDestroy(GS_TASK_HEAD* head) {
  auto* o = static_cast<GM_OBJ_WORK*>(head->extra);
  // After a launch the global names the flight, so destroying the old charge must not clear it.
  if (o && gmRivalEnergyBall == o->handle) gmRivalEnergyBall = GM_OBJ_HANDLE{};
  gmGmkEffectDestroy(head);
}
