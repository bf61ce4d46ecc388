// The zone 1 boss's body (740): the large model that rises behind the
// arena, turns to face player 1, carries the core on its node 38, roars,
// stomps (the core is shielded meanwhile), spins its beam in phase D and
// finally sinks.
#include "framework/gsSnd.h"
#include "framework/kyRand.h"
#include "game/bosses/common/gmBossMotion.h"
#include "game/bosses/common/gmBossPinChild.h"
#include "game/bosses/common/gmBossRes.h"
#include "game/bosses/common/parts/gmBossZoneFx.h"
#include "game/bosses/common/parts/gmBossPartFx.h"
#include "game/bosses/common/parts/gmBossPartMove.h"
#include "game/bosses/zone1/gmBossZone1.h"
#include "game/manager/play/gmGameCamera.h"
#include "game/objects/gmObjHandle.h"
#include "game/objects/gmRand.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/base/gmPlyWork.h"
#include "graphics/qxMath.h"
#include "graphics/qxTrig.h"
#include "shell/gmMathUtil.h"

#include <initializer_list>

namespace {

// Runs the body as a table of twelve states. An enter function starts a motion, edits the status
// bits through z1bSet and installs a step, which first refreshes the facing with z1bFace and then
// advances on frame counts, the move or the motion's end. The steps share the counter and phase
// words in the object. Status bits carry results outward: Done says there is nothing left to wait
// for, the shield bit makes the core's damage handler refuse hits, and the beam bits mark the
// stages of the beam.
constexpr uint16_t kZ1bPriority = 0x1500;
constexpr int32_t kZ1bFirstNode = 7;
constexpr int32_t kZ1bCoreNode = 38;
constexpr uint32_t kZ1bDone = kGmBossPartDone;
constexpr uint32_t kZ1bShield = kGmBossZone1BodyShield;
constexpr uint32_t kZ1bBeamMode = 0x8;
constexpr uint32_t kZ1bBeamStart = 0x10;
constexpr uint32_t kZ1bBeamFull = 0x20;
constexpr uint32_t kZ1bBeamEnd = 0x40;
constexpr uint32_t kZ1bRecover = 0x80;
// Angles use 65536 units a turn, about 182 a degree. The product 163.84 is cut to 163, so 800
// steps add up to 130400 units against 131072 for two full turns.
constexpr int32_t kZ1bBeamStep = int32_t(720.0f / 800.0f * 182.04443f);  // two turns over the spin

GM_BOSS_ZONE1_BODY_WORK* z1bBody(GM_OBJ_WORK* o) { return reinterpret_cast<GM_BOSS_ZONE1_BODY_WORK*>(o); }
uint32_t& z1bStatus(GM_OBJ_WORK* o) { return gmBossPartStatus(o); }
int32_t& z1bCounter(GM_OBJ_WORK* o) { return o->word[1].i; }
int32_t& z1bPhase(GM_OBJ_WORK* o) { return o->word[2].i; }

void z1bMotion(GM_OBJ_WORK* o, uint32_t m, int loop, int blend = 1, float speed = 1.0f) {
  gmBossSetMotion(m, o, loop, blend);
  if (o->model) {
    o->model->motionSpeed[0] = speed;
    o->model->blendStep = 0.1f;
  }
}

// Gives null while the node's table entry is out of range or not yet known. The id must lie in the
// registered run from 7 up, since it directly becomes an array index.
const KY_MATRIX* z1bNode(GM_OBJ_WORK* o, int32_t id) {
  GM_BOSS_ZONE1_BODY_WORK* b = z1bBody(o);
  const int32_t e = b->nodeEntry[id - kZ1bFirstNode];
  const GM_BOSS_NODE_TABLE& t = b->boss.nodeTable;
  return (e >= 0 && e < t.count && t.entries && gmBossNodeEntryKnown(t.entries[e])) ? &t.entries[e].world : nullptr;
}

// Turns toward player 1 (or angle 0 without tracking), writes the root
// node's rotation and the turn the core takes with it.
void z1bFace(GM_OBJ_WORK* o, int track) {
  GM_BOSS_ZONE1_BODY_WORK* b = z1bBody(o);
  uint16_t target = 0;
  if (track) {
    if (const GM_PLY_WORK* p = gmPlyOfSlot(b->targetPlayer == 1 ? 1 : 0))
      target = uint16_t(qxRadToAngle(qxAtan2(p->obj.pos.x - o->pos.x, p->obj.pos.z - o->pos.z)));
  }
  // A new turn starts only when the last has ended, so a moving player is followed in turns of 10
  // frames. The signed 16-bit difference picks the shorter way: from 65000 to 500 it is 1036, so
  // the turn goes up through the wrap.
  if (b->boss.turnLength == 0 && target != o->angle[1]) {
    const int16_t diff = int16_t(uint16_t(target - o->angle[1]));
    gmBossPartRotateTo(o, target, 10, diff >= 0 ? 1 : 0);
  }
  QX_MATRIX r, id;
  qxMatrixRotationY(&r, o->angle[1]);
  qxMatrixIdentity(&id);
  for (int32_t i = 0; i < kGmBossZone1BodyNodes; ++i)
    gmBossPartSetNodeMatrix(o, b->overrideEntry[i], i == 0 ? &r : &id);
  const KY_MATRIX* n7 = z1bNode(o, kZ1bFirstNode);
  const KY_MATRIX* n38 = z1bNode(o, kZ1bCoreNode);
  if (!n7 || !n38) return;
  QX_MATRIX inv7, inv38, t;
  if (!qxMatrixInverse(&inv7, n7) || !qxMatrixInverse(&inv38, n38)) return;
  // Builds inverse(38) * node7 * r * inverse(7) * node38. Node 38's matrix times this leaves node7
  // * r * inverse(7) * node38, a turn made in node 7's frame, so the core swings round with the
  // body. If a matrix was missing above, the earlier turn stays.
  qxMatrixMultiply(&t, &inv38, n7);
  qxMatrixMultiply(&t, &t, &r);
  qxMatrixMultiply(&t, &t, &inv7);
  qxMatrixMultiply(&b->turn, &t, n38);
}

// Clear is applied before set, so a bit named in both ends up set. An enter function that needs a
// starting count or phase has to write it after this call.
void z1bSet(GM_OBJ_WORK* o, uint32_t set, uint32_t clear, GM_OBJ_FUNC update) {
  z1bStatus(o) = (z1bStatus(o) & ~clear) | set;
  z1bCounter(o) = 0;
  z1bPhase(o) = 0;
  gmBossWork(o)->update = update;
}

void z1bStill(GM_OBJ_WORK* o) {
  z1bFace(o, 0);
  z1bStatus(o) |= kZ1bDone;
}
void z1bTrack(GM_OBJ_WORK* o) { z1bFace(o, 1); }

// Nothing happens until the body's move ends. Raising 0x2 then ends effect 96 from z1b1, and Done
// comes from z1bStill, one update after the motion has run out.
void z1bRoarStep(GM_OBJ_WORK* o) {
  z1bFace(o, 0);
  if (gmBossWork(o)->moveLength != 0) return;
  z1bStatus(o) |= 0x2 | 0x4;
  if (!gmBossIsMotionDone(o)) return;
  z1bMotion(o, 4, 1);
  gmBossWork(o)->update = z1bStill;
}

void z1bSecondRoarStep(GM_OBJ_WORK* o) {
  z1bFace(o, 0);
  if (++z1bCounter(o) == 160) {
    gmCameraShake(0.0f, 32.0f, 0.0f, 25);
    z1bStatus(o) &= ~uint32_t(0x4);
    gsSndPlayCue(nullptr, "k2_Boss1_12", 0);
  }
  if (!gmBossIsMotionDone(o)) return;
  z1bCounter(o) = 0;
  gmBossPartSetState(o, 3);
  z1bStatus(o) |= kZ1bDone;
}

void z1bChainStep(GM_OBJ_WORK* o) {
  z1bFace(o, 0);
  if (!gmBossIsMotionDone(o)) return;
  static constexpr uint32_t kChain[4] = {30, 31, 32, 5};
  // z1b4 has already started motion 30, so the increment comes first and the list is read from
  // index 1: 31, 32, then 5. The fourth motion end moves on to state 5.
  const int32_t at = ++z1bPhase(o);
  if (at < 4) {
    z1bMotion(o, kChain[at], 0);
    return;
  }
  gmBossPartSetState(o, 5);
  z1bStatus(o) |= kZ1bDone;
}

// Cycles through four phases: wait, stomp, hold for stompValue frames, recover. The first wait is
// set by z1b6 and later ones by the last phase, both from stompInterval.
void z1bStompStep(GM_OBJ_WORK* o) {
  z1bFace(o, 1);
  GM_BOSS_ZONE1_BODY_WORK* b = z1bBody(o);
  int32_t& c = z1bCounter(o);
  switch (z1bPhase(o)) {
    case 0:
      // A stompValue of 0 returns before the countdown is touched, so the wait resumes where it
      // stood. With an interval of 60 the stomp starts on the 60th counted update.
      if (b->stompValue == 0 || --c > 0) return;
      z1bMotion(o, 9, 0);
      gsSndPlayCue(nullptr, "k2_Boss1_03", 0);
      b->stompFrame = 0;
      z1bPhase(o) = 1;
      return;
    case 1:
      // The shield comes on 50 frames into motion 9 and goes off 30 frames into motion 8, so it
      // covers the whole hold between them.
      if (++b->stompFrame == 50) z1bStatus(o) |= kZ1bShield;
      if (!gmBossIsMotionDone(o)) return;
      c = b->stompValue;
      z1bMotion(o, 7, 1);
      z1bStatus(o) |= 0x4;
      z1bPhase(o) = 2;
      return;
    case 2:
      if (--c > 0) return;
      z1bMotion(o, 8, 0);
      z1bStatus(o) &= ~uint32_t(0x4);
      gsSndPlayCue(nullptr, "k2_Boss1_02", 0);
      b->stompFrame = 0;
      z1bPhase(o) = 3;
      return;
    default:
      if (++b->stompFrame == 30) z1bStatus(o) &= ~kZ1bShield;
      if (!gmBossIsMotionDone(o)) return;
      c = b->stompInterval;
      z1bMotion(o, 6, 1);
      z1bPhase(o) = 0;
      return;
  }
}

bool z1bAt(int32_t c, std::initializer_list<int32_t> frames) {
  for (int32_t f : frames)
    if (c == f) return true;
  return false;
}

void z1bRoarSequenceStep(GM_OBJ_WORK* o) {
  z1bFace(o, 0);
  // c is the count before the increment, so the cue listed at 81 sounds on the 82nd update.
  // Leaving the switch by break restarts the count, so each list is timed from the start of its
  // own phase.
  const int32_t c = z1bCounter(o)++;
  switch (z1bPhase(o)) {
    case 0:
      if (z1bAt(c, {81, 88, 94, 99})) gsSndPlayCue(nullptr, "k2_Boss1_15", 0);
      if (!gmBossIsMotionDone(o)) return;
      z1bMotion(o, 20, 1);
      break;
    case 1:
      if (z1bAt(c, {9, 17, 41, 100, 114, 124, 152, 178})) gsSndPlayCue(nullptr, "k2_Boss1_15", 0);
      if (!gmBossIsMotionDone(o)) return;
      z1bMotion(o, 21, 0);
      break;
    default:
      if (z1bAt(c, {8, 17, 44, 99, 109, 167, 241})) gsSndPlayCue(nullptr, "k2_Boss1_15", 0);
      if (z1bAt(c, {157, 189, 207, 309})) gsSndPlayCue(nullptr, "k2_Boss1_16", 0);
      if (c == 374) gsSndPlayCue(nullptr, "k2_Boss1_19", 0);
      if (gmBossIsMotionDone(o)) z1bStatus(o) |= kZ1bDone;
      return;
  }
  z1bCounter(o) = 0;
  ++z1bPhase(o);
}

void z1bWindUpMotion(GM_OBJ_WORK* o) {
  z1bMotion(o, 13, 0, 0, gmBossMotionSpeedFor(o, 13, float(z1bBody(o)->beam[1])));
}

// Phase 0 is met only when z1b8 found the recover bit and played motion 29 first; the wind-up then
// follows from here. A plain entry begins at phase 1, so its motion's end leads straight to Done.
void z1bWindUpStep(GM_OBJ_WORK* o) {
  z1bFace(o, 0);
  if (!gmBossIsMotionDone(o)) return;
  if (z1bPhase(o) == 0) {
    z1bWindUpMotion(o);
    z1bStatus(o) &= ~kZ1bRecover;
    z1bPhase(o) = 1;
    return;
  }
  z1bStatus(o) |= kZ1bDone;
}

void z1bBeamStep(GM_OBJ_WORK* o) {
  z1bFace(o, 0);
  GM_BOSS_ZONE1_BODY_WORK* b = z1bBody(o);
  int32_t& c = z1bCounter(o);
  switch (z1bPhase(o)) {
    case 0:
      ++c;
      if (c == 25) gsSndPlayCue(nullptr, "k2_Boss1_19", 0);
      if (c == 90) z1bStatus(o) &= ~kZ1bShield;
      if (!gmBossIsMotionDone(o)) return;
      z1bMotion(o, 15, 0);
      c = b->beam[2];
      gmBossZone1BeamLaunch(o);
      gsSndPlayCue(nullptr, "k2_Boss1_26", 0);
      z1bPhase(o) = 1;
      return;
    case 1: {
      --c;
      if (!gmBossIsMotionDone(o) && c > 0) return;
      const GM_PLY_WORK* p = gmPlyOfSlot(0);
      // 9102 units are 50 degrees. The beam starts at plus 50 when player slot 0 has the larger x,
      // and at minus 50 otherwise or with no player. The side is stored because the later phases
      // choose their motions and the spin's direction by it.
      b->spinSide = (p && o->pos.x < p->obj.pos.x) ? 1 : 0;
      b->beamAngle = b->spinSide ? 9102 : -9102;
      z1bMotion(o, b->spinSide ? 25 : 16, 0);
      z1bPhase(o) = 2;
      return;
    }
    case 2: {
      if (!gmBossIsMotionDone(o)) return;
      const uint32_t m = b->spinSide ? 26 : 17;
      // The speed is asked for half of beam[4] while the countdown runs for all of it: with 800
      // frames, one round of the looping motion takes 400.
      z1bMotion(o, m, 1, 1, gmBossMotionSpeedFor(o, m, float(b->beam[4]) / 2.0f));
      z1bStatus(o) |= kZ1bBeamStart | kZ1bBeamFull;
      c = b->beam[4];
      gmBossZoneRumble(0x4000, 30.0f);
      gmBossPartPlayCue(o, "k2_Boss1_17");
      z1bPhase(o) = 3;
      return;
    }
    case 3:
      b->beamAngle += b->spinSide ? -kZ1bBeamStep : kZ1bBeamStep;
      if (--c > 0) return;
      z1bMotion(o, b->spinSide ? 27 : 24, 0);
      z1bStatus(o) |= kZ1bBeamEnd;
      gmBossPartStopSound(o);
      c = 0;
      z1bPhase(o) = 4;
      return;
    default:
      if (c++ == 60) {
        z1bStatus(o) |= kZ1bShield;
        gsSndPlayCue(nullptr, "k2_Boss1_19", 0);
      }
      if (gmBossIsMotionDone(o)) z1bStatus(o) |= kZ1bDone;
      return;
  }
}

void z1bHitStep(GM_OBJ_WORK* o) {
  z1bFace(o, 1);
  if (gmBossIsMotionDone(o)) z1bStatus(o) |= kZ1bDone;
}

// ---- the defeat's pieces ----

// A piece of the body flies off with the node it replaces: a pinned child
// that launches up and to one side, falls and spins.
struct GM_BOSS_ZONE1_DEBRIS_WORK {
  GM_BOSS_PIN_CHILD_WORK pin;
  QX_QUATERNION spin;  // one frame's turn
  float groundLine;
};

constexpr int32_t kZ1bDebrisNodes[5] = {6, 12, 17, 22, 27};  // nodes 13, 19, 24, 29, 34
constexpr int32_t kZ1bDebrisSides[5] = {0, 1, 0, 1, 0};
constexpr float kZ1bDegree = 182.04443f;
constexpr QX_ANGLE kZ1bSpinStep = 1820;  // 10 degrees
constexpr float kZ1bDebrisSpeed = 10.0f;
constexpr float kZ1bDebrisLift = 1.5f;

// A rotation of 10 degrees about an axis from kyRand (height,
// then azimuth), as the tilt of flying pieces.
void z1bSpinAxis(QX_QUATERNION* out) {
  const float h = float(kyRand()) / 32768.0f;
  const QX_ANGLE azimuth = QX_ANGLE(int32_t(float(kyRand()) / 32768.0f * 360.0f * kZ1bDegree));
  QX_VECTOR axis;
  gmDirFromAngle(&axis, azimuth, h);
  qxQuatFromAxisAngle(out, axis.x, axis.y, axis.z, kZ1bSpinStep);
}

void z1bDebrisMatrix(GM_OBJ_WORK* o) {
  auto* d = reinterpret_cast<GM_BOSS_ZONE1_DEBRIS_WORK*>(o);
  qxQuatMultiply(&d->pin.rotation, &d->pin.rotation, &d->spin);
  gmBossPinChildBuildMatrix(o);
}

void z1bDebris(GM_OBJ_WORK* o, int32_t i, int32_t side) {
  GM_BOSS_ZONE1_BODY_WORK* b = z1bBody(o);
  GM_BOSS_PIN_CHILD_WORK* pin =
      gmBossPartPinChild(o, b->overrideEntry[i], b->nodeEntry[i], sizeof(GM_BOSS_ZONE1_DEBRIS_WORK));
  if (!pin) return;
  auto* d = reinterpret_cast<GM_BOSS_ZONE1_DEBRIS_WORK*>(pin);
  GM_OBJ_WORK* p = &pin->eff.obj;
  p->moveFlags |= kGmMoveGravity;
  p->flags = (p->flags & ~kGmObjFollowParent) | kGmObjDefeated;
  // Gives 45 to 74 degrees away from straight up, negated for the other side. For 45 the angle is
  // 135, so x is about -7.1 and y about -10.6, negative y being up; for -45 only the sign of x
  // changes.
  int32_t a = int32_t(gmRand() % 30) + 45;
  if (side) a = -a;
  const QX_ANGLE angle = QX_ANGLE(int32_t(float(a + 90) * kZ1bDegree));
  p->speed.x = qxCosAngle(angle) * kZ1bDebrisSpeed;
  p->speed.y = -qxSinAngle(angle) * kZ1bDebrisSpeed * kZ1bDebrisLift;
  QX_QUATERNION q1, q2;
  z1bSpinAxis(&q1);
  z1bSpinAxis(&q2);
  // Two 10-degree turns about random axes combine into one of at most 20 degrees. z1bDebrisMatrix
  // multiplies it in at each matrix build, so the rotation has to start as identity.
  qxQuatMultiply(&d->spin, &q1, &q2);
  d->groundLine = b->groundLine;
  qxQuatIdentity(&pin->rotation);
  pin->matrixCb = z1bDebrisMatrix;
}

// Phase 0 lasts as long as the body's move, phase 1 until the white-out ends, and phase 2 keeps
// Done raised. With no move running the remainder is 0 and the final blast comes on the first
// step, so the move must be under way before then.
void z1bDeathStep(GM_OBJ_WORK* o) {
  z1bFace(o, 0);
  GM_BOSS_WORK* w = gmBossWork(o);
  GM_BOSS_ZONE1_BODY_WORK* b = z1bBody(o);
  if (z1bPhase(o) == 2) {
    z1bStatus(o) |= kZ1bDone;
    return;
  }
  if (z1bPhase(o) == 1) {
    if (gmBossWhiteoutStep(&b->whiteout)) {
      z1bPhase(o) = 2;
      z1bStatus(o) |= kZ1bDone;
    }
    return;
  }
  int32_t r = w->moveLength - w->moveFrame;
  if (w->moveLength == 0) r = 0;
  if (r < 0) r = 0;
  // Testing the frames left rather than those gone puts the last bursts at 16, 8 and 0 for a move
  // of any length.
  if (r % 8 == 0) {
    const GM_VEC3 centre{o->pos.x, o->pos.y - 256.0f, o->pos.z + 256.0f};
    const GM_VEC3 size{256.0f, 256.0f, 0.0f};
    gmBossSpawnEffectScatter(&centre, &size, 82);
    gsSndPlayCue(nullptr, "Boss0_02", 0);
    ++b->explosions;
  }
  if (r != 0) return;
  gsSndPlayCue(nullptr, "Boss0_03", 0);
  gmBossZoneEffect(81, nullptr, o->pos.x, b->groundLine, o->pos.z);
  b->whiteout = GM_BOSS_WHITEOUT{};
  gmBossWhiteoutStart(&b->whiteout);
  gmBossZoneRumble(0x4000, 120.0f);
  for (int32_t k = 0; k < 5; ++k) z1bDebris(o, kZ1bDebrisNodes[k], kZ1bDebrisSides[k]);
  z1bPhase(o) = 1;
}

// ---- enters ----

void z1b0(GM_OBJ_WORK* o) {
  z1bMotion(o, 2, 0, 0, 0.0f);
  z1bSet(o, 0x1 | 0x2 | 0x4 | kZ1bDone, 0x8, z1bStill);
}
void z1b1(GM_OBJ_WORK* o) {
  z1bMotion(o, 0, 0);
  gsSndPlayCue(nullptr, "k2_Boss1_06", 0);
  const float ground = z1bBody(o)->groundLine;
  // The offsets are relative to the body, so subtracting its position puts the effect on the
  // ground line at z -64, however deep the body is now.
  gmBossZoneEffectUntil(gmBossZoneEffect(96, o, 0.0f, ground - o->pos.y, -64.0f - o->pos.z), 0x2, 1);
  gmCameraShake(0.0f, 40.0f, 0.0f, 35);
  gmBossZoneRumble(0x8000, 60.0f);
  z1bSet(o, 0x1, kZ1bDone | 0x2 | 0x4 | 0x8, z1bRoarStep);
}
void z1b2(GM_OBJ_WORK* o) {
  z1bMotion(o, 1, 0);
  gsSndPlayCue(nullptr, "k2_Boss1_02", 0);
  z1bSet(o, 0x1 | 0x2 | 0x4, kZ1bDone | 0x8, z1bSecondRoarStep);
}
void z1b3(GM_OBJ_WORK* o) {
  z1bMotion(o, 2, 1);
  z1bSet(o, 0x1 | 0x2 | kZ1bDone, 0x4 | 0x8, z1bTrack);
}
void z1b4(GM_OBJ_WORK* o) {
  z1bMotion(o, 30, 0);
  gsSndPlayCue(nullptr, "k2_Boss1_12", 0);
  z1bSet(o, 0x1 | 0x2, 0x4 | kZ1bDone, z1bChainStep);
}
void z1b5(GM_OBJ_WORK* o) {
  z1bMotion(o, 3, 1);
  z1bSet(o, 0x1 | 0x2 | kZ1bDone, 0x4 | 0x8, z1bTrack);
}
void z1b6(GM_OBJ_WORK* o) {
  z1bMotion(o, 6, 1);
  z1bSet(o, 0x1 | 0x2 | kZ1bDone, 0x4 | 0x8, z1bStompStep);
  z1bCounter(o) = z1bBody(o)->stompInterval;
}
void z1b7(GM_OBJ_WORK* o) {
  z1bMotion(o, 10, 0);
  qxMatrixIdentity(&z1bBody(o)->turn);
  z1bSet(o, 0x3, 0x4 | 0x8 | kZ1bDone, z1bRoarSequenceStep);
}
void z1b8(GM_OBJ_WORK* o) {
  // The mask below drops the recover bit, so it is read first and put back only on the path
  // through motion 29. z1bWindUpStep clears it when the wind-up begins.
  const bool recover = (z1bStatus(o) & kZ1bRecover) != 0;
  z1bSet(o, 0, 0, z1bWindUpStep);
  z1bStatus(o) = (z1bStatus(o) & 0x3fffff70u) | 0x4000000fu;
  if (recover) {
    z1bMotion(o, 29, 0);
    z1bStatus(o) |= kZ1bRecover;
    return;
  }
  z1bWindUpMotion(o);
  qxMatrixIdentity(&z1bBody(o)->turn);
  gsSndPlayCue(nullptr, "k2_Boss1_19", 0);
  z1bPhase(o) = 1;
}
void z1b9(GM_OBJ_WORK* o) {
  z1bMotion(o, 14, 0, 0, 1.0f);
  z1bSet(o, 0, 0, z1bBeamStep);
  // Unlike the mask in z1b8, this one drops the beam bits 0x10, 0x20 and 0x40, so marks of an
  // earlier spin do not carry over. The recover bit 0x80 is kept.
  z1bStatus(o) = (z1bStatus(o) & 0x3fffff80u) | 0x4000000fu;
}
void z1b10(GM_OBJ_WORK* o) {
  const bool beam = (z1bStatus(o) & kZ1bBeamMode) != 0;
  const uint32_t m = beam ? 18 : 4;
  z1bMotion(o, m, 0, 1, gmBossMotionSpeedFor(o, m, float(z1bBody(o)->hitFrames)));
  z1bSet(o, 0x1 | 0x2 | (beam ? kZ1bRecover : 0), kZ1bDone, z1bHitStep);
}
void z1b11(GM_OBJ_WORK* o) {
  z1bMotion(o, 19, 1);
  z1bSet(o, 0x1 | 0x2 | 0x4 | 0x8, kZ1bDone, z1bDeathStep);
  z1bBody(o)->explosions = 0;
  gsSndPlayCue(nullptr, "k2_Boss1_25", 0);
}

void z1bUnshield(GM_OBJ_WORK* o) { z1bStatus(o) &= ~kZ1bShield; }
// The state can be left in mid-spin, so the beam's end, the shield and the sound are settled here
// as well.
void z1bBeamLeave(GM_OBJ_WORK* o) {
  z1bStatus(o) = (z1bStatus(o) & ~kZ1bShield) | kZ1bBeamEnd;
  gmBossPartStopSound(o);
}

constexpr GM_OBJ_FUNC kZ1bEnter[12] = {z1b0, z1b1, z1b2, z1b3, z1b4, z1b5, z1b6, z1b7, z1b8, z1b9, z1b10, z1b11};
constexpr GM_OBJ_FUNC kZ1bLeave[12] = {nullptr, nullptr,     nullptr,      nullptr, nullptr, nullptr,
                                       z1bUnshield, nullptr, z1bUnshield, z1bBeamLeave, nullptr, nullptr};

}  // namespace

GM_OBJ_WORK* gmBossZone1BodyCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  GM_STAGE_OBJ_WORK* so = gmStageObjCreate(rec, x, y, sizeof(GM_BOSS_ZONE1_BODY_WORK), kZ1bPriority);
  if (!so) return nullptr;
  GM_OBJ_WORK* o = &so->obj;
  GM_BOSS_ZONE1_BODY_WORK* b = z1bBody(o);
  gmBossZone1PartCommon(o, 2, 0x400100);
  gmBossAttachMotion(2, o);
  gmBossAttachMatMotion(0, o);
  gmBossPartInit(gmZoneBossPartUpdateCb, gmZoneBossPartDrawCb, o, gmBossPartDestroyCb);
  b->boss.stateBits |= 0x10 | 0x20;
  int32_t nodes[kGmBossZone1BodyNodes];
  for (int32_t i = 0; i < kGmBossZone1BodyNodes; ++i) nodes[i] = kZ1bFirstNode + i;
  // Both tables are filled from one id list, so id minus 7 indexes either; z1bNode, z1bFace and
  // the debris list rely on that. Node 38 is index 31, so the run must hold at least 32 nodes.
  gmBossPartAddNodeTable(o, b->nodeEntry, nodes, kGmBossZone1BodyNodes);
  gmBossPartInitNodeTable(o, b->overrideEntry, nodes, kGmBossZone1BodyNodes);
  b->coreNode = b->nodeEntry[kZ1bCoreNode - kZ1bFirstNode];
  b->boss.states = GM_BOSS_PART_STATES{kZ1bEnter, kZ1bLeave, 12, 0};
  qxMatrixIdentity(&b->turn);
  return o;
}
