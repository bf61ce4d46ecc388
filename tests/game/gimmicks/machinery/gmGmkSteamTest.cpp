// Steam jets in the gimmick test world: the place in the cycle taken from the
// stage's frame counter, the cycle's trace, the push on the lead alone, the
// reach by size, and the cut-scene scripts' hold and restart.
#include <gtest/gtest.h>

#include <string>

#include "game/gimmicks/machinery/gmGmkSteam.h"
#include "game/manager/base/gmMain.h"
#include "tests/support/worlds/gmGmkWorld.h"

namespace gmktest {
namespace {

constexpr float kJetX = 1000.0f;
constexpr float kJetY = kGmkStandY + 40.0f;

GmkRec steamRec(int d, uint8_t period, uint16_t flags = 0, uint8_t lock = 0, uint8_t speed = 0) {
  GmkRec r;
  r.type = uint16_t(kGmGmkSteamType + d);
  r.x = kJetX;
  r.y = kJetY;
  r.flags = flags | 0x800;  // never culled: the players stand elsewhere
  r.p[1] = lock;
  r.p[2] = speed;
  r.p[3] = period;  // x 2 frames
  return r;
}

class GmkSteamTest : public GmkWorld {
 protected:
  // Spawned with the stage frame counter at `frame`, its set-up run.
  GM_OBJ_WORK* jetAt(const GmkRec& r, int32_t frame) {
    put(0, 600.0f);
    GM_OBJ_WORK* o = spawn(r);
    if (!o) return nullptr;
    gmStageFrame = frame;
    gmGmkSteamSetUp(o);
    return o;
  }
  static char phase(const GM_OBJ_WORK* o) {
    if (o->main2 == gmGmkSteamBlowStep) return 'B';
    if (o->main2 == gmGmkSteamPauseStep) return o->pos.x != kJetX || o->pos.y != kJetY ? 'S' : 'P';
    return '?';
  }
};

TEST_F(GmkSteamTest, TakesItsPlaceInTheCycleFromTheFrameCounter) {
  struct Case {
    const char* what;
    uint8_t p9;
    int32_t frame;
    char state;
    int16_t timer;  // after the state's first step, run at once
  };
  // Period 120: cycle 180.
  const Case cases[] = {
      {"h 60: the pause ends at once", 60, 60, 'B', 119},
      {"h 100: pause with 80 to go", 60, 100, 'P', 81},
      {"h 179: the pause's first frame", 60, 179, 'P', 2},
      {"h 30: blowing, half the blow left", 60, 30 + 180, 'B', 58},
      {"h 0: the blow ends at once", 60, 180 * 3, 'P', 1},
  };
  begin(31);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GM_OBJ_WORK* o = jetAt(steamRec(0, c.p9), c.frame);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(phase(o), c.state);
    EXPECT_EQ(gmGmkWork<GM_GMK_STEAM>(o)->timer, c.timer);
    EXPECT_EQ((o->flags & kGmObjDefeated) != 0, c.state == 'P') << "no hits while pausing";
    kill(gmObjHandle(o));
  }
}

TEST_F(GmkSteamTest, ACycleBlowsSixtyFramesThenWarnsInTheLastQuarter) {
  begin(31);
  // Period 120 (cycle 180); h 60 starts a blow at once, timer 119.
  GM_OBJ_WORK* o = jetAt(steamRec(0, 60), 60);
  ASSERT_NE(o, nullptr);
  restart();
  std::string trace;
  int firstPuff = -1;
  for (int f = 0; f < 180; ++f) {
    step();
    trace += phase(o);
    if (firstPuff < 0 && !lines("eff c 92").empty()) firstPuff = f;
  }
  // 59 more frames of blow (timer down by 2), then the pause counts up
  // from 1: quiet to 89, the warning shake from 90 (a shake offset of
  // (0, 0) reads as quiet), the next blow at 120.
  EXPECT_EQ(trace.substr(0, 59), std::string(59, 'B'));
  EXPECT_EQ(trace.substr(59, 89), std::string(89, 'P'));
  EXPECT_NE(trace.substr(148, 30).find('S'), std::string::npos);
  EXPECT_EQ(trace.substr(178), "BB");
  // Three warning puffs from the warning's first frame; the steam effect of
  // the medium size for the new blow.
  EXPECT_EQ(firstPuff, 148);
  EXPECT_EQ(lines("eff c 92").size() % 3, 0u);
  EXPECT_EQ(lines("eff c 94").size(), 1u);
}

TEST_F(GmkSteamTest, AShortPeriodNeverEndsItsFirstBlow) {
  begin(31);
  GM_OBJ_WORK* o = jetAt(steamRec(0, 20), 59);  // period 40, h 59: timer 39
  ASSERT_NE(o, nullptr);
  steps(400);
  EXPECT_EQ(o->main2, gmGmkSteamBlowStep);
}

TEST_F(GmkSteamTest, PushesTheLeadAlongTheBlowWithOneCuePerContact) {
  struct Case {
    const char* what;
    int d;
    uint8_t lock, speed;
    float px, py;
    const char* line;
  };
  const Case cases[] = {
      {"up, speed 0 gives 15", 0, 5, 0, kJetX, kGmkStandY, "ply steamPush 0 0 -15 10"},
      {"right, speed p8 x 2, negative lock", 1, uint8_t(-3), 6, kJetX + 40.0f, kJetY, "ply steamPush 0 12 0 -6"},
      {"left", 3, 0, 4, kJetX - 40.0f, kJetY, "ply steamPush 0 -8 0 0"},
  };
  begin(31);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GM_OBJ_WORK* o = jetAt(steamRec(c.d, 0, 0, c.lock, c.speed), 0);
    ASSERT_NE(o, nullptr);
    restart();
    put(0, c.px, c.py);
    put(1, c.px, c.py);  // the partner passes through
    steps(4);
    const auto pushes = lines("ply steamPush");
    ASSERT_FALSE(pushes.empty());
    EXPECT_EQ(pushes.front(), c.line);
    EXPECT_EQ(lines("ply steamPush 1").size(), 0u);
    EXPECT_EQ(cues(), std::vector<std::string>{"Steam"}) << "once while the contact lasts";
    EXPECT_EQ(motors(0).low, kGmGmkRumbleStrength);
    put(0, 600.0f);
    put(1, 576.0f);
    kill(gmObjHandle(o));
  }
  // In state 24 the lead is not pushed and hears nothing.
  GM_OBJ_WORK* o = jetAt(steamRec(0, 0), 0);
  restart();
  put(0, kJetX, kGmkStandY);
  ply[0]->state = 24;
  steps(4);
  EXPECT_TRUE(lines("ply steamPush").empty());
  EXPECT_TRUE(cues().empty());
  ply[0]->state = 0;
  kill(gmObjHandle(o));
  settlePlayers();
}

TEST_F(GmkSteamTest, ReachGrowsWithTheSize) {
  struct Case {
    uint16_t flags;
    int d;
    int16_t lo, hi;  // along the blow
  };
  const Case cases[] = {{1, 0, -64, 0}, {0, 0, -96, 0}, {3, 1, 0, 96}, {2, 2, 0, 128}, {2, 3, -128, 0}};
  begin(31);
  for (const Case& c : cases) {
    GM_OBJ_WORK* o = jetAt(steamRec(c.d, 0, c.flags), 0);
    ASSERT_NE(o, nullptr);
    const GM_HIT_BOX& b = gmStageObj(o)->box[2];
    const bool vertical = c.d % 2 == 0;
    EXPECT_EQ(vertical ? b.yMin : b.xMin, c.lo) << c.d << " " << c.flags;
    EXPECT_EQ(vertical ? b.yMax : b.xMax, c.hi) << c.d << " " << c.flags;
    EXPECT_EQ(vertical ? b.xMax : b.yMax, 8);
    kill(gmObjHandle(o));
  }
}

TEST_F(GmkSteamTest, ScriptHoldsAndRestartsEveryJet) {
  begin(31);
  // One blowing (h 30), one pausing (h 100); period 120 each.
  GM_OBJ_WORK* blowing = jetAt(steamRec(0, 60), 30);
  GM_OBJ_WORK* pausing = jetAt(steamRec(1, 60), 100);
  ASSERT_NE(blowing, nullptr);
  ASSERT_NE(pausing, nullptr);
  gmGmkSteamScript(0);
  EXPECT_EQ(gmGmkWork<GM_GMK_STEAM>(blowing)->timer, 0x7FFF);
  EXPECT_EQ(gmGmkWork<GM_GMK_STEAM>(pausing)->timer, 89);
  restart();
  step();
  EXPECT_GE(lines("eff c 92").size(), 3u) << "the warning starts on the next step";
  // Held: still blowing long after a blow's 60 frames.
  steps(100);
  EXPECT_EQ(blowing->main2, gmGmkSteamBlowStep);
  ASSERT_EQ(pausing->main2, gmGmkSteamPauseStep);
  // Restart: the blow ends on the next step; the pause goes back two
  // frames before its warning.
  gmGmkSteamScript(1);
  EXPECT_EQ(gmGmkWork<GM_GMK_STEAM>(blowing)->timer, -1);
  EXPECT_EQ(gmGmkWork<GM_GMK_STEAM>(pausing)->timer, 88);
  restart();
  step();
  EXPECT_EQ(blowing->main2, gmGmkSteamPauseStep);
  EXPECT_TRUE(lines("eff c 92").empty());
  step();
  EXPECT_GE(lines("eff c 92").size(), 3u);
  // A continuous jet is neither.
  GM_OBJ_WORK* always = jetAt(steamRec(3, 0), 0);
  EXPECT_EQ(gmGmkSteamScriptHold(always, 7), 7);
  EXPECT_EQ(gmGmkSteamScriptRestart(always, 7), 7);
}

}  // namespace
}  // namespace gmktest
