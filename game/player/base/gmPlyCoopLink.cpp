/*
 * Links the two players for their double moves: it hangs one on the other's hand, makes room
 * against walls and ceilings, plans the leap that brings them together and holds the world
 * meanwhile. A leap is one gmPlyCoopLeapPlan followed by gmPlyCoopLeapStep each frame until that
 * returns 1; the two share the co-op counter and the ring fields. Freeze begin and end pair up
 * over the object pause stack, as do holding and releasing the enemies. The room functions probe
 * in the player's gravity frame and move the player, except gmPlyCoopCheckRoom, which tries the
 * positions out and puts them back.
 */
#include "game/player/base/gmPlyCoopLink.h"

#include <algorithm>
#include <cmath>

#include "framework/gsSnd.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/manager/play/gmPadVib.h"
#include "game/manager/play/gmSound.h"
#include "game/manager/scenery/gmWater.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmEvtLayer.h"
#include "game/objects/gmMapColl.h"
#include "game/objects/gmObjMath.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmStageHooks.h"
#include "game/objects/gmStageObj.h"
#include "game/player/base/gmPlyProbe.h"
#include "game/player/base/gmPlyState.h"
#include "graphics/qxMath.h"
#include "graphics/qxTrig.h"

namespace {

constexpr int32_t kLinkPauseOwner = 2;
constexpr uint32_t kLinkStageFrozenBits = 0xC00;
constexpr uint32_t kLinkTwoLane = 0x20000000;
constexpr uint32_t kLinkForcedRun = 0x8000;
constexpr float kLinkProbeReach = 45.84f;
constexpr float kLinkLeapSpeed = 8.0f;
constexpr uint32_t kLinkCellBlocked = 0x40;
// The double move's world hold: an enemy of this type keeps moving, and the
// players' extra flag of an online hold.
constexpr uint16_t kLinkHeldEnemyType = 389;
constexpr uint32_t kLinkExOnlineHold = 0x800;

bool linkOnline() { return gmStageNo < 28 && (gmGameFlags & kGmGfOnline); }
// An object marked for removal, now or next, already counts as gone.
bool linkLive(const GM_OBJ_WORK* o) { return !(o->flags & (kGmObjKill | kGmObjKillNext)); }

uint16_t linkLayoutType(GM_OBJ_WORK* o) {
  const GM_EVT_REC* rec = gmStageObj(o)->rec;
  // An object without a layout record gets type 0, which differs from the exempt type, so such an
  // enemy is held.
  return rec ? rec->type : 0;
}

// The object is one of the two players or an effect hanging on one.
bool linkPlayerOwned(const GM_OBJ_WORK* o) {
  for (int s = 0; s < 2; ++s) {
    const GM_PLY_WORK* w = gmPlyOfSlot(s);
    if (!w) continue;
    if (o == &w->obj) return true;
    // Effects are matched through their parent handle, so only those hanging directly on a player
    // count.
    if (o->kind == kGmEffKind && gmObjGet(o->parent) == &w->obj) return true;
  }
  return false;
}

bool linkHeldEnemy(GM_OBJ_WORK* o, const GM_PLY_WORK* p) {
  // The layout type is read last, when the object is already known to be of the enemy kind.
  return o != &p->obj && linkLive(o) && !linkPlayerOwned(o) && o->kind == kGmObjKindEnemy &&
         linkLayoutType(o) != kLinkHeldEnemyType;
}

void linkOnlineHoldFlag(bool on) {
  if (!linkOnline()) return;
  for (int s = 0; s < 2; ++s) {
    GM_PLY_WORK* w = gmPlyOfSlot(s);
    if (!w) continue;
    if (on) w->extra |= kLinkExOnlineHold;
    else w->extra &= ~kLinkExOnlineHold;
  }
}

bool linkFreezeOnTop() {
  // Only the topmost entry is looked at: a pause pushed by another owner above this one makes the
  // freeze count as not on top.
  return gmObjSys.pauseDepth > 0 && gmObjSys.pauseOwners[gmObjSys.pauseDepth - 1] == kLinkPauseOwner;
}

bool linkLevel(uint16_t angle) {
  // The signed cast turns angles just below a full turn into small negative ones. 0x3C00 is about
  // 84 degrees, so all but nearly vertical ground is level.
  const int16_t a = int16_t(angle);
  return a >= -0x3C00 && a <= 0x3C00;
}

// Quadrant of a gravity angle: which probe directions stand for its axes.
int linkQuadrant(uint16_t g) { return ((g + 0x2000) >> 14) & 3; }

// Probe directions of the gravity frame's +x, -x, up and down, by quadrant.
constexpr int kLinkDirPlusX[4] = {kGmDirRight, kGmDirDown, kGmDirLeft, kGmDirUp};
// These tables are indexed by linkQuadrant, whose added 0x2000 centres each quadrant on its axis:
// 0xE000 to 0x1FFF is 0 and 0x2000 to 0x5FFF is 1.
constexpr int kLinkDirMinusX[4] = {kGmDirLeft, kGmDirUp, kGmDirRight, kGmDirDown};
constexpr int kLinkDirUp[4] = {kGmDirUp, kGmDirRight, kGmDirDown, kGmDirLeft};
constexpr int kLinkDirDown[4] = {kGmDirDown, kGmDirLeft, kGmDirUp, kGmDirRight};

// Moves the player by d along the gravity frame's x (vertical: its down).
void linkMoveAlong(GM_PLY_WORK* p, float d, bool vertical) {
  float x = vertical ? 0.0f : d, y = vertical ? d : 0.0f;
  // The step is given in the gravity frame and must be turned into world axes before it is added
  // to the position.
  gmRotate2D(&x, &y, p->obj.moveAngle);
  p->obj.pos.x += x;
  p->obj.pos.y += y;
}

// A sideways probe of the gravity frame, from 2 units inside the frame's top
// and bottom edges; the smaller room counts.
float linkSideRoom(GM_PLY_WORK* p, int dir, int q) {
  const int16_t* b = p->obj.mapBox;
  // In quadrants 0 and 2 the sideways probe runs along world x, so its two start points are spread
  // along y; in 1 and 3 it is the other way about.
  const bool alongY = q == 0 || q == 2;
  const float first = float(alongY ? b[1] : b[0]) + 2.0f, second = float(alongY ? b[3] : b[2]) - 2.0f;
  const float o1[2] = {alongY ? 0.0f : first, alongY ? first : 0.0f};
  const float o2[2] = {alongY ? 0.0f : second, alongY ? second : 0.0f};
  return std::min(gmPlyProbeDistance(dir, p, kLinkProbeReach, o1), gmPlyProbeDistance(dir, p, kLinkProbeReach, o2));
}

// A probe up or down the gravity frame from the two columns of the map box
// (mirrored with the facing), shifted by `shift` world units along x; the
// smaller room counts.
float linkColumnRoom(GM_PLY_WORK* p, int dir, float limit, float shift) {
  const int16_t* b = p->obj.mapBox;
  const bool columnsX = dir == kGmDirUp || dir == kGmDirDown;
  const float s = gmPlyFacingLeft(p) ? -shift : shift;
  float o1[2] = {0.0f, 0.0f}, o2[2] = {0.0f, 0.0f};
  if (columnsX) {
    o1[0] = float(b[0]) + s;
    o2[0] = float(b[2]) + s;
  } else {
    o1[1] = float(b[0]);
    o2[1] = float(b[2]);
  }
  return std::min(gmPlyProbeDistance(dir, p, limit, o1), gmPlyProbeDistance(dir, p, limit, o2));
}

// The turn of the grip while a body turn of states 62..64 runs: b - a.
uint16_t linkGripTurn(const GM_PLY_WORK* p) {
  uint16_t a = 0, b = 0;
  // With a table, the turn is the step from the previous entry (0 before the first) to the current
  // one, or to the last entry once turning has ended. The clamp keeps a run-out index inside the
  // table.
  if (p->turnTable && p->turnLength > 0) {
    const int32_t i = std::clamp(p->turnIndex, 0, p->turnLength - 1);
    a = i > 0 ? p->turnTable[i - 1] : 0;
    b = (p->status & kGmPlyStTurning) ? p->turnTable[i] : p->turnTable[p->turnLength - 1];
  } else {
    a = p->bodyTurnAngle;
    if (!gmPlyFacingLeft(p)) {
      // Without a table the angle advances by the step and stops at 0 instead of passing it:
      // 0xFF00 plus 0x200 exceeds 0xFFFF, so b is 0 and the turn is the remaining 0x100.
      const uint32_t sum = uint32_t(a) + p->bodyTurnStep;
      b = sum > 0xFFFF ? 0 : uint16_t(sum);
    } else {
      const int32_t diff = int32_t(a) - p->bodyTurnStep;
      b = diff <= 0 ? 0 : uint16_t(diff);
    }
  }
  return uint16_t(b - a);
}

GM_PLY_WORK* linkPartnerOf(GM_PLY_WORK* p) { return p->kind == 1 ? p : gmPlyOtherPlayer(p); }

// The spin hold's rule on one speed: up to the hold by 0.1, or, with the
// control unlocked, down by at most 0.125 toward the hold.
float linkHold(const GM_PLY_WORK* p, float v, float hold) {
  const bool left = gmPlyFacingLeft(p);
  if (!left && v < hold) return gmAccelLimit(v, 0.1f, hold);
  if (left && v > -hold) return gmAccelLimit(v, -0.1f, hold);
  // The last bit of braking is cut to fit: at 6.05 with a hold of 6 it takes off 0.05, not 0.125.
  // While the control is locked a speed above the hold is returned unchanged.
  if (p->controlLock == 0.0f && std::fabs(v) > hold) return gmDecelZero(v, std::min(0.125f, std::fabs(v) - hold));
  return v;
}

}  // namespace

void gmPlyCoopFreezeBegin(GM_PLY_WORK*) {
  // A repeated begin does not push a second entry, so one gmPlyCoopFreezeEnd is enough to undo it.
  // With the stack full nothing is pushed.
  if (!linkFreezeOnTop() && gmObjSys.pauseDepth < kGmPauseStackMax) gmObjPausePush(1, kLinkPauseOwner);
  gmStageStatus &= ~kLinkStageFrozenBits;
  gmSoundPauseCountdowns();
}

void gmPlyCoopFreezeEnd(GM_PLY_WORK*) {
  // The pause is popped and the stage bits are set only when this freeze is on top, which leaves
  // another owner's pause alone. The music resumes either way.
  if (linkFreezeOnTop()) {
    gmObjPausePop(kLinkPauseOwner);
    gmStageStatus |= kLinkStageFrozenBits;
  }
  gmSoundResumeMusic();
}

void gmPlyDoubleHoldEnemies(GM_PLY_WORK* p) {
  for (GM_OBJ_WORK* o = gmObjList(); o; o = o->next) {
    if (linkHeldEnemy(o, p)) o->flags |= kGmObjCollidePaused;
  }
  linkOnlineHoldFlag(true);
}

void gmPlyDoubleReleaseEnemies(GM_PLY_WORK* p) {
  for (GM_OBJ_WORK* o = gmObjList(); o; o = o->next) {
    // The layout type is not tested here, unlike when holding, so the pause flag is also cleared
    // on enemies of the exempt type.
    if (o == &p->obj || !linkLive(o) || linkPlayerOwned(o)) continue;
    if (o->kind == kGmObjKindEnemy) o->flags &= ~kGmObjCollidePaused;
    // Only the stage's enemies and gimmicks: the HUD's and the system's own
    // objects keep running through a pause.
    if (o->kind == kGmObjKindEnemy || o->kind == kGmObjKindOther) o->flags &= ~kGmObjNoPause;
  }
  linkOnlineHoldFlag(false);
}

void gmPlyGetGripOffsets(const GM_PLY_WORK* p, float grip[3], float second[3]) {
  const GM_VEC3& at = p->obj.pos;
  auto take = [&](const QX_MATRIX& m, float* out) {
    if (!out) return;
    // Elements 12 to 14 are the hand's translation in a space whose y points up, while world y
    // points down. Hence the plus: a player at y 100 with the hand at -90 gives 10, a hand 10
    // units above.
    out[0] = m.m[12] - at.x;
    out[1] = m.m[13] + at.y;
    out[2] = m.m[14] - at.z;
  };
  take(p->handMatrix[1], grip);
  take(p->handMatrix[0], second);
}

void gmPlyCoopAttach(GM_PLY_WORK* p, GM_PLY_WORK* other) {
  // Both grips are measured from their own player's position, so the difference between them is
  // how far apart the positions must be for the hands to meet.
  float own[3], theirs[3];
  gmPlyGetGripOffsets(p, own, nullptr);
  gmPlyGetGripOffsets(other, theirs, nullptr);
  bool turned = false;
  // During a body turn the own grip is first rotated by this frame's part of the turn, and only
  // then does z take part in the placing below.
  if (p->state >= 62 && p->state <= 64 && (gmPlyCoopCounter(p) & 0x1)) {
    QX_MATRIX r;
    qxMatrixRotationY(&r, linkGripTurn(p));
    // A copy is needed because own is overwritten component by component while the product still
    // reads the old values.
    const float v[3] = {own[0], own[1], own[2]};
    for (int i = 0; i < 3; ++i) own[i] = r.m[i] * v[0] + r.m[4 + i] * v[1] + r.m[8 + i] * v[2];
    turned = true;
  }
  GM_OBJ_WORK& o = p->obj;
  const GM_VEC3& q = other->obj.pos;
  // Saved before the move so that moveDisp below holds the whole displacement, including the
  // forced-run push. gmPlyCoopCarrierSpeed reads that field.
  o.prevPos = o.pos;
  o.pos.x = q.x + (theirs[0] - own[0]);
  // Grip offsets point up and world y points down, so the difference is subtracted: with q.y 100,
  // theirs 20 and own 5 the player goes to 85, and both hands are at 80.
  o.pos.y = q.y - (theirs[1] - own[1]);
  o.pos.z = turned ? q.z + (theirs[2] - own[2]) : q.z;
  if ((p->status & kLinkForcedRun) && (p->state < 46 || p->state > 51)) o.pos.x += p->pushValue;
  o.moveDisp = GM_VEC3{o.pos.x - o.prevPos.x, o.pos.y - o.prevPos.y, o.pos.z - o.prevPos.z};
}

void gmPlyCoopClearSides(GM_PLY_WORK* p, int32_t mode) {
  const float m = mode == 2 ? 3.0f : (mode == 3 ? 5.0f : 0.0f);
  const int q = linkQuadrant(p->obj.moveAngle);
  const float back = linkSideRoom(p, kLinkDirMinusX[q], q);
  if (p->slot == 0) {
    const float ahead = linkSideRoom(p, kLinkDirPlusX[q], q);
    // The lead needs a full gap ahead of it, but backs up no further than its margin behind
    // allows: in mode 2 with 6 units behind, 3 at most.
    if (ahead < kGmPlyCoopGap && back > m) linkMoveAlong(p, -std::min(kGmPlyCoopGap - ahead, back - m), false);
    else if (back < m) linkMoveAlong(p, m - back, false);
  } else if (back < m + kGmPlyCoopGap) {
    // The other player keeps the margin plus a whole gap behind it, because the lead's place is
    // one gap further back.
    linkMoveAlong(p, m + kGmPlyCoopGap - back, false);
  }
}

void gmPlyCoopClearAbove(GM_PLY_WORK* p, int32_t mode) {
  if (mode != 2 && mode != 3) return;
  const float h = mode == 2 ? 31.5f : 31.0f;
  const int q = linkQuadrant(p->obj.moveAngle);
  const float room = linkColumnRoom(p, kLinkDirUp[q], 2.0f * h, p->slot == 1 ? -kGmPlyCoopGap : 0.0f);
  // The height is 31.5 in mode 2 and 31 in mode 3. Finding only 20 units above in mode 2 pushes
  // the player 11.5 down its gravity frame.
  if (room < h) linkMoveAlong(p, h - room, true);
}

int gmPlyCoopCheckRoom(GM_PLY_WORK* p) {
  GM_PLY_WORK* body = p->slot == 0 ? p : gmPlyOfSlot(0);
  if (!body) return 0;
  // On ground that is not too steep the answer is yes at once, with no probing.
  if (gmPlyOnGround(p) && linkLevel(p->obj.angle[2])) return 1;
  const bool water = (p->status & kGmPlyStUnderWater) != 0;
  const float need = water ? 50.0f : 60.0f;
  const float raise = water ? 31.0f : 31.5f;
  // The calls below really move the players, so both positions are saved here and must be restored
  // before the function returns.
  const GM_VEC3 ownAt = p->obj.pos, bodyAt = body->obj.pos;
  gmPlyCoopClearSides(p, water ? 3 : 2);
  if (body != p) {
    // The lead is tried one gap behind the partner, from where the partner ended up after clearing
    // the sides.
    float x = kGmPlyCoopGap, y = 0.0f;
    gmRotate2D(&x, &y, p->obj.moveAngle);
    body->obj.pos.x = p->obj.pos.x - x;
    body->obj.pos.y = p->obj.pos.y - y;
  }
  const int q = linkQuadrant(body->obj.moveAngle);
  const float above = linkColumnRoom(body, kLinkDirUp[q], 2.0f * need, 0.0f);
  const float below = linkColumnRoom(body, kLinkDirDown[q], 2.0f * need, 0.0f);
  // This working copy outlives the restore below. It is pushed down by what is missing above, so
  // the corner tests look at the place the lead would end up in.
  GM_VEC3 origin = body->obj.pos;
  if (above < need) {
    float x = 0.0f, y = need - above;
    gmRotate2D(&x, &y, body->obj.moveAngle);
    origin.x += x;
    origin.y += y;
  }
  p->obj.pos = ownAt;
  body->obj.pos = bodyAt;
  const int16_t* b = body->obj.mapBox;
  // The free height is the room above and below plus the box itself: 20 + 10 + 26 = 56 is too
  // little in the dry, where 60 is needed, but enough under water, where 50 is.
  if (above + below + float(b[3] - b[1]) < need) return 0;
  if (gmStageZone(gmStageNo) != 2) return 1;
  const int layer = int(body->obj.flags & kGmObjLayer1);
  const float xs[2] = {float(b[0]), float(b[2])};
  // The four points are the bottom corners of the box and the top corners raised by the height of
  // the hanging pair; one blocked cell is enough to refuse.
  const float ys[2] = {float(b[3]), float(b[1]) - raise};
  for (float dy : ys) {
    for (float dx : xs) {
      const float x = float(qxTruncInt(origin.x + dx)), y = float(qxTruncInt(origin.y + dy));
      if (gmMapAttrToFlags(gmMapGetAttrSafe(y, x, layer)) & kLinkCellBlocked) return 0;
    }
  }
  return 1;
}

int gmPlyCoopIsPairLeader(const GM_PLY_WORK* p) {
  if (!(p->mode & kGmPlyMdCoopPaired)) return 0;
  // The hang flag of slot 0 decides for both: if it hangs, slot 1 leads, otherwise slot 0 does. A
  // player that is not paired never leads.
  if (p->slot == 0) return (p->mode & kGmPlyMdCoopHangs) ? 0 : 1;
  if (p->slot != 1) return 0;
  const GM_PLY_WORK* lead = gmPlyOfSlot(0);
  return lead && (lead->mode & kGmPlyMdCoopHangs) ? 1 : 0;
}

void gmPlyCoopRelease(GM_PLY_WORK* p) {
  // Only this player's flags are cleared, and the paired flag is left set; the cooldown, in
  // contrast, goes to both players.
  p->mode &= ~(kGmPlyMdCoopArrived | kGmPlyMdCoopHangs | kGmPlyMdCoopHold);
  p->obj.moveFlags |= kGmMoveSlopeAccel;
  gmPlyCoopSetCooldown(p);
}

void gmPlyCoopSetCooldown(GM_PLY_WORK* p) {
  const GM_PLY_WORK* partner = linkPartnerOf(p);
  const int32_t chain = partner ? partner->airChain : 0;
  // A chain of 0 or 1 gives 90, and each further link adds 30, so a chain of 3 gives 150. Both
  // players get the same time.
  const float t = 90.0f + 30.0f * float(std::max(0, chain - 1));
  p->carryFlightTimer = t;
  if (GM_PLY_WORK* other = gmPlyOtherPlayer(p)) other->carryFlightTimer = t;
}

int gmPlyCoopBallGoesOn(GM_PLY_WORK* p, int actChecked) {
  const GM_PLY_WORK* other = gmPlyOtherPlayer(p);
  // A new press of the co-op button ends the ball, and so does a hold speed that is not above
  // zero.
  if ((p->pressed & kGmPlyCoopButton) || !(p->spinHold > 0.0f)) return 0;
  if (other && (other->mode & kGmPlyMdCoopEndReq)) return 0;
  if (actChecked && ((p->status & kGmPlyStActDone) || (other && (other->status & kGmPlyStActDone)))) return 0;
  return 1;
}

void gmPlyCoopHoldSpinSpeed(GM_PLY_WORK* p) {
  const float hold = p->spinHold;
  if (!(hold > 0.0f)) return;
  GM_OBJ_WORK& o = p->obj;
  if (gmPlyOnGround(p)) {
    o.groundSpeed = linkHold(p, o.groundSpeed, hold);
    return;
  }
  // In the air, status bit 0x20 leaves both speeds alone. Without it the hold works on speed.x,
  // while the leftover ground speed runs down to zero.
  if (p->status & 0x20u) return;
  o.speed.x = linkHold(p, o.speed.x, hold);
  o.groundSpeed = gmDecelZero(o.groundSpeed, 0.125f);
}

void gmPlySetModelSpeed(GM_PLY_WORK* p, float speed) {
  if (GM_MODEL* m = p->obj.model) m->motionSpeed[0] = m->motionSpeed[1] = speed;
}

void gmPlyCoopLeapPlan(GM_PLY_WORK* p, float yOffset, float distance) {
  const GM_PLY_WORK* other = gmPlyOtherPlayer(p);
  GM_OBJ_WORK& o = p->obj;
  GM_VEC3 target = o.pos;
  // The target lies `distance` along the other player's slope, taken in world axes, with yOffset
  // added. Without another player it is the own position, and the leap lasts one frame.
  if (other) {
    const GM_OBJ_WORK& q = other->obj;
    const uint16_t a = uint16_t(q.angle[2] + q.moveAngle);
    target = GM_VEC3{q.pos.x + distance * qxCosAngle(a), q.pos.y + distance * qxSinAngle(a) + yOffset, q.pos.z};
  }
  // Gravity and ground speed are switched off, so the arc comes from the speeds set here and the
  // lift added at each step.
  o.moveFlags = (o.moveFlags & ~(kGmMoveGroundSpeed | kGmMoveGravity)) | 0x10u;
  gmPlyCoopCounter(p) = 0;
  gmPlyCoopTimer(p).f = 0.0f;
  float dx = target.x - o.pos.x, dy = target.y - o.pos.y;
  const float dz = target.z - o.pos.z;
  // The speeds are set in the gravity frame, so the way to the target is turned back into it
  // first.
  if (o.moveAngle != 0) gmRotate2D(&dx, &dy, uint16_t(-o.moveAngle));
  const uint16_t theta = uint16_t(qxRadToAngle(qxAtan2(dy, dx)));
  const float c = kLinkLeapSpeed * qxCosAngle(theta);
  // A target nearer than one step, or straight above or below, still takes
  // at least one frame, so every step below stays finite.
  const float quotient = dx / c;
  int32_t n = (c != 0.0f && std::isfinite(quotient)) ? qxTruncInt(quotient)
                                                       : qxTruncInt(std::sqrt(dx * dx + dy * dy) / kLinkLeapSpeed);
  n = std::max(1, n);
  o.speed.x = c;
  o.speed.y = kLinkLeapSpeed * qxSinAngle(theta);
  // The depth is crossed in equal parts over the leap, and only while the two-lane flag is set.
  if (gmStageStatus & kLinkTwoLane) o.speed.z = dz / float(n);
  float g = 16.0f, h = 32.0f;
  // A leap longer than 32 frames gets half the arc.
  if (n > 32) {
    g = 8.0f;
    h = 16.0f;
  }
  gsSndPlayCue(o.cue, "Coop01", 0);
  const float k = h / float(n);
  // With dx 96 and dy 0 the leap takes 12 frames and k is about 2.67. Starting one k early makes
  // the vertical speed -16 after the first step, and it climbs to about 13.3 after the twelfth.
  o.speed.y -= g + k;
  p->ringLift = k;
  p->ringAngle = theta;
  p->ringFrames = n;
}

int gmPlyCoopLeapStep(GM_PLY_WORK* p) {
  // The counter was zeroed by the plan, so the call numbered ringFrames returns 1. Ground speed is
  // switched back on there; the gravity bit stays off.
  const uint32_t c = ++gmPlyCoopCounter(p);
  p->obj.speed.y += p->ringLift;
  if (c >= uint32_t(p->ringFrames)) {
    p->obj.moveFlags |= kGmMoveGroundSpeed;
    return 1;
  }
  return 0;
}

float gmPlyCoopCarrierSpeed(GM_PLY_WORK* p) {
  const GM_PLY_WORK* partner = linkPartnerOf(p);
  if (!partner) return 0.0f;
  // Uses the displacement actually made, not the speed fields, so a player placed by
  // gmPlyCoopAttach also has a meaningful value.
  const GM_VEC3& d = partner->obj.moveDisp;
  return std::sqrt(d.x * d.x + d.y * d.y);
}

int gmPlyCheckWaterEntry(const GM_PLY_WORK* p) {
  // 0xFFFF counts as having no water.
  if (gmWaterLevel == 0xFFFF || !gmPlyOnGround(p)) return 0;
  const GM_OBJ_WORK& o = p->obj;
  const int16_t level = int16_t(gmWaterLevel);
  const int16_t before = int16_t(qxTruncInt(o.prevPos.y) + o.mapBox[3]);
  const int16_t now = int16_t(qxTruncInt(o.pos.y) + o.mapBox[3]);
  // The feet must cross the level within this one frame: with the level at 500, going from 499 to
  // 503 counts, but 501 to 505 does not.
  if (!(before <= level && level < now)) return 0;
  const uint16_t a = o.angle[2];
  // Slopes within about 30 degrees of vertical, on either side, are walls and give no entry.
  const bool wall = (a >= 0x2AAA && a <= 0x5556) || (a >= 0xAAAA && a <= 0xD556);
  return wall ? 0 : 1;
}

void gmPlyCoopPulse(const GM_PLY_WORK* p, int both, uint16_t strength, int32_t pauseLevel) {
  const GM_PAD_VIB_REQUEST q{kGmPadVibConstant, 30.0f, 0.0f, 0.0f, 0.0f, strength, strength, pauseLevel};
  for (int slot = 0; slot < 2; ++slot) {
    // Without `both`, only the pad of the player's own slot is started.
    if (both || slot == p->slot) gmPadVibStart(slot, q);
  }
}
