// The zone 1 boss's phases, states 22 to 50: the arena poses, the
// transitions between phases, the wind-up, the choice and the orders of the
// attacks, the hit bookkeeping and the defeat.
#include "game/bosses/common/parts/gmBossPartHit.h"
#include "game/bosses/zone1/gmBossZone1.h"
#include "game/gimmicks/course/gmGmkCameraLimitObj.h"
#include "game/manager/play/gmGameCamera.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmMapColl.h"
#include "game/objects/gmRand.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/base/gmPlyWork.h"

// Carries out what the zone 1 controller does on entering each state from 22 to 50.
// gmBossZone1EnterPhase switches on the state and sends poses, moves and part states to the
// children. The controller's attackKind ties the attack states together: state 36 poses by it, 37
// winds up by it, 38 replaces it, and 39 to 42 turn it into arm orders. Each of those four attacks
// leaves a used bit in the controller's status, which the next choice reads back through the view.
// A hit lowers hitsLeft, which shifts the odds of the choice and the length of the wind-up.
const GM_BOSS_ZONE1_PARAMS gmBossZone1Params = {
    {{300, 300, 240}, {210, 210, 240}, {180, 150, 120}},
    1.3f,
};

namespace {

constexpr uint32_t kZ1hStageFlagStun = 0x8000;
constexpr int32_t kZ1hStun = 90;
constexpr float kZ1hFlash = 512.0f;
constexpr int32_t kZ1hBeam[6] = {140, 30, 60, 60, 800, 30};
// Arm order bits.
constexpr uint32_t kZ1hFeint = 0x2;
constexpr uint32_t kZ1hHeavy = 0x4;
constexpr uint32_t kZ1hCue = 0x8;

// Passes null through, so a getter's result can be chained without a test in between.
GM_OBJ_WORK* z1hObj(GM_BOSS_WORK* w) { return w ? &w->so.obj : nullptr; }

// Both ends of the range are included. The ground line is refreshed while the arm is hidden, so it
// is already right when the arm is shown.
void z1hArmsHidden(GM_OBJ_WORK* ctrl, int32_t from, int32_t to) {
  for (int32_t i = from; i <= to; ++i) {
    gmBossZone1Hide(ctrl, i);
    if (GM_BOSS_ZONE1_ARM_WORK* a = gmBossZone1ArmOf(ctrl, i)) a->groundLine = ctrl->pos.y;
  }
}

void z1hArmPlaced(GM_OBJ_WORK* ctrl, int32_t i, float x, float y, float z) {
  if (GM_BOSS_ZONE1_ARM_WORK* a = gmBossZone1ArmOf(ctrl, i)) a->groundLine = ctrl->pos.y;
  gmBossZone1Place(ctrl, i, x, y, z);
  // The contact box goes off before the arm is shown, so a freshly placed arm does not appear with
  // it active.
  gmBossZone1ArmBoxOff(ctrl, i);
  gmBossZone1Show(ctrl, i);
}

void z1hStomp(GM_OBJ_WORK* ctrl, int32_t value, int32_t interval) {
  GM_BOSS_ZONE1_BODY_WORK* b = gmBossZone1BodyOf(ctrl);
  if (!b) return;
  b->stompValue = value;
  b->stompInterval = interval;
  // A value of zero or less also drops the body's shield; a positive value leaves the shield bit
  // as it is.
  if (value <= 0) gmBossPartStatus(&b->boss.so.obj) &= ~kGmBossZone1BodyShield;
}

// The arena's strips: L and w from the scroll bounds.
void z1hArena(float* left, int32_t* width) {
  const GM_MAP_COLL& b = gmCameraBounds();
  *left = float(b.left);
  *width = b.right - b.left;
}

struct Z1H_ORDER {
  int32_t arm;
  float from, to;  // absolute x
  int32_t preAim, finalAim;
  uint32_t set, clear;
};

// Hands one arm its strip, aim times and style bits, then starts its state 7. The state change
// comes last, after all the order's fields are written.
void z1hOrder(GM_OBJ_WORK* ctrl, const Z1H_ORDER& o) {
  GM_BOSS_ZONE1_ARM_WORK* a = gmBossZone1ArmOf(ctrl, o.arm);
  if (!a) return;
  GM_OBJ_WORK* obj = &a->boss.so.obj;
  a->targetPlayer = gmBossZone1(ctrl)->targetPlayer;
  // The strip is stored relative to the arm's present x: with the arm at 100, a strip from 0 to
  // 400 becomes -100 to 300. The arm must therefore already stand where it will attack from.
  a->stripStart = o.from - obj->pos.x;
  a->stripEnd = o.to - obj->pos.x;
  a->preAim = o.preAim;
  a->finalAim = o.finalAim;
  a->strikeDepth = -64.0f;
  a->feintHold = 0;
  // Clear is applied before set, so a bit named in both ends up set.
  gmBossPartStatus(obj) = (gmBossPartStatus(obj) & ~o.clear) | o.set;
  gmBossPartSetState(obj, 7);
}

constexpr uint32_t kZ1hNormal = kZ1hCue;
constexpr uint32_t kZ1hNormalClear = kZ1hFeint | kZ1hHeavy;

void z1hAttack(GM_OBJ_WORK* ctrl, int32_t state) {
  GM_BOSS_ZONE1_WORK* w = gmBossZone1(ctrl);
  const int32_t k = w->attackKind;
  float L;
  int32_t wi;
  z1hArena(&L, &wi);
  const float W = float(wi);
  // State 43 gives the cap and core the same order in its own case, so it is left out here.
  if (state != 43) {
    gmBossZone1ChildState(ctrl, kZ1Cap, 6);
    gmBossZone1ChildState(ctrl, kZ1Core, 6);
  }
  switch (state) {
    case 39: {
      // Indexed by attack kind. Kinds 2 and 3 are the two that case 40 tells apart, and their
      // slots hold 0.
      static constexpr int32_t kArm[10] = {kZ1Arm3, kZ1Arm4, 0, 0, kZ1Arm3, kZ1Arm4, kZ1Arm5, kZ1Arm3, kZ1Arm4, kZ1Arm6};
      float from = L, to = L + W / 2;
      // Kinds 0 and 4 keep the left half and 1 and 5 take the right. Kinds 6 to 9 take one quarter
      // each: with L = 0 and W = 800, kind 7 covers 200 to 400.
      if (k == 1 || k == 5) from = L + W / 2, to = L + W;
      if (k >= 6) from = L + W * float(k - 6) / 4, to = L + W * float(k - 5) / 4;
      if (k >= 0 && k <= 9) z1hOrder(ctrl, {kArm[k], from, to, 0, 60, kZ1hNormal, kZ1hNormalClear});
      gmBossPartStatus(ctrl) |= kGmBossZone1UsedSingle;
      break;
    }
    case 40: {
      const Z1H_ORDER left{kZ1Arm3, L, L + W / 2, 0, 0, 0, 0};
      const Z1H_ORDER right{kZ1Arm4, L + W / 2, L + W, 0, 0, 0, 0};
      // Kind 2 feints with the left arm and strikes with the right; any other kind does the
      // reverse. Both orders go out in the same call, and the real strike is held back by its
      // preAim of 120.
      Z1H_ORDER first = k == 2 ? left : right, second = k == 2 ? right : left;
      first.finalAim = 60;
      first.set = kZ1hFeint;
      first.clear = kZ1hHeavy | kZ1hCue;
      second.preAim = 120;
      second.set = kZ1hNormal;
      second.clear = kZ1hNormalClear;
      z1hOrder(ctrl, first);
      z1hOrder(ctrl, second);
      gmBossPartStatus(ctrl) |= kGmBossZone1UsedDouble;
      break;
    }
    case 41: {
      static constexpr int32_t kPair[3][2] = {{kZ1Arm3, kZ1Arm5}, {kZ1Arm4, kZ1Arm3}, {kZ1Arm4, kZ1Arm6}};
      const int32_t n = k - 10;
      if (n >= 0 && n < 3) {
        // Two arms share one third of the arena. With L = 0 and W = 900, kind 11 gives n = 1 and a
        // strip from 300 to 600, and the final aims of 60 and 180 keep the two strikes apart.
        const float from = L + W * float(n) / 3, to = L + W * float(n + 1) / 3;
        z1hOrder(ctrl, {kPair[n][0], from, to, 0, 60, kZ1hNormal, kZ1hNormalClear});
        z1hOrder(ctrl, {kPair[n][1], from, to, 0, 180, kZ1hNormal, kZ1hNormalClear});
      }
      gmBossPartStatus(ctrl) |= kGmBossZone1UsedSweep;
      break;
    }
    case 42:
      for (int32_t i = kZ1Arm3; i <= kZ1Arm6; ++i) {
        const GM_OBJ_WORK* a = gmBossZone1Child(ctrl, i);
        // Start and end are both the arm's own x, so the strip offsets come out as 0 and the arm
        // has no width to cover.
        const float x = a ? a->pos.x : 0.0f;
        // Only the first arm carries the cue bit; the others have it cleared, since an earlier
        // order may have left it set.
        const uint32_t cue = i == kZ1Arm3 ? kZ1hCue : 0;
        z1hOrder(ctrl, {i, x, x, 0, 60, kZ1hHeavy | cue, kZ1hFeint | (kZ1hCue & ~cue)});
      }
      gmBossPartStatus(ctrl) |= kGmBossZone1UsedAll;
      break;
    case 43:
      gmBossZone1ChildState(ctrl, kZ1Cap, 6);
      gmBossZone1ChildState(ctrl, kZ1Core, 6);
      gmBossZone1ChildState(ctrl, kZ1Body, 9);
      break;
    default: break;
  }
}

void z1hWindUp(GM_OBJ_WORK* ctrl) {
  GM_BOSS_ZONE1_WORK* w = gmBossZone1(ctrl);
  const int32_t k = w->attackKind;
  gmBossZone1ChildState(ctrl, kZ1Cap, 1);
  if (GM_OBJ_WORK* core = z1hObj(reinterpret_cast<GM_BOSS_WORK*>(gmBossZone1CoreOf(ctrl)))) {
    // Undoes the stun flag that z1hHit sets; the core's boxes, switched off by the same hit, come
    // back on below.
    gmStageObj(core)->stageFlags &= ~kZ1hStageFlagStun;
    gmBossPartSetState(core, 0);
  }
  gmBossZone1CoreBoxesActive(ctrl, 1);
  // Kinds 0 and 1 keep body state 3; later groups of kinds override it.
  int32_t bodyState = 3;
  if (k >= 2 && k <= 5) bodyState = 5;
  if (k >= 6 && k <= 13) bodyState = 6;
  if (k == 14) {
    bodyState = 8;
    if (GM_BOSS_ZONE1_BODY_WORK* b = gmBossZone1BodyOf(ctrl))
      for (int i = 0; i < 6; ++i) b->beam[i] = kZ1hBeam[i];
  }
  gmBossZone1ChildState(ctrl, kZ1Body, bodyState);
  gmBossZone1ChildState(ctrl, kZ1Arm3, 6);
  gmBossZone1ChildState(ctrl, kZ1Arm4, 6);
  // The random target is drawn only in an online game below stage 28; otherwise it is 0 and no
  // random number is used up. z1hOrder copies the result to each arm.
  w->targetPlayer = (gmStageNo < 28 && gmIsOnlinePlay()) ? int32_t(gmRand() & 1) : 0;
}

// Applies one hit: the cap, core and body each get the same time of 90, the core's boxes go off,
// and the hit count falls.
void z1hHit(GM_OBJ_WORK* ctrl) {
  GM_BOSS_ZONE1_WORK* w = gmBossZone1(ctrl);
  if (GM_BOSS_ZONE1_CAP_WORK* cap = gmBossZone1CapOf(ctrl)) {
    cap->hold = kZ1hStun;
    gmBossPartSetState(&cap->boss.so.obj, 7);
    gmBossPartStartFlash(&cap->boss.so.obj, kZ1hFlash);
  }
  bool super = false;
  if (GM_BOSS_ZONE1_CORE_WORK* core = gmBossZone1CoreOf(ctrl)) {
    GM_OBJ_WORK* o = &core->boss.so.obj;
    core->boss.stateBits |= kGmBossPartNoDamage;
    core->boss.noDamageTimer = kZ1hStun;
    // The event is cleared once taken, so it does not stay set for the hit that was just counted.
    core->boss.eventBits &= ~kGmBossEventDamage;
    gmStageObj(o)->stageFlags |= kZ1hStageFlagStun;
    gmBossPartStartFlash(o, kZ1hFlash);
    // Stays false without a core, so the hit then costs one.
    super = (gmBossPartStatus(o) & kGmBossZone1CoreSuper) != 0;
  }
  gmBossZone1CoreBoxesActive(ctrl, 0);
  if (GM_BOSS_ZONE1_BODY_WORK* b = gmBossZone1BodyOf(ctrl)) {
    b->hitFrames = kZ1hStun;
    gmBossPartSetState(&b->boss.so.obj, 10);
    gmBossPartStartFlash(&b->boss.so.obj, kZ1hFlash);
  }
  // A super hit takes two, so a count of 1 can go to -1; tests for the end must not rely on
  // exactly 0.
  w->hitsLeft -= super ? 2 : 1;
  // Tested after the subtraction. The final phase passes 2 hits to its start, so from a count of 2
  // one plain hit leaves 1 and marks the core for its last hit.
  if (w->attackKind == 14 && w->hitsLeft <= 1) {
    if (GM_BOSS_ZONE1_CORE_WORK* core = gmBossZone1CoreOf(ctrl))
      gmBossPartStatus(&core->boss.so.obj) |= kGmBossZone1CoreLastHit;
  }
}

void z1hPhase(GM_OBJ_WORK* ctrl, int32_t hits, int32_t kind) {
  gmBossZone1PhaseStart(ctrl, hits, kind);
  gmBossZone1CoreBoxesActive(ctrl, 1);
  // Only the phase that starts with kind 6 turns the stomps on here.
  if (kind == 6) z1hStomp(ctrl, 60, 180);
}

void z1hCoreStun(GM_OBJ_WORK* ctrl) {
  gmBossZone1CoreBoxesActive(ctrl, 0);
  if (GM_OBJ_WORK* core = z1hObj(reinterpret_cast<GM_BOSS_WORK*>(gmBossZone1CoreOf(ctrl))))
    gmStageObj(core)->stageFlags |= kZ1hStageFlagStun;
}

}  // namespace

// ---- poses ----

void gmBossZone1PoseRest(GM_OBJ_WORK* ctrl) {
  // Base of the other poses, which call each other in a chain: rest, two arms, four arms, final.
  // Each undoes part of the one below it, so a change here reaches them all.
  const float cx = ctrl->pos.x, cy = ctrl->pos.y, cz = ctrl->pos.z;
  gmBossZone1Show(ctrl, kZ1Cap);
  gmBossZone1CoreBoxesActive(ctrl, 0);
  gmBossZone1Show(ctrl, kZ1Core);
  gmBossZone1Place(ctrl, kZ1Core, cx, cy - 128.0f, cz - 64.0f);
  gmBossZone1Hide(ctrl, kZ1Body);
  for (int32_t i = kZ1Arm3; i <= kZ1Arm6; ++i) gmBossZone1Hide(ctrl, i);
  gmBossPartStatus(ctrl) &= ~kGmBossZone1Backdrop;
}

void gmBossZone1PoseTwoArms(GM_OBJ_WORK* ctrl) {
  const float cx = ctrl->pos.x, cy = ctrl->pos.y, cz = ctrl->pos.z;
  gmBossZone1PoseRest(ctrl);
  // The rest pose has just turned the core's boxes off, so they are set up and activated again.
  // Callers that want the core closed must switch them off after posing.
  if (GM_OBJ_WORK* core = gmBossZone1Child(ctrl, kZ1Core)) gmBossZone1CoreSetBoxes(core);
  gmBossZone1CoreBoxesActive(ctrl, 1);
  if (GM_BOSS_ZONE1_BODY_WORK* b = gmBossZone1BodyOf(ctrl)) b->groundLine = cy;
  gmBossZone1Show(ctrl, kZ1Body);
  gmBossZone1Place(ctrl, kZ1Body, cx, cy + 108.0f, cz - 560.0f);
  z1hArmPlaced(ctrl, kZ1Arm3, cx - 192.0f, cy + 144.0f, cz - 128.0f);
  z1hArmPlaced(ctrl, kZ1Arm4, cx + 192.0f, cy + 144.0f, cz - 128.0f);
  z1hArmsHidden(ctrl, kZ1Arm5, kZ1Arm6);
  // Has to follow the rest pose, which clears this bit.
  gmBossPartStatus(ctrl) |= kGmBossZone1Backdrop;
}

void gmBossZone1PoseFourArms(GM_OBJ_WORK* ctrl) {
  const float cx = ctrl->pos.x, cy = ctrl->pos.y, cz = ctrl->pos.z;
  gmBossZone1PoseTwoArms(ctrl);
  z1hStomp(ctrl, 60, 180);
  // Moves the inner arms from 192 to 128 either side of the centre, the same spots state 28 slides
  // them to, so posing again after that slide does not shift them.
  if (GM_OBJ_WORK* a = gmBossZone1Child(ctrl, kZ1Arm3)) a->pos.x += 64.0f;
  if (GM_OBJ_WORK* a = gmBossZone1Child(ctrl, kZ1Arm4)) a->pos.x -= 64.0f;
  z1hArmPlaced(ctrl, kZ1Arm5, cx - 256.0f, cy + 110.0f, cz - 128.0f);
  z1hArmPlaced(ctrl, kZ1Arm6, cx + 256.0f, cy + 110.0f, cz - 128.0f);
}

void gmBossZone1PoseFinal(GM_OBJ_WORK* ctrl) {
  gmBossZone1PoseFourArms(ctrl);
  // Hides all four arms but keeps the stomp values and the body and core placement of the four-arm
  // pose.
  z1hArmsHidden(ctrl, kZ1Arm3, kZ1Arm6);
}

// ---- the choice of attack ----

int32_t gmBossZone1PickAttack(const GM_BOSS_VIEW* v) {
  // Drawn before any branch, so every call uses exactly one random number whichever way the choice
  // goes.
  const uint32_t r = gmRand();
  const int32_t kind = v->attackKind, h = v->hitsLeft;
  const float cx = v->cx, px = v->px;
  // The controller's used bits sit one place higher in the view's events, hence the shift.
  const bool usedSingle = (v->events & (kGmBossZone1UsedSingle << 1)) != 0;
  const bool usedDouble = (v->events & (kGmBossZone1UsedDouble << 1)) != 0;
  const bool usedSweep = (v->events & (kGmBossZone1UsedSweep << 1)) != 0;
  const bool usedAll = (v->events & (kGmBossZone1UsedAll << 1)) != 0;
  // Picks the half the player stands in: 1 for a player right of the centre, 0 for left, and a
  // random bit on a tie.
  if (kind == 0 || kind == 1) {
    if (cx < px) return 1;
    if (cx > px) return 0;
    return int32_t(r & 1);
  }
  if (kind >= 2 && kind <= 5) {
    bool dbl = false;
    uint32_t parity = r;
    // The first choice is a single attack and the next is forced to be a double. Once both have
    // been used, a double comes up 4 times in 10, or 6 in 10 at the last hit.
    if (usedSingle && !usedDouble) {
      dbl = true;
    } else if (usedSingle) {
      const uint32_t m = r % 10;
      dbl = h > 1 ? m <= 3 : m <= 5;
      // Since 10 is even, m is odd exactly when r is: r = 27 gives m = 7. The tie-break below
      // therefore works the same on either path.
      parity = m;
    }
    int32_t s = 0;
    if (cx > px) s = 1;
    if (cx == px) s = (parity & 1) ? 0 : 1;
    if (dbl) return s == 0 ? 3 : 2;
    return s == 0 ? 5 : 4;
  }
  if (kind >= 6 && kind <= 13) {
    const int32_t m = int32_t(r % 10);
    // e and d are tenths for a quarter strike and a sweep, and the rest goes to the attack with
    // all arms. Unused attacks come first in that order; the empty branch leaves both at 0, which
    // forces kind 13. At 2 hits, e = 3 and d = 4, so m = 5 gives a sweep and m = 8 gives all arms.
    int32_t e = 0, d = 0;
    if (!usedSingle) {
      e = 10;
    } else if (!usedSweep) {
      d = 10;
    } else if (!usedAll) {
    } else if (h == 2) {
      e = 3, d = 4;
    } else if (h > 2) {
      e = 5, d = 3;
    } else {
      e = 2, d = 3;
    }
    float left;
    int32_t w;
    z1hArena(&left, &w);
    if (m < e) {
      // Finds the player's quarter from the centre: with a width of 800, a player 250 to the left
      // gets kind 6 and one 100 to the left gets kind 7. Exactly at the centre, the parity of m
      // decides.
      const float q = float(w) / 4.0f;
      if (px < cx - q) return 6;
      if (px < cx) return 7;
      if (px > cx + q) return 9;
      if (px > cx) return 8;
      return (m & 1) ? 7 : 8;
    }
    if (m >= e + d) return 13;
    // Half of a whole-number third: a width of 800 gives 266, then t = 133. A player within 133 of
    // the centre, edges included, gets the middle sweep.
    const float t = float(w / 3) * 0.5f;
    if (px < cx - t) return 10;
    if (px > cx + t) return 12;
    return 11;
  }
  return kind;
}

int32_t gmBossZone1WindUpWait(int32_t kind, int32_t hitsLeft) {
  // Kind 14 has no row in the table and returns -1 instead.
  if (kind == 14) return -1;
  const int32_t row = (kind >= 2 && kind <= 5) ? 1 : (kind >= 6 && kind <= 13) ? 2 : 0;
  // Three or more hits use the first column, two the second, and anything lower, negatives
  // included, the last. Kind 7 with 2 hits reads row 2, column 1, which is 150.
  const int32_t col = hitsLeft >= 3 ? 0 : hitsLeft == 2 ? 1 : 2;
  return gmBossZone1Params.wait37[row][col];
}

// ---- the states ----

void gmBossZone1EnterPhase(GM_OBJ_WORK* ctrl, int32_t state) {
  // States with no case, such as 45 and 47, enter without doing anything.
  GM_BOSS_ZONE1_WORK* w = gmBossZone1(ctrl);
  const float cx = ctrl->pos.x, cy = ctrl->pos.y, cz = ctrl->pos.z;
  switch (state) {
    case 22:
      gmBossZone1PoseTwoArms(ctrl);
      // The pose has just opened the core's boxes; they stay closed through the transition until
      // z1hPhase opens them.
      gmBossZone1CoreBoxesActive(ctrl, 0);
      break;
    case 23:
    case 27:
      gmBossZone1ChildState(ctrl, kZ1Cap, 5);
      gmBossZone1ChildState(ctrl, kZ1Arm3, 4);
      gmBossZone1ChildState(ctrl, kZ1Arm4, 4);
      break;
    case 24: gmBossZone1ChildState(ctrl, kZ1Body, 4); break;
    case 25: z1hPhase(ctrl, 2, 4); break;
    case 26:
      gmBossZone1PoseTwoArms(ctrl);
      gmBossZone1CoreBoxesActive(ctrl, 0);
      // Zero values also take the body's shield away, so the transition starts without it.
      z1hStomp(ctrl, 0, 0);
      gmBossZone1ChildState(ctrl, kZ1Body, 6);
      break;
    case 28:
      gmBossZone1Move(ctrl, kZ1Arm3, cx - 128.0f, cy + 144.0f, cz - 128.0f, 90);
      gmBossZone1ChildState(ctrl, kZ1Arm3, 5);
      gmBossZone1Move(ctrl, kZ1Arm4, cx + 128.0f, cy + 144.0f, cz - 128.0f, 90);
      gmBossZone1ChildState(ctrl, kZ1Arm4, 5);
      break;
    case 29:
      for (int32_t i : {kZ1Arm5, kZ1Arm6}) {
        const float x = cx + (i == kZ1Arm5 ? -256.0f : 256.0f);
        gmBossZone1Show(ctrl, i);
        if (GM_BOSS_ZONE1_ARM_WORK* a = gmBossZone1ArmOf(ctrl, i)) a->groundLine = cy;
        // The outer arms start at cy + 462 and travel to cy + 46 in 30 frames. State 30 then takes
        // them to cy + 110, the height of the four-arm pose.
        gmBossZone1Place(ctrl, i, x, cy + 462.0f, cz - 128.0f);
        gmBossZone1Move(ctrl, i, x, cy + 46.0f, cz - 128.0f, 30);
        gmBossZone1ChildState(ctrl, i, 2);
      }
      break;
    case 30:
      for (int32_t i : {kZ1Arm5, kZ1Arm6}) {
        // Placing the arm on the previous target first makes the second move start from that exact
        // spot, even if the first had not quite finished.
        const float x = cx + (i == kZ1Arm5 ? -256.0f : 256.0f);
        gmBossZone1Place(ctrl, i, x, cy + 46.0f, cz - 128.0f);
        gmBossZone1Move(ctrl, i, x, cy + 110.0f, cz - 128.0f, 30);
      }
      break;
    case 31: z1hPhase(ctrl, 3, 6); break;
    case 32:
      gmBossZone1PoseFourArms(ctrl);
      gmBossZone1CoreBoxesActive(ctrl, 0);
      gmBossZone1ChildState(ctrl, kZ1Body, 5);
      break;
    case 33: {
      gmBossZone1ChildState(ctrl, kZ1Cap, 5);
      static constexpr float kDx[4] = {-128.0f, 128.0f, -256.0f, 256.0f};
      for (int32_t i = kZ1Arm3; i <= kZ1Arm6; ++i) {
        gmBossZone1Move(ctrl, i, cx + kDx[i - kZ1Arm3], cy + 512.0f, cz - 128.0f, 60);
        gmBossZone1ChildState(ctrl, i, 9);
      }
      break;
    }
    case 34: gmBossZone1ChildState(ctrl, kZ1Body, 7); break;
    case 35: z1hPhase(ctrl, 2, 14); break;
    case 36: {
      const int32_t k = w->attackKind;
      // Poses again by the current kind, so an arm displaced by the last attack returns to its
      // place. This matters because arm orders are measured from the arm's position.
      if (k >= 0 && k <= 5) gmBossZone1PoseTwoArms(ctrl);
      if (k >= 6 && k <= 13) gmBossZone1PoseFourArms(ctrl);
      if (k == 14) gmBossZone1PoseFinal(ctrl);
      break;
    }
    case 37: z1hWindUp(ctrl); break;
    // Chooses from the stored view, not live values, and overwrites the kind that later states
    // read.
    case 38: w->attackKind = gmBossZone1PickAttack(&w->view); break;
    case 39:
    case 40:
    case 41:
    case 42:
    case 43: z1hAttack(ctrl, state); break;
    case 44: z1hHit(ctrl); break;
    case 46:
      // The pose must come first: it puts the body at its start for the move below and opens the
      // core's boxes, which z1hCoreStun closes again.
      gmBossZone1PoseFinal(ctrl);
      gmBossZone1Move(ctrl, kZ1Body, cx, cy + 640.0f, cz - 560.0f, 480);
      gmBossZone1ChildState(ctrl, kZ1Body, 11);
      z1hCoreStun(ctrl);
      gmBossZone1ChildState(ctrl, kZ1Core, 7);
      gmBossZone1ChildState(ctrl, kZ1Cap, 8);
      // Only the player in slot 0 scores, and only if present.
      if (GM_PLY_WORK* p1 = gmPlyOfSlot(0)) p1->score += 1000;
      break;
    case 48:
      // The core is released from any parent before it is placed, because the steps below drive it
      // by its own position.
      gmBossZone1Pin(ctrl, kZ1Core, -1, 0);
      gmBossZone1Place(ctrl, kZ1Core, cx, cy + 384.0f, cz - 64.0f);
      gmBossZone1Move(ctrl, kZ1Core, cx, cy - 128.0f, cz - 64.0f, 180);
      gmBossZone1ChildState(ctrl, kZ1Core, 8);
      gmBossZone1ChildState(ctrl, kZ1Cap, 9);
      gmCameraSetZoomTarget(1.5f, 1.0f);
      gmCameraMgr.lockMode = 0;
      break;
    case 49:
      // Sets off from where state 48 brought the core, at cy - 128.
      gmBossZone1Move(ctrl, kZ1Core, cx + 1200.0f, cy - 512.0f, cz - 64.0f, 300);
      gmGmkSpawnCameraLimit(36);
      break;
    case 50: gmBossZone1CameraRange(0); break;
    default: break;
  }
}
