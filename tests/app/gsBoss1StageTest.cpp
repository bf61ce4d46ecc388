// Boss1 in its own stage (stage 3), played as a player plays it
// (tests/app/gsBossStageRun.h): from the stage start, by pad input alone.
// The plans look at what a player sees: where the lead, the boss's body and
// its chain's tip are; they never call into the boss nor write its state.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "game/bosses/boss1/gmBoss1.h"
#include "game/bosses/common/gmBossObj.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/play/gmRing.h"
#include "game/objects/gmEvtLayer.h"
#include "game/objects/gmHitBox.h"
#include "game/objects/gmMapColl.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmStageObj.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/base/gmPlyWork.h"
#include "platform/plSaveFile.h"
#include "tests/app/gsBossMidStageFixture.h"
#include "tests/app/gsBossStageRun.h"
#include "tests/support/worlds/gmBoss1Fixture.h"

namespace {

constexpr int kMb1Stage = 3;

// Boss1's stage object right of the arena's middle: the body sinks there
// and walks in to the arena's left.
BossMidStage mb1Stage(bool rings = true) {
  return BossMidStage{.row = 0,
                      .stageType = kGmBoss1StageType,
                      .bossX = kMidArenaL + 300,
                      .bossY = 128,
                      .rings = rings};
}

GM_OBJ_WORK* mb1Ctrl() { return bossFind(kGmBoss1StageType); }
GM_OBJ_WORK* mb1Body() {
  GM_OBJ_WORK* c = mb1Ctrl();
  return c ? gmObjGet(gmBoss1Stage(c)->body) : nullptr;
}
int32_t mb1State() {
  GM_OBJ_WORK* b = mb1Body();
  return b ? gmBoss1Body(b)->state : -1;
}
int32_t mb1HitPoints() {
  GM_OBJ_WORK* c = mb1Ctrl();
  return c ? gmBoss1Stage(c)->hitPoints : -1;
}

// A box's world rectangle.
struct Mb1Rect {
  float x0, y0, x1, y1;
  float cx() const { return (x0 + x1) * 0.5f; }
};
Mb1Rect mb1Rect(const GM_HIT_BOX& b) {
  int32_t x, y, z;
  uint16_t w, h, d;
  gmHitBoxGetMin(&b, &x, &y, &z);
  gmHitBoxGetSize(&b, &w, &h, &d);
  return {float(x), float(y), float(x + w), float(y + h)};
}

// The chain's tip: the striking box of the part that hangs from the body
// (none: null).
const GM_HIT_BOX* mb1Tip() {
  GM_OBJ_WORK* b = mb1Body();
  GM_OBJ_WORK* s = b ? gmObjGet(gmBoss1Body(b)->pieces[1]) : nullptr;
  return s ? &gmStageObj(s)->box[1] : nullptr;
}

std::string mb1Trace() {
  const GM_PLY_WORK* p = gmPlyOfSlot(0);
  const GM_OBJ_WORK* b = mb1Body();
  const GM_HIT_BOX* tip = mb1Tip();
  const Mb1Rect t = tip ? mb1Rect(*tip) : Mb1Rect{};
  char s[300];
  std::snprintf(s, sizeof s,
                "view %.0f,%.0f+%d,%d lead %.0f,%.0f state %d rings %d, body %.0f,%.0f state %d hp %d, tip %.0f..%.0f,%.0f..%.0f",
                double(gmObjSys.scroll.view[0]), double(gmObjSys.scroll.view[1]), int(gmObjSys.viewW), int(gmObjSys.viewH),
                double(p->obj.pos.x), double(p->obj.pos.y), int(p->state), int(gmRingCount),
                b ? double(b->pos.x) : 0.0, b ? double(b->pos.y) : 0.0, mb1State(), mb1HitPoints(), double(t.x0),
                double(t.x1), double(t.y0), double(t.y1));
  return s;
}

// Up to the arena, past the closing bounds, waiting right of the body's
// walk-in until the fight starts.
void mb1Approach(BossPad& pad, GM_PLY_WORK* p) {
  pad.toward(p->obj.pos.x, float(kMidArenaL + 360), 12.0f);
}

// The jump attacks land at the arena's left + 176 or + 208 by the side the
// body jumps from; a player standing at + 192 is under the body either way.
constexpr float kMb1LandingX = float(kMidArenaL + 192);

// After the defeat: on to the capsule, once it is there to be seen (right
// until then), and up onto its switch.
void mb1ToCapsule(BossPad& pad, GM_PLY_WORK* p) {
  const GM_OBJ_WORK* capsule = bossFind(kGmGmkCapsuleType);
  bossPadToCapsule(pad, p, capsule ? capsule->pos.x : p->obj.pos.x + 200.0f);
}

// The fight: beside the body on the side away from the chain's tip, a jump
// whenever the body can be hurt (it is not flashing from a hit, nor in its
// jump), drifting onto it.
void mb1Fight(BossPad& pad, GM_PLY_WORK* p) {
  const int32_t s = mb1State();
  GM_OBJ_WORK* b = mb1Body();
  if (s >= 7 || (!b && mb1Ctrl() && gmBoss1Stage(mb1Ctrl())->hitPoints == 0)) {
    mb1ToCapsule(pad, p);
    return;
  }
  if (!b || s < 3) {
    mb1Approach(pad, p);
    return;
  }
  const GM_HIT_BOX* tip = mb1Tip();
  const float bx = b->pos.x;
  const float side = tip && mb1Rect(*tip).cx() > bx ? -1.0f : 1.0f;
  const float x = p->obj.pos.x;
  if (!gmPlyOnGround(p)) {
    pad.toward(x, bx + side * 20.0f, 2.0f);
    return;
  }
  const bool open = !(gmStageObj(b)->box[0].flags & kGmHitDisabled) && !(gmBossStatus(b) & kGmBoss1NoHurt);
  if (pad.toward(x, bx + side * 34.0f, 6.0f) && open) pad.jump();
}

// The fight as above until the boss turns to its jump attacks (3 hits
// left); then the lead stands where the jumps land and jumps no more.
void mb1StandUnderTheJumps(BossPad& pad, GM_PLY_WORK* p) {
  const int32_t hp = mb1HitPoints();
  if (hp < 0 || hp > 3) {
    mb1Fight(pad, p);
    return;
  }
  if (gmPlyOnGround(p)) pad.toward(p->obj.pos.x, kMb1LandingX, 3.0f);
}

// A life lost, and the frame the lead dies: whether it is inside the
// boss's striking box `struck` says, above the fall-out line, in time.
void mb1WatchTheLife(bool (*struck)(), const char* box) {
  static int32_t lives = -1;
  if (lives >= 0 && gmMainState.lives < lives) bossRecord("a life lost");
  lives = gmMainState.lives;
  static bool died = false;
  const GM_PLY_WORK* p = gmPlyOfSlot(0);
  if (p->state != 23 || died) return;
  died = true;
  const bool fallOut = p->obj.pos.y >= float(gmMapColl.pixelHeight - 528);
  bossRecord(std::string("the lead died ") + (struck() ? std::string("in ") + box : "elsewhere") + ", " +
             (fallOut ? "fallen out" : "on the floor") + ", " + (gmActTime > 35999 ? "out of time" : "in time"));
}

class Boss1StageRun : public BossStageRun {
 protected:
  void SetUp() override {
    BossStageRun::SetUp();
    gBossTrace = mb1Trace;
  }

  // The fight won by pad and the act cleared at the capsule.
  void beatenAndTheCapsuleClearsTheAct(const BossMidStage& st) {
    bossStageWrite(cwd.path(), kMb1Stage, bossMidMap(st), bosstest::boss1Archive());
    gBossPlay = mb1Fight;
    gBossWatch = [] {
      static int32_t hp = -1;
      const int32_t now = mb1HitPoints();
      if (now >= 0 && hp >= 0 && now < hp) bossRecord("hit, " + std::to_string(now) + " left");
      if (now >= 0) hp = now;
      const int32_t s = mb1State();
      if (s == 3 || s == 5 || s == 7 || s == 8) bossRecordOnce("boss state " + std::to_string(s));
      if (gmPlyOfSlot(0)->state == 23) bossRecordOnce("the lead died");
    };
    const std::string next = "scene 5 dmSaveScene (from 6, exit code 0)";
    ASSERT_EQ(run(kMb1Stage, next, 600, 12000), 0) << events() << output;
    const std::vector<std::string> want = {"scene 1 gsSysInitScene (from 0, exit code 0)",
                                           "scene 6 gmGameStart (from 1, exit code 5)",
                                           "stage 3 start",
                                           "boss state 3",
                                           "hit, 7 left",
                                           "hit, 6 left",
                                           "hit, 5 left",
                                           "hit, 4 left",
                                           "hit, 3 left",
                                           "boss state 5",
                                           "hit, 2 left",
                                           "hit, 1 left",
                                           "hit, 0 left",
                                           "boss state 7",
                                           "boss state 8",
                                           "act cleared",
                                           "result screen started",
                                           next};
    EXPECT_EQ(milestones(), want) << events() << output;
  }
};

TEST_F(Boss1StageRun, BeatenByPadTheBossLeavesAndTheCapsuleClearsTheAct) {
  beatenAndTheCapsuleClearsTheAct(mb1Stage());
}

// The capsule close behind the arena, on a map that ends soon after it: the
// boss's exit opens the right bound while the view is held against it. The
// bound leaves the camera's view at once and is set at the map's edge, and
// the view, no longer held, jumps some 90 units toward the lead; an object
// placed within that jump's reach of the bound (300 past it) is passed over
// and never made, so the act places its capsule beyond it.
TEST_F(Boss1StageRun, TheCapsuleRightBehindTheArenaIsThereOnceTheBoundOpens) {
  BossMidStage st = mb1Stage();
  st.capsuleX = kMidArenaR + 450;
  st.mapW = 40;
  beatenAndTheCapsuleClearsTheAct(st);
}

// The boss wins: the lead, without a ring, plays the fight down to the
// jump attacks and then stands where the body lands. The body comes down on
// it: the lead dies in the first frame its body box meets the body's
// striking box, high above the fall-out line and long before the clock runs
// out, and the act starts again with a life fewer.
TEST_F(Boss1StageRun, TheJumpAttackLandsOnALeadStandingUnderItAndALifeIsLost) {
  bossStageWrite(cwd.path(), kMb1Stage, bossMidMap(mb1Stage(false)), bosstest::boss1Archive());
  gBossPlay = mb1StandUnderTheJumps;
  gBossWatch = [] {
    if (mb1State() == 5) bossRecordOnce("boss state 5");
    mb1WatchTheLife(
        [] {
          GM_OBJ_WORK* b = mb1Body();
          return b && mb1State() == 5 && bossBoxesMeet(gmPlyOfSlot(0)->box[kGmPlyBoxBody], gmStageObj(b)->box[1]);
        },
        "the body's striking box");
  };
  const std::string again = "scene 6 gmGameStart (from 6, exit code 1)";
  ASSERT_EQ(run(kMb1Stage, again, 600, 8000), 0) << events() << output;
  const std::vector<std::string> want = {"scene 1 gsSysInitScene (from 0, exit code 0)",
                                         "scene 6 gmGameStart (from 1, exit code 5)",
                                         "stage 3 start",
                                         "boss state 5",
                                         "the lead died in the body's striking box, on the floor, in time",
                                         "a life lost",
                                         again};
  EXPECT_EQ(milestones(), want) << events() << output;
}

// The boss wins, the lead not fighting: without a ring it walks into the
// arena and stands in the body's way. With a chain whose tip hangs down to
// the floor (the usual test chain hangs below it), the tip sweeps over the
// lead as the body advances: the lead dies in the first frame its body box
// meets the tip's striking box, and the act starts again with a life fewer.
TEST_F(Boss1StageRun, TheChainsTipSweepsALeadStandingInTheArenaAndALifeIsLost) {
  bossStageWrite(cwd.path(), kMb1Stage, bossMidMap(mb1Stage(false)), bosstest::boss1Archive(14, {0, 0, 0}, 3.2f));
  gBossPlay = [](BossPad& pad, GM_PLY_WORK* p) {
    if (p->obj.pos.x < float(kMidCloseX + 20)) pad.hold(kPlPadRight);  // past the closing bounds
    else if (gmPlyOnGround(p)) pad.toward(p->obj.pos.x, float(kMidArenaL + 200), 3.0f);
  };
  gBossWatch = [] {
    if (mb1State() == 3) bossRecordOnce("boss state 3");
    mb1WatchTheLife(
        [] {
          const GM_HIT_BOX* tip = mb1Tip();
          return tip && bossBoxesMeet(gmPlyOfSlot(0)->box[kGmPlyBoxBody], *tip);
        },
        "the chain's tip");
  };
  const std::string again = "scene 6 gmGameStart (from 6, exit code 1)";
  ASSERT_EQ(run(kMb1Stage, again, 600, 6000), 0) << events() << output;
  const std::vector<std::string> want = {"scene 1 gsSysInitScene (from 0, exit code 0)",
                                         "scene 6 gmGameStart (from 1, exit code 5)",
                                         "stage 3 start",
                                         "boss state 3",
                                         "the lead died in the chain's tip, on the floor, in time",
                                         "a life lost",
                                         again};
  EXPECT_EQ(milestones(), want) << events() << output;
}

}  // namespace
