// The final boss's intro (phase 1) and attack cycle (phase 0).
#include <cstring>

#include "game/bosses/final/gmBossFinal.h"
#include "game/bosses/final/gmBossFinalSteps.h"
#include "game/gimmicks/course/gmGmkCameraLimitObj.h"
#include "game/gimmicks/course/gmGmkGravity.h"
#include "game/manager/play/gmGameCamera.h"
#include "game/manager/play/gmRing.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmCamera.h"
#include "game/objects/gmEvtMgr.h"
#include "game/objects/gmRand.h"
#include "game/player/ai/gmPlyAi.h"
#include "game/player/react/gmPlyBossHold.h"
#include "game/player/base/gmPlyWork.h"
#include "framework/gsSnd.h"

namespace gm::boss {
namespace {

using namespace final_steps;

constexpr int32_t kStartStates[2] = {101, 54};
constexpr int32_t kNoHoldStates[3] = {73, 32, 57};
constexpr int32_t kHeldStates[2] = {200, 57};
constexpr uint32_t kIntroPlyStatus = 0x401000;
constexpr uint32_t kPlyNoGravity = 0x80;
constexpr float kBoundsDrop = 300.0f;
constexpr uint16_t kBoundsTop = 2, kBoundsBottom = 8;
constexpr uint32_t kArenaCode = 2;
constexpr float kIntroBodyZ = -120.0f;
constexpr float kZoomClose = 1.5f;
constexpr int32_t kFollowBoss = 2;
constexpr float kDropLift = 399.0f;
constexpr float kDropSpeed = -9.0f;
constexpr int32_t kRing4FlyIn = 25;
constexpr int32_t kRingAtOnce = 65535;

bool inList(int32_t v, const int32_t* list, int32_t n) {
  for (int32_t i = 0; i < n; ++i)
    if (list[i] == v) return true;
  return false;
}

GM_OBJ_WORK* bodyObj(const CFinalBoss& b) { return b.PartObject(kFinalKeyBody); }
// Falls back to the controller's own position, then to zero, so callers can use the result without
// a null test.
GM_VEC3 bodyPos(const CFinalBoss& b) {
  const GM_OBJ_WORK* o = bodyObj(b);
  return o ? o->pos : (b.object ? b.object->pos : GM_VEC3{});
}
GM_MODEL* bodyModel(const CFinalBoss& b) {
  GM_OBJ_WORK* o = bodyObj(b);
  return o ? o->model : nullptr;
}

// Smaller y is higher on screen, so adding kBoundsDrop puts the object 300 below the camera limit
// line. StartIntro calls this for the top edge and end19 for the bottom one.
void spawnBounds(const CFinalBoss& b, uint16_t edge) {
  if (gmStageNo >= 28 || !b.object) return;
  const uint8_t none[4] = {};
  gmEvtSpawnObj(kGmGmkCloseSlideType, 0.0f, float(b.cameraLimitOffset) + b.object->pos.y + kBoundsDrop, edge, none,
                0);
}

void ringPass(CFinalBoss& b) { gmBossFinalRingPass(b); }

// 1: a considered player at or above the trigger height in state 101 or 54.
void introWait(CFinalBoss& b) {
  // The trigger height is relative to the boss object. Until a player qualifies the function
  // returns without calling Next, so the row runner calls it again on each step.
  const float line = float(b.triggerHeight) + b.object->pos.y;
  bool go = false;
  for (int32_t s = 0; s < (bothTakePart() ? 2 : 1); ++s) {
    const GM_PLY_WORK* p = player(s);
    if (p && p->obj.pos.y <= line && inList(p->state, kStartStates, 2)) go = true;
  }
  if (!go) return;
  b.Post(kFinalKeyFigure, 2);
  if (GM_OBJ_WORK* body = bodyObj(b)) body->pos.z = kIntroBodyZ;
  for (int32_t s = 0; s < 2; ++s) {
    GM_PLY_WORK* p = player(s);
    if (!p) continue;
    p->status |= kIntroPlyStatus;
    p->extra |= kPlyInScene;
    p->obj.moveFlags &= ~kPlyNoGravity;
    gmPlyAiHold(p);
    // A paired player ends the loop before the hold call, so neither it nor a later slot is held
    // here; each4 catches players who still need holding.
    if (p->mode & kPlyPaired) break;
    if (!inList(p->state, kNoHoldStates, 3) && bodyObj(b)) gmPlyFinalBossHold(p, bodyObj(b));
  }
  gmCameraMgr.flags |= kGmCamMgrRange | kGmCamMgrRangeFollows;
  gmCameraSetZoomRange(kZoomClose, kZoomClose);
  gmCameraSetZoomTarget(kZoomClose, kZoomClose);
  gmGmkSpawnCameraLimit(kArenaCode);
  b.Next(0);
}

// 2: a player has climbed to the camera limit.
void introGate(CFinalBoss& b) {
  // Same polling scheme as introWait, but either player slot can open the gate, whatever the
  // player's state.
  const float line = float(b.cameraLimitOffset) + b.object->pos.y;
  bool go = false;
  for (int32_t s = 0; s < 2; ++s) {
    const GM_PLY_WORK* p = player(s);
    if (p && p->obj.pos.y <= line) go = true;
  }
  if (!go) return;
  if (!gmGmkGravityLive()) gmGmkGravityGet();
  if (gmRingWork) gmRingWork->depth = 0.0f;
  cameraHold(true);
  for (int32_t s = 0; s < 2; ++s) {
    if (GM_PLY_WORK* p = player(s)) {
      p->obj.speed.y = 0.0f;
      p->obj.accel.y = 0.0f;
    }
  }
  // The ring manager stays frozen until end21 clears this flag; the camera hold above ends
  // earlier, in each20.
  if (gmRingWork) gmRingWork->flags |= kRingMgrFrozen;
  b.Next(120);
}

void frame320(CFinalBoss& b) { gmBossFinalFrameBody(b, 320.0f); }
void frameM60(CFinalBoss& b) { gmBossFinalFrameBody(b, -60.0f); }
void frame0(CFinalBoss& b) { gmBossFinalFrameBody(b, 0.0f); }

void end3(CFinalBoss& b) {
  const GM_PLY_WORK* p1 = player(0);
  GM_PLY_WORK* p2 = player(1);
  if (p1 && (p1->mode & kPlyPaired) && p2) p2->mode |= kPlyPairPartner;
  b.Next(60);
}

// Repeats the hold on every step of this row, so a player who has left states 200 and 57 is caught
// again while the body is being framed.
void each4(CFinalBoss& b) {
  for (int32_t s = 0; s < 2; ++s) {
    GM_PLY_WORK* p = player(s);
    if (p && !inList(p->state, kHeldStates, 2) && bodyObj(b)) gmPlyFinalBossHold(p, bodyObj(b));
  }
  frameM60(b);
}
void end4(CFinalBoss& b) { b.Next(60); }

void end5(CFinalBoss& b) {
  // Undoes the motion freeze set by StartIntro. The texture animation stays stopped until end7.
  if (GM_MODEL* m = bodyModel(b)) m->motionSpeed[0] = m->motionSpeed[1] = 1.0f;
  b.Next(260);
}

void each6(CFinalBoss& b) {
  // The row starts at 260 and counts down, so 257 is its fourth step. Both parts have been hidden
  // since StartIntro.
  if (b.timer == 257) {
    b.Show(kFinalKeyFigure, true);
    b.Show(kFinalKeyCore, true);
  }
}
void end6(CFinalBoss& b) {
  // Event 3 follows the event 2 posted in introWait, which moves the figure from its state 2 to
  // state 3.
  b.Post(kFinalKeyFigure, 3);
  b.Next(260);
}

void each7(CFinalBoss& b) {
  // Counting down from 260, these are the 201st and 211th steps of the row.
  if (b.timer == 60 || b.timer == 50) gmBossFinalStreak(bodyPos(b));
}
void end7(CFinalBoss& b) {
  b.Post(kFinalKeyBody, 3);
  if (GM_MODEL* m = bodyModel(b)) m->texAnimSpeed = 1.0f;
  b.Next(100);
}

void end8(CFinalBoss& b) { b.Next(0); }

void end9(CFinalBoss& b) {
  for (int32_t k = kFinalKeyRing4; k <= kFinalKeyRing6; ++k) {
    // The speed is stored before event 1 is posted to the same ring. Ring 4 gets 25, while rings 5
    // and 6 get 65535.
    if (CFinalRing* r = b.Ring(k)) r->flyInSpeed = k == kFinalKeyRing4 ? kRing4FlyIn : kRingAtOnce;
    b.Post(k, 1);
  }
  b.Next(300);
}

void each10(CFinalBoss& b) {
  // Only ring 4 appears here; rings 5 and 6 stay hidden until end14.
  if (b.timer == 297) b.Show(kFinalKeyRing4, true);
}
void end10(CFinalBoss& b) {
  for (int32_t k = kFinalKeyRing4; k <= kFinalKeyRing6; ++k) b.Post(k, 2);
  b.Next(60);
}

// Ring 4 lights every segment once, with a rest row after it.
void end11(CFinalBoss& b) {
  if (CFinalRing* r = b.Ring(kFinalKeyRing4)) {
    // Clearing the whole pattern first leaves row 1 as the rest row, since only row 0 is filled
    // below. StartFight later overwrites this pattern and both times.
    r->pattern = CFinalPattern{};
    r->pattern.rowCount = 2;
    for (int32_t i = 0; i < 12; ++i) r->pattern.rows[0][i] = 1;
    std::memset(r->breakList, 0, sizeof r->breakList);
    r->warningTime = 5;
    r->activeTime = 60;
  }
  b.Post(kFinalKeyRing4, 8);
  b.Next(20);
}

void end12(CFinalBoss& b) {
  const GM_VEC3 p = bodyPos(b);
  bodyMoveTo(b, p.x, p.y, 20.0f, 80);
  // The wait is three steps longer than the 80 given to the move; end14 and end16 likewise pair 10
  // with 13.
  b.Next(83);
}

void end13(CFinalBoss& b) {
  b.Post(kFinalKeyRing4, 3);
  b.Next(20);
}

void end14(CFinalBoss& b) {
  b.Show(kFinalKeyRing5, true);
  b.Show(kFinalKeyRing6, true);
  const GM_VEC3 p = bodyPos(b);
  // This move adds 50 to y and end16 adds 58; end18 takes off 108, which cancels both.
  bodyMoveTo(b, p.x, p.y + 50.0f, -600.0f, 10);
  gsSndPlayCue(nullptr, "k2_BossF_17", 0);
  b.Next(13);
}

void end15(CFinalBoss& b) { b.Next(20); }

void end16(CFinalBoss& b) {
  const GM_VEC3 p = bodyPos(b);
  bodyMoveTo(b, p.x, p.y + 58.0f, -1450.0f, 10);
  gsSndPlayCue(nullptr, "k2_BossF_17", 0);
  b.Next(13);
}

void end17(CFinalBoss& b) {
  ringsSettle(b, 3);
  const GM_OBJ_WORK* r5 = b.PartObject(kFinalKeyRing5);
  // The drop point is measured from ring 5, or from the body if that ring has no object.
  const GM_VEC3 at = r5 ? r5->pos : bodyPos(b);
  const float point[3] = {at.x, at.y + kDropLift, at.z};
  for (int32_t s = 0; s < 2; ++s) {
    if (GM_PLY_WORK* p = player(s)) {
      gmPlyFinalBossDrop(p, point, kDropSpeed);
      setLane(p, false);
    }
  }
  b.Next(20);
}

void end18(CFinalBoss& b) {
  const GM_VEC3 p = bodyPos(b);
  bodyMoveTo(b, p.x, p.y - 108.0f, -120.0f, 80);
  b.Next(20);
}

void end19(CFinalBoss& b) {
  static const QX_VECTOR kDirs[3] = {{1.0f, 1.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}};
  ringsSpread(b, kDirs);
  b.Next(30);
  spawnBounds(b, kBoundsBottom);
}

void each20(CFinalBoss& b) {
  ringPass(b);
  // The row starts at 30, so the camera is released on its sixth step.
  if (b.timer == 25) cameraHold(false);
}
void end20(CFinalBoss& b) {
  ringsSettle(b, 0);
  b.Next(60);
}

// Hands control back to the players and starts the fight. It calls StartFight instead of Next, so
// the row index never runs past the end of kIntroRows.
void end21(CFinalBoss& b) {
  for (int32_t s = 0; s < 2; ++s) {
    GM_PLY_WORK* p = player(s);
    if (!p) continue;
    p->status &= ~kPlyHeld;
    if (p->kind == 1) p->extra |= kPlyPartnerResume;
    gmPlyAiResume(p);
  }
  // A second loop, so both players still carry kPlyInScene while gmPlyAiResume runs for either of
  // them.
  for (int32_t s = 0; s < 2; ++s)
    if (GM_PLY_WORK* p = player(s)) p->extra &= ~kPlyInScene;
  if (gmRingWork) gmRingWork->flags &= ~kRingMgrFrozen;
  gmCameraMgr.lockMode = kFollowBoss;
  b.StartFight();
}

// The order is the script: Next only steps forward by one. A null first entry makes the row a
// plain wait, or a poll when its timer is 0. The numbers at the side count from 1, while the row
// member counts from 0.
constexpr CFinalBoss::Row kIntroRows[] = {
    {nullptr, introWait},  // 1
    {nullptr, introGate},  // 2
    {frame320, end3},      // 3
    {each4, end4},         // 4
    {frame0, end5},        // 5
    {each6, end6},         // 6
    {each7, end7},         // 7
    {nullptr, end8},       // 8
    {nullptr, end9},       // 9
    {each10, end10},       // 10
    {nullptr, end11},      // 11
    {nullptr, end12},      // 12
    {nullptr, end13},      // 13
    {nullptr, end14},      // 14
    {nullptr, end15},      // 15
    {nullptr, end16},      // 16
    {nullptr, end17},      // 17
    {ringPass, end18},     // 18
    {ringPass, end19},     // 19
    {each20, end20},       // 20
    {ringPass, end21},     // 21
};

// --- the attack cycle's tables, by row 8 - hits left and ring ---

constexpr int32_t kReverseIntervals[3] = {480, 3000, 1200};
constexpr int32_t kLastReverseInterval = 1200;
// The first entry, for 8 hits left, is 0 and goes with a pattern row in which all three rings are
// empty.
constexpr int32_t kActiveTimes[8] = {0, 90, 90, 60, 60, 60, 45, 30};
constexpr int32_t kLongCycle = 65535, kShortCycle = 1800;
constexpr int32_t kShieldFromHits = 3;
constexpr int32_t kAttackLead = 300;
constexpr int32_t kWarningTime = 120;
constexpr int32_t kShieldQuiet = 300;

// Rows of segment indices, -1 ending each; a pattern lists up to four.
struct PatternSpec {
  int32_t rows;
  // 31 entries hold the 30 segments of the largest ring plus the closing -1.
  int32_t idx[4][31];
};
#define END -1
// Segment counts of rings 4, 5 and 6, in that order; fillFlags uses them as its limit.
constexpr int32_t kSegs[3] = {12, 20, 30};
constexpr PatternSpec kNone{0, {}};
// Indexed by 8 - hits left, then by ring 4 to 6. With 3 hits left, row 5 applies: ring 4 is empty
// and rings 5 and 6 have one row each. Each list needs its END, because unused entries are zero
// and would read as segment 0.
constexpr PatternSpec kPatterns[8][3] = {
    {kNone, kNone, kNone},
    {{1, {{0, 3, 6, 9, END}}},
     {1, {{0, 4, 8, 12, 16, END}}},
     {1, {{0, 3, 6, 9, 12, 15, 18, 21, 24, 27, END}}}},
    {{3, {{0, 3, 6, 9, END}, {1, 4, 7, 10, END}, {2, 5, 8, 11, END}}},
     {4, {{0, 4, 8, 12, 16, END}, {1, 5, 9, 13, 17, END}, {2, 6, 10, 14, 18, END}, {3, 7, 11, 15, 19, END}}},
     {3,
      {{0, 3, 6, 9, 12, 15, 18, 21, 24, 27, END},
       {1, 4, 7, 10, 13, 16, 19, 22, 25, 28, END},
       {2, 5, 8, 11, 14, 17, 20, 23, 26, 29, END}}}},
    {{2, {{0, 1, 4, 5, 8, 9, END}, {2, 3, 6, 7, 10, 11, END}}},
     {1, {{0, 1, 2, 3, 5, 6, 7, 8, 10, 11, 12, 13, 15, 16, 17, 18, END}}},
     kNone},
    {{1, {{2, 3, 4, 5, 6, 7, 8, 9, 10, 11, END}}},
     {2, {{0, 2, 4, 6, 8, 10, 12, 14, 16, 18, END}, {1, 3, 5, 7, 9, 11, 13, 15, 17, 19, END}}},
     kNone},
    {kNone, {1, {{0, 1, 6, 7, 13, 14, 19, END}}}, {1, {{0, 3, 6, 9, 12, 15, 18, 21, 24, 27, END}}}},
    {kNone,
     {2, {{0, 1, 6, 7, 13, 14, 19, END}, {3, 4, 9, 10, 11, 16, 17, END}}},
     {1, {{0, 3, 6, 9, 12, 15, 18, 21, 24, 27, END}}}},
    {{2, {{0, 1, 4, 5, 8, 9, END}, {2, 3, 6, 7, 10, 11, END}}}, {1, {{0, 1, 6, 7, 13, 14, 19, END}}}, kNone},
};
// Ring 5 only, for 3 or 2 hits left. At 2 hits these six segments are exactly the ones its two
// pattern rows leave out; likewise kBreak1 holds the 13 segments left out by the single row at 1
// hit.
constexpr int32_t kBreak32[] = {2, 5, 8, 12, 15, 18, END};
constexpr int32_t kBreak1[] = {2, 3, 4, 5, 8, 9, 10, 11, 12, 15, 16, 17, 18, END};
#undef END

// Turns an index list into 0/1 flags. All flags are cleared first, so nothing survives from an
// earlier list; a list of just -1 yields all zeros. Indices at or above the limit are ignored.
void fillFlags(int32_t* flags, const int32_t* idx, int32_t limit) {
  for (int32_t i = 0; i < kGmBossFinalPatternFlags; ++i) flags[i] = 0;
  for (; *idx >= 0; ++idx)
    if (*idx < limit) flags[*idx] = 1;
}

}  // namespace

void CFinalBoss::Begin(const Row* r, int32_t t) {
  rows = r;
  row = 0;
  timer = t;
  step = gmBossFinalRunRows;
}

// Called from a row's end function to move on. An end function that returns without it is run
// again on the next step, which is how the first two intro rows wait.
void CFinalBoss::Next(int32_t t) {
  ++row;
  timer = t;
}

void gmBossFinalRunRows(CFinalBoss& b) {
  if (!b.rows) return;
  const CFinalBoss::Row& r = b.rows[b.row];
  // With a timer of 60, each sees 60 down to 1, and end runs in the same step as the last each.
  // With 0, each is skipped and end runs at once. At most one row is handled per step, so even
  // Next(0) costs a step.
  if (b.timer > 0) {
    if (r.each) r.each(b);
    --b.timer;
  }
  if (b.timer <= 0 && r.end) r.end(b);
}

// Puts the parts into their opening condition, hidden or frozen, and starts the row table. The
// table's rows undo this piece by piece: end5 and end7 unfreeze the body, and each6, each10 and
// end14 show the parts.
void CFinalBoss::StartIntro() {
  SetPhase(kFinalPhaseIntro);
  timer = 0;
  Post(kFinalKeyFigure, 1);
  Show(kFinalKeyFigure, false);
  Show(kFinalKeyCore, false);
  Post(kFinalKeyBody, 2);
  if (GM_MODEL* m = bodyModel(*this)) {
    m->motionSpeed[0] = m->motionSpeed[1] = 0.0f;
    m->texAnimSpeed = 0.0f;
  }
  for (int32_t k = kFinalKeyRing4; k <= kFinalKeyRing6; ++k) {
    if (CFinalRing* r = Ring(k)) r->gatherTime = 1;
    Post(k, 5);
    Show(k, false);
  }
  spawnBounds(*this, kBoundsTop);
  Begin(kIntroRows, 0);
}

// Sets up one attack cycle from the hits left: interval, length, shield, ring patterns. The count
// is clamped to 1 at the least, so 0 hits left uses the same last table row as 1 and the index
// stays in range.
void CFinalBoss::StartFight() {
  const uint32_t r = gmRand() % 3u;
  const int32_t h = hitsLeft < 1 ? 1 : (hitsLeft > kGmBossFinalHits ? kGmBossFinalHits : hitsLeft);
  const int32_t at = kGmBossFinalHits - h;
  reverseInterval = h == 1 ? kLastReverseInterval : kReverseIntervals[r];
  // Above 3 hits the cycle is 65535 steps with no shield; from 3 down it is 1800 with the shield
  // cycle on.
  cycleLength = h > kShieldFromHits ? kLongCycle : kShortCycle;
  shieldCycle = h <= kShieldFromHits ? 1 : 0;
  Post(kFinalKeyFigure, 1);
  Post(kFinalKeyCore, 0);
  SetRequests(kFinalKeyBody, kGmBossFinalBodyShieldCycle, shieldCycle != 0);
  // Stored before event 7 is posted to the body. A short cycle gives 1800 - 300 = 1500.
  if (CFinalBody* body = Body()) body->attackTime = cycleLength - kAttackLead;
  Post(kFinalKeyBody, 7);
  for (int32_t i = 0; i < 3; ++i) {
    if (CFinalRing* ring = Ring(kFinalKeyRing4 + i)) {
      const PatternSpec& spec = kPatterns[at][i];
      ring->pattern = CFinalPattern{};
      ring->pattern.rowCount = spec.rows;
      // The loop variable hides the member of the same name, so the controller's row is untouched.
      for (int32_t row = 0; row < spec.rows; ++row) fillFlags(ring->pattern.rows[row], spec.idx[row], kSegs[i]);
      const bool breaks = i == 1 && (h == 3 || h == 2 || h == 1);
      static constexpr int32_t kEmpty[] = {-1};
      fillFlags(ring->breakList, breaks ? (h == 1 ? kBreak1 : kBreak32) : kEmpty, kSegs[i]);
      ring->warningTime = kWarningTime;
      ring->activeTime = kActiveTimes[at];
    }
    // Posted after the ring's pattern and times are filled in, so they are ready when the event is
    // handled.
    Post(kFinalKeyRing4 + i, 8);
  }
  // An already requested shield is left running, and its frame counter is not reset.
  if (shieldCycle && !(Requests(kFinalKeyCore) & kGmBossFinalCoreShieldReq)) {
    if (CFinalCore* core = Core()) {
      core->frameCounter = 0;
      core->SetRequests(kGmBossFinalCoreShieldReq, true);
      gmBossFinalShieldOn(core);
    }
  }
  // The fight step counts this timer up from 0, whereas the row runner counts it down.
  timer = 0;
  SetPhase(kFinalPhaseAttack);
  rows = nullptr;
  step = gmBossFinalFightStep;
}

// One step of the attack cycle. The core hit is tested before the timeout, so a hit on the final
// step still counts as a hit. Either one hands over to its own start method and returns, so no
// shield or reverse is issued after it.
void gmBossFinalFightStep(CFinalBoss& b) {
  ++b.timer;
  gmBossFinalRingPass(b);
  if (b.Requests(kFinalKeyCore) & kGmBossFinalCoreHit) {
    b.StartCoreHit();
    return;
  }
  // The comparison is strict, so a cycle of 1800 times out on step 1801.
  if (b.timer > b.cycleLength) {
    b.StartTimeout();
    return;
  }
  CFinalCore* core = b.Core();
  // Raises the shield again once the core's frame counter has passed 300 with no shield request
  // pending. Resetting the counter starts the next quiet spell.
  if (b.shieldCycle && core && core->frameCounter > kShieldQuiet && !(core->Requests() & kGmBossFinalCoreShieldReq)) {
    core->frameCounter = 0;
    core->SetRequests(kGmBossFinalCoreShieldReq, true);
    gmBossFinalShieldOn(core);
  }
  // The test for a positive interval also guards the modulo against zero. In a short cycle, 480
  // fires at 480, 960 and 1440, 1200 fires once, and 3000 never fires before the timeout.
  if (b.reverseInterval > 0 && b.timer % b.reverseInterval == 0)
    for (int32_t k = kFinalKeyRing4; k <= kFinalKeyRing6; ++k) b.Post(k, 9);
}

}  // namespace gm::boss
