// The first-edition patrol and jumping kinds: Buku, Gabu and Gardon.
#include <gtest/gtest.h>

#include <cmath>

#include "game/enemies/gmEneBuku.h"
#include "game/enemies/gmEneGabu.h"
#include "game/enemies/gmEneGardon.h"
#include "game/objects/gmDraw.h"
#include "tests/support/worlds/gmEneRunner.h"

namespace enetest {
namespace {

using EneKv1Test = EneRunTest;

TEST_F(EneKv1Test, BukuLimitsAndTurns) {
  ASSERT_NO_FATAL_FAILURE(kindLongClips(kGmEneBukuMotionSlot));  // clip ends come from the checks
  // Facing left (flag 0x01 clear) with limits x + p0 .. + p2, truncated.
  EneRow row{"buku", kGmEneBukuType, evtRec(kGmEneBukuType, 0, -20, 0, 60), 100.7f, 300};
  row.checks = {
      {0, "BukuSwim",
       [](EneRunTest&, GM_OBJ_WORK* o) {
         EXPECT_EQ(gmEneLimitLow(o), 80.0f);
         EXPECT_EQ(gmEneLimitHigh(o), 140.0f);
         EXPECT_TRUE(gmEneFacesLeft(o));
         EXPECT_EQ(o->speed.x, -0.5f);
       }},
      // 20.7 units at most 0.5 a frame, braking the last 5: the turn begins.
      {60, "BukuTurn", [](EneRunTest&, GM_OBJ_WORK* o) { EXPECT_GT(o->pos.x, 79.9f); }},
      {61, "BukuTurn", endClip},
      {62, "BukuSwim",
       [](EneRunTest&, GM_OBJ_WORK* o) {
         EXPECT_FALSE(gmEneFacesLeft(o));
         EXPECT_GT(o->speed.x, 0.0f);
       }},
  };
  run(row);
  // Param 2 = 0: equal limits, so the Buku brakes at once and turns in place.
  EneRow still{"buku in place", kGmEneBukuType, evtRec(kGmEneBukuType, 0x1, 0, 0, 0), 500, 300};
  still.checks = {{1, "BukuTurn"},
                  {2, "BukuTurn", endClip},
                  {3, "BukuSwim", [](EneRunTest&, GM_OBJ_WORK* o) { EXPECT_TRUE(gmEneFacesLeft(o)); }},
                  {4, "BukuTurn", [](EneRunTest&, GM_OBJ_WORK* o) { EXPECT_NEAR(o->pos.x, 500.0f, 0.5f); }}};
  run(still);
}

TEST_F(EneKv1Test, GabuJumpTable) {
  const float speeds[8] = {-6.0f, -6.25f, -6.5f, -6.75f, -5.75f, -5.5f, -5.25f, -5.0f};
  for (uint32_t f = 0; f < 8; ++f) EXPECT_EQ(gmEneGabuJumpSpeed(f), speeds[f]) << f;
  EXPECT_EQ(gmEneGabuApex(0), 96.0f);
  EXPECT_EQ(gmEneGabuApex(5), 96.0f);
  EXPECT_EQ(gmEneGabuApex(-40), 80.0f);
}

TEST_F(EneKv1Test, GabuReachesItsApexAndRests) {
  struct Case {
    uint16_t flags;
    int8_t p1;
    float apex;
    bool rests;
  } cases[] = {{0x0, 0, 96, false}, {0x82, -30, 60, true}};
  for (const Case& c : cases) {
    GM_OBJ_WORK* o = gmEvtSpawnObj(kGmEneGabuType, 500, 400, c.flags, evtRec(0, 0, 0, c.p1).param, 0);
    ASSERT_NE(o, nullptr);
    // The first frame already stands on the base: a resting Gabu starts with
    // its pause.
    frame();
    EXPECT_STREQ(gmEneStateName(o), c.rests ? "GabuRest" : "GabuAir") << c.flags;
    if (c.rests) {
      for (int f = 0; f < 14; ++f) frame();
      EXPECT_STREQ(gmEneStateName(o), "GabuRest");
      frame();
      EXPECT_STREQ(gmEneStateName(o), "GabuAir");
    }
    float top = 400;
    bool rested = false;
    for (int f = 0; f < 150; ++f) {
      frame();
      top = std::min(top, o->pos.y);
      rested = rested || std::string(gmEneStateName(o)) == "GabuRest";
    }
    // Frame by frame the climb stops a few units short of the exact apex.
    EXPECT_NEAR(400 - top, c.apex, 4.0f) << c.flags;
    EXPECT_EQ(rested, c.rests);
    o->flags |= kGmObjKill;
    frame();
  }
}

TEST_F(EneKv1Test, GardonGuardsAndStops) {
  EneRow row{"gardon", kGmEneGardonType, evtRec(kGmEneGardonType, 0x1, 0, 0, 40), 1000, 1000};
  // Gravity pulls it down with no floor: the script follows it.
  row.script = {{0, 0, 2000, 1000}, {10, 0, 9, 0, 0, 0, 0, 0, 0, true}, {12, 0, 1, 1, 0, 0, 0, 0, 0, true},
                {14, 0, 2000, 1000}};
  row.checks = {
      {0, "GardonWalk", [](EneRunTest&, GM_OBJ_WORK* o) { EXPECT_EQ(o->speed.x, 0.25f); }},
      {11, "GardonWalk"},
      {13, "GardonGuard", [](EneRunTest&, GM_OBJ_WORK* o) { EXPECT_EQ(o->speed.x, 0.0f); }},
      {15, "GardonWalk"},
  };
  run(row);
}

TEST_F(EneKv1Test, GardonShieldByApproach) {
  // The Gardon faces right at x 1000; the lead player is the hitter.
  struct Case {
    const char* name;
    float x, y;
    int32_t state;
    bool facesLeft;
    bool defeated;
    int32_t reaction;
    int32_t plyState;  // the state after the hit (-1 unchanged)
  } cases[] = {
      {"homing from the front", 1010, 1000, 19, false, false, 1, -1},
      {"homing from behind", 990, 1000, 20, false, true, 0, -1},
      {"from above in front", 1010, 970, 17, true, false, 1, -1},
      {"from above behind facing away", 990, 970, 17, true, false, 1, -1},
      {"from above behind facing along", 990, 970, 17, false, true, 0, -1},
      {"level in front", 1010, 1000, 0, false, false, 2, 10},
      {"level behind", 990, 1000, 0, false, true, 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GM_OBJ_WORK* o = gmEvtSpawnObj(kGmEneGardonType, 1000, 1000, 0x1, evtRec(0).param, 0);
    ASSERT_NE(o, nullptr);
    apply({0, 0, c.x, c.y, c.state});
    gmEneSetFacesLeft(&ply[0]->obj, c.facesLeft);
    ply[0]->obj.speed.y = -2.0f;
    ply[0]->obj.groundSpeed = 3.0f;
    hit(o);
    EXPECT_EQ((o->flags & kGmObjDefeated) != 0, c.defeated);
    EXPECT_EQ(reinterpret_cast<GM_ENE_GARDON*>(o)->reaction, c.reaction);
    if (c.reaction == 1) {
      EXPECT_FLOAT_EQ(ply[0]->obj.speed.y, -3.0f);
    }
    if (c.plyState >= 0) {
      EXPECT_EQ(ply[0]->state, c.plyState);
      EXPECT_TRUE(gmEneFacesLeft(&ply[0]->obj));
      EXPECT_EQ(ply[0]->obj.groundSpeed, -8.0f);  // 3 negated, raised to 8
    }
    o->flags |= kGmObjKill;
    frame();
  }
  // Knocked back from rest: 12 away from the Gardon, facing that way.
  struct Rest {
    bool gardonLeft;
    float x;
    float speed;
  } rests[] = {{false, 1010, 12.0f}, {true, 990, -12.0f}};
  for (const Rest& r : rests) {
    GM_OBJ_WORK* o = gmEvtSpawnObj(kGmEneGardonType, 1000, 1000, r.gardonLeft ? 0 : 0x1, evtRec(0).param, 0);
    apply({0, 0, r.x, 1000, 0});
    ply[0]->obj.groundSpeed = 0.0f;
    hit(o);
    EXPECT_EQ(ply[0]->obj.groundSpeed, r.speed);
    EXPECT_EQ(gmEneFacesLeft(&ply[0]->obj), r.speed < 0.0f);
    o->flags |= kGmObjKill;
    frame();
  }
}

}  // namespace
}  // namespace enetest

namespace enetest {
namespace {

TEST_F(EneKv1Test, BukuTurnRunsOnItsClip) {
  // Swim clips of 60 frames, turn clips of 30.
  ASSERT_NO_FATAL_FAILURE(kindClips(kGmEneBukuMotionSlot, {60, 60, 30, 30}));
  GM_OBJ_WORK* o = gmEvtSpawnObj(kGmEneBukuType, 500, 300, 0, evtRec(0, 0, -10, 0, 20).param, 0);
  ASSERT_NE(o, nullptr);
  ASSERT_NE(o->model, nullptr);
  ASSERT_NE(o->model->motion, nullptr);
  EXPECT_EQ(gmEneMotion(o), 1);  // swimming left
  int f = 0;
  while (std::string(gmEneStateName(o)) != "BukuTurn" && f < 200) {
    frame();
    ++f;
  }
  ASSERT_STREQ(gmEneStateName(o), "BukuTurn");
  EXPECT_EQ(gmEneMotion(o), 3);
  // Before frame 20 of the turn clip it keeps braking; from 20 it sets off
  // to the right while the clip still plays.
  bool early = true;
  int turnFrames = 0;
  while (std::string(gmEneStateName(o)) == "BukuTurn" && turnFrames < 100) {
    if (gmEneMotionFrame(o) < 19.0f) early = early && o->speed.x <= 0.0f;
    // (the step that sees frame 20 first cancels the creep left)
    if (gmEneMotionFrame(o) >= 22.0f) {
      EXPECT_GT(o->speed.x, 0.0f) << gmEneMotionFrame(o);
    }
    frame();
    ++turnFrames;
  }
  EXPECT_TRUE(early);
  EXPECT_NEAR(turnFrames, 30, 2);  // the clip's length
  EXPECT_STREQ(gmEneStateName(o), "BukuSwim");
  EXPECT_FALSE(gmEneFacesLeft(o));
  EXPECT_EQ(gmEneMotion(o), 0);
}

TEST_F(EneKv1Test, ClipsDriveGabuAndGardon) {
  // Gabu: motion 2 starts within 20 frames of the apex (speed over gravity).
  ASSERT_NO_FATAL_FAILURE(kindClips(kGmEneGabuMotionSlot, {30, 30, 30}));
  GM_OBJ_WORK* g = gmEvtSpawnObj(kGmEneGabuType, 500, 400, 0, evtRec(0).param, 0);
  ASSERT_NE(g->model, nullptr);
  int firstMotion2 = -1;
  for (int f = 1; f < 60 && firstMotion2 < 0; ++f) {
    frame();
    if (gmEneMotion(g) == 2) firstMotion2 = f;
  }
  ASSERT_GT(firstMotion2, 0);
  EXPECT_LE(-g->speed.y / g->gravity, 21.0f);
  EXPECT_LT(g->speed.y, 0.0f);
  // Its clip ends past the apex, and the fall plays motion 0.
  for (int f = 0; f < 31; ++f) frame();
  EXPECT_EQ(gmEneMotion(g), 0);
  EXPECT_GT(g->speed.y, 0.0f);

  // Gardon: still on walk frames 40..60 of its walk clip.
  ASSERT_NO_FATAL_FAILURE(kindClips(kGmEneGardonMotionSlot, {130, 130, 30, 30}));
  EneRow row{"gardon walk", kGmEneGardonType, evtRec(kGmEneGardonType, 0x1, 0, 0, 200), 1000, 1000};
  row.checks = {{0, "GardonWalk", [](EneRunTest&, GM_OBJ_WORK* o) { o->moveFlags &= ~kGmMoveGravity; }}};
  for (int f = 30; f < 70; ++f) {
    row.checks.push_back({f, "GardonWalk", [](EneRunTest&, GM_OBJ_WORK* o) {
                            const float mf = gmEneMotionFrame(o);
                            // The speed was set on the frame before the clip moved on.
                            if (mf > 41.0f && mf <= 61.0f) {
                              EXPECT_EQ(o->speed.x, 0.0f) << mf;
                            }
                            if (mf < 40.0f || mf > 62.0f) {
                              EXPECT_EQ(o->speed.x, 0.25f) << mf;
                            }
                          }});
  }
  run(row);
}

}  // namespace
}  // namespace enetest
