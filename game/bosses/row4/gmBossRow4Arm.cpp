// Row 4's arms (type 354). Each side has an attached arm drawn on the body
// for the whole fight; every throw makes a further, thrown arm of that side,
// and the attached one hides while it is out. The body and its arms talk only
// through the body's flag word: launch and recall signals in, back flags out.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "framework/gsSnd.h"
#include "framework/gsTask.h"
#include "framework/kyMalloc.h"
#include "framework/kyRand.h"
#include "game/bosses/common/gmBossMotion.h"
#include "game/bosses/common/gmBossNodePlace.h"
#include "game/bosses/row4/gmBossRow4.h"
#include "game/manager/screens/gmScorePopup.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmEvtMgr.h"
#include "game/objects/gmMapColl.h"
#include "game/objects/gmModel.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmObjWork.h"
#include "game/objects/gmResTable.h"
#include "game/player/coop/gmPlyCoopBall.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/base/gmPlyWork.h"
#include "game/player/moves/gmPlyAirStates.h"
#include "game/player/moves/gmPlyCartStates.h"
#include "game/player/moves/gmPlyMove.h"
#include "graphics/qxTrig.h"
#include "shell/gmMathUtil.h"

namespace gm::row4 {

namespace {

constexpr uint16_t kR4rPriority = 0x1500;
constexpr float kR4rBlend = 0.125f;
// Angles count 65536 to a full turn: this is 65536 / 360, and the next constant is 65536 / (2 *
// pi).
constexpr float kR4rDegree = 182.04443f;
constexpr float kR4rRadian = 10430.378f;
// The ring must hold at least one more entry than the delay. With 21 slots, the position from 20
// frames ago is the oldest one still there.
constexpr int32_t kR4rTrack = 21;
constexpr int32_t kR4rTrackDelay = 20;
constexpr int16_t kR4rBig = 20;
constexpr int16_t kR4rSmall = 10;
constexpr int32_t kR4rLooseWait[2] = {10, 30};
constexpr int32_t kR4rTumble = 180;
constexpr float kR4rOut = 192.0f;
constexpr float kR4rHoverAbove = 48.0f;
constexpr int32_t kR4rBlink = 40;
constexpr int32_t kR4rLieHit = 30;
constexpr int32_t kR4rLie = 300;
constexpr int32_t kR4rStrikes = 3;
constexpr int32_t kR4rLockout = 10;
constexpr int32_t kR4rKnockScore = 100;
constexpr float kR4rKnockSpeed = 12.0f;
constexpr int32_t kR4rKnockSpin = 0x1555;
constexpr float kR4rBounceSpeed = 4.0f;
constexpr QX_ANGLE kR4rBounceAngle = 0xB555;
constexpr uint32_t kR4rPlyClear = 0xE;
constexpr uint32_t kR4rPlySet = 0x81;
constexpr int32_t kR4rHomingState = 20;

// Arm flags.
constexpr uint32_t kR4rTouched = 0x1;
constexpr uint32_t kR4rLying = 0x2;
constexpr uint32_t kR4rJetOn = 0x4;
constexpr uint32_t kR4rJetWanted = 0x8;
constexpr uint32_t kR4rGlowOn = 0x10;
constexpr uint32_t kR4rBrakeGlow = 0x20;
constexpr uint32_t kR4rDropGlow = 0x40;

// The body-flag signals of each side.
constexpr uint32_t kR4rThrown[2] = {kBfArm0Thrown, kBfArm1Thrown};
constexpr uint32_t kR4rLaunch[2] = {kBfLaunchArm0, kBfLaunchArm1};
constexpr uint32_t kR4rRecall[2] = {0x40000000u, 0x20000000u};
constexpr uint32_t kR4rBack[2] = {kBfArm0Back, kBfArm1Back};
constexpr int kR4rNode[2] = {kN28, kN5};

// Hover times by hit points: the first row whose limit is at least them.
struct R4rWait {
  // The highest hit points this row serves. gmBossFinalArmHoverFor takes the first row that fits,
  // so the rows must stay in rising order.
  int32_t limit;
  float weight[3];
  int32_t frames[3];
};
constexpr R4rWait kR4rWaits[3] = {
    {4, {0.6f, 0.4f, 0.0f}, {60, 30, 0}},
    {8, {0.5f, 0.3f, 0.2f}, {120, 60, 30}},
    {17, {1.0f, 0.0f, 0.0f}, {150, 0, 0}},
};

struct R4rArm;
using R4rStep = void (*)(R4rArm*);

struct R4rArm {
  // Must stay first: r4rArm casts the object pointer straight to this struct.
  GM_STAGE_OBJ_WORK so;
  // The current state, called once a frame by r4rMain. States change by assigning another function
  // here, which then runs from the next frame on.
  R4rStep step;
  uint32_t flags;
  int32_t side;
  int32_t timer;
  int32_t strikes;
  int32_t lockout;
  int32_t blink;
  int32_t launchAngle;
  float accel, cap;
  // start and target belong to the current flight and are set by r4rLaunch. brake keeps the
  // braking direction, so that r4rBraked can tell when the speed has been used up.
  GM_VEC3 start, target, brake;
  int32_t spinStep;
  int32_t lyingBase;
  float wobble;
  int32_t wobblePhase;
  int32_t swingBase, swingPhase;
  QX_QUATERNION rotation, spin;
  int32_t nodeEntry;
  GM_BOSS_NODE_LIST nodeList;
  GM_BOSS_NODE_TABLE nodeTable;
  int32_t node3;
  // Where the arm stood when it was last drawn, used in r4rMain to turn a node's position into a
  // box offset.
  GM_VEC3 drawnPos;
  QX_QUATERNION blendFrom;
  float blendFrac, blendRate;
  int32_t trackIndex, trackCount;
  GM_VEC3 track[kR4rTrack];
  GM_MODEL modelBuf;
};

R4rArm* r4rArm(GM_OBJ_WORK* o) { return reinterpret_cast<R4rArm*>(o); }
GM_OBJ_WORK* r4rObj(R4rArm* a) { return &a->so.obj; }
GM_OBJ_WORK* r4rBody(R4rArm* a) { return gmObjGet(r4rObj(a)->parent); }
GM_HIT_BOX& r4rStrikeBox(R4rArm* a) { return a->so.box[0]; }
GM_HIT_BOX& r4rTouchBox(R4rArm* a) { return a->so.box[1]; }

// Turns an angle difference into a signed one, so that turns take the shorter way: 0x4000 stays
// 16384 and 0xC000 becomes -16383.
int32_t r4rSigned(int32_t d) {
  d &= 0xFFFF;
  return d >= 0x7FFF ? d - 0xFFFF : d;
}

QX_ANGLE r4rAngleTo(float dy, float dx) { return QX_ANGLE(int32_t(qxAtan2(dy, dx) * kR4rRadian)); }

void r4rStill(GM_OBJ_WORK* o) {
  o->speed = GM_VEC3{};
  o->accel = GM_VEC3{};
}

// A square box of half size h, active; enabled or not.
void r4rBox(GM_HIT_BOX& box, int16_t h, bool on) {
  gmHitBoxSet(&box, int16_t(-h), int16_t(-h), h, h, -16, 16);
  box.flags |= kGmHitActive;
  box.flags = on ? (box.flags & ~kGmHitDisabled) : (box.flags | kGmHitDisabled);
}
void r4rBoxOn(GM_HIT_BOX& box, bool on) {
  box.flags = on ? (box.flags & ~kGmHitDisabled) : (box.flags | kGmHitDisabled);
}

bool r4rBodyNode(R4rArm* a, GM_VEC3* out) {
  GM_OBJ_WORK* body = r4rBody(a);
  // On false the caller can't rely on out being filled. r4rHomeLaunch therefore puts the arm's own
  // position there first.
  return body && gmBossNodePos(&gmBossFinalBody(body)->nodeA, a->nodeEntry, out);
}

bool r4rBodyLeft(R4rArm* a) {
  GM_OBJ_WORK* body = r4rBody(a);
  return body && (body->dispFlags & kGmDispMirrorX);
}

// --- following the body ---

void r4rFollow(R4rArm* a, int rotate) {
  GM_OBJ_WORK* body = r4rBody(a);
  if (!body) return;
  GM_OBJ_WORK* o = r4rObj(a);
  GM_BOSS_FINAL_WORK* b = gmBossFinalBody(body);
  // While the body's pose is overridden, its own matrix for this side's arm is handed to the
  // placement. Otherwise null is passed.
  const KY_MATRIX* x = (b->flags & kBfPoseOverride) ? &b->armChain[a->side] : nullptr;
  if (b->compOn) {
    gmBossPlaceAtNodeModel(o, &b->nodeA, a->nodeEntry, rotate, x);
  } else {
    gmBossPlaceAtNodeOffset(o, &b->nodeA, a->nodeEntry, rotate, x, &b->drawnPos, &body->pos);
  }
  // The arm of side 1 needs an extra half turn about Y after each placement with rotation.
  // r4rRecalled builds the same half turn into its target, so that the blend ends in the attached
  // arm's pose.
  if (rotate && a->side == 1 && o->model) {
    o->dispFlags |= kGmDispPostMatrix;
    QX_MATRIX turn;
    qxMatrixRotationY(&turn, 0x7FFF);
    qxMatrixMultiply(&o->model->postMatrix, &o->model->postMatrix, &turn);
  }
}

// --- launches ---

int32_t r4rLaunch(R4rArm* a, const GM_VEC3& t, float acc, float v, float cap, const GM_VEC3& s) {
  GM_OBJ_WORK* o = r4rObj(a);
  // Speed and acceleration both point along the line from s to t. Start, target and cap are only
  // stored here: r4rPassed is what applies the cap and notices the arrival.
  const QX_ANGLE ang = r4rAngleTo(t.y - s.y, t.x - s.x);
  a->launchAngle = ang;
  const float c = qxCosAngle(ang), n = qxSinAngle(ang);
  o->accel = GM_VEC3{acc * c, acc * n, 0.0f};
  o->speed = GM_VEC3{v * c, v * n, 0.0f};
  a->accel = acc;
  a->cap = cap;
  a->start = s;
  a->target = t;
  return ang;
}

void r4rLaunchAlong(R4rArm* a, int32_t angle, float acc, float v, float cap, float d) {
  GM_OBJ_WORK* o = r4rObj(a);
  const GM_VEC3 t{o->pos.x + d * qxCosAngle(QX_ANGLE(angle)), o->pos.y + d * qxSinAngle(QX_ANGLE(angle)), 0.0f};
  r4rLaunch(a, t, acc, v, cap, o->pos);
}

// Changes the course without a jump in speed. r4rLaunch overwrites the speed, so the old one is
// saved and put back, and only the acceleration bends the path to the new target.
void r4rRetarget(R4rArm* a, const GM_VEC3& t, float acc) {
  GM_OBJ_WORK* o = r4rObj(a);
  const GM_VEC3 v = o->speed;
  r4rLaunch(a, t, acc, 0.0f, a->cap, o->pos);
  o->speed = v;
}

GM_VEC3 r4rPivotOffset(R4rArm* a) {
  GM_OBJ_WORK* o = r4rObj(a);
  if (!o->model) return GM_VEC3{};
  QX_MATRIX r, s, m;
  qxMatrixRotationXYZ(&r, QX_ANGLE(-o->angle[0]), QX_ANGLE(o->angle[1]), QX_ANGLE(-o->angle[2]));
  qxMatrixScaling(&s, gmObjSys.viewScale[0], gmObjSys.viewScale[1], gmObjSys.viewScale[2]);
  qxMatrixMultiply(&m, &r, &s);
  qxMatrixMultiply(&m, &m, &o->model->postMatrix);
  return GM_VEC3{m.m[12], -m.m[13], m.m[14]};
}

// Tells whether the target now lies beside or behind the flight, so a fast arm can't miss it by
// stepping over. At speed (10, 0) with the target at x 192, x 190 gives 20 and flies on, while x
// 200 gives -80 and has passed. With pivot set, the model's shifted origin is measured instead of
// the object's position.
bool r4rPassed(R4rArm* a, bool pivot) {
  GM_OBJ_WORK* o = r4rObj(a);
  // Only the acceleration is dropped at the cap. The speed isn't cut back, so it can end slightly
  // above it.
  if (std::hypot(o->speed.x, o->speed.y) >= a->cap) o->accel = GM_VEC3{};
  GM_VEC3 p = o->pos;
  if (pivot) {
    const GM_VEC3 off = r4rPivotOffset(a);
    p.x += off.x;
    p.y += off.y;
  }
  return o->speed.x * (a->target.x - p.x) + o->speed.y * (a->target.y - p.y) <= 0.0f;
}

void r4rBrake(R4rArm* a, float m) {
  GM_OBJ_WORK* o = r4rObj(a);
  const float len = std::hypot(o->speed.x, o->speed.y);
  o->accel = len > 0.0f ? GM_VEC3{-m * o->speed.x / len, -m * o->speed.y / len, 0.0f} : GM_VEC3{};
  a->brake = o->accel;
}

// The brake points against the speed, so the product is negative while the arm still moves on:
// speed (3, 0) with brake (-1, 0) gives -3. At a stop or after a reversal it is 0 or more.
bool r4rBraked(R4rArm* a) {
  GM_OBJ_WORK* o = r4rObj(a);
  return a->brake.x * o->speed.x + a->brake.y * o->speed.y >= 0.0f;
}

// Moves the point the arm turns about without moving the arm on screen: the model is shifted along
// its own x axis, and the object goes back by the same scaled distance along its angle.
void r4rPivotShift(R4rArm* a, float s) {
  GM_OBJ_WORK* o = r4rObj(a);
  o->dispFlags |= kGmDispPostMatrix;
  if (o->model) {
    QX_MATRIX t;
    qxMatrixTranslation(&t, s, 0.0f, 0.0f);
    qxMatrixMultiply(&o->model->postMatrix, &o->model->postMatrix, &t);
  }
  o->pos.x -= s * qxCosAngle(o->angle[2]) * gmObjSys.viewScale[0];
  o->pos.y -= s * qxSinAngle(o->angle[2]) * gmObjSys.viewScale[1];
}

// --- turning ---

void r4rTurnTo(R4rArm* a, const GM_VEC3& p, float rate, int32_t fixed) {
  GM_OBJ_WORK* o = r4rObj(a);
  const int32_t d = r4rSigned(r4rAngleTo(p.y - o->pos.y, p.x - o->pos.x) - o->angle[2]);
  // A rate of 1 allows 182 units a call: a difference of 500 turns by 182, one of 100 by exactly
  // 100. A fixed value other than 0 replaces this step altogether.
  const int32_t limit = int32_t(rate * kR4rDegree) * (d < 0 ? -1 : 1);
  const int32_t step = std::abs(d) < std::abs(limit) ? d : limit;
  o->angle[2] = uint16_t(o->angle[2] + (fixed != 0 ? fixed : step));
}

GM_VEC3 r4rTrackRead(R4rArm* a) {
  // Until enough positions have been pushed, the first one recorded is used. After that the index
  // is wrapped: at index 5 the entry is 5 - 20 + 21 = 6.
  if (a->trackCount <= kR4rTrackDelay) return a->track[0];
  int32_t i = a->trackIndex - kR4rTrackDelay;
  if (i < 0) i += kR4rTrack;
  return a->track[i];
}

void r4rAim(R4rArm* a) {
  GM_OBJ_WORK* o = r4rObj(a);
  GM_PLY_WORK* lead = gmPlyOfSlot(0);
  if (!lead) return;
  const GM_VEC3 p = r4rTrackRead(a);
  uint16_t& z = o->angle[2];
  if (!r4rBodyLeft(a)) {
    // A lead level with the arm or behind it would make the arm turn right round, so it then
    // swings a fixed degree a frame instead, up to the limit below.
    r4rTurnTo(a, p, 1.0f, o->pos.x >= lead->obj.pos.x ? -0xB6 : 0);
    const uint16_t v = uint16_t(z + 0x1556);
    // Keeps the aim between about -30 and +10 degrees. Adding 0x1556 moves the allowed arc to
    // 0..0x1C72, so one unsigned comparison covers both ends, and 0x8E38 decides which end is
    // nearer. The branch below is its mirror image, about 170 to 210 degrees.
    if (v > 0x1C72) z = v < 0x8E38 ? 0x71C : 0xEAAA;
  } else {
    r4rTurnTo(a, p, 1.0f, o->pos.x <= lead->obj.pos.x ? 0xB6 : 0);
    const uint16_t v = uint16_t(z - 0x78E3);
    if (v > 0x1C72) z = v < 0x8E38 ? 0x9555 : 0x78E3;
  }
}

void r4rTurnToFlight(R4rArm* a, float rate, bool backwards) {
  GM_OBJ_WORK* o = r4rObj(a);
  // An arm flying backwards points away from its course. Taking off the half turn here and adding
  // the same value at the end lets the turning between work as for forward flight.
  if (backwards) o->angle[2] = uint16_t(o->angle[2] - 0x7FFF);
  const int32_t d1 = r4rSigned(r4rAngleTo(o->speed.y, o->speed.x) - o->angle[2]);
  const bool still = o->accel.x == 0.0f && o->accel.y == 0.0f;
  const int32_t d2 = still ? d1 : r4rSigned(r4rAngleTo(o->accel.y, o->accel.x) - o->angle[2]);
  // Aims halfway between where the arm moves and where it is being pulled, so it leans into a
  // curve early. Without acceleration only the speed counts.
  const int32_t d = r4rSigned((d1 + d2) / 2);
  const int32_t limit = int32_t(rate * kR4rDegree);
  o->angle[2] = uint16_t(o->angle[2] + std::clamp(d, -limit, limit));
  if (backwards) o->angle[2] = uint16_t(o->angle[2] + 0x7FFF);
}

// --- the lead's recent positions ---

void r4rTrackInit(R4rArm* a) {
  GM_PLY_WORK* lead = gmPlyOfSlot(0);
  a->trackIndex = 0;
  a->trackCount = 1;
  a->track[0] = lead ? lead->obj.pos : r4rObj(a)->pos;
}

void r4rTrackPush(R4rArm* a) {
  GM_PLY_WORK* lead = gmPlyOfSlot(0);
  a->trackIndex = (a->trackIndex + 1) % kR4rTrack;
  ++a->trackCount;
  a->track[a->trackIndex] = lead ? lead->obj.pos : r4rObj(a)->pos;
}

// --- signals ---

bool r4rSignal(R4rArm* a, const uint32_t (&bits)[2]) {
  GM_OBJ_WORK* body = r4rBody(a);
  if (!body) return false;
  uint32_t& f = gmBossFinalBody(body)->flags;
  if (!(f & bits[a->side])) return false;
  // Reading a signal uses it up, so one launch or recall from the body is acted on once.
  f &= ~bits[a->side];
  return true;
}

// Reports to the body that this side is home. The callers then switch to r4rRemove, so the thrown
// arm lasts one more frame.
void r4rSetBack(R4rArm* a) {
  if (GM_OBJ_WORK* body = r4rBody(a)) {
    gmBossFinalBody(body)->flags |= kR4rBack[a->side];
    gmBossFinalArmTrail(body, a->side);
  }
}

void r4rRemove(R4rArm* a) {
  GM_OBJ_WORK* o = r4rObj(a);
  r4rStill(o);
  o->flags |= kGmObjKill;
}

void r4rGlow(R4rArm* a, int turned) {
  gmBossFinalArmGlow(r4rObj(a), &a->flags, turned ? kR4rBrakeGlow : kR4rGlowOn, &a->nodeTable, a->node3, turned);
}

void r4rLaunchFx(R4rArm* a) {
  r4rBoxOn(r4rTouchBox(a), true);
  gmBossFinalArmNodeFx(r4rObj(a), &a->nodeTable, a->node3);
  gsSndPlayCue(nullptr, "FinalBoss07", 0);
  if (!(a->flags & kR4rGlowOn)) {
    a->flags |= kR4rGlowOn;
    r4rGlow(a, 0);
  }
}

void r4rHomeLaunch(R4rArm* a, float acc, float cap) {
  GM_VEC3 home = r4rObj(a)->pos;
  r4rBodyNode(a, &home);
  r4rLaunch(a, home, acc, 0.0f, cap, r4rObj(a)->pos);
}

// --- attached arm ---

void r4rTumble(R4rArm* a) {
  GM_OBJ_WORK* o = r4rObj(a);
  // The spin is added to the rotation every frame, and the result replaces the model's matrix.
  qxQuatMultiply(&a->rotation, &a->spin, &a->rotation);
  if (o->model) qxMatrixRotationQuat(&o->model->postMatrix, &a->rotation);
  o->dispFlags |= kGmDispPostMatrix;
  if (--a->timer <= 0) o->flags |= kGmObjKill;
}

void r4rTumbleStart(R4rArm* a) {
  GM_OBJ_WORK* o = r4rObj(a);
  gmBossFinalFling(o);
  if (o->model) {
    // Starts from the pose last set on the model, so the arm doesn't jump when it comes loose.
    qxQuatFromMatrix(&a->rotation, &o->model->postMatrix);
  } else {
    qxQuatIdentity(&a->rotation);
  }
  qxQuatIdentity(&a->spin);
  // Joins two turns of about 3 degrees about random axes into one spin, which r4rTumble then
  // repeats unchanged.
  for (int k = 0; k < 2; ++k) {
    const float h = std::clamp(2.0f * float(kyRand()) / 32768.0f - 1.0f, -1.0f, 1.0f);
    const QX_ANGLE az = qxTruncInt(float(kyRand()) / 32768.0f * 360.0f * kR4rDegree);
    QX_VECTOR axis;
    gmDirFromAngle(&axis, az, h);
    QX_QUATERNION q;
    qxQuatFromAxisAngle(&q, axis.x, axis.y, axis.z, 0x222);
    qxQuatMultiply(&a->spin, &a->spin, &q);
  }
  a->timer = kR4rTumble;
  a->step = r4rTumble;
}

void r4rLooseWait(R4rArm* a) {
  r4rFollow(a, 1);
  if (--a->timer <= 0) r4rTumbleStart(a);
}

void r4rAttached(R4rArm* a) {
  r4rFollow(a, 1);
  GM_OBJ_WORK* body = r4rBody(a);
  if (!body) return;
  GM_OBJ_WORK* o = r4rObj(a);
  const uint32_t bf = gmBossFinalBody(body)->flags;
  // The attached arm goes on following the body while it is hidden, so it is in place when it is
  // shown again. Because of this return, a loosening body is noticed only after the throw is over.
  if (bf & kR4rThrown[a->side]) {
    o->dispFlags |= kGmDispHidden;
    r4rBoxOn(r4rTouchBox(a), false);
    return;
  }
  o->dispFlags &= ~kGmDispHidden;
  r4rBoxOn(r4rTouchBox(a), (bf & kBfArmStrike) != 0);
  if (bf & kBfPartsLoose) {
    r4rBoxOn(r4rTouchBox(a), false);
    // The two sides let go at different times, 10 and 30 frames after the signal.
    a->timer = kR4rLooseWait[a->side];
    a->step = r4rLooseWait;
  }
}

// --- thrown arm, phase one ---

void r4rWaiting(R4rArm* a) {
  r4rFollow(a, 0);
  // The lead's position is recorded before aiming, because r4rAim reads the delayed entry relative
  // to the newest one.
  r4rTrackPush(a);
  r4rAim(a);
}

void r4rThrow1Back(R4rArm* a) {
  if (!r4rPassed(a, true)) return;
  a->flags &= ~kR4rGlowOn;
  r4rSetBack(a);
  r4rBoxOn(r4rTouchBox(a), false);
  a->step = r4rRemove;
}

void r4rThrow1Brake(R4rArm* a) {
  if (!r4rBraked(a)) return;
  GM_OBJ_WORK* o = r4rObj(a);
  r4rStill(o);
  r4rHomeLaunch(a, 0.5f, 10.0f);
  // The arm returns with its back to the body: it flies along launchAngle but points half a turn
  // away from it.
  o->angle[2] = uint16_t(a->launchAngle + 0x7FFF);
  a->step = r4rThrow1Back;
}

void r4rThrow1Out(R4rArm* a) {
  if (!r4rPassed(a, false)) return;
  // Past the target the arm slows by 1 a frame instead of stopping dead. r4rThrow1Brake sends it
  // home once the speed is gone.
  r4rBrake(a, 1.0f);
  a->flags &= ~kR4rGlowOn;
  if (!(a->flags & kR4rBrakeGlow)) {
    a->flags |= kR4rBrakeGlow;
    r4rGlow(a, 1);
  }
  a->step = r4rThrow1Brake;
}

void r4rThrow1Wait(R4rArm* a) {
  r4rWaiting(a);
  if (!r4rSignal(a, kR4rLaunch)) return;
  // Flies along the angle r4rAim has just set, so the aim is fixed from here on. The target is 192
  // ahead, and the speed goes from 10 up to the cap of 12.
  r4rLaunchAlong(a, r4rObj(a)->angle[2], 1.0f, 10.0f, 12.0f, kR4rOut);
  r4rLaunchFx(a);
  a->step = r4rThrow1Out;
}

// --- thrown arm, phase two ---

void r4rKnocked(R4rArm* a);

void r4rFlyBack(R4rArm* a) {
  r4rTurnToFlight(a, 2.0f, true);
  if (!r4rPassed(a, true)) return;
  r4rSetBack(a);
  a->step = r4rRemove;
}

void r4rWobble(R4rArm* a) {
  GM_OBJ_WORK* o = r4rObj(a);
  a->wobble = std::max(0.0f, a->wobble - 0.5f);
  // The phase moves a quarter turn a frame, so the arm swings to one side, the middle, the other
  // side and the middle. A strike sets the swing to 10 degrees, which dies away in 20 frames,
  // while each strike taken adds a lasting lean of 10 degrees.
  a->wobblePhase = int32_t(uint16_t(a->wobblePhase - 0x3FFF));
  float tilt = qxSinAngle(QX_ANGLE(a->wobblePhase)) * a->wobble - float(a->strikes) * 10.0f;
  GM_OBJ_WORK* body = r4rBody(a);
  if (body && o->pos.x < body->pos.x) tilt = -tilt;
  o->angle[2] = uint16_t(a->lyingBase + int32_t(tilt * kR4rDegree));
}

void r4rLie(R4rArm* a) {
  r4rWobble(a);
  a->flags &= ~kR4rJetWanted;
  // When the time runs out without the final strike, the arm flies home by itself. It can't be
  // targeted from here on, and its strike box is off.
  if (a->timer > 0 && --a->timer > 0) return;
  a->flags &= ~(kR4rDropGlow | kR4rJetWanted | kR4rLying);
  r4rHomeLaunch(a, 0.3f, 15.0f);
  r4rBox(r4rTouchBox(a), kR4rBig, true);
  r4rBox(r4rStrikeBox(a), kR4rSmall, false);
  a->so.stageFlags |= kNoTargetStageFlag;
  a->step = r4rFlyBack;
}

void r4rDrop(R4rArm* a) {
  GM_OBJ_WORK* o = r4rObj(a);
  o->angle[0] = uint16_t(o->angle[0] + 0x222);
  a->swingPhase = int32_t(uint16_t(a->swingPhase + 0x38E));
  o->angle[2] = uint16_t(a->swingBase - int32_t(qxSinAngle(QX_ANGLE(a->swingPhase)) * 15.0f * kR4rDegree));
  // Counts 39 down to 0 and starts again. In the upper 20 frames the jet is on and the touch box
  // is the big one; in the lower 20 the jet is off and the strike box is, so the arm is then
  // easier to hit than to be hurt by.
  a->blink = a->blink == 0 ? kR4rBlink - 1 : a->blink - 1;
  if (a->blink >= kR4rBlink / 2) {
    a->flags |= kR4rJetWanted;
    r4rBox(r4rTouchBox(a), kR4rBig, true);
    r4rBox(r4rStrikeBox(a), kR4rSmall, true);
  } else {
    a->flags &= ~kR4rJetWanted;
    r4rBox(r4rStrikeBox(a), kR4rBig, true);
    r4rBox(r4rTouchBox(a), kR4rSmall, true);
  }
  // The drop begins above the view, so map collision comes on only once the arm is below the top
  // bound. Without it the arm could never land.
  if (o->pos.y >= float(gmCameraBounds().top)) o->moveFlags &= ~kGmMoveNoMap;
  if (!(o->moveFlags & kGmMoveGround)) return;
  a->flags |= kR4rLying;
  r4rStill(o);
  r4rBox(r4rStrikeBox(a), kR4rBig, true);
  r4rBox(r4rTouchBox(a), kR4rSmall, true);
  // An arm that touched someone on its way down lies for only 30 frames, and otherwise for 300,
  // which gives time for the three strikes.
  a->timer = (a->flags & kR4rTouched) ? kR4rLieHit : kR4rLie;
  a->blink = 0;
  a->flags &= ~kR4rJetWanted;
  if (GM_EFF_WORK* e = gmBossFinalEffect(27, o, 800)) {
    GM_OBJ_WORK* body = r4rBody(a);
    e->obj.pos = GM_VEC3{o->pos.x, body ? gmBossFinalBody(body)->groundY : o->pos.y, o->pos.z + 64.0f};
  }
  gsSndPlayCue(nullptr, "FinalBoss13", 0);
  a->swingBase = a->swingPhase = 0;
  o->angle[2] = 0x3FFF;
  a->lyingBase = 0x3FFF;
  a->step = r4rLie;
}

void r4rHover(R4rArm* a) {
  GM_OBJ_WORK* o = r4rObj(a);
  // Follows the lead from above but keeps its place for the last nine frames, which leaves the
  // player time to step aside. A hover time of 0 drops at once, without following.
  if (a->timer > 9) {
    if (GM_PLY_WORK* lead = gmPlyOfSlot(0)) o->pos.x = lead->obj.pos.x;
  }
  if (a->timer > 0 && --a->timer > 0) return;
  o->speed.y = 2.0f;
  r4rBox(r4rTouchBox(a), kR4rBig, true);
  r4rBox(r4rStrikeBox(a), kR4rSmall, true);
  a->blink = 0;
  a->flags = (a->flags & ~kR4rJetWanted) | kR4rDropGlow;
  gmBossFinalParentFx(o, &a->flags, kR4rDropGlow);
  a->so.stageFlags &= ~kNoTargetStageFlag;
  a->flags &= ~kR4rTouched;
  a->swingBase = 0x3FFF;
  a->swingPhase = 0;
  o->angle[2] = 0x3FFF;
  a->step = r4rDrop;
}

void r4rThrow2Rise(R4rArm* a) {
  r4rTurnToFlight(a, 1.0f, false);
  if (!r4rPassed(a, false)) return;
  r4rBoxOn(r4rTouchBox(a), false);
  r4rStill(r4rObj(a));
  // Drawn on arrival, so it reflects the hit points at this moment.
  a->timer = gmBossFinalArmHoverTime();
  a->flags &= ~kR4rGlowOn;
  a->step = r4rHover;
}

void r4rThrow2Curve(R4rArm* a) {
  r4rTurnToFlight(a, 5.0f, false);
  if (!r4rBraked(a)) return;
  GM_OBJ_WORK* o = r4rObj(a);
  const GM_VEC3 t{o->pos.x, float(gmCameraBounds().top) - kR4rHoverAbove, 0.0f};
  // Only the upward part of the speed is kept. The target is straight above, so passing the
  // absolute value sends the arm up without a sideways rest.
  r4rLaunch(a, t, 0.5f, std::fabs(o->speed.y), 15.0f, o->pos);
  a->step = r4rThrow2Rise;
}

void r4rThrow2Out(R4rArm* a) {
  if (!r4rPassed(a, false)) return;
  GM_OBJ_WORK* o = r4rObj(a);
  r4rRetarget(a, GM_VEC3{o->pos.x, float(gmCameraBounds().top) - kR4rHoverAbove, 0.0f}, 0.5f);
  // The brake works sideways only, against the side the arm faces, while the retarget pulls it
  // upwards. r4rThrow2Curve ends when the sideways speed is used up, which makes the path a bend.
  a->brake = GM_VEC3{(o->dispFlags & kGmDispMirrorX) ? 0.5f : -0.5f, 0.0f, 0.0f};
  o->accel.x += a->brake.x;
  a->step = r4rThrow2Curve;
}

void r4rRecalled(R4rArm* a) {
  GM_OBJ_WORK* o = r4rObj(a);
  GM_OBJ_WORK* body = r4rBody(a);
  // At the rate of 0.1 the blend takes ten calls. The first is made by r4rThrow2Wait itself, in
  // the frame of the recall.
  a->blendFrac = std::min(1.0f, a->blendFrac + a->blendRate);
  QX_QUATERNION target;
  qxQuatIdentity(&target);
  if (body) {
    GM_BOSS_FINAL_WORK* b = gmBossFinalBody(body);
    if (a->nodeEntry >= 0 && a->nodeEntry < b->nodeA.count) {
      QX_MATRIX r;
      gmMatRotationOnly(&b->nodeA.entries[a->nodeEntry].world, &r);
      qxQuatFromMatrix(&target, &r);
    }
    if (a->side == 1) {
      QX_QUATERNION half;
      qxQuatFromAxisAngle(&half, 0.0f, 1.0f, 0.0f, 0x7FFF);
      qxQuatMultiply(&target, &target, &half);
    }
  }
  r4rFollow(a, 0);
  o->dispFlags |= kGmDispPostMatrix;
  if (o->model) {
    QX_QUATERNION q;
    qxQuatSlerp(&q, &a->blendFrom, &target, a->blendFrac);
    QX_MATRIX r;
    qxMatrixRotationQuat(&r, &q);
    qxMatrixMultiply(&o->model->postMatrix, &o->model->postMatrix, &r);
  }
  // The body ends this state by clearing the thrown flag, and the arm raises no back flag of its
  // own. It is removed as well if the body is gone.
  if (!body || !(gmBossFinalBody(body)->flags & kR4rThrown[a->side])) o->flags |= kGmObjKill;
}

void r4rThrow2Wait(R4rArm* a) {
  r4rWaiting(a);
  GM_OBJ_WORK* o = r4rObj(a);
  // The recall is looked at before the launch, so it wins when both are set. The launch signal
  // then stays unread.
  if (r4rSignal(a, kR4rRecall)) {
    if (o->model) {
      // The old pose must be read before r4rFollow places the arm again, or the blend would start
      // from the wrong one.
      qxQuatFromMatrix(&a->blendFrom, &o->model->postMatrix);
    } else {
      qxQuatIdentity(&a->blendFrom);
    }
    r4rFollow(a, 0);
    a->blendFrac = 0.0f;
    a->blendRate = 0.1f;
    o->angle[0] = o->angle[1] = o->angle[2] = 0;
    r4rRecalled(a);
    a->step = r4rRecalled;
    return;
  }
  if (!r4rSignal(a, kR4rLaunch)) return;
  r4rPivotShift(a, -10.0f);
  r4rLaunchAlong(a, o->angle[2], 1.5f, 10.0f, 15.0f, kR4rOut);
  r4rLaunchFx(a);
  a->step = r4rThrow2Out;
}

// --- knocked loose ---

void r4rReboundBack(R4rArm* a) {
  r4rTurnToFlight(a, 5.0f, true);
  if (!r4rPassed(a, true)) return;
  r4rSetBack(a);
  a->step = r4rRemove;
}

void r4rReboundWait(R4rArm* a) {
  // After a hit on the body the arm waits above the view. It comes home only when the body asks
  // for it, since it has no timer of its own.
  if (!r4rSignal(a, kR4rRecall)) return;
  r4rHomeLaunch(a, 0.3f, 15.0f);
  a->step = r4rReboundBack;
}

void r4rRebound(R4rArm* a) {
  GM_OBJ_WORK* o = r4rObj(a);
  o->angle[2] = uint16_t(o->angle[2] + a->spinStep);
  if (o->pos.y > float(gmCameraBounds().top) - kR4rHoverAbove) return;
  r4rStill(o);
  a->step = r4rReboundWait;
}

void r4rAtCore(R4rArm* a) {
  GM_OBJ_WORK* o = r4rObj(a);
  o->angle[2] = uint16_t(o->angle[2] + a->spinStep);
  // Pinned to the core's position as it was when the arm was knocked loose. The boxes stay on, so
  // the arm can still meet a contact box here.
  o->pos.x = a->target.x;
  o->pos.y = a->target.y;
  r4rStill(o);
}

void r4rToCore(R4rArm* a) {
  GM_OBJ_WORK* o = r4rObj(a);
  o->angle[2] = uint16_t(o->angle[2] + a->spinStep);
  const float dot = (a->target.x - a->start.x) * (a->target.x - o->pos.x) +
                    (a->target.y - a->start.y) * (a->target.y - o->pos.y);
  // Compares the whole way with what is left of it: 0 or less means the target is reached or
  // passed. With no core, start and target are equal, and this is true at once.
  if (dot <= 0.0f) a->step = r4rAtCore;
}

void r4rOnRam(GM_HIT_BOX* own, GM_HIT_BOX* other) {
  GM_OBJ_WORK* o = own ? own->owner : nullptr;
  GM_OBJ_WORK* hit = other ? other->owner : nullptr;
  const GM_EVT_REC* rec = hit && hit->kind != kGmObjKindPlayer ? gmStageObj(hit)->rec : nullptr;
  // Only the body's contact boxes take the arm's hit. Bounced off any other
  // box of the body (a foot, the hurting box round the core) the arm would
  // leave without the body counting it, no recall would ever come, and the
  // throw would wait for it for ever: it flies on to the core point instead
  // and waits there for a contact box (one in its lockout comes back on).
  if (!o || !rec || rec->type != kBodyType || other->onDefence != gmBossFinalOnContact) {
    gmHitCancel(own, other);
    return;
  }
  R4rArm* a = r4rArm(o);
  o->flags |= kGmObjDefeated;
  a->so.stageFlags |= kNoTargetStageFlag;
  o->moveFlags = (o->moveFlags & ~0x91u) | 0x10u;
  // Both boxes go off so that one knock can't hit the body twice.
  r4rBoxOn(r4rStrikeBox(a), false);
  r4rBoxOn(r4rTouchBox(a), false);
  // Read before the speed is overwritten. The bounce angle is about 255 degrees, giving a speed of
  // roughly (-1.0, -3.9), up and to the left; an arm that came in moving left has x reversed, so
  // it goes back the way it came.
  const bool leftward = o->speed.x < 0.0f;
  o->speed = GM_VEC3{kR4rBounceSpeed * qxCosAngle(kR4rBounceAngle), kR4rBounceSpeed * qxSinAngle(kR4rBounceAngle),
                     0.0f};
  if (leftward) o->speed.x = -o->speed.x;
  o->accel = GM_VEC3{};
  a->spinStep = o->speed.x < 0.0f ? -kR4rKnockSpin : kR4rKnockSpin;
  a->step = r4rRebound;
}

void r4rKnocked(R4rArm* a) {
  GM_OBJ_WORK* o = r4rObj(a);
  if (GM_PLY_WORK* lead = gmPlyOfSlot(0)) lead->score += kR4rKnockScore;
  gmScorePopupCreate(kR4rKnockScore, o->pos.x, o->pos.y, 1.0f, 0);
  a->flags &= ~(kR4rDropGlow | kR4rLying);
  a->so.stageFlags |= kNoTargetStageFlag;
  o->moveFlags = (o->moveFlags & ~0x1u) | 0x10u;
  // The box that hurt players now becomes the weapon against the body: its masks and groups are
  // replaced, and r4rOnRam takes the place of r4rOnTouch.
  GM_HIT_BOX& t = r4rTouchBox(a);
  t.attackMask = 2;
  t.guardMask = 0xFFFF;
  t.strength = 2;
  t.resistance = 1;
  t.group = 0;
  t.hitGroups = 4;
  t.flags = (t.flags & ~0x10300u) | kGmHitActive;
  t.onAttack = r4rOnRam;
  t.onDefence = nullptr;
  r4rBox(t, kR4rBig, true);
  r4rBox(r4rStrikeBox(a), kR4rSmall, false);
  o->moveFlags = (o->moveFlags & ~0x91u) | 0x10u;
  a->start = o->pos;
  GM_OBJ_WORK* core = r4rBody(a) ? gmBossFinalCoreOf(r4rBody(a)) : nullptr;
  a->target = core ? core->pos : o->pos;
  const QX_ANGLE ang = r4rAngleTo(a->target.y - o->pos.y, a->target.x - o->pos.x);
  o->speed = GM_VEC3{kR4rKnockSpeed * qxCosAngle(ang), kR4rKnockSpeed * qxSinAngle(ang), 0.0f};
  o->accel = GM_VEC3{};
  a->spinStep = o->speed.x < 0.0f ? -kR4rKnockSpin : kR4rKnockSpin;
  a->step = r4rToCore;
}

// --- boxes ---

void r4rOnTouch(GM_HIT_BOX* own, GM_HIT_BOX*) {
  if (own && own->owner) r4rArm(own->owner)->flags |= kR4rTouched;
}

void r4rRepel(R4rArm* a, GM_PLY_WORK* p, GM_HIT_BOX* armBox, GM_HIT_BOX* plyBox) {
  GM_OBJ_WORK& o = p->obj;
  gmPlyRebound(&o);
  // The push direction comes from the first source that decides: the side of the box that was met,
  // the player's movement in the last frame, the position relative to the body, and finally the
  // way the player faces. A player moving right is pushed left.
  const int side = gmBossBoxSide(armBox, plyBox);
  bool left;
  if (side == kGmBossSideLeft) {
    left = true;
  } else if (side == kGmBossSideRight) {
    left = false;
  } else {
    const float dx = o.pos.x - o.prevPos.x;
    GM_OBJ_WORK* body = r4rBody(a);
    const float bx = body ? body->pos.x : r4rObj(a)->pos.x;
    if (dx != 0.0f) {
      left = dx > 0.0f;
    } else if (o.pos.x != bx) {
      left = o.pos.x > bx;
    } else {
      left = !(o.dispFlags & kGmDispMirrorX);
    }
  }
  o.groundSpeed = 0.0f;
  // A player in this state is first put into the fall routine that fits, with a coop hold checked
  // before a cart. The bounce is then stronger sideways, 4 instead of 3, and the spring timer runs
  // 12 instead of 8.
  if (p->state == kR4rHomingState) {
    o.word[2].i = 0;  // the air timer
    if (p->springTimer == 0.0f) p->status &= ~kGmPlyStSpring;
    p->status = (p->status & ~kR4rPlyClear) | kR4rPlySet;
    if (p->mode & kGmPlyMdCoopHold) {
      p->stateFunc = gmPlyFallMainCoop;
    } else if (p->status & kGmPlyStCart) {
      p->stateFunc = gmPlyFallMainLorry;
    } else {
      p->stateFunc = gmPlyFallMain;
    }
    o.speed.x = left ? -4.0f : 4.0f;
    p->status |= kGmPlyStSpring;
    o.speed.y = -4.0f;
    p->springTimer = 12.0f;
    return;
  }
  o.speed.x = left ? -3.0f : 3.0f;
  p->status |= kGmPlyStSpring;
  o.speed.y = -4.0f;
  p->springTimer = 8.0f;
  p->spareTimer = 10.0f;
}

void r4rOnStrike(GM_HIT_BOX* own, GM_HIT_BOX* other) {
  GM_OBJ_WORK* o = own ? own->owner : nullptr;
  GM_OBJ_WORK* hit = other ? other->owner : nullptr;
  if (!o || !hit || hit->kind != kGmObjKindPlayer || (hit->moveFlags & kGmMoveGround)) return;
  R4rArm* a = r4rArm(o);
  r4rRepel(a, gmPlyWork(hit), own, other);
  // Strikes count only while the arm lies: the first two make it wobble and lock it for ten
  // frames, and the third knocks it loose. In the air the first test fails, so a single strike is
  // enough.
  if ((a->flags & kR4rLying) && ++a->strikes < kR4rStrikes) {
    r4rBoxOn(r4rStrikeBox(a), false);
    r4rBoxOn(r4rTouchBox(a), false);
    a->wobble = 10.0f;
    a->wobblePhase = 0;
    a->lockout = kR4rLockout;
    gsSndPlayCue(nullptr, "Boss0_01", 0);
    return;
  }
  a->blink = 0;
  a->flags &= ~kR4rJetWanted;
  r4rKnocked(a);
  gsSndPlayCue(nullptr, "Boss0_01", 0);
}

// --- frame ---

void r4rMain(GM_OBJ_WORK* o) {
  R4rArm* a = r4rArm(o);
  if (a->flags & kR4rLying) {
    // Runs before the step, so a step that ends the lying can still switch boxes off in the same
    // frame. Once the lockout is over, both boxes are switched on again every frame.
    if (a->lockout > 0) {
      --a->lockout;
    } else {
      r4rBoxOn(r4rStrikeBox(a), true);
      r4rBoxOn(r4rTouchBox(a), true);
    }
  }
  if (a->step) a->step(a);
  // kR4rJetOn remembers that the jet was made, so one is created each time the wish comes on and
  // not in every frame.
  if ((a->flags & kR4rJetWanted) && !(a->flags & kR4rJetOn)) {
    gmBossFinalArmJet(o, &a->flags, kR4rJetWanted);
    a->flags |= kR4rJetOn;
  } else if (!(a->flags & kR4rJetWanted)) {
    a->flags &= ~kR4rJetOn;
  }
  GM_VEC3 n3{};
  if (gmBossNodePos(&a->nodeTable, a->node3, &n3)) {
    for (GM_HIT_BOX& box : a->so.box) {
      // Moves the boxes with the drawn model's node, not with the object's own position. The
      // position at the last draw is subtracted, because the offsets are relative to the object.
      box.offset[0] = n3.x - a->drawnPos.x;
      box.offset[1] = n3.y - a->drawnPos.y;
      box.offset[2] = 0.0f;
    }
  }
}

void r4rDraw(GM_OBJ_WORK* o) {
  gmObjDraw(o);
  r4rArm(o)->drawnPos = o->pos;
}

void r4rDestroy(GS_TASK_HEAD* head) {
  if (auto* o = static_cast<GM_OBJ_WORK*>(head->extra)) {
    R4rArm* a = r4rArm(o);
    // The node list comes off first, while the table it refers to still exists. The entries are
    // then freed here, and the common release comes last.
    gmBossNodeListRelease(o);
    kyHeapFree(a->nodeTable.entries);
    a->nodeTable = GM_BOSS_NODE_TABLE{};
  }
  gmStageObjRelease(head);
}

void r4rThrowSetUp(R4rArm* a) {
  GM_OBJ_WORK* o = r4rObj(a);
  o->angle[2] = r4rBodyLeft(a) ? 0x7FFF : 0;
  // Tilts the waiting arm about its x axis, by about 40 degrees for side 1 and about -15 for side
  // 0.
  o->angle[0] = uint16_t(o->angle[0] + (a->side == 1 ? 0x1C71 : 0xF556));
  r4rBox(r4rTouchBox(a), kR4rBig, false);
  r4rBox(r4rStrikeBox(a), kR4rSmall, false);
  r4rTrackInit(a);
}

}  // namespace

int32_t gmBossFinalArmHoverTime() {
  int32_t hp = 0;
  for (GM_OBJ_WORK* o = gmObjList(); o; o = o->next) {
    // Players are skipped before gmStageObj, whose record is only read on stage objects. If no
    // stage is found the hit points stay 0, which picks the first row.
    if (o->kind == kGmObjKindPlayer) continue;
    if (const GM_EVT_REC* r = gmStageObj(o)->rec; r && r->type == kStageType && !(o->flags & kGmObjKill)) {
      hp = gmBossFinalStage(o)->hitPoints;
      break;
    }
  }
  return gmBossFinalArmHoverFor(hp, float(kyRand()) / 32768.0f);
}

int32_t gmBossFinalArmHoverFor(int32_t hp, float r) {
  for (const R4rWait& w : kR4rWaits) {
    if (w.limit < hp) continue;
    float sum = 0.0f;
    int32_t last = 0;
    for (int i = 0; i < 3; ++i) {
      if (w.weight[i] <= 0.0f) continue;
      sum += w.weight[i];
      last = w.frames[i];
      // Walks the weights until their sum reaches r. With 6 hit points and r 0.7 the second row
      // applies: 0.5 falls short, 0.8 is enough, and the result is 60. If rounding leaves the sum
      // just under r, the last usable time is returned, and more than 17 hit points give 0.
      if (sum >= r) return w.frames[i];
    }
    return last;
  }
  return 0;
}

GM_OBJ_WORK* gmBossFinalArmCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  GM_STAGE_OBJ_WORK* so = gmStageObjCreate(rec, x, y, sizeof(R4rArm), kR4rPriority);
  if (!so) return nullptr;
  GM_OBJ_WORK* o = &so->obj;
  R4rArm* a = r4rArm(o);
  gmObjSetMapBox(o, -16, -16, 16, 16);
  o->moveFlags = (o->moveFlags & ~0x80000u) | kGmMoveNoMap;
  o->moveFlags &= ~kGmMoveGravity;
  // The arm uses model 3, so at least four must be loaded. Without it the arm still works undrawn,
  // which is why the code above keeps testing o->model.
  if (GM_MODEL* models = gmBossFinalModels(); models && gmBossFinalModelCount() > 3) {
    gmObjAttachModel(&a->modelBuf, o, &models[3]);
    gmModelLoadMotion(nullptr, o->model, 0, 1, gmResSlot(kArmMotionSlot), nullptr, 0, 64, 16);
    o->model->blendStep = kR4rBlend;
  }
  o->flags |= kGmObjNoCull;
  o->moveFlags |= 0x10u;
  o->dispFlags |= 0x400000u;
  so->stageFlags |= kNoTargetStageFlag;
  for (int i = 0; i < 2; ++i) {
    GM_HIT_BOX& box = so->box[i];
    box.group = 2;
    box.hitGroups = 1;
    box.attackMask = 2;
    box.guardMask = 1;
    box.strength = i == 1 ? 2 : 0;
    box.resistance = i == 1 ? -1 : -3;
  }
  r4rBox(r4rTouchBox(a), kR4rBig, true);
  r4rBox(r4rStrikeBox(a), kR4rSmall, false);
  so->box[2].flags |= kGmHitDisabled;
  o->dispFlags &= ~0xCu;
  r4rTouchBox(a).onAttack = r4rOnTouch;
  r4rStrikeBox(a).onDefence = r4rOnStrike;
  if (o->model && o->model->motion) {
    gmBossSetMotion(0, o, 1, 0);
  }
  gmBossNodeListInit(&a->nodeList, o);
  gmBossNodeTableInit(&a->nodeTable, 1);
  gmBossNodeListAdd(&a->nodeList, &a->nodeTable);
  // Entry 0 of the table follows model node 3. If the table has no room the index stays -1 and
  // r4rMain is meant to find no position with it.
  a->node3 = -1;
  if (a->nodeTable.capacity > 0) {
    a->nodeTable.entries[0].node = 3;
    a->nodeTable.count = 1;
    a->node3 = 0;
  }
  a->nodeEntry = -1;
  qxQuatIdentity(&a->rotation);
  qxQuatIdentity(&a->spin);
  o->main2 = r4rMain;
  o->draw = r4rDraw;
  o->task->destroy = r4rDestroy;
  return o;
}

GM_OBJ_WORK* gmBossFinalArmSpawn(GM_OBJ_WORK* body, int32_t side) {
  if (!body || side < 0 || side > 1) return nullptr;
  GM_OBJ_WORK* o = gmEvtSpawnObj(kArmType, body->pos.x, body->pos.y, 0, nullptr, side);
  if (!o) return nullptr;
  // Another create may answer the type (a test stand-in): only an arm's own
  // work is set up.
  if (o->main2 != r4rMain) {
    o->parent = gmObjHandle(body);
    return o;
  }
  R4rArm* a = r4rArm(o);
  o->parent = gmObjHandle(body);
  a->side = side;
  // Taken from the body at spawn. Until then nodeEntry is -1, so an arm has to come through here
  // before it can follow the body.
  a->nodeEntry = gmBossFinalBody(body)->nodeIndex[kR4rNode[side]];
  o->dispFlags |= kGmDispPostMatrix;
  if (o->model) {
    const bool left = (body->dispFlags & kGmDispMirrorX) != 0;
    qxMatrixRotationX(&o->model->postMatrix, left ? 0x7FFF : 0);
    o->dispFlags = left ? (o->dispFlags | kGmDispMirrorX) : (o->dispFlags & ~kGmDispMirrorX);
  }
  return o;
}

void gmBossFinalArmAttach(GM_OBJ_WORK* arm) {
  // Setup touches R4rArm fields, so an object that isn't driven by r4rMain is left alone. The two
  // throw functions below keep the same rule.
  if (!arm || arm->main2 != r4rMain) return;
  R4rArm* a = r4rArm(arm);
  r4rFollow(a, 1);
  // Both boxes start off; r4rAttached then switches the touch box on only while the body is
  // striking with its arms.
  r4rBox(r4rTouchBox(a), kR4rBig, false);
  r4rBox(r4rStrikeBox(a), kR4rSmall, false);
  a->step = r4rAttached;
}

void gmBossFinalArmThrow1(GM_OBJ_WORK* arm) {
  if (!arm || arm->main2 != r4rMain) return;
  R4rArm* a = r4rArm(arm);
  r4rThrowSetUp(a);
  a->step = r4rThrow1Wait;
}

void gmBossFinalArmThrow2(GM_OBJ_WORK* arm) {
  if (!arm || arm->main2 != r4rMain) return;
  R4rArm* a = r4rArm(arm);
  r4rThrowSetUp(a);
  // Shares its setup with the first throw. Only this waiting step answers a recall before launch.
  a->step = r4rThrow2Wait;
}

}  // namespace gm::row4
