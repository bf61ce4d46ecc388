/*
 * Creates a stage's cameras and moves them through follow callbacks. The main follow picks an aim
 * from one or two players, steps the zoom, pulls the base toward the aim, then derives the eye
 * from the base, clamps it to the map and writes the scroll origins. Draw y points up, so player
 * and map y are negated on the way in and scroll y on the way out. Zoom, framing flags and limit
 * mode sit in one shared manager, and the copying cameras read camera 0.
 */
#include "game/manager/play/gmGameCamera.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "game/manager/base/gmDepth.h"
#include "game/manager/base/gmGameHooks.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmCamera.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmMapColl.h"
#include "game/objects/gmObjMath.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmStageHooks.h"
#include "graphics/qxMath.h"

GM_CAMERA_MGR gmCameraMgr = {};
GM_CAMERA_SHAKE gmCameraShakeState = {};
int32_t gmCameraLeadSlot = -1;
GM_CAMERA_PIXELS gmCameraPixelView = {1280, 720};
GM_CAMERA_PIXELS gmCameraPixelViewWide = {1280, 720};

namespace {

constexpr GM_VEC3 kCamStart = {177.0f, -1580.0f, 50.0f};
constexpr GM_VEC3 kCamFarStart = {0.0f, 0.0f, 60.0f};
constexpr float kCamEyeRaise = 49.58f;
constexpr uint32_t kCamPlyFrozen = 0x400;
constexpr uint32_t kCamPlyKeepGoing = 0x10000;
// 2 to the power -23; zooms closer than this count as equal, so a step ends on its target instead
// of hovering around it.
constexpr float kCamEpsilon = 0x1p-23f;

// Without the hook the walk over the course paths ends after the first one.
const SS_COURSE_PATH* camPathNext(const SS_COURSE_PATH* p) {
  const auto fn = gmGameHooks().ssCoursePathNext;
  return fn ? fn(p) : nullptr;
}

GM_VEC3 camPathPoint(const SS_COURSE_PATH* p, int32_t last) {
  const auto fn = gmGameHooks().ssCoursePathEnd;
  return fn ? fn(p, last) : GM_VEC3{};
}

// Quarter-turn sets of the limit-mode tests.
constexpr uint8_t kCamLimitSets[4] = {
    (1 << 0) | (1 << 1) | (1 << 2) | (1 << 6),
    (1 << 1) | (1 << 5) | (1 << 6) | (1 << 7),
    (1 << 3) | (1 << 4) | (1 << 5) | (1 << 7),
    (1 << 0) | (1 << 2) | (1 << 3) | (1 << 4),
};

bool camSpecial() { return (gmGameFlags & kGmGfSpecial) != 0; }
bool camOnlineAct() { return gmStageNo < 28 && gmIsOnlinePlay(); }

GM_CAMERA_PIXELS camPixels() { return (gmGameFlags & kGmGfWide) ? gmCameraPixelViewWide : gmCameraPixelView; }

// A null player or an unset hook reads as no flags, so it never counts as frozen.
uint32_t camPlyFlags(GM_OBJ_WORK* p) {
  const auto fn = gmGameHooks().plyState;
  return p && fn ? fn(p) : 0;
}

// Adding an eighth of a turn first rounds to the nearest quarter: 0x1000 gives 0, 0x3000 gives 1,
// and -0x3000 gives -1, which the mask turns into 3.
int32_t camRollQuarter(const GM_CAMERA* c) { return ((c->roll + 0x2000) >> 14) & 3; }

// Rotates (x, y) about (cx, cy) by angle (draw coordinates).
void camTurn(float* x, float* y, float cx, float cy, int32_t angle) {
  // Both differences are taken before either coordinate is written back.
  float dx = *x - cx, dy = *y - cy;
  // The cast wraps a negative angle into one 16-bit turn, so callers can pass minus the roll:
  // -0x1000 becomes 0xF000.
  gmRotate2D(&dx, &dy, uint16_t(angle));
  *x = cx + dx;
  *y = cy + dy;
}

// Callers may pass a quarter plus an offset above 3, since the index is masked here. A mode
// outside 0 to 7, such as the -1 of ordinary acts, fails the test at any roll.
bool camLimitIn(int32_t quarter) {
  const int32_t mode = gmCameraMgr.limitMode;
  if (mode < 0 || mode > 7) return false;
  // Each set holds one bit per limit mode. Mode 5 is in sets 1 and 2 but not in 0 or 3.
  return (kCamLimitSets[quarter & 3] >> mode) & 1;
}

int32_t camQuarter0() {
  const GM_CAMERA* c = gmCameraGet(0);
  return c ? camRollQuarter(c) : 0;
}

// Player 1 (or both in online acts) flagged 0x400 without 0x10000 stops the
// camera entirely.
bool camFrozen() {
  GM_OBJ_WORK* p1 = gmPlayerObjects[0];
  auto frozen = [](GM_OBJ_WORK* p) {
    const uint32_t f = camPlyFlags(p);
    return p && !(f & kCamPlyKeepGoing) && (f & kCamPlyFrozen);
  };
  // Both players must be frozen, so a missing second player keeps the camera running.
  if (camOnlineAct()) return frozen(p1) && frozen(gmPlayerObjects[1]);
  return frozen(p1);
}

// In campaign stages only the z offset changes here; the other lens values stay as gmCameraSetup
// left them.
void camLensBase(GM_CAMERA* c, bool campaign) {
  if (campaign) {
    c->offset.z = 1000.0f;
    return;
  }
  c->fov = 3599;
  c->offset = GM_VEC3{0.0f, 49.58f, 551.7836f};
  c->goalOffset.y = -4.0f;
}

// Returns null when no camera could be made, so callers must test the result before using it.
GM_CAMERA* camMake(int32_t index, const GM_VEC3& start, GM_CAMERA_FN fn, int32_t key) {
  if (gmCameraCreate(0, &start, index, 0) < 0) return nullptr;
  gmCameraSetup(index);
  GM_CAMERA* c = gmCameraGet(index);
  if (!c) return nullptr;
  c->callback = fn;
  c->cameraDrawKey = key;
  return c;
}

// The scaled size is cut to a whole unit before callers multiply by the zoom; changing that order
// would shift the edges by fractions of a unit.
float camVisible(int32_t pixels) { return float(int32_t(float(pixels) * kGmCameraZoomScale)); }

// The aim at player p (draw coordinates), turned by minus the roll about the
// previous base.
GM_VEC3 camAimAt(const GM_CAMERA* c, const GM_OBJ_WORK* p) {
  // Player y grows downward, so it is negated: at y 100 the aim is -94, or -98 in the special
  // stage.
  float x = p->pos.x, y = (camSpecial() ? 2.0f : 6.0f) - p->pos.y;
  // With the roll taken out, the follow can treat x and y as the screen's own axes; gmCameraFollow
  // turns the result back afterwards.
  if (c->roll != 0) camTurn(&x, &y, c->prevBase.x, c->prevBase.y, -c->roll);
  return GM_VEC3{x, y, p->pos.z};
}

float camGrow(float separation, float size) {
  const float z = gmCameraMgr.zoom;
  // The 128 leaves 64 units beyond each player. With size 400 and separation 352 the wish is 480 /
  // 400 = 1.2, but from zoom 1.0 one frame reaches only 1.05.
  return std::clamp((separation + 128.0f) / size, z - 0.05f, z + 0.05f);
}

// Two-player framing on one axis (a, b: the players' coordinates, draw y on
// the y axis). The axis zoom; *aim is the midpoint while both fit. Sets
// *apart when both cannot be framed (the caller places the aim then) and
// *lag in the grow case when the zoom is still below the axis zoom or the
// players are nearly too far apart for the margin.
float camFrameAxis(float a, float b, float size, float lo, float hi, float margin, float* aim, bool* apart,
                   bool* lag) {
  const float d = std::fabs(b - a);
  const float maxSize = hi * size;
  *apart = false;
  // With size 400 and hi 1.5, a distance up to 272 fits at zoom 1.0, below 472 the zoom grows, and
  // from 472 on the players are apart.
  if (d + 128.0f <= size) {
    *aim = (a + b) * 0.5f;
    // Zooming in goes by 0.025 a frame, half the limit for zooming out, so the view doesn't snap
    // tight when the players meet.
    return std::clamp(gmCameraMgr.zoom - 0.025f, lo, hi);
  }
  const float zoom = std::clamp(camGrow(d, size), lo, hi);
  if (d + 128.0f < maxSize) {
    *aim = (a + b) * 0.5f;
    // With a margin of 15 in the example above, the lag starts at a distance of 442: the base
    // could trail the midpoint by the margin and push a player out of view.
    if (gmCameraMgr.zoom < zoom || d >= maxSize - 128.0f - 2.0f * margin) *lag = true;
    return zoom;
  }
  *apart = true;
  // The zoom keeps growing toward hi while apart; only the aim is left to the caller.
  return zoom;
}

// The kept player sits 64 units inside the widest view's edge on the side
// away from the other.
float camKeptAim(float kept, float other, float maxSize) {
  // With kept at 0, other at 700 and a widest view of 600, the aim is 236: the view runs from -64
  // to 536.
  return kept + (other > kept ? 1.0f : -1.0f) * (maxSize * 0.5f - 64.0f);
}

// A player's speed for the follow by speed: the ground speed along its
// angle, or its x speed while it moves freely (moveFlags 0x8010).
float camPlySpeed(const GM_OBJ_WORK* p) {
  if (p->moveFlags & 0x8010) return p->speed.x;
  return p->groundSpeed * qxCosAngle(p->angle[2]);
}

// The frame moves on one axis (draw direction) of the two players.
float camFasterMove(const GM_OBJ_WORK* p1, const GM_OBJ_WORK* p2, int axis) {
  const float m1 = axis == 0 ? p1->moveDisp.x : -p1->moveDisp.y;
  const float m2 = axis == 0 ? p2->moveDisp.x : -p2->moveDisp.y;
  return std::max(std::fabs(m1), std::fabs(m2));
}

// An axis framed last frame and not now: the base runs to the aim at a
// limited speed, the zoom eases back toward 1.0 and the axis stays flagged
// until the base is within the margin.
void camRelease(GM_CAMERA* c, const GM_VEC3& aim, const GM_OBJ_WORK* p1, const GM_OBJ_WORK* p2, float* zx,
                float* zy) {
  GM_CAMERA_MGR& m = gmCameraMgr;
  // Both frame bits are set whenever both players are framed, so a release starts only once a
  // player is left out.
  const bool relX = (m.flags & kGmCamMgrFrameXLast) && !(m.flags & kGmCamMgrFrameX);
  const bool relY = (m.flags & kGmCamMgrFrameYLast) && !(m.flags & kGmCamMgrFrameY);
  const float dx = std::fabs(aim.x - c->base.x), dy = std::fabs(aim.y - c->base.y);
  // An axis already within its margin is done and takes no part in the release.
  const bool x = relX && dx > c->deadZone.x;
  const bool y = relY && dy > c->deadZone.y;
  if (!x && !y) return;
  const float farther = std::max(dx, dy);
  // The farther axis runs at 4 and the other in proportion, so both arrive together: distances of
  // 100 and 25 give speeds of 4 and 1.
  if (dx >= dy) {
    c->maxSpeed.x = 4.0f;
    c->maxSpeed.y = dy * 4.0f / farther;
  } else {
    c->maxSpeed.y = 4.0f;
    c->maxSpeed.x = dx * 4.0f / farther;
  }
  // The zoom excess is spread over the frames the farther axis still needs. At zoom 1.5 and
  // distance 100 that is 25 frames, so this frame takes off 0.02.
  float zoom = m.zoom - (m.zoom - 1.0f) / (farther / 4.0f);
  // When the step is zero or lost in rounding, a fixed step replaces it; the clamp below keeps the
  // result at 1.0 or more.
  if (zoom == m.zoom) zoom -= 0.025f;
  *zx = *zy = std::clamp(zoom, 1.0f, 1.5f);
  // Setting the frame bit again makes the next frame see the axis as framed last frame, which
  // carries the release on.
  m.flags |= (x && y) ? (kGmCamMgrFrameX | kGmCamMgrFrameY) : x ? kGmCamMgrFrameX : kGmCamMgrFrameY;
  float* limits[2] = {&c->maxSpeed.x, &c->maxSpeed.y};
  const bool released[2] = {x, y};
  for (int axis = 0; axis < 2; ++axis) {
    const float move = camFasterMove(p1, p2, axis);
    // A limit of 4 would lose a fast player, so it rises to the larger player move plus 4, at most
    // 16: a move of 7 gives 11.
    if (released[axis] && move != 0.0f && move > *limits[axis] - 4.0f) {
      *limits[axis] = std::clamp(move + 4.0f, 0.0f, 16.0f);
    }
  }
}

// Two-player framing without the y lag: the y margin rests while each
// player stands (moveFlags 0x10) or is left out; while only one of the
// counted players stands, it rests unless that player moves less vertically
// than the other; otherwise it shrinks.
bool camYMarginRests(const GM_OBJ_WORK* p1, const GM_OBJ_WORK* p2, bool out1, bool out2) {
  const bool stand1 = (p1->moveFlags & 0x10) != 0, stand2 = (p2->moveFlags & 0x10) != 0;
  // A player left out counts as standing, so only the other one decides.
  if ((out1 || stand1) && (out2 || stand2)) return true;
  // Past the first test, equal stands mean both are in the air, and the margin shrinks.
  if (out1 || out2 || stand1 == stand2) return false;
  const float move1 = std::fabs(p1->moveDisp.y), move2 = std::fabs(p2->moveDisp.y);
  // If player 1 stands moving 2 vertically and player 2 falls at 5, the margin shrinks; at equal
  // moves it rests.
  return stand1 ? !(move1 < move2) : !(move2 < move1);
}

// Moves the base just far enough to bring the aim back within the margin. With base 0, margin 15
// and aim 40 the goal is 25; an aim of 10 leaves the base where it is.
void camDeadZoneAxis(float* base, float aim, float margin, float* speed, float accel, float limit) {
  float goal = *base;
  if (aim > *base + margin) goal = aim - margin;
  if (aim < *base - margin) goal = aim + margin;
  // With nothing to chase the stored speed runs down instead of being cleared, so a chase that
  // resumes soon starts from what is left.
  if (goal == *base) {
    *speed = gmDecelZero(*speed, accel);
  } else {
    *speed = gmAccelLimit(std::fabs(*speed), accel, limit);
  }
  // Capping the step at the distance left prevents overshoot and makes it zero when the goal is
  // the base itself.
  const float step = std::min(std::fabs(*speed), std::fabs(goal - *base));
  *base += goal > *base ? step : -step;
}

void camShakeApply(GM_CAMERA* c) {
  GM_CAMERA_SHAKE& s = gmCameraShakeState;
  // The shake is published before it decays, so the first frame shows the full displacement,
  // scaled by 1/16: 32 gives 2 units.
  c->shake = GM_VEC3{s.disp.x * 0.0625f, s.disp.y * 0.0625f, s.disp.z * 0.0625f};
  s.disp.x = gmCameraShakeDecayX(s.disp.x, s.step.x);
  s.disp.y = gmCameraShakeDecay(s.disp.y, s.step.y);
  s.disp.z = gmCameraShakeDecay(s.disp.z, s.step.z);
}

// Moves the base in one of two ways: the spring flag eases each axis by division and ignores the
// margins, otherwise each axis follows through its dead zone. The lag flags work only in the
// second way, by shrinking the margins so that the base closes in on the aim.
void camFollowBase(GM_CAMERA* c, const GM_VEC3& aim, bool xLag, bool yLag, bool yRest) {
  if (c->flags & kGmCamSpring) {
    float* b[3] = {&c->base.x, &c->base.y, &c->base.z};
    const float a[3] = {aim.x, aim.y, aim.z};
    const float lim[3] = {c->maxSpeed.x, c->maxSpeed.y, c->maxSpeed.z};
    const float acc[3] = {c->accel.x, c->accel.y, c->accel.z};
    for (int i = 0; i < 3; ++i) *b[i] = gmApproachDiv(c->springShift, *b[i], a[i], lim[i], acc[i]);
    return;
  }
  // While lagging, a margin of 15 takes 30 frames to close; without lag it is back at its rest
  // value at once.
  c->deadZone.x = xLag ? std::max(c->deadZone.x - 0.5f, 0.0f) : c->deadZoneRest.x;
  c->deadZone.z = c->deadZoneRest.z;
  // The y margin also closes while the player is off the ground: from 50 it is gone after 13
  // frames, and it returns in full as soon as yRest holds.
  if (yLag || !yRest) {
    c->deadZone.y = std::max(c->deadZone.y - 4.0f, 0.0f);
  } else {
    c->deadZone.y = c->deadZoneRest.y;
  }
  camDeadZoneAxis(&c->base.x, aim.x, c->deadZone.x, &c->followSpeed.x, c->accel.x, c->maxSpeed.x);
  camDeadZoneAxis(&c->base.y, aim.y, c->deadZone.y, &c->followSpeed.y, c->accel.y, c->maxSpeed.y);
  camDeadZoneAxis(&c->base.z, aim.z, c->deadZone.z, &c->followSpeed.z, c->accel.z, c->maxSpeed.z);
}

void camKeepZ(GM_CAMERA* c, float aimZ) {
  // A z limit of zero switches this clamp off.
  if (c->maxLag.z > 0.0f) c->base.z = std::clamp(c->base.z, aimZ - c->maxLag.z, aimZ + c->maxLag.z);
}

// Stores the top left corners of the views in map coordinates, hence the negated y. It reads the
// clamped eye and view centre, so it must run after the clamps and before camFinishEye moves the
// eye.
void camScrollOrigins(const GM_CAMERA* c) {
  GM_SCROLL& s = gmObjSys.scroll;
  const float z = gmCameraMgr.zoom;
  s.normal[0] = c->eye.x - camVisible(gmCameraPixelView.w) * z * 0.5f;
  s.normal[1] = -c->eye.y - camVisible(gmCameraPixelView.h) * z * 0.5f;
  s.wide[0] = c->eye.x - camVisible(gmCameraPixelViewWide.w) * z * 0.5f;
  s.wide[1] = -c->eye.y - camVisible(gmCameraPixelViewWide.h) * z * 0.5f;
  s.base[0] = c->viewCentre.x - z * float(kGmCameraBaseW) / 2.0f;
  s.base[1] = -c->viewCentre.y - z * float(kGmCameraBaseH) / 2.0f;
}

// Eye raised along the rolled up direction; look-at ahead of it; the eye
// pulled back along the line of sight by the zoom.
void camFinishEye(GM_CAMERA* c) {
  float ux = 0.0f, uy = kCamEyeRaise;
  gmRotate2D(&ux, &uy, uint16_t(c->roll));
  c->eye.x += ux;
  c->eye.y += uy;
  float ox = c->goalOffset.x, oy = c->goalOffset.y;
  gmRotate2D(&ox, &oy, uint16_t(c->roll));
  c->targetPoint = GM_VEC3{c->eye.x + ox, c->eye.y + oy, c->eye.z + c->goalOffset.z - 50.0f};
  const float dz = c->targetPoint.z - c->eye.z;
  // With no depth between eye and look-at there is no line of sight to move along, and the
  // division below would fail.
  if (dz == 0.0f) return;
  // The factor makes the eye's z scale with the zoom. With z 600, dz -50 and zoom 1.5, k is -12
  // and f is -6, so z gains 300 and ends at 900.
  const float k = c->eye.z / dz;
  const float f = (gmCameraMgr.zoom - 1.0f) * k;
  // The look-at point stays put while x and y move by the same factor as z, so the direction of
  // view is unchanged.
  c->eye.x += f * (c->targetPoint.x - c->eye.x);
  c->eye.y += f * (c->targetPoint.y - c->eye.y);
  c->eye.z += f * (c->targetPoint.z - c->eye.z);
}

}  // namespace

// --- set-up ---

void gmCameraInit(const GM_CAMERA_SCENERY& scenery) {
  // Slots that aren't created stay null in cams and are skipped by the lens loop. The manager is
  // wiped only after the cameras exist, and the lag and margin resets come last because they write
  // to camera 0.
  const bool campaign = gmStageNo > 27;
  const bool special = camSpecial();
  GM_CAMERA_FN follow0 = special ? gmCameraFollowSpecial : campaign ? gmCameraFollowKv1 : gmCameraFollow;
  GM_CAMERA* cams[kGmCameraMax] = {};
  cams[0] = camMake(0, kCamStart, follow0, 0);
  cams[7] = camMake(7, kCamStart, gmCameraFollowCopy, 15);
  if (gmStageZone(gmStageNo) <= 8) cams[1] = camMake(1, kCamFarStart, scenery.followFar, 1);
  const int32_t layerOf[4] = {0, 2, 3, 4};
  const int32_t keys[4] = {7, 0, 0, 0};
  for (int32_t i = 0; i < 4; ++i) {
    // The map's layer bits are 0, 2, 3 and 4, in that order for cameras 2 to 5: flags 0x5 create
    // cameras 2 and 3.
    if (scenery.mapFlags & (1u << layerOf[i])) cams[2 + i] = camMake(2 + i, kCamStart, scenery.followLayer, keys[i]);
  }
  cams[6] = camMake(6, kCamStart, gmCameraFollowCopyPoints, 9);
  for (int32_t i = 0; i < kGmCameraMax; ++i) {
    GM_CAMERA* c = cams[i];
    if (!c) continue;
    // Camera 1 gets its own lens below, and its orthoScale isn't set here.
    if (i != 1) {
      camLensBase(c, campaign);
      c->orthoScale = kGmCameraZoomScale;
    }
    if (i == 7) {
      if (campaign) c->fov = 2144;
      c->nearZ = 512.0f;
      c->farZ = 65535.0f;
    }
    if (i == 1) {
      if (campaign) {
        c->fov = 7281;
      } else {
        camLensBase(c, false);
      }
      c->nearZ = 0.1f;
      c->farZ = 32768.0f;
    }
  }
  if (special && cams[0]) {
    cams[0]->viewMode = 2;
    cams[0]->up = GM_VEC3{0.0f, 1.0f, 0.0f};
  }
  if (cams[7]) gmDrawSetCameraIdx(7, gmObjSys.camMode, 15);
  gmCameraMgr = GM_CAMERA_MGR{};
  gmCameraMgr.zoom = gmCameraMgr.zoomTarget = 1.0f;
  gmCameraMgr.zoomStep = 0.1f;
  gmCameraMgr.rangeUpper = gmCameraMgr.rangeTargetUpper = 1.5f;
  gmCameraMgr.rangeLower = gmCameraMgr.rangeTargetLower = 1.0f;
  // The zoom range comes down twice as fast as it goes up.
  gmCameraMgr.rangeStepDown = 0.025f;
  gmCameraMgr.rangeStepUp = 0.0125f;
  gmCameraMgr.flags = camOnlineAct() ? kGmCamMgrTwoPlayer : 0;
  // -1 lies outside the modes 0 to 7, so the limit tests all answer no outside online acts.
  gmCameraMgr.limitMode = camOnlineAct() ? 5 : -1;
  gmCameraMgr.followChoice = -1;
  gmCameraShakeState = GM_CAMERA_SHAKE{{}, {1.0f, 1.0f, 1.0f}};
  gmObjSys.camIndex = 0;
  if (campaign && cams[0]) cams[0]->flags |= kGmCamNoRoll;
  gmCameraResetLagLimits();
  gmCameraResetMargins();
}

void gmCameraFreezeForRetry() {
  // Swapping the callback drops two-player framing, as gmCameraFollowKv1 looks at player 1 alone.
  if (GM_CAMERA* c = gmCameraGet(0)) c->callback = gmCameraFollowKv1;
  // A step of 1.0 covers the whole span from 1.5 to 1.0, so the zoom is back at its target in one
  // frame.
  gmCameraMgr.zoomTarget = gmCameraMgr.zoomStep = 1.0f;
  gmCameraShakeState = GM_CAMERA_SHAKE{{}, {1.0f, 1.0f, 1.0f}};
}

void gmCameraSetPosition(float x, float y, float z) {
  GM_CAMERA* c = gmCameraGet(0);
  if (!c) return;
  const GM_CAMERA_PIXELS px = camPixels();
  const float w = float(px.w) * c->orthoScale, h = float(px.h) * c->orthoScale;
  c->base.x = std::max(x, w / 2.0f);
  // y comes in as map y and is negated. The bottom limit is applied last, so it wins on a map
  // lower than the view. With h 200 and bottom 1000, y 50 gives -100 and y 990 gives -900.
  c->base.y = std::max(std::min(-y, -(h / 2.0f)), -(float(gmCameraBounds().bottom) - h / 2.0f));
  c->base.z = z + 50.0f;
  c->eye = c->viewCentre = c->base;
}

void gmCameraShake(float x, float y, float z, int32_t frames) {
  gmCameraShakeState.disp = GM_VEC3{x, y, z};
  // The step is the displacement divided by the frames, so a shake of 8 over 4 frames loses 2 a
  // frame. Zero frames would divide by zero and take a step of 1 instead.
  gmCameraShakeState.step =
      frames == 0 ? GM_VEC3{1.0f, 1.0f, 1.0f} : GM_VEC3{x / float(frames), y / float(frames), z / float(frames)};
}

// Sets the rest margins and clears the current ones, so the follow starts tight and picks up the
// rest values when its lag rules allow. The manager keeps a copy even when there is no camera 0.
void gmCameraSetMargins(float x, float y, float z) {
  gmCameraMgr.margins = GM_VEC3{x, y, z};
  if (GM_CAMERA* c = gmCameraGet(0)) {
    c->deadZone = GM_VEC3{};
    c->deadZoneRest = GM_VEC3{x, y, z};
  }
}

void gmCameraResetMargins() {
  if (GM_CAMERA* c = gmCameraGet(0)) {
    c->deadZone = GM_VEC3{};
    c->deadZoneRest = camSpecial() ? GM_VEC3{} : GM_VEC3{15.0f, 50.0f, 0.0f};
  }
}

// Sets the rest margins as gmCameraSetMargins does, but leaves the manager's copy alone; the lens
// offset isn't touched.
void gmCameraSetOffset(float x, float y, float z) {
  if (GM_CAMERA* c = gmCameraGet(0)) {
    c->deadZone = GM_VEC3{};
    c->deadZoneRest = GM_VEC3{x, y, z};
  }
}

void gmCameraResetOffset() { gmCameraResetMargins(); }

void gmCameraResetLagLimits() {
  if (GM_CAMERA* c = gmCameraGet(0)) c->maxLag = camSpecial() ? GM_VEC3{} : GM_VEC3{50.0f, 50.0f, 0.0f};
}

void gmCameraUpdateScroll(GM_CAMERA* c) {
  // The clamp works on a copy, so the camera's own view centre stays as the follow left it.
  GM_VEC3 p = c->viewCentre;
  gmCameraClampToMap(&p, float(gmObjSys.viewW), float(gmObjSys.viewH));
  GM_SCROLL& s = gmObjSys.scroll;
  // The previous position must be saved before the new one is written.
  s.viewPrev[0] = s.view[0];
  s.viewPrev[1] = s.view[1];
  s.view[0] = p.x - float(gmObjSys.viewW / 2);
  s.view[1] = -p.y - float(gmObjSys.viewH / 2);
}

// --- view sizes ---

float gmCameraViewWidth() { return camVisible(camPixels().w) * gmCameraMgr.zoom; }
float gmCameraViewHeight() { return camVisible(camPixels().h) * gmCameraMgr.zoom; }

namespace {
// For one player the zoom heads for zoomTarget, so that is the widest; for two it is the top of
// the range, 1.5 unless a range is set.
float camWidestZoom() {
  if (!(gmCameraMgr.flags & kGmCamMgrTwoPlayer)) return gmCameraMgr.zoomTarget;
  return (gmCameraMgr.flags & kGmCamMgrRange) ? gmCameraMgr.rangeUpper : 1.5f;
}
}  // namespace

float gmCameraViewWidthZoomed() { return camVisible(camPixels().w) * camWidestZoom(); }
float gmCameraViewHeightZoomed() { return camVisible(camPixels().h) * camWidestZoom(); }

float gmCameraZoomWidthMax() {
  if (!(gmCameraMgr.flags & kGmCamMgrTwoPlayer)) return float(kGmCameraBaseW) * gmCameraMgr.zoomTarget;
  // 574.5 is 383 at zoom 1.5, matching the 383 of the minimum.
  return (gmCameraMgr.flags & kGmCamMgrRange) ? float(kGmCameraBaseW) * gmCameraMgr.rangeUpper : 574.5f;
}

float gmCameraZoomWidthMin() {
  if (!(gmCameraMgr.flags & kGmCamMgrTwoPlayer)) return float(kGmCameraBaseW) * gmCameraMgr.zoomTarget;
  return (gmCameraMgr.flags & kGmCamMgrRange) ? float(kGmCameraBaseW) * gmCameraMgr.rangeLower : 383.0f;
}

// Undoes the corner subtraction of camScrollOrigins, giving the view centre back in map
// coordinates while the zoom is unchanged.
float gmCameraViewCenterX() { return gmCameraMgr.zoom * float(kGmCameraBaseW) / 2.0f + gmObjSys.scroll.base[0]; }
float gmCameraViewCenterY() { return gmCameraMgr.zoom * float(kGmCameraBaseH) / 2.0f + gmObjSys.scroll.base[1]; }

void gmCameraSetZoomRange(float a, float b) {
  gmCameraMgr.rangeUpper = std::min(std::max(a, b), 1.5f);
  gmCameraMgr.rangeLower = std::max(std::min(a, b), 1.0f);
}

void gmCameraSetZoomTarget(float a, float b) {
  gmCameraMgr.rangeTargetUpper = std::min(std::max(a, b), 1.5f);
  gmCameraMgr.rangeTargetLower = std::max(std::min(a, b), 1.0f);
}

// --- limit-mode tests ---

int gmCameraEdgeLockX() { return camLimitIn(camQuarter0()); }
int gmCameraEdgeLockXOther() { return camLimitIn(camQuarter0() + 2); }
int gmCameraEdgeLockY() { return camLimitIn(camQuarter0() + 3); }
int gmCameraEdgeLockYOther() { return camLimitIn(camQuarter0() + 1); }
int gmCameraLockAxisTest() {
  const int32_t mode = gmCameraMgr.limitMode;
  if (mode < 0 || mode > 7) return 0;
  // A quarter turn swaps the screen axes, so odd quarters use the complementary set.
  const uint8_t set = (camQuarter0() & 1) ? 0xCC : 0x33;  // {2, 3, 6, 7} or {0, 1, 4, 5}
  return (set >> mode) & 1;
}

void gmCameraDrawCommand(uint32_t key) {
  if (gmObjSys.camIndex >= 0) gmDrawSetCameraIdx(gmObjSys.camIndex, gmObjSys.camMode, key);
}

// --- steps ---

void gmCameraZoomStep(GM_CAMERA* c) {
  GM_CAMERA_MGR& m = gmCameraMgr;
  if (std::fabs(m.zoom - m.zoomTarget) <= kCamEpsilon) return;
  // The min and max stop the zoom exactly on its target, however large the step.
  m.zoom = m.zoom < m.zoomTarget ? std::min(m.zoom + m.zoomStep, m.zoomTarget)
                                 : std::max(m.zoom - m.zoomStep, m.zoomTarget);
  // The scale follows only when the zoom changes; the map clamps in the follows depend on it, so
  // they come after this step.
  c->orthoScale = m.zoom * kGmCameraZoomScale;
}

void gmCameraZoomRangeStep() {
  GM_CAMERA_MGR& m = gmCameraMgr;
  if (!(m.flags & kGmCamMgrRangeFollows)) return;
  auto step = [](float v, float target) {
    // Returning the target itself removes the last rounding difference.
    if (std::fabs(v - target) <= kCamEpsilon) return target;
    return v > target ? std::max(v - gmCameraMgr.rangeStepDown, target) : std::min(v + gmCameraMgr.rangeStepUp, target);
  };
  m.rangeUpper = step(m.rangeUpper, m.rangeTargetUpper);
  m.rangeLower = step(m.rangeLower, m.rangeTargetLower);
}

// Shrinks the value by the step and flips its sign each frame, stopping at zero: 8 with step 2
// runs -6, 4, -2, 0.
float gmCameraShakeDecay(float v, float step) {
  if (v > 0.0f) return v - step < 0.0f ? 0.0f : -(v - step);
  if (v < 0.0f) return v + step > 0.0f ? 0.0f : -(v + step);
  return 0.0f;
}

float gmCameraShakeDecayX(float v, float step) {
  // The parity of the shake's whole units; a shake beyond the 32-bit range
  // (a script's sway) converts without overflow.
  const bool odd = qxTruncInt(v) % 2 != 0;
  // Odd values keep their sign and even ones flip, so with step 1 the sign changes every second
  // frame: 7, 6, -5, -4, 3, 2, -1, 0.
  if (v > 0.0f) return odd ? std::max(v - step, 0.0f) : std::min(-(v - step), 0.0f);
  if (v < 0.0f) return odd ? std::min(v + step, 0.0f) : std::max(-(v + step), 0.0f);
  return 0.0f;
}

void gmCameraClampToMap(GM_VEC3* p, float w, float h) {
  const GM_MAP_COLL& b = gmCameraBounds();
  const float lo = float(b.left) + w / 2.0f, hi = float(b.right) - w / 2.0f;
  // A map narrower than the view makes lo exceed hi, and x goes to the middle: left 0, right 300
  // and width 400 give 150.
  if (p->x < lo || p->x > hi) p->x = lo > hi ? (lo + hi) / 2.0f : (p->x < lo ? lo : hi);
  p->y = std::min(p->y, -(float(b.top) + h / 2.0f));
  // Draw y is negative inside the map: top 0, bottom 1000 and height 200 allow -900 to -100. The
  // bottom is applied last and wins on a map that is too low.
  p->y = std::max(p->y, -(float(b.bottom) - h / 2.0f));
}

void gmCameraLookOffset(GM_CAMERA* c) {
  GM_CAMERA_MGR& m = gmCameraMgr;
  if (camSpecial() || camOnlineAct()) return;
  GM_OBJ_WORK* p1 = gmPlayerObjects[0];
  const GM_GAME_HOOKS& g = gmGameHooks();
  int32_t dir = 0;
  if (p1 && !(m.flags & kGmCamMgrNoLook)) {
    const int32_t state = g.plyStateNo ? g.plyStateNo(p1) : -1;
    const uint32_t pad = g.plyPad ? g.plyPad(p1) : 0;
    if ((state == 3 || state == 4) && (pad & 0x1)) dir = 1;
    if (state == 7 && (pad & 0x2)) dir = 2;
    // A non-zero gravity angle swaps the directions: 3 - 1 is 2 and 3 - 2 is 1.
    if (dir && g.plyGravityAngle && g.plyGravityAngle(p1) != 0) dir = 3 - dir;
  }
  // The count runs while one direction is held (1 on its first frame).
  if (dir != 0 && dir == m.lookDir) {
    ++m.lookFrames;
  } else {
    m.lookFrames = dir ? 1 : 0;
    m.lookDir = dir;
  }
  // The view starts to shift on the 31st held frame, by 2 units a frame.
  if (dir != 0 && m.lookFrames > 30) {
    const int32_t h = p1 && g.plyLookHeight ? int32_t(g.plyLookHeight(p1)) : 0;
    // The player's look height moves both ends of the range: with h 10 it runs from -106 to 70.
    m.lookOffset = std::clamp(m.lookOffset + (dir == 1 ? 2 : -2), -96 - h, 80 - h);
  } else if (m.lookOffset > 0) {
    m.lookOffset = std::max(m.lookOffset - 2, 0);
  } else if (m.lookOffset < 0) {
    m.lookOffset = std::min(m.lookOffset + 2, 0);
  }
  // The offset goes to the eye and not the base. The follows rebuild the eye from the base each
  // frame, so it doesn't add up, and its direction is taken from the nearest quarter of the roll.
  const float off = float(m.lookOffset);
  switch (camRollQuarter(c)) {
    case 0: c->eye.y += off; break;
    case 1: c->eye.x -= off; break;
    case 2: c->eye.y -= off; break;
    default: c->eye.x += off; break;
  }
}

// --- follow callbacks ---

void gmCameraFollow(GM_CAMERA* c) {
  GM_CAMERA_MGR& m = gmCameraMgr;
  c->prevBase = c->base;
  c->prevEye = c->eye;
  c->prevViewCentre = c->viewCentre;
  gmCameraZoomRangeStep();
  // Reset every frame because camRelease may have lowered the limits in the last one.
  c->maxSpeed.x = c->maxSpeed.y = 16.0f;
  // Each Last bit lies one place above its frame bit, so the shift records what was framed last
  // frame. This has to come before the frame bits are cleared.
  m.flags = (m.flags & ~(kGmCamMgrFrameXLast | kGmCamMgrFrameYLast)) | ((m.flags & kGmCamMgrFrameX) << 1) |
            ((m.flags & kGmCamMgrFrameY) << 1);
  m.flags &= ~(kGmCamMgrFrameX | kGmCamMgrFrameY);
  // The previous positions are already saved, so during a freeze they equal the current ones.
  if (camFrozen()) return;
  GM_OBJ_WORK* p1 = gmPlayerObjects[0];
  GM_OBJ_WORK* p2 = gmPlayerObjects[1];
  auto leftOut = [](GM_OBJ_WORK* p) {
    const auto stateNo = gmGameHooks().plyStateNo;
    return !p || (camPlyFlags(p) & kCamPlyFrozen) || (stateNo && stateNo(p) == 33);
  };
  GM_VEC3 aim = c->base;
  bool xLag = false, yLag = false;
  bool out1 = false, out2 = false;
  const bool twoPlayer = (m.flags & kGmCamMgrTwoPlayer) && p1 && p2;
  // This flag holds the camera: the aim is its own base.
  if (c->flags & 0x40) {
    aim = c->base;
  } else if (!twoPlayer) {
    if (p1) aim = camAimAt(c, p1);
    if (m.flags & kGmCamMgrRange) m.zoomTarget = m.zoomStep = m.rangeLower;
  } else {
    const float lo = (m.flags & kGmCamMgrRange) ? m.rangeLower : 1.0f;
    const float hi = (m.flags & kGmCamMgrRange) ? m.rangeUpper : 1.5f;
    out1 = leftOut(p1);
    out2 = leftOut(p2);
    float zx = 0, zy = 0;
    if (out1 || out2) {
      // If both players are left out, the aim stays on player 1.
      aim = camAimAt(c, out2 ? p1 : p2);
      zx = zy = std::clamp(m.zoom - 0.025f, lo, hi);
    } else {
      const GM_VEC3 a1 = camAimAt(c, p1), a2 = camAimAt(c, p2);
      aim.z = a1.z;
      const float w = camVisible(camPixels().w), h = camVisible(camPixels().h);
      bool apart = false;
      zx = camFrameAxis(a1.x, a2.x, w, lo, hi, c->deadZone.x, &aim.x, &apart, &xLag);
      m.flags |= kGmCamMgrFrameX;
      if (apart && m.followBySpeed) {
        // Only one player moving: the aim leans from the midpoint toward it
        // by what does not fit.
        const bool moving1 = camPlySpeed(p1) != 0.0f, moving2 = camPlySpeed(p2) != 0.0f;
        aim.x = (a1.x + a2.x) * 0.5f;
        if (moving1 != moving2) {
          const float mover = moving1 ? a1.x : a2.x;
          // The lean is the part of the span that doesn't fit. With players at 0 and 600 and a
          // widest view of 600 it is 128, so the aim goes from 300 to 428 when the second one
          // moves.
          const float lean = std::fabs(a2.x - a1.x) + 128.0f - hi * w;
          aim.x += mover >= aim.x ? lean : -lean;
        }
      } else if (apart) {
        // The follow choice, else the edge lock keeps the smaller x.
        const bool keep1 = m.followChoice == 0   ? true
                           : m.followChoice == 1 ? false
                           : gmCameraEdgeLockX() ? a1.x <= a2.x
                                                 : a1.x > a2.x;
        const float kept = keep1 ? a1.x : a2.x, other = keep1 ? a2.x : a1.x;
        aim.x = camKeptAim(kept, other, hi * w);
        const float move = (keep1 ? p1 : p2)->moveDisp.x;
        // The kept player is running away from the other, so the x margin closes to keep it from
        // leaving the view.
        if ((other > kept && move < 0.0f) || (other < kept && move > 0.0f)) xLag = true;
      }
      // y in draw coordinates: the upper player has the larger draw y.
      zy = camFrameAxis(a1.y, a2.y, h, lo, hi, c->deadZone.y, &aim.y, &apart, &yLag);
      m.flags |= kGmCamMgrFrameY;
      if (apart) {
        const bool upper1 = a1.y >= a2.y;
        bool keep1 = true;
        if (m.followBySpeed) {
          keep1 = (m.followBySpeed == 1) != upper1;  // 1: the lower player
          yLag = true;
        } else if (m.followChoice == 0 || m.followChoice == 1) {
          keep1 = m.followChoice == 0;
        } else {
          keep1 = gmCameraEdgeLockY() ? upper1 : !upper1;
          yLag = true;
        }
        aim.y = camKeptAim(keep1 ? a1.y : a2.y, keep1 ? a2.y : a1.y, hi * h);
      }
    }
    // Runs after the framing because it needs the final aim, and may replace both zooms and lower
    // the speed limits.
    camRelease(c, aim, p1, p2, &zx, &zy);
    // The larger zoom is taken so that both axes fit. The step equals the target, at least 1.0, so
    // gmCameraZoomStep gets there in one call; the easing was already done in choosing zx and zy.
    m.zoomTarget = m.zoomStep = std::max(zx, zy);
  }
  c->goal = aim;
  if (c->roll != 0) camTurn(&c->goal.x, &c->goal.y, c->prevBase.x, c->prevBase.y, c->roll);
  // A snapped camera leaves its eye and zoom alone; only the look-at point is refreshed, and the
  // base jumps to the aim if a target is set.
  if (c->flags & kGmCamSnap) {
    if (c->target) c->base = aim;
    const GM_VEC3& o = c->goalOffset;
    c->targetPoint = GM_VEC3{c->eye.x + o.x, c->eye.y + o.y, c->eye.z + o.z - 50.0f};
    return;
  }
  gmCameraZoomStep(c);
  const bool yRest = !twoPlayer ? (p1 && (p1->moveFlags & 0x10)) : !yLag && camYMarginRests(p1, p2, out1, out2);
  camFollowBase(c, aim, xLag, yLag, yRest);
  camKeepZ(c, aim.z);
  camShakeApply(c);
  c->base.z = 50.0f;
  // The base followed the aim in the rolled view's frame about the previous
  // base; turned back into the world it stays on the players at any roll
  // (kept in the frame it would run away once the roll passes a quarter).
  if (c->roll != 0) camTurn(&c->base.x, &c->base.y, c->prevBase.x, c->prevBase.y, c->roll);
  float ox = c->offset.x, oy = c->offset.y;
  gmRotate2D(&ox, &oy, uint16_t(c->roll));
  c->eye = GM_VEC3{c->base.x + ox, c->base.y + oy, c->base.z + c->offset.z};
  // The look shift comes before the clamps, so looking can't carry the view centre past the map's
  // edge.
  gmCameraLookOffset(c);
  // Copied before clamping, because the eye and the view centre are each clamped to a different
  // view size.
  c->viewCentre = c->eye;
  const GM_CAMERA_PIXELS px = camPixels();
  gmCameraClampToMap(&c->eye, float(px.w) * c->orthoScale, float(px.h) * c->orthoScale);
  gmCameraClampToMap(&c->viewCentre, m.zoom * float(kGmCameraBaseW), m.zoom * float(kGmCameraBaseH));
  camScrollOrigins(c);
  gmCameraUpdateScroll(c);
  camFinishEye(c);
}

// The simpler follow: player 1 only, no framing, and no roll applied to the aim or offset. It
// updates the roll itself, easing it toward the ground angle or back to level.
void gmCameraFollowKv1(GM_CAMERA* c) {
  GM_CAMERA_MGR& m = gmCameraMgr;
  c->prevBase = c->base;
  c->prevEye = c->eye;
  c->prevViewCentre = c->viewCentre;
  GM_OBJ_WORK* p1 = gmPlayerObjects[0];
  if (camFrozen()) return;
  GM_VEC3 aim = c->base;
  if (!(c->flags & 0x40) && p1) aim = GM_VEC3{p1->pos.x, (camSpecial() ? 2.0f : 6.0f) - p1->pos.y, p1->pos.z};
  c->goal = aim;
  if (c->flags & kGmCamSnap) {
    c->targetPoint = GM_VEC3{c->eye.x, c->eye.y, c->eye.z - 50.0f};
    if (c->target) c->base = aim;
    return;
  }
  gmCameraZoomStep(c);
  camFollowBase(c, aim, false, false, p1 && (p1->moveFlags & 0x10));
  camKeepZ(c, aim.z);
  camShakeApply(c);
  c->base.z = 50.0f;
  c->eye = GM_VEC3{c->base.x + c->offset.x, c->base.y + c->offset.y, c->offset.z + 50.0f};
  gmCameraLookOffset(c);
  const GM_CAMERA_PIXELS px = camPixels();
  gmCameraClampToMap(&c->eye, float(px.w) * c->orthoScale, float(px.h) * c->orthoScale);
  c->targetPoint = GM_VEC3{c->eye.x, c->eye.y, c->eye.z - 50.0f};
  c->viewCentre = c->eye;
  if (!camSpecial()) {
    if ((c->flags & 0x80000000u) && p1 && (p1->moveFlags & 0x1)) {
      const int32_t a = -int32_t(int16_t(p1->angle[2]));
      const bool nearZero = std::abs(int32_t(int16_t(p1->angle[2]))) < 0x4000;
      // Beyond a quarter turn the average is taken unsigned, so it passes through the half turn.
      // Roll 0x7000 and a of -0x7800 give 0x7C00, where a signed average would give -0x400, almost
      // level.
      c->roll = nearZero ? (c->roll + a) / 2 : int32_t((uint32_t(uint16_t(c->roll)) + uint16_t(a)) / 2);
    } else {
      // Integer division cuts toward zero, so the roll reaches exactly 0 instead of creeping
      // toward it.
      c->roll = c->roll * 9 / 10;
    }
    // The flag lasts one frame and must be set again for the roll to keep following the ground.
    c->flags &= ~0x80000000u;
  }
  GM_SCROLL& s = gmObjSys.scroll;
  const float hw = float(gmObjSys.viewW) / 2.0f, hh = float(gmObjSys.viewH) / 2.0f;
  s.normal[0] = s.wide[0] = s.base[0] = c->eye.x - hw;
  s.normal[1] = s.wide[1] = s.base[1] = -c->eye.y - hh;
  gmCameraUpdateScroll(c);
  (void)m;
}

namespace {

GM_VEC3 camAdd(const GM_VEC3& a, const GM_VEC3& b) { return GM_VEC3{a.x + b.x, a.y + b.y, a.z + b.z}; }
GM_VEC3 camSub(const GM_VEC3& a, const GM_VEC3& b) { return GM_VEC3{a.x - b.x, a.y - b.y, a.z - b.z}; }
GM_VEC3 camScale(const GM_VEC3& a, float s) { return GM_VEC3{a.x * s, a.y * s, a.z * s}; }
float camDot(const GM_VEC3& a, const GM_VEC3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
float camLen(const GM_VEC3& a) { return std::sqrt(camDot(a, a)); }
GM_VEC3 camCross(const GM_VEC3& a, const GM_VEC3& b) {
  return GM_VEC3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
GM_VEC3 camNorm(const GM_VEC3& a) {
  const float l = camLen(a);
  // A zero vector comes back unchanged instead of dividing by zero.
  return l > 0.0f ? camScale(a, 1.0f / l) : a;
}

// v turned by the rotation that takes unit vector a onto unit vector b.
GM_VEC3 camTurnOnto(const GM_VEC3& v, const GM_VEC3& a, const GM_VEC3& b) {
  const GM_VEC3 axis = camCross(a, b);
  const float s = camLen(axis), c = camDot(a, b);
  // Parallel vectors have no usable axis: the same direction leaves v as it is, the opposite one
  // negates it.
  if (s < 1e-6f) return c >= 0.0f ? v : camScale(v, -1.0f);
  const GM_VEC3 k = camScale(axis, 1.0f / s);
  // Rodrigues: v c + (k x v) s + k (k . v)(1 - c)
  return camAdd(camAdd(camScale(v, c), camScale(camCross(k, v), s)), camScale(k, camDot(k, v) * (1.0f - c)));
}

// The desired eye kept inside the course: the paths from the player's on,
// each located by the side test.
GM_VEC3 camKeepInCourse(const SS_COURSE_PATH* path, const GM_VEC3& eye) {
  const auto side = gmGameHooks().ssCourseGetSide;
  if (!side) return eye;
  int32_t last = 0;
  for (const SS_COURSE_PATH* p = path; p; p = camPathNext(p)) {
    GM_VEC3 proj{};
    const int32_t r = side(p, &eye, &proj, nullptr);
    bool found = r == 4;
    // Side result 1 accepts the eye as it is, while 4 uses the projected point. A change between 2
    // and 3 from one path to the next means the eye lies at the joint, so an end point serves
    // instead.
    if (r == 1) return eye;
    if (r == 2 && last == 3) {
      proj = camPathPoint(p, 0);  // the path's first point
      found = true;
    }
    if (r == 3 && last == 2) {
      proj = camPathPoint(p, 1);  // its last point
      found = true;
    }
    last = r;
    // The eye is put 197 units from the found point, in the direction it already had: 300 units
    // away becomes 197.
    if (found) return camAdd(proj, camScale(camNorm(camSub(eye, proj)), 197.0f));
  }
  return eye;
}

GM_VEC3 camApproachPoint(const GM_VEC3& from, const GM_VEC3& to) {
  const GM_VEC3 d = camSub(to, from);
  // Covers a third of the way each frame, 90 units away becoming 60 and then 40, and lands on the
  // point within 5.
  return camLen(d) <= 5.0f ? to : camAdd(from, camScale(d, 1.0f / 3.0f));
}

}  // namespace

void gmCameraFollowSpecial(GM_CAMERA* c) {
  GM_CAMERA_MGR& m = gmCameraMgr;
  c->maxSpeed.x = c->maxSpeed.y = 16.0f;
  m.flags = (m.flags & ~(kGmCamMgrFrameXLast | kGmCamMgrFrameYLast)) | ((m.flags & kGmCamMgrFrameX) << 1) |
            ((m.flags & kGmCamMgrFrameY) << 1);
  m.flags &= ~(kGmCamMgrFrameX | kGmCamMgrFrameY);
  if (camFrozen()) return;
  gmCameraUpdateScroll(c);
  GM_OBJ_WORK* p1 = gmPlayerObjects[0];
  const auto course = gmGameHooks().ssPlayerCourse;
  if (!p1) return;
  // These defaults stand when there is no course hook; the path is then null and the course limit
  // is skipped.
  GM_VEC3 forward{1.0f, 0.0f, 0.0f}, normal{0.0f, -1.0f, 0.0f};
  const SS_COURSE_PATH* path = course ? course(p1, &forward, &normal) : nullptr;
  const GM_VEC3 pos = p1->pos;
  const GM_VEC3 behind = camScale(camNorm(GM_VEC3{-1.0f, 0.2f, 0.0f}), 300.0f);
  // The offset is built for a player heading along +x, 300 units back and slightly to the side,
  // then turned by the rotation that takes +x onto the course direction.
  GM_VEC3 eye = camAdd(pos, camTurnOnto(behind, GM_VEC3{1.0f, 0.0f, 0.0f}, camNorm(forward)));
  if (path) eye = camKeepInCourse(path, eye);
  // The up vector turns toward the negated normal: at once within 910
  // (about 5 degrees), else by a third of the angle.
  const GM_VEC3 upGoal = camNorm(camScale(normal, -1.0f));
  const float cosA = std::clamp(camDot(camNorm(c->up), upGoal), -1.0f, 1.0f);
  const float within = qxCosAngle(910);
  // A weighted sum, brought back to unit length below, stands in for a true turn by a third of the
  // angle.
  const GM_VEC3 third = camAdd(camScale(camNorm(c->up), 2.0f / 3.0f), camScale(upGoal, 1.0f / 3.0f));
  c->up = cosA >= within ? upGoal : camNorm(third);
  // The old look-at and eye must be saved before the two approach steps overwrite them.
  c->prevLookAt = c->targetPoint;
  c->prevEyeAlt = c->eye;
  c->targetPoint = camApproachPoint(c->targetPoint, pos);
  c->eye = camApproachPoint(c->eye, eye);
}

void gmCameraFollowCopy(GM_CAMERA* c) {
  const GM_CAMERA* c0 = gmCameraGet(0);
  if (!c0) return;
  c->base = c0->base;
  c->targetPoint = c0->targetPoint;
  c->eye = c0->eye;
  // In the special stage orientation comes from the up vector, so the roll isn't copied.
  if (!camSpecial()) c->roll = c0->roll;
}

// Unlike gmCameraFollowCopy, this leaves the camera's own roll alone in every stage.
void gmCameraFollowCopyPoints(GM_CAMERA* c) {
  const GM_CAMERA* c0 = gmCameraGet(0);
  if (!c0) return;
  c->base = c0->base;
  c->targetPoint = c0->targetPoint;
  c->eye = c0->eye;
}

float gmCameraFloorZ() { return gmDepthPlayfieldFront(); }
