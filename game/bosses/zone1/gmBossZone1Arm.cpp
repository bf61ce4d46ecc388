// The zone 1 boss's arms (741): they burst from the floor, stand beside the
// body and strike the floor where the target player is.
#include "framework/gsSnd.h"
#include "framework/kyMotion.h"
#include "game/bosses/common/gmBossMotion.h"
#include "game/bosses/common/gmBossRes.h"
#include "game/bosses/common/parts/gmBossZoneFx.h"
#include "game/bosses/common/parts/gmBossPartMove.h"
#include "game/bosses/zone1/gmBossZone1.h"
#include "game/manager/play/gmGameCamera.h"
#include "game/objects/gmMapColl.h"
#include "game/objects/gmRand.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/base/gmPlyWork.h"
#include "graphics/qxMath.h"
#include "graphics/qxTrig.h"

namespace {

constexpr uint16_t kZ1aPriority = 0x1500;
// The feint, heavy and cue bits are only read in this code, so whoever orders a strike has to set
// them beforehand. The effect bit is cleared as the entrance rise begins and set again when it
// ends.
constexpr uint32_t kZ1aFx = 0x1;
constexpr uint32_t kZ1aFeint = 0x2;
constexpr uint32_t kZ1aHeavy = 0x4;
constexpr uint32_t kZ1aCue = 0x8;

// One motion row: motion of variant 0 and 1, loop, speed, blend, blend step.
struct Z1A_ROW {
  uint16_t motion[2];
  uint8_t loop;
  float speed;
  uint8_t blend;
  float blendStep;
};
// Rows are picked by literal index: 1 and 2 entrance, 3 burst, 4 to 7 half motions, 8 idle, 9 and
// 10 states 4 and 5, 11 to 16 strike, 17 to 19 feint, 20 sink. Inserting a row shifts all later
// numbers in the steps and enters below.
constexpr Z1A_ROW kZ1aRows[21] = {
    {{3, 16}, 0, 0.0f, 0, 0.1f},   {{26, 26}, 1, 1.0f, 1, 0.1f}, {{27, 27}, 0, 1.0f, 1, 0.1f},
    {{0, 15}, 0, 1.0f, 0, 0.1f},   {{1, 16}, 0, 1.0f, 1, 0.1f},  {{2, 16}, 0, 1.0f, 1, 0.1f},
    {{24, 16}, 0, 1.0f, 1, 0.1f},  {{25, 16}, 0, 1.0f, 1, 0.1f}, {{3, 16}, 1, 1.0f, 1, 0.05f},
    {{10, 16}, 1, 1.0f, 1, 0.05f}, {{10, 16}, 1, 1.0f, 1, 0.05f}, {{4, 17}, 1, 1.0f, 1, 0.1f},
    {{5, 18}, 0, 1.0f, 1, 0.1f},   {{6, 19}, 1, 1.0f, 1, 0.1f},  {{7, 20}, 0, 1.0f, 1, 0.1f},
    {{8, 21}, 1, 1.0f, 1, 0.1f},   {{9, 22}, 0, 1.0f, 1, 0.1f},  {{11, 16}, 0, 1.0f, 1, 0.1f},
    {{12, 16}, 1, 1.0f, 1, 0.1f},  {{13, 16}, 0, 1.0f, 1, 0.1f}, {{14, 23}, 0, 1.0f, 1, 0.1f},
};

GM_BOSS_ZONE1_ARM_WORK* z1aArm(GM_OBJ_WORK* o) { return reinterpret_cast<GM_BOSS_ZONE1_ARM_WORK*>(o); }
uint32_t& z1aStatus(GM_OBJ_WORK* o) { return gmBossPartStatus(o); }
int32_t& z1aStep(GM_OBJ_WORK* o) { return o->word[1].i; }
int32_t& z1aCounter(GM_OBJ_WORK* o) { return z1aArm(o)->counter; }

// Any nonzero variant takes the second column, so a create parameter of 2 plays the same motions
// as 1.
uint16_t z1aMotionOf(GM_OBJ_WORK* o, int32_t row) { return kZ1aRows[row].motion[z1aArm(o)->variant ? 1 : 0]; }

void z1aRow(GM_OBJ_WORK* o, int32_t row) {
  const Z1A_ROW& r = kZ1aRows[row];
  gmBossSetMotion(z1aMotionOf(o, row), o, r.loop, r.blend);
  if (o->model) {
    o->model->motionSpeed[0] = r.speed;
    o->model->blendStep = r.blendStep;
  }
}

// The half width is an integer division: bounds 100 to 501 put the middle at 300, and an arm at
// exactly 300 counts as right.
bool z1aLeftHalf(const GM_OBJ_WORK* o) {
  const GM_MAP_COLL& b = gmCameraBounds();
  return o->pos.x < float(b.left + (b.right - b.left) / 2);
}

// The current motion's first frame, and its length (last - first).
float z1aFirst(GM_OBJ_WORK* o, float* length) {
  *length = 0.0f;
  // Without a model or motion both first frame and length come back as 0, which callers must
  // accept as a valid answer.
  if (!o->model || !o->model->motion) return 0.0f;
  const int32_t id = int32_t(o->model->motionId[0]);
  const float first = kyMotionFirstFrame(o->model->motion, id);
  *length = kyMotionLastFrame(o->model->motion, id) - first;
  return first;
}

// The left-side frame offset of the entrance rows.
void z1aRowOffset(GM_OBJ_WORK* o, int32_t row, bool left) {
  // The row has to be set first, because z1aFirst reads the motion id that is current at the time
  // of its call.
  z1aRow(o, row);
  float len = 0.0f;
  const float first = z1aFirst(o, &len);
  if (left && o->model) o->model->motionFrame[0] = first + 10.0f;
}

bool z1aMoved(GM_OBJ_WORK* o) { return gmBossWork(o)->moveLength == 0; }

void z1aDone(GM_OBJ_WORK* o) { z1aStatus(o) |= kGmBossPartDone; }
void z1aToIdle(GM_OBJ_WORK* o) {
  gmBossPartSetState(o, 6);
  z1aDone(o);
}

// Between the strike's fall and the end of its return (attack steps 4 to 6).
bool z1aStriking(GM_OBJ_WORK* o) {
  // The feint runs through steps 7 to 9, so it does not count as striking and the tip falls back
  // to the arm's own position there.
  return gmBossWork(o)->states.current == 7 && z1aStep(o) >= 4 && z1aStep(o) <= 6;
}

// Node 12's world position (y up in the node's space: the game's y is
// its negation). A model without the node (or not posed yet) has its
// striking end where the strike lands, the aim point, while it strikes, and
// at the arm itself otherwise: the strike still reaches the floor it aims at.
QX_VECTOR z1aTip(GM_OBJ_WORK* o) {
  GM_BOSS_WORK* w = gmBossWork(o);
  const int32_t e = z1aArm(o)->nodeEntry;
  if (e < 0 || e >= w->nodeTable.count || !w->nodeTable.entries || !gmBossNodeEntryKnown(w->nodeTable.entries[e]))
    return z1aStriking(o) ? z1aArm(o)->aim : QX_VECTOR{o->pos.x, o->pos.y, o->pos.z};
  const KY_MATRIX& m = w->nodeTable.entries[e].world;
  return QX_VECTOR{m.m[12], -m.m[13], m.m[14]};
}

void z1aBoxCheck(GM_OBJ_WORK* o) {
  GM_STAGE_OBJ_WORK* so = gmStageObj(o);
  // The box is live only while the tip is nearer than the strike depth. With the depth of -64 from
  // create, a tip at z -80 switches it off and one at z -40 switches it on. Both box sets are
  // changed together.
  const bool live = z1aTip(o).z > z1aArm(o)->strikeDepth;
  for (GM_HIT_BOX* b : {&so->box[1], &so->box2[1]}) {
    if (live) {
      b->flags |= kGmHitActive;
    } else {
      b->flags &= ~kGmHitActive;
    }
  }
}

// Sets the aim point to the target player's position, limited to the arm's strip and dropped to
// the ground line, then starts a timed turn towards it. With no player the earlier aim stays and
// no turn is started.
void z1aAim(GM_OBJ_WORK* o, int32_t frames) {
  GM_BOSS_ZONE1_ARM_WORK* a = z1aArm(o);
  const GM_PLY_WORK* p = gmPlyOfSlot(a->targetPlayer == 1 ? 1 : 0);
  if (!p) return;
  float x = p->obj.pos.x;
  // The strip is relative to the arm: an arm at x 100 with a strip of -50 to 80 can aim from 50 to
  // 180, so a player at 300 is aimed at as 180.
  const float lo = o->pos.x + a->stripStart, hi = o->pos.x + a->stripEnd;
  if (x < lo) x = lo;
  if (x > hi) x = hi;
  a->aim = QX_VECTOR{x, a->groundLine, p->obj.pos.z};
  // A frame count of zero or less still moves the aim point but leaves the arm's angle alone.
  if (frames <= 0) return;
  const uint16_t target = uint16_t(qxRadToAngle(qxAtan2(x - o->pos.x, a->aim.z - o->pos.z)));
  // Wrapping to 16 bits and reading the result as signed gives the shorter way round. From 0xF000
  // to 0x1000 the difference is 0x2000, positive, so direction 1; the way back gives -0x2000 and
  // direction 0.
  const int16_t diff = int16_t(uint16_t(target - o->angle[1]));
  gmBossPartRotateTo(o, target, frames, diff >= 0 ? 1 : 0);
}

// ---- states ----

void z1aEntranceStep(GM_OBJ_WORK* o) {
  GM_BOSS_ZONE1_ARM_WORK* a = z1aArm(o);
  const bool left = z1aLeftHalf(o);
  switch (z1aStep(o)) {
    case 0:
      // The counter is lowered before the test, so a delay of 0 and a delay of 1 both let the rise
      // start on the first update.
      if (--a->counter > 0) return;
      {
        const QX_VECTOR up{o->pos.x, o->pos.y - a->rise, o->pos.z};
        gmBossPartMoveTo(o, &up, a->riseFrames, 1);
      }
      gsSndPlayCue(nullptr, "k2_Boss1_07", 0);
      // Subtracting the arm's y turns the floor height into an offset from the arm, which is what
      // an effect made on a parent takes here.
      gmBossZoneEffectUntil(gmBossZoneEffect(93, o, 0.0f, a->groundLine + a->effectLift - o->pos.y, 0.0f), kZ1aFx, 1);
      z1aStatus(o) &= ~kZ1aFx;
      gmBossZoneRumble(8192, 30.0f);
      a->counter = 0;
      z1aStep(o) = 1;
      return;
    case 1:
      // The shake comes on the 30th update of the rise, as the counter starts at 0 and is compared
      // before it is raised. A rise that finishes sooner has no shake.
      if (a->counter++ == 29) gmCameraShake(0.0f, 32.0f, 0.0f, 25);
      if (!z1aMoved(o)) return;
      z1aRowOffset(o, 2, left);
      a->counter = a->hold;
      z1aStatus(o) |= kZ1aFx;
      z1aStep(o) = 2;
      return;
    case 2:
      if (--a->counter > 0) return;
      z1aRowOffset(o, 1, left);
      {
        const QX_VECTOR down{o->pos.x, o->pos.y + a->rise, o->pos.z};
        gmBossPartMoveTo(o, &down, a->sinkFrames, 1);
      }
      z1aStep(o) = 3;
      return;
    default:
      if (z1aMoved(o)) z1aToIdle(o);
      return;
  }
}

// Steps 0 to 3 wind up and turn the arm, then the feint bit chooses the branch: 4 to 6 strike the
// floor, 7 to 9 only play the feint's motions. Both branches end in idle with the done bit set.
void z1aStrikeStep(GM_OBJ_WORK* o) {
  GM_BOSS_ZONE1_ARM_WORK* a = z1aArm(o);
  switch (z1aStep(o)) {
    case 0:
      if (--a->counter > 0) return;
      z1aAim(o, 60);
      z1aRow(o, 11);
      z1aStep(o) = 1;
      return;
    case 1:
      if (!gmBossIsMotionDone(o)) return;
      z1aAim(o, 60);
      z1aRow(o, 12);
      gsSndPlayCue(nullptr, "k2_Boss1_09", 0);
      z1aStep(o) = 2;
      return;
    case 2:
      if (!gmBossIsMotionDone(o)) return;
      z1aRow(o, 13);
      // This is the last aim, so a player who moves after it is no longer followed and the strike
      // lands where the player stood at this point.
      z1aAim(o, a->finalAim);
      z1aStep(o) = 3;
      return;
    case 3:
      // The fall must wait for the turn to run out, otherwise the arm would come down while still
      // swinging towards its aim.
      if (gmBossWork(o)->turnLength != 0) return;
      z1aRow(o, (z1aStatus(o) & kZ1aFeint) ? 17 : 14);
      gsSndPlayCue(nullptr, "k2_Boss1_10", 0);
      z1aStep(o) = (z1aStatus(o) & kZ1aFeint) ? 7 : 4;
      return;
    case 4: {
      z1aBoxCheck(o);
      // The compare is exact, so the motion must stand on 8.0 in some update. A change to the
      // speed of row 14 can step over that frame and lose the impact's shake, sound, effect and
      // rumble.
      if (o->model && o->model->motionFrame[0] == 8.0f) {
        gmCameraShake(0.0f, 128.0f, 0.0f, 16);
        const bool heavy = (z1aStatus(o) & kZ1aHeavy) != 0;
        // Only the sound depends on the cue bit; the shake, the floor effect and the rumble come
        // with each impact.
        if (z1aStatus(o) & kZ1aCue) gsSndPlayCue(nullptr, heavy ? "k2_Boss1_14" : "k2_Boss1_11", 0);
        a->impact = heavy ? 0x4000 : 8192;
        a->impactEffect = heavy ? 91 : 92;
        gmBossZoneEffect(a->impactEffect, nullptr, z1aTip(o).x, a->groundLine, gmCameraFloorZ());
        gmBossZoneRumble(uint16_t(a->impact), 30.0f);
      }
      if (!gmBossIsMotionDone(o)) return;
      z1aRow(o, 15);
      // The hold value named for the feint also times how long a real strike stays on the floor.
      a->counter = a->feintHold;
      z1aStep(o) = 5;
      return;
    }
    case 5:
      z1aBoxCheck(o);
      if (--a->counter > 0) return;
      z1aRow(o, 16);
      z1aStep(o) = 6;
      return;
    case 6:
      z1aBoxCheck(o);
      if (gmBossIsMotionDone(o)) z1aToIdle(o);
      return;
    case 7:
      if (!gmBossIsMotionDone(o)) return;
      z1aRow(o, 18);
      a->counter = a->feintHold;
      z1aStep(o) = 8;
      return;
    case 8:
      if (--a->counter > 0) return;
      z1aRow(o, 19);
      z1aStep(o) = 9;
      return;
    default:
      if (gmBossIsMotionDone(o)) z1aToIdle(o);
      return;
  }
}

void z1aBurstStep(GM_OBJ_WORK* o) {
  if (!gmBossIsMotionDone(o)) return;
  z1aStatus(o) |= kZ1aFx;
  z1aToIdle(o);
}

// Plays the second half of the motion pair begun by z1a3: rows 6 then 7 on the left, rows 4 then 5
// on the right. The side is worked out anew here, so the arm should not cross the middle in
// between.
void z1aHalfStep(GM_OBJ_WORK* o) {
  if (!gmBossIsMotionDone(o)) return;
  const bool left = z1aLeftHalf(o);
  if (z1aStep(o) == 0) {
    z1aRow(o, left ? 7 : 5);
    z1aStep(o) = 1;
    return;
  }
  z1aToIdle(o);
}

void z1aMoveThenIdle(GM_OBJ_WORK* o) {
  if (z1aMoved(o)) z1aToIdle(o);
}

// Once down, the arm reports done and then hides itself and stops its own step, so it cannot leave
// this state by itself.
void z1aSinkStep(GM_OBJ_WORK* o) {
  if (!z1aMoved(o)) return;
  z1aDone(o);
  o->flags |= kGmObjNoMain2;
  o->dispFlags |= kGmDispHidden;
}

// Common end of most enters: it restarts the step count and installs the update, where null means
// the state just holds. The counter is not touched, so an enter that needs a wait loads it itself.
void z1aSet(GM_OBJ_WORK* o, GM_OBJ_FUNC update, bool done) {
  z1aStatus(o) |= kZ1aFx;
  if (done) {
    z1aStatus(o) |= kGmBossPartDone;
  } else {
    z1aStatus(o) &= ~kGmBossPartDone;
  }
  z1aStep(o) = 0;
  gmBossWork(o)->update = update;
}

void z1a0(GM_OBJ_WORK* o) { z1aSet(o, nullptr, true); }
void z1a1(GM_OBJ_WORK* o) {
  z1aRowOffset(o, 1, z1aLeftHalf(o));
  z1aCounter(o) = z1aArm(o)->delay;
  z1aSet(o, z1aEntranceStep, false);
}
// Does not go through z1aSet, so the effect bit keeps its value until z1aBurstStep sets it at the
// end of the motion.
void z1a2(GM_OBJ_WORK* o) {
  z1aRow(o, 3);
  z1aStatus(o) &= ~kGmBossPartDone;
  gsSndPlayCue(nullptr, "k2_Boss1_07", 0);
  gmBossZoneEffect(93, o, 0.0f, z1aArm(o)->groundLine - o->pos.y, 0.0f);
  gmCameraShake(0.0f, 32.0f, 0.0f, 35);
  gmBossZoneRumble(8192, 30.0f);
  gmBossWork(o)->update = z1aBurstStep;
}
void z1a3(GM_OBJ_WORK* o) {
  z1aRow(o, z1aLeftHalf(o) ? 6 : 4);
  z1aSet(o, z1aHalfStep, false);
}
void z1a4(GM_OBJ_WORK* o) {
  z1aRow(o, 9);
  z1aSet(o, nullptr, true);
}
void z1a5(GM_OBJ_WORK* o) {
  // Rows 9 and 10 share their motions, so an arm coming from state 4, or ordered to move again,
  // keeps its loop running instead of jumping back to the start.
  if (!o->model || o->model->motionId[0] != z1aMotionOf(o, 10)) z1aRow(o, 10);
  z1aSet(o, z1aMoveThenIdle, false);
}
void z1a6(GM_OBJ_WORK* o) {
  z1aRow(o, 8);
  float len = 0.0f;
  const float first = z1aFirst(o, &len);
  // A motion of no length (from data) starts at its first frame; the
  // generator steps all the same.
  const uint32_t r = gmRand();
  const int32_t span = int32_t(len);
  // Idle starts at a random whole frame so that several arms need not sway in step. With a span of
  // 40, a random value of 95 starts 15 frames in.
  if (o->model) o->model->motionFrame[0] = first + (span > 0 ? float(r % uint32_t(span)) : 0.0f);
  z1aSet(o, nullptr, true);
}
void z1a7(GM_OBJ_WORK* o) {
  z1aCounter(o) = z1aArm(o)->preAim;
  z1aSet(o, z1aStrikeStep, false);
}
// Done is cleared on entry and set by the first update, so a waiting controller sees it low before
// it rises.
void z1a8(GM_OBJ_WORK* o) { z1aSet(o, z1aDone, false); }
void z1a9(GM_OBJ_WORK* o) {
  z1aRow(o, 20);
  z1aSet(o, z1aSinkStep, false);
}

// The index is the part state number. z1aToIdle relies on 6 being idle and z1aStriking on 7 being
// the strike, and the count of 10 given in create must match.
constexpr GM_OBJ_FUNC kZ1aEnter[10] = {z1a0, z1a1, z1a2, z1a3, z1a4, z1a5, z1a6, z1a7, z1a8, z1a9};

void z1aMain(GM_OBJ_WORK* o) {
  GM_STAGE_OBJ_WORK* so = gmStageObj(o);
  // The contact box is moved to the striking end before the part update runs, so it follows the
  // pose the node table holds when the frame begins.
  const QX_VECTOR tip = z1aTip(o);
  so->box[1].offset[0] = tip.x - o->pos.x;
  so->box[1].offset[1] = tip.y - o->pos.y;
  so->box[1].offset[2] = tip.z - o->pos.z;
  gmStageObjSetHitSide(so, 0);
  gmBossPartUpdate(o);
}

}  // namespace

GM_OBJ_WORK* gmBossZone1ArmCreate(GM_EVT_REC* rec, float x, float y, int32_t extra) {
  GM_STAGE_OBJ_WORK* so = gmStageObjCreate(rec, x, y, sizeof(GM_BOSS_ZONE1_ARM_WORK), kZ1aPriority);
  if (!so) return nullptr;
  GM_OBJ_WORK* o = &so->obj;
  GM_BOSS_ZONE1_ARM_WORK* a = z1aArm(o);
  gmBossZone1PartCommon(o, 3, 0x400000);
  a->variant = extra & 0xFF;
  gmBossAttachMotion(3, o);
  gmBossAttachMatMotion(1, o);
  gmBossPartInit(z1aMain, gmZoneBossPartDrawCb, o, gmBossPartDestroyCb);
  a->boss.stateBits |= 0x10 | 0x20;
  const int32_t nodes[1] = {12};
  gmBossPartAddNodeTable(o, &a->nodeEntry, nodes, 1);
  a->boss.states = GM_BOSS_PART_STATES{kZ1aEnter, nullptr, 10, 0};
  a->strikeDepth = -64.0f;
  return o;
}
