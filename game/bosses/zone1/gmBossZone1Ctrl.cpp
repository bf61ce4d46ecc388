// The zone 1 boss's controller: the shared state loop, the view, the
// controller's frame and the 51 updates.
#include <cstring>

#include "game/bosses/zone1/gmBossZone1.h"
#include "game/bosses/common/parts/gmBossZoneCtrl.h"
#include "game/gimmicks/course/gmGmkCameraLimitObj.h"
#include "game/manager/play/gmGameCamera.h"
#include "game/manager/base/gmMain.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmEvtLayer.h"
#include "game/objects/gmObjHandle.h"
#include "game/player/moves/gmPlyMove.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/base/gmPlyWork.h"

// Once a frame gmBossZone1ArenaMain gathers what the children report into a view, stores it in the
// controller's work and runs the state loop over gmBossZone1StateTable. A table row pairs an enter
// function, which acts on the boss, with an update, which reads the view, the players and the
// camera bounds and answers with the number of the next state; its own number means stay. States 0
// to 21 are the opening, 22 to 35 lead from one phase to the next, 36 to 44 form the attack loop,
// and 45 to 50 are the ending. The shared state is the work's frame count, hits left and attack
// kind.
void gmBossStateLoopStep(GM_OBJ_WORK* ctrl, int32_t* state, int32_t* frames, const GM_BOSS_STATE* table,
                         int32_t count, const GM_BOSS_VIEW* view) {
  gmBossZoneLoopStep(1, ctrl, state, frames, table, count, view, false);
}

GM_OBJ_WORK* gmBossZone1Child(GM_OBJ_WORK* ctrl, int32_t i) { return gmBossZoneChild(ctrl, i); }

GM_BOSS_WORK* gmBossZone1PartOf(GM_OBJ_WORK* ctrl, int32_t i, uint16_t type) {
  return gmBossZonePartOf(ctrl, i, type);
}

void gmBossZone1ChildState(GM_OBJ_WORK* ctrl, int32_t i, int32_t s) {
  // A child that is missing or is not a boss part is skipped, so callers may set states without
  // checking first.
  if (GM_OBJ_WORK* child = gmBossZone1Child(ctrl, i); gmBossPartOf(child)) gmBossPartSetState(child, s);
}

void gmBossZone1BuildView(GM_OBJ_WORK* ctrl, GM_BOSS_VIEW* v) {
  gmBossZoneViewStart(ctrl, gmBossZone1(ctrl), v, kGmBossZone1Children);
  for (int32_t i = 0; i < kGmBossZone1Children; ++i) {
    const GM_BOSS_WORK* part = gmBossPartOf(gmBossZone1Child(ctrl, i));
    if (!part) continue;
    // Contact counts from the body and the four arms, damage from the core alone; a contact bit on
    // the cap or a pillar is not passed on.
    if ((i == kZ1Body || (i >= kZ1Arm3 && i <= kZ1Arm6)) && (part->eventBits & kGmBossEventContact))
      v->events |= kGmBossZone1EvContact;
    if (i == kZ1Core && (part->eventBits & kGmBossEventDamage)) v->events |= kGmBossZone1EvDamage;
  }
  // The controller's own used bits join the events one place higher: a status bit 0x10 inside the
  // mask would arrive as event bit 0x20. gmBossZone1PhaseStart clears them for the next phase.
  v->events |= (gmBossPartStatus(ctrl) & kGmBossZone1UsedMask) << 1;
}

void gmBossZone1ArenaMain(GM_OBJ_WORK* ctrl) {
  GM_BOSS_ZONE1_WORK* w = gmBossZone1(ctrl);
  // The count rises before the view is built and the loop runs. The updates test it with a strict
  // comparison, so a wait of 60 ends at 61.
  w->frames += 1;
  GM_BOSS_VIEW view;
  gmBossZone1BuildView(ctrl, &view);
  w->view = view;
  if (view.events & kGmBossZone1EvContact) gmBossZoneTouched(ctrl, kZ1Cap, kGmBossZone1Children);
  // The core turns with the body while it follows the body's node.
  GM_BOSS_WORK* core = gmBossZone1PartOf(ctrl, kZ1Core, kGmBossZone1CoreType);
  GM_BOSS_WORK* body = gmBossZone1PartOf(ctrl, kZ1Body, kGmBossZone1BodyType);
  if (core) {
    // This is switched on even when the body is missing; the core then keeps the last matrix it
    // was given.
    core->parentExtraOn = 1;
    if (body) {
      const QX_MATRIX& t = reinterpret_cast<GM_BOSS_ZONE1_BODY_WORK*>(body)->turn;
      static_assert(sizeof(core->parentExtra) == sizeof(t));
      std::memcpy(&core->parentExtra, &t, sizeof t);
    }
  }
  // The loop comes last so that the update decides on this frame's view, not on the previous one.
  gmBossStateLoopStep(ctrl, &w->state, &w->frames, w->table, w->count, &w->view);
}

// ---- updates ----

namespace {

bool z1Moving() { return (gmStageStatus & kGmStBoundsMoving) != 0; }

bool z1PlyAway(const GM_PLY_WORK* p) { return gmPlyIsCarried(p) != 0; }

// Inside the zoomed view.
bool z1InView(const GM_PLY_WORK* p) {
  // The view's size is taken at the current zoom, and its edges count as inside.
  const float left = gmScrollOriginX(), top = gmScrollOriginY();
  const float x = p->obj.pos.x, y = p->obj.pos.y;
  return x >= left && x <= left + gmCameraViewWidthZoomed() && y >= top && y <= top + gmCameraViewHeightZoomed();
}

int32_t z1u0(const GM_BOSS_VIEW*) { return z1Moving() ? 1 : 0; }

// Holds the opening until the players who are not being carried stand in view in state 0. Empty
// slots and carried players are passed over, so they cannot block it.
int32_t z1u1(const GM_BOSS_VIEW*) {
  for (int slot = 0; slot < 2; ++slot) {
    const GM_PLY_WORK* p = gmPlyOfSlot(slot);
    if (!p || z1PlyAway(p)) continue;
    if (!z1InView(p) || p->state != 0) return 1;
  }
  return 2;
}

int32_t z1u2(const GM_BOSS_VIEW*) {
  if (z1Moving()) return 2;
  const GM_PLY_WORK* p1 = gmPlyOfSlot(0);
  const GM_PLY_WORK* p2 = gmPlyOfSlot(1);
  // A carried player skips the partner's walk: states 4 and 5 are left out, and the core's
  // entrance in state 3 starts at once. Otherwise 4 and 5 run first and 5 leads back to 3.
  if ((p1 && z1PlyAway(p1)) || (p2 && z1PlyAway(p2))) return 3;
  if (p2 && p2->state == 0) return 4;
  return 2;
}

bool z1Done(const GM_BOSS_VIEW* v, int32_t i) { return v->done[i] != 0; }
bool z1Damage(const GM_BOSS_VIEW* v) { return (v->events & kGmBossZone1EvDamage) != 0; }
bool z1ArmsDone(const GM_BOSS_VIEW* v, int32_t from, int32_t to) {
  for (int32_t i = from; i <= to; ++i)
    if (!z1Done(v, i)) return false;
  return true;
}

int32_t z1u3(const GM_BOSS_VIEW* v) { return z1Done(v, kZ1Core) ? 6 : 3; }
int32_t z1u4(const GM_BOSS_VIEW* v) {
  const GM_PLY_WORK* p1 = gmPlyOfSlot(0);
  const GM_PLY_WORK* p2 = gmPlyOfSlot(1);
  // z1pPartnerWalk sets a speed that covers the gap in 60 frames, so this limit ends the walk even
  // if the exact position test below never matches.
  if (v->frames > 60) return 5;
  if (p1 && p2 && p2->obj.pos.x == p1->obj.pos.x - 26.0f) return 5;
  if (!p1 || !p2) return 5;
  return 4;
}
int32_t z1u5(const GM_BOSS_VIEW* v) { return v->frames > 10 ? 3 : 5; }
int32_t z1u6(const GM_BOSS_VIEW* v) { return z1Done(v, kZ1Cap) ? 7 : 6; }
int32_t z1u7(const GM_BOSS_VIEW* v) { return z1Done(v, kZ1Core) ? 8 : 7; }
// The count keeps the state from ending on its first frame, when the bounds placed on entry may
// not have begun to move.
int32_t z1u8(const GM_BOSS_VIEW* v) { return !z1Moving() && v->frames > 1 ? 9 : 8; }
// States 9 and 10 are a pair: 9 waits for the bounds to start moving, 10 for them to stop. The
// count in 10 also runs while they move, so a long move adds no further wait.
int32_t z1u9(const GM_BOSS_VIEW*) { return z1Moving() ? 10 : 9; }
int32_t z1u10(const GM_BOSS_VIEW* v) {
  if (z1Moving()) return 10;
  return v->frames > 60 ? 11 : 10;
}
int32_t z1u11(const GM_BOSS_VIEW* v) {
  return z1Done(v, kZ1Core) && z1Done(v, kZ1Pillar7) && z1Done(v, kZ1Pillar8) ? 12 : 11;
}
int32_t z1u12(const GM_BOSS_VIEW* v) { return v->frames > 108 ? 13 : 12; }
int32_t z1u13(const GM_BOSS_VIEW* v) { return v->frames > 240 ? 14 : 13; }
int32_t z1u14(const GM_BOSS_VIEW* v) { return z1Done(v, kZ1Core) ? 15 : 14; }
int32_t z1u15(const GM_BOSS_VIEW* v) { return v->frames > 10 ? 16 : 15; }
int32_t z1u16(const GM_BOSS_VIEW* v) { return v->frames > 60 ? 17 : 16; }
int32_t z1u17(const GM_BOSS_VIEW* v) { return z1ArmsDone(v, kZ1Arm3, kZ1Arm4) && v->frames > 90 ? 18 : 17; }
int32_t z1u18(const GM_BOSS_VIEW* v) { return v->frames > 104 ? 19 : 18; }
int32_t z1u19(const GM_BOSS_VIEW* v) {
  return z1ArmsDone(v, kZ1Arm3, kZ1Arm4) && z1Done(v, kZ1Pillar7) ? 20 : 19;
}
int32_t z1u20(const GM_BOSS_VIEW* v) { return z1Done(v, kZ1Body) ? 21 : 20; }

// For states whose work is all done on entry: the first update already moves on. With its own
// number, as in row 50, the state holds for good.
template <int32_t N>
int32_t z1uTo(const GM_BOSS_VIEW*) {
  return N;
}
// In these templates Stay has to be the row's own number; another value would leave the state
// before its parts are done.
template <int32_t Stay, int32_t Next>
int32_t z1uArms34(const GM_BOSS_VIEW* v) {
  return z1ArmsDone(v, kZ1Arm3, kZ1Arm4) ? Next : Stay;
}
template <int32_t Stay, int32_t Next>
int32_t z1uArms56(const GM_BOSS_VIEW* v) {
  return z1ArmsDone(v, kZ1Arm5, kZ1Arm6) ? Next : Stay;
}
template <int32_t Stay, int32_t Next>
int32_t z1uArms36(const GM_BOSS_VIEW* v) {
  return z1ArmsDone(v, kZ1Arm3, kZ1Arm6) ? Next : Stay;
}
template <int32_t Stay, int32_t Next>
int32_t z1uBody(const GM_BOSS_VIEW* v) {
  return z1Done(v, kZ1Body) ? Next : Stay;
}
template <int32_t Stay, int32_t Next>
int32_t z1uCore(const GM_BOSS_VIEW* v) {
  return z1Done(v, kZ1Core) ? Next : Stay;
}
template <int32_t Stay, int32_t Next, int32_t Frames>
int32_t z1uWait(const GM_BOSS_VIEW* v) {
  return v->frames > Frames ? Next : Stay;
}

// Damage to the core breaks off the wind-up before any wait is looked at. A negative wait means
// the body's own motion sets the length; a wait of 30 goes to 38 at a count of 31.
int32_t z1u37(const GM_BOSS_VIEW* v) {
  if (z1Damage(v)) return 44;
  const int32_t wait = gmBossZone1WindUpWait(v->attackKind, v->hitsLeft);
  if (wait < 0) return z1Done(v, kZ1Body) ? 38 : 37;
  return v->frames > wait ? 38 : 37;
}

// Sorts the attack kind into the state that waits for its parts: 3 goes to 40, 11 to 41, 13 to 42,
// 14 to 43, and the rest of 0 to 9 to 39. A kind outside 0 to 14 falls back to 37.
int32_t z1u38(const GM_BOSS_VIEW* v) {
  if (z1Damage(v)) return 44;
  const int32_t k = v->attackKind;
  if (k == 2 || k == 3) return 40;
  if (k >= 10 && k <= 12) return 41;
  if (k == 13) return 42;
  if (k == 14) return 43;
  if (k >= 0 && k <= 9) return 39;
  return 37;
}

int32_t z1u39(const GM_BOSS_VIEW* v) {
  if (z1Damage(v)) return 44;
  const int32_t k = v->attackKind;
  // Kinds 6 to 9 wait for all four arms. The others that arrive here, 0, 1, 4 and 5, wait for arms
  // 3 and 4.
  if (k >= 6 && k <= 9) return z1ArmsDone(v, kZ1Arm3, kZ1Arm6) ? 37 : 39;
  return z1ArmsDone(v, kZ1Arm3, kZ1Arm4) ? 37 : 39;
}
int32_t z1u40(const GM_BOSS_VIEW* v) { return z1Damage(v) ? 44 : z1uArms34<40, 37>(v); }
int32_t z1u41(const GM_BOSS_VIEW* v) { return z1Damage(v) ? 44 : z1uArms36<41, 37>(v); }
int32_t z1u42(const GM_BOSS_VIEW* v) { return z1Damage(v) ? 44 : z1uArms36<42, 37>(v); }
int32_t z1u43(const GM_BOSS_VIEW* v) { return z1Damage(v) ? 44 : z1uBody<43, 37>(v); }

// The body must finish its reaction first. With hits left the same phase goes on at 37; with none,
// the kind picks the way out: 1 goes to 22, 4 to 26, 9 to 32, and 14 to the ending at 45.
int32_t z1u44(const GM_BOSS_VIEW* v) {
  if (!z1Done(v, kZ1Body)) return 44;
  if (v->hitsLeft > 0) return 37;
  const int32_t k = v->attackKind;
  if (k >= 0 && k <= 1) return 22;
  if (k >= 2 && k <= 5) return 26;
  if (k >= 6 && k <= 13) return 32;
  return 45;
}

template <int32_t N>
void z1Enter(GM_OBJ_WORK* ctrl) {
  if constexpr (N <= 21) {
    gmBossZone1EnterOpening(ctrl, N);
  } else {
    gmBossZone1EnterPhase(ctrl, N);
  }
}

}  // namespace

// The row's position is the state number, and the updates return these numbers as literals.
// Inserting or moving a row therefore means changing the returned numbers and the z1Enter
// arguments as well.
const GM_BOSS_STATE gmBossZone1StateTable[kGmBossZone1States] = {
    {nullptr, z1u0},
    {z1Enter<1>, z1u1},
    {z1Enter<2>, z1u2},
    {z1Enter<3>, z1u3},
    {z1Enter<4>, z1u4},
    {z1Enter<5>, z1u5},
    {z1Enter<6>, z1u6},
    {z1Enter<7>, z1u7},
    {z1Enter<8>, z1u8},
    {z1Enter<9>, z1u9},
    {z1Enter<10>, z1u10},
    {z1Enter<11>, z1u11},
    {z1Enter<12>, z1u12},
    {z1Enter<13>, z1u13},
    {z1Enter<14>, z1u14},
    {z1Enter<15>, z1u15},
    {z1Enter<16>, z1u16},
    {z1Enter<17>, z1u17},
    {z1Enter<18>, z1u18},
    {z1Enter<19>, z1u19},
    {z1Enter<20>, z1u20},
    {z1Enter<21>, z1uTo<36>},
    {z1Enter<22>, z1uTo<23>},
    {z1Enter<23>, z1uArms34<23, 24>},
    {z1Enter<24>, z1uBody<24, 25>},
    {z1Enter<25>, z1uTo<36>},
    {z1Enter<26>, z1uTo<27>},
    {z1Enter<27>, z1uArms34<27, 28>},
    {z1Enter<28>, z1uArms34<28, 29>},
    {z1Enter<29>, z1uWait<29, 30, 30>},
    {z1Enter<30>, z1uArms56<30, 31>},
    {z1Enter<31>, z1uTo<36>},
    {z1Enter<32>, z1uTo<33>},
    {z1Enter<33>, z1uArms36<33, 34>},
    {z1Enter<34>, z1uBody<34, 35>},
    {z1Enter<35>, z1uTo<36>},
    {z1Enter<36>, z1uTo<37>},
    {z1Enter<37>, z1u37},
    {z1Enter<38>, z1u38},
    {z1Enter<39>, z1u39},
    {z1Enter<40>, z1u40},
    {z1Enter<41>, z1u41},
    {z1Enter<42>, z1u42},
    {z1Enter<43>, z1u43},
    {z1Enter<44>, z1u44},
    {nullptr, z1uTo<46>},
    {z1Enter<46>, z1uBody<46, 47>},
    {nullptr, z1uTo<48>},
    {z1Enter<48>, z1uCore<48, 49>},
    {z1Enter<49>, z1uTo<50>},
    {z1Enter<50>, z1uTo<50>},
};
