// A spring under the lead on the synthetic stage: the launch, the flight
// without air control while the spring flag lasts, the apex and the landing;
// under water the launch is three quarters as fast; a dash panel rolls the
// lead for 60 frames. Two runs give the same per-frame digests.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "game/manager/play/gmPadVib.h"
#include "game/objects/gmEff.h"
#include "game/player/draw/gmPlyEffObj.h"
#include "game/player/react/gmPlyReact.h"
#include "game/player/react/gmPlyReactSpring.h"
#include "game/player/base/gmPlyState.h"
#include "platform/plAudio.h"
#include "tests/game/player/gmPlyStageFixture.h"
#include "tests/support/worlds/courseStage.h"
#include "tests/support/writers/stages/courseWriter.h"
#include "tests/support/worlds/gmTestHolder.h"
#include "tests/support/worlds/plyDigest.h"
#include "tests/support/harness/uiRecordingAudio.h"

namespace gmtest {
namespace {

constexpr float kSpringFloorY = 1216.0f;  // 700 below the top bound (512)

struct SpringRun {
  std::vector<uint64_t> digests;
  float launchVy = 0.0f;     // velocity y as the spring left it
  int stateAtLaunch = -1, motionAtLaunch = -1;
  bool rumbled = false;
  std::vector<std::string> cues;
  float apex = 0.0f;         // height above the take-off
  int apexFrame = -1, landFrame = -1;
  bool airControl = false;   // velocity x moved while the spring flag was up
  bool flagSeen = false;
};

SpringRun* gRun = nullptr;

void springAct(TestReactor* self, GM_PLY_WORK* p) {
  gmPlySpringLaunch(p, self->arg[0], self->arg[1], static_cast<int>(self->arg[2]), self->arg[3],
                    static_cast<int32_t>(self->arg[4]), static_cast<int>(self->arg[5]));
  gRun->launchVy = p->obj.speed.y;
  gRun->stateAtLaunch = p->state;
  gRun->motionAtLaunch = p->motion;
  gRun->rumbled = gmPadVibWork && gmPadVibWork->rec[0].priority == 8192;
}

struct DashRun {
  std::vector<uint64_t> digests;
  int frames106 = 0;           // frames spent in the panel's state
  bool rolledThrough = true;   // motion 27 looping all along
  bool ballThrough = true;     // the spin ball live and held all along
  bool ballAfter = true;       // still held once the panel's state ended
  int stateAfter = -1;
  float speedAtEntry = 0.0f;
};

DashRun* gDash = nullptr;

void dashAct(TestReactor* self, GM_PLY_WORK* p) {
  gmPlyDashPanel(p, static_cast<int32_t>(self->arg[0]));
  gDash->speedAtEntry = p->obj.groundSpeed;
}

class PlyStageSpringTest : public PlyStageTest {
 protected:
  void SetUp() override {
    PlyStageTest::SetUp();
    uitest::recordingAudioStart();
  }
  void TearDown() override {
    uitest::recordingAudioStop();
    PlyStageTest::TearDown();
  }
  SpringRun run(bool underWater) {
    SpringRun r;
    gRun = &r;
    stageStart(700.0f, kSpringFloorY - 36.0f);
    collfix::Course c(40, 30);
    c.floorAt(0, kSpringFloorY).flatTo(2560);
    if (underWater) c.waterLine = static_cast<uint16_t>(kSpringFloorY - 400.0f);
    collfix::CourseStage course;
    course.attachToStage(c);
    GM_PLY_WORK* p0 = nullptr;
    GM_PLY_WORK* p1 = nullptr;
    if (!bothPlayers(p0, p1)) return r;
    const auto step = [&](uint16_t buttons) { digestFrame(r.digests, p0, p1, buttons); };
    for (int f = 0; f < 30; ++f) step(0);
    gmGameFlags |= kGmGfVibration;
    plAudioRecordEnd();
    plAudioRecordBegin();
    TestReactor* spring = testReactorCreate(p0->obj.pos.x, kSpringFloorY, springAct, {0, -10, 1, 30, -1, 0});
    EXPECT_NE(spring, nullptr);
    if (!spring) return r;
    spring->touched |= 2u;  // the lead only
    for (int f = 0; f < 10 && r.stateAtLaunch < 0; ++f) step(0);
    r.cues = uitest::cuesStarted();
    if (r.stateAtLaunch < 0) return r;
    spring->stage.obj.flags |= kGmObjKill;
    const float takeOff = p0->takeOffHeight;
    float vx = p0->obj.speed.x;
    for (int f = 1; f <= 240 && r.landFrame < 0; ++f) {
      step(0x8);  // right held: no effect while the spring flag is up
      if (p0->status & kGmPlyStSpring) {
        r.flagSeen = true;
        if (p0->obj.speed.x != vx) r.airControl = true;
      }
      vx = p0->obj.speed.x;
      if (takeOff - p0->obj.pos.y > r.apex) {
        r.apex = takeOff - p0->obj.pos.y;
        r.apexFrame = f;
      }
      if (gmPlyOnGround(p0) && p0->state != 101) r.landFrame = f;
    }
    gmGameFlags &= ~kGmGfVibration;
    stageEnd();
    gRun = nullptr;
    return r;
  }

  DashRun dashRun() {
    DashRun r;
    gDash = &r;
    stageStart(700.0f, kSpringFloorY - 36.0f);
    collfix::Course c(60, 30);
    c.floorAt(0, kSpringFloorY).flatTo(3840);
    collfix::CourseStage course;
    course.attachToStage(c);
    GM_PLY_WORK* p0 = nullptr;
    GM_PLY_WORK* p1 = nullptr;
    if (!bothPlayers(p0, p1)) return r;
    const auto step = [&] { digestFrame(r.digests, p0, p1); };
    for (int f = 0; f < 30; ++f) step();
    TestReactor* panel = testReactorCreate(p0->obj.pos.x, kSpringFloorY, dashAct, {0, 0, 0, 0, 0, 0});
    EXPECT_NE(panel, nullptr);
    if (!panel) return r;
    panel->touched |= 2u;
    for (int f = 0; f < 10 && p0->state != 106; ++f) step();
    panel->stage.obj.flags |= kGmObjKill;
    const auto ballHeld = [p0] {
      const GM_EFF_WORK* ball = gmPlyEffInSlot(p0, kGmPlyEffSpinBall);
      return ball && ball->obj.main2 != gmEffFollowParent;
    };
    while (p0->state == 106 && r.frames106 < 200) {
      if (p0->motion != 27 || !(p0->obj.dispFlags & kGmDispLoop)) r.rolledThrough = false;
      if (!ballHeld()) r.ballThrough = false;
      step();
      ++r.frames106;
    }
    r.stateAfter = p0->state;
    r.ballAfter = ballHeld();
    stageEnd();
    gDash = nullptr;
    return r;
  }
};

TEST_F(PlyStageSpringTest, SpringUnderTheLeadTheSameWayTwice) {
  const SpringRun a = run(false);
  ASSERT_EQ(a.stateAtLaunch, 101);
  EXPECT_EQ(a.motionAtLaunch, 44);
  EXPECT_EQ(a.launchVy, -10.0f);
  EXPECT_TRUE(a.rumbled);
  EXPECT_NE(std::find(a.cues.begin(), a.cues.end(), "Spring"), a.cues.end());
  EXPECT_TRUE(a.flagSeen);
  EXPECT_FALSE(a.airControl);
  EXPECT_NEAR(a.apex, 296.0f, 2.0f);
  EXPECT_NEAR(a.apexFrame, 60, 1);
  EXPECT_NEAR(a.landFrame, 120, 2);
  const SpringRun b = run(false);
  ASSERT_EQ(a.digests.size(), b.digests.size());
  for (size_t i = 0; i < a.digests.size(); ++i) {
    if (a.digests[i] != b.digests[i]) {
      ADD_FAILURE() << "the runs split at frame " << i;
      break;
    }
  }
}

TEST_F(PlyStageSpringTest, UnderWaterLaunchIsThreeQuarters) {
  const SpringRun w = run(true);
  ASSERT_EQ(w.stateAtLaunch, 101);
  EXPECT_EQ(w.launchVy, -7.5f);
}

// A dash panel under the lead: rolled up in state 106 inside its spin ball
// for 60 frames, then back to state 0, whose entry runs on in state 1 for a
// moving player, and the ball lets go.
TEST_F(PlyStageSpringTest, DashPanelUnderTheLeadTheSameWayTwice) {
  const DashRun a = dashRun();
  EXPECT_EQ(a.speedAtEntry, 13.5f);
  EXPECT_EQ(a.frames106, 60);
  EXPECT_TRUE(a.rolledThrough);
  EXPECT_TRUE(a.ballThrough);
  EXPECT_EQ(a.stateAfter, 1);
  EXPECT_FALSE(a.ballAfter);
  const DashRun b = dashRun();
  EXPECT_EQ(a.digests, b.digests);
}

}  // namespace
}  // namespace gmtest
