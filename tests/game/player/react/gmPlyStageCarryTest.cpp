// The carrying and path-taking reactions under the lead on the synthetic
// stage: a rock pushed and then ridden, a gear ride, a light ring's jump,
// swing and shot, and a jet float from a pinned seed. Each plays twice with
// the same per-frame digests.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "game/objects/gmCamera.h"
#include "game/objects/gmEvtLayer.h"
#include "game/objects/gmRand.h"
#include "game/player/base/gmPlyHooks.h"
#include "game/player/react/gmPlyReactCarry.h"
#include "game/player/react/gmPlyReactJet.h"
#include "game/player/react/gmPlyReactPath.h"
#include "game/player/base/gmPlyState.h"
#include "platform/plCallLog.h"
#include "tests/game/player/gmPlyStageFixture.h"
#include "tests/support/worlds/courseStage.h"
#include "tests/support/writers/stages/courseWriter.h"
#include "tests/support/worlds/gmTestAnswers.h"
#include "tests/support/worlds/gmTestGmkCalls.h"
#include "tests/support/worlds/gmTestHolder.h"
#include "tests/support/worlds/gmTestJetWall.h"
#include "tests/support/worlds/plyDigest.h"

namespace gmtest {
namespace {

constexpr float kCarryFloorY = 1216.0f;
constexpr uint16_t kPadRight = 0x8;
constexpr uint16_t kPadJump = 0x1000;

GM_EVT_REC gStageRockRec{0, 0, kGmPlyBigRockType, 0, {0, 0, 0, 0}, 0};

// What a run saw: the digests, the lead's states in the order they came,
// the frames spent in the reaction's states and the gimmick calls.
struct CarryRun {
  std::vector<uint64_t> digests;
  std::vector<int32_t> states;
  int framesIn = 0;
  std::vector<std::string> log;
  float value = 0.0f;  // a figure the scenario records
  bool landed = false;
  float rideRestY = -1.0f;  // camera 0's dead-zone rest y as the ride began
};

class PlyStageCarryTest : public PlyStageTest {
 protected:
  void SetUp() override {
    PlyStageTest::SetUp();
    gmkHooks.emplace();
  }
  void TearDown() override {
    gmkHooks.reset();
    PlyStageTest::TearDown();
  }

  // A run of one scenario: the stage with a flat floor, the lead settled on
  // it for 30 frames, the scenario with the gimmick calls logged, the end.
  template <class Scenario>
  CarryRun play(Scenario&& scenario) {
    CarryRun r;
    stageStart(700.0f, kCarryFloorY - 36.0f);
    collfix::Course c(40, 30);
    c.floorAt(0, kCarryFloorY).flatTo(2560);
    collfix::CourseStage course;
    course.attachToStage(c);
    GM_PLY_WORK* p0 = nullptr;
    GM_PLY_WORK* p1 = nullptr;
    if (!bothPlayers(p0, p1)) return r;
    for (int f = 0; f < 30; ++f) digestFrame(r.digests, p0, p1);
    plCallLogBegin();
    scenario(r, p0, p1);
    r.log = plCallLogEnd();
    stageEnd();
    return r;
  }
  // One frame; the lead's state noted when it changes.
  static void frame(CarryRun& r, GM_PLY_WORK* p0, GM_PLY_WORK* p1, uint16_t buttons = 0) {
    digestFrame(r.digests, p0, p1, buttons);
    if (r.states.empty() || r.states.back() != p0->state) r.states.push_back(p0->state);
  }
  // Frames until the lead stands in its own states again (at most `limit`).
  static void untilLanded(CarryRun& r, GM_PLY_WORK* p0, GM_PLY_WORK* p1, int limit) {
    for (int f = 0; f < limit && !(p0->state <= 1 && gmPlyOnGround(p0)); ++f) frame(r, p0, p1);
    r.landed = p0->state <= 1 && gmPlyOnGround(p0);
  }
  static void kill(GM_OBJ_WORK* o) {
    if (o) o->flags |= kGmObjKill;
  }
  static bool seen(const CarryRun& r, int32_t state) {
    return std::find(r.states.begin(), r.states.end(), state) != r.states.end();
  }
  static void expectSameRuns(const CarryRun& a, const CarryRun& b) {
    ASSERT_EQ(a.digests.size(), b.digests.size());
    for (size_t i = 0; i < a.digests.size(); ++i) {
      if (a.digests[i] != b.digests[i]) {
        ADD_FAILURE() << "the runs split at frame " << i;
        break;
      }
    }
  }

  CarryRun rockRun() {
    return play([](CarryRun& r, GM_PLY_WORK* p0, GM_PLY_WORK* p1) {
      // The push: the rock beside the lead, pushed until the hop lands.
      GM_STAGE_OBJ_WORK* rock = testHolderCreate(p0->obj.pos.x + 40.0f, p0->obj.pos.y);
      rock->rec = &gStageRockRec;
      gmPlyRockPush(p0, &rock->obj);
      // framesIn: the frames up to the hop, which leaves the ground.
      for (int f = 0; f < 300 && p0->state == 102; ++f) {
        frame(r, p0, p1);
        if (!r.framesIn && p0->obj.speed.y < 0.0f) r.framesIn = f + 1;
      }
      untilLanded(r, p0, p1, 120);
      kill(&rock->obj);
      // The ride: a rock rolling right under the lead for 20 frames, then
      // stopping, which lets the lead go with its speed.
      GM_STAGE_OBJ_WORK* roller = testHolderCreate(p0->obj.pos.x, p0->obj.pos.y + 56.0f);
      roller->obj.moveFlags |= kGmMoveNoMap;  // rolls on its own line, through the floor
      roller->obj.groundSpeed = 2.0f;
      roller->obj.speed.x = 2.0f;
      gmPlyRockRide(p0, &roller->obj);
      if (const GM_CAMERA* c = gmCameraGet(0)) r.rideRestY = c->deadZoneRest.y;
      // value: how far the lead strays from the rock's carry radius of 56 (the
      // rock moves after the lead in a frame: up to its 2 a frame).
      for (int f = 0; f < 20; ++f) {
        frame(r, p0, p1);
        const float d = std::hypot(p0->obj.pos.x - roller->obj.pos.x, p0->obj.pos.y - roller->obj.pos.y);
        r.value = std::max(r.value, std::fabs(d - 56.0f));
      }
      r.framesIn += p0->state == 103 ? 1000 : 0;  // still riding after 20 frames
      roller->obj.groundSpeed = 0.0f;
      roller->obj.speed.x = 0.0f;
      frame(r, p0, p1);
      kill(&roller->obj);
      untilLanded(r, p0, p1, 240);
    });
  }

  CarryRun gearRun() {
    return play([](CarryRun& r, GM_PLY_WORK* p0, GM_PLY_WORK* p1) {
      GM_STAGE_OBJ_WORK* gear = testHolderCreate(p0->obj.pos.x, p0->obj.pos.y);
      gear->obj.word[1].i = 3;  // a plain mode, no surface speed
      gmPlyGearRide(p0, &gear->obj, 1);
      for (int f = 0; f < 60; ++f) {
        frame(r, p0, p1, kPadRight);
        if (p0->state == 126) ++r.framesIn;
      }
      r.value = p0->obj.groundSpeed;
      frame(r, p0, p1, kPadJump);
      kill(&gear->obj);
      untilLanded(r, p0, p1, 240);
    });
  }

  CarryRun ringRun() {
    return play([](CarryRun& r, GM_PLY_WORK* p0, GM_PLY_WORK* p1) {
      GM_STAGE_OBJ_WORK* ring = testHolderCreate(p0->obj.pos.x + 64.0f, p0->obj.pos.y - 96.0f);
      gmPlyLightRingJump(p0, &ring->obj);
      for (int f = 0; f < 200 && p0->stateFunc; ++f) frame(r, p0, p1);
      r.value = p0->obj.pos.y - ring->obj.pos.y;  // placed 16 above the ring
      testAnswerRepeat("gmGmkLightRingSwing", 1, 30, 0);
      gmPlyLightRingHold(p0, &ring->obj);
      for (int f = 0; f < 40; ++f) frame(r, p0, p1);
      ring->obj.word[0].u = 1;
      ring->obj.word[1].i = 4;
      ring->obj.word[2].i = -6;
      gmPlyLightRingShot(p0, &ring->obj);
      frame(r, p0, p1);
      ring->obj.word[0].u = 2;
      for (int f = 0; f < 60 && p0->state == 147; ++f) {
        frame(r, p0, p1);
        ++r.framesIn;
      }
      kill(&ring->obj);
      untilLanded(r, p0, p1, 300);
    });
  }

  CarryRun jetRun() {
    return play([](CarryRun& r, GM_PLY_WORK* p0, GM_PLY_WORK* p1) {
      TestJetWall* jet = testJetWallCreate(p0->obj.pos.x, p0->obj.pos.y, kGmJetUp, 4, 4);
      EXPECT_NE(jet, nullptr);
      if (!jet) return;
      gmRandSeed = 0x2468ACE;
      gmPlyJetWallFloat(p0, &jet->wall.stage.obj);
      // The wall lets go once the lead is past its top segment.
      const float top = testJetSegment(jet, 3)->so.obj.pos.y - 64.0f;
      for (int f = 0; f < 200 && p0->state == 143; ++f) {
        if (p0->obj.pos.y < top) jet->wall.slot[0].startSeg = kGmJetNoSegment;
        frame(r, p0, p1);
        ++r.framesIn;
        r.value = std::max(r.value, p0->obj.scale.x);
      }
      kill(&jet->wall.stage.obj);
      for (const GM_OBJ_HANDLE h : jet->column.seg) kill(gmObjGet(h));
      untilLanded(r, p0, p1, 400);
    });
  }

  std::optional<TestGmkReactHooks> gmkHooks;
};

TEST_F(PlyStageCarryTest, RockPushedAndRiddenTheSameWayTwice) {
  const CarryRun a = rockRun();
  EXPECT_EQ(a.framesIn, 1075);  // the hop after 45 pushing and 30 waiting; 20 frames ridden
  EXPECT_LE(a.value, 2.01f);        // carried on the rock's radius all along
  EXPECT_TRUE(a.landed);
  EXPECT_NE(std::find(a.log.begin(), a.log.end(), "gmGmkBigRockSway"), a.log.end());
  EXPECT_NE(std::find(a.log.begin(), a.log.end(), "gmGmkBigRockRoll"), a.log.end());
  EXPECT_EQ(a.rideRestY, 30.0f);
  const CarryRun b = rockRun();
  expectSameRuns(a, b);
}

TEST_F(PlyStageCarryTest, GearRideTheSameWayTwice) {
  const CarryRun a = gearRun();
  EXPECT_EQ(a.framesIn, 60);
  EXPECT_GT(a.value, 0.0f);
  EXPECT_TRUE(seen(a, 17));
  EXPECT_TRUE(a.landed);
  const CarryRun b = gearRun();
  expectSameRuns(a, b);
}

TEST_F(PlyStageCarryTest, LightRingJumpSwingAndShotTheSameWayTwice) {
  const CarryRun a = ringRun();
  EXPECT_EQ(a.value, -16.0f);
  EXPECT_TRUE(seen(a, 145));
  EXPECT_TRUE(seen(a, 146));
  EXPECT_TRUE(seen(a, 147));
  EXPECT_TRUE(seen(a, 16));
  EXPECT_GE(a.framesIn, 12);  // at (4, -6): held 12 frames once clear
  // 40 frames held, the first skipped: 30 swinging, then 0 answers.
  EXPECT_EQ(std::count(a.log.begin(), a.log.end(), "gmGmkLightRingSwing 0"), 39);
  EXPECT_TRUE(a.landed);
  const CarryRun b = ringRun();
  expectSameRuns(a, b);
}

TEST_F(PlyStageCarryTest, JetFloatFromAPinnedSeedTheSameWayTwice) {
  const CarryRun a = jetRun();
  EXPECT_GT(a.framesIn, 5);
  EXPECT_LT(a.framesIn, 200);
  EXPECT_TRUE(seen(a, 16));
  EXPECT_TRUE(a.landed);
  const CarryRun b = jetRun();
  expectSameRuns(a, b);
}

}  // namespace
}  // namespace gmtest
