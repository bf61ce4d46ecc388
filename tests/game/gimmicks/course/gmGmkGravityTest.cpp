// The gravity controller and areas in the gimmick test world: requests
// that last one frame, snap or blend, flipped areas and the pad map,
// radial areas, the co-op carried pair, the camera roll, and the answers
// without a controller.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "game/gimmicks/course/gmGmkGravity.h"
#include "game/manager/play/gmGameCamera.h"
#include "game/objects/gmCamera.h"
#include "game/player/base/gmPlyInput.h"
#include "game/player/base/gmPlyMotion.h"
#include "shell/gmMathUtil.h"
#include "tests/support/worlds/gmGmkWorld.h"

namespace gmktest {
namespace {

constexpr float kAreaX = 700.0f;

class GmkGravityTest : public GmkWorld {
 protected:
  void SetUp() override {
    GmkWorld::SetUp();
    begin(4);
  }
  void TearDown() override {
    gmCameraMgr.flags &= ~kGmCamMgrTwoPlayer;
    // The stage ends with the view back where it began.
    if (started) {
      put(0, 600.0f);
      put(1, 576.0f);
      steps(5);
    }
    GmkWorld::TearDown();
  }
  // An area of `type` around (kAreaX, kGmkStandY), 64 each way.
  GM_OBJ_WORK* area(uint16_t type, uint16_t flags = 0, float x = kAreaX) {
    GmkRec r;
    r.type = type;
    r.x = x;
    r.y = kGmkStandY;
    r.flags = flags;
    r.p[0] = uint8_t(int8_t(-32));
    r.p[1] = uint8_t(int8_t(-32));
    r.p[2] = 64;
    r.p[3] = 64;
    return spawn(r);
  }
  uint16_t up(int slot) { return ply[slot]->obj.moveAngle; }
};

TEST_F(GmkGravityTest, NoControllerAnswersNeutrallyUntilTheFirstRequest) {
  EXPECT_EQ(gmGmkGravityLive(), nullptr);
  EXPECT_EQ(gmGmkGravityIsFlipped(0), 0);
  EXPECT_EQ(gmGmkGravityGetAngle(&ply[0]->obj), 0);
  gmGmkGravitySet(ply[0], 0x2000);
  GM_GMK_GRAVITY* g = gmGmkGravityLive();
  ASSERT_NE(g, nullptr);
  EXPECT_FLOAT_EQ(g->so.obj.pos.x, 0.0f);
  EXPECT_FLOAT_EQ(g->so.obj.pos.y, 0.0f);
  EXPECT_TRUE(g->so.obj.flags & kGmObjNoCull);
  EXPECT_EQ(gmGmkGravityGetAngle(&ply[0]->obj), 0x2000);
  EXPECT_EQ(gmGmkGravityIsFlipped(2), 0);
  // Applied once: the speed turns with it; the next frame has no request.
  ply[0]->obj.speed = GM_VEC3{4.0f, 0.0f, 0.0f};
  step();
  EXPECT_EQ(up(0), 0x2000);
  EXPECT_EQ(g->rec[0].count, 0u);
  EXPECT_NEAR(ply[0]->obj.speed.x * ply[0]->obj.speed.x + ply[0]->obj.speed.y * ply[0]->obj.speed.y, 16.0f, 1e-3f);
  EXPECT_NE(ply[0]->obj.speed.y, 0.0f);
  ply[0]->obj.moveAngle = 0x1234;
  step();
  EXPECT_EQ(up(0), 0x1234);  // nobody asked this frame: left alone
}

TEST_F(GmkGravityTest, RequestsBlendHalfwayAndBigTurnsSnap) {
  GM_GMK_GRAVITY* g = gmGmkGravityGet();
  ASSERT_NE(g, nullptr);
  gmGmkGravitySetPlayer(0, g, 0x1000, 0, 0, 0);
  gmGmkGravitySetPlayer(0, g, 0x3000, 0, 0, 0);
  EXPECT_EQ(g->rec[0].angle, 0x2000u);
  EXPECT_EQ(g->rec[0].count, 2u);
  gmGmkGravitySetPlayer(0, g, 0x9000, 0, 0, 1);  // reset: taken whole
  EXPECT_EQ(g->rec[0].angle, 0x9000u);
  // Across 0 the blend takes the shorter arc.
  gmGmkGravitySetPlayer(1, g, 0xf000, 0, 0, 1);
  gmGmkGravitySetPlayer(1, g, 0x1000, 0, 0, 0);
  EXPECT_LE(std::abs(int16_t(g->rec[1].angle)), 1);  // 0, or the blend's one-unit quirk
  step();
  EXPECT_EQ(up(0), 0x9000);

  // Through areas: two overlapping ones in one frame give the halfway angle;
  // a turn above 0x4aaa snaps.
  ply[0]->obj.moveAngle = 0;
  put(0, kAreaX);
  area(680);  // 0x1300
  area(684);  // 0x1f00
  steps(3);
  EXPECT_EQ(up(0), 0x1900);
  put(0, 1200.0f);
  steps(2);
  GM_OBJ_WORK* big = area(678, 0, 1200.0f);  // 0x8000 from 0x1900
  ASSERT_NE(big, nullptr);
  steps(3);
  EXPECT_EQ(up(0), 0x8000);
}

TEST_F(GmkGravityTest, AreaEdgesAndPlaneFilter) {
  // The box spans 2 p0 .. 2 (p0 + p2): a player exactly on the edge counts.
  area(677);
  put(0, kAreaX + 64.0f);
  steps(3);
  EXPECT_EQ(up(0), 0x4000);
  // Flag 0x2: only players on plane 1. (The hit pass meets the boxes of the
  // frame before: the player leaves the first area one frame late.)
  ply[0]->obj.flags &= ~kGmObjLayer1;
  put(0, 1300.0f);
  steps(3);
  ply[0]->obj.moveAngle = 0;
  area(679, 0x2, 1300.0f);
  steps(3);
  EXPECT_EQ(up(0), 0);
  ply[0]->obj.flags |= kGmObjLayer1;
  steps(3);
  EXPECT_EQ(up(0), 0xc000);
  ply[0]->obj.flags &= ~kGmObjLayer1;
}

TEST_F(GmkGravityTest, RadialAreasPointAwayOrToward) {
  struct Case {
    uint32_t type;
    float px, py;
  };
  const Case cases[] = {{692, 10.0f, 0.0f}, {695, 0.0f, -10.0f}, {696, 10.0f, 0.0f}, {699, -7.0f, 3.0f}};
  for (const Case& c : cases) {
    const int32_t e = gmGmkGravityAreaAngle(c.type, 0.0f, 0.0f, c.px, c.py);
    const int32_t theta = qxRadToAngle(qxAtan2(c.py, -c.px));
    const uint16_t toward = uint16_t(0x4000 - theta);
    EXPECT_EQ(e, c.type >= 696 ? toward : uint16_t(toward + 0x8000)) << c.type;
  }
  // A player right of the area: the two kinds differ by a half turn.
  EXPECT_EQ(gmGmkGravityAreaAngle(696, 0.0f, 0.0f, 10.0f, 0.0f), 0xc000);
  EXPECT_EQ(gmGmkGravityAreaAngle(692, 0.0f, 0.0f, 10.0f, 0.0f), 0x4000);
  EXPECT_EQ(gmGmkGravityAreaAngle(700, 0.0f, 0.0f, 0.0f, 0.0f), -1);
}

TEST_F(GmkGravityTest, FlippedAreaTurnsThePlayerAboutOnceAndSwapsThePad) {
  put(0, kAreaX);
  ply[0]->obj.groundSpeed = 3.0f;
  const uint32_t mirror = ply[0]->obj.dispFlags & kGmDispMirrorX;
  area(676, 0x4 | 0x10);  // flipped, value 2 << 14
  steps(4);
  EXPECT_EQ(gmGmkGravityIsFlipped(0), 1);
  EXPECT_EQ(gmGmkGravityLive()->rec[0].value, 0x8000u);
  EXPECT_FLOAT_EQ(ply[0]->obj.groundSpeed, -3.0f);  // once, though the area asks every frame
  EXPECT_NE(ply[0]->obj.dispFlags & kGmDispMirrorX, mirror);
  EXPECT_EQ(ply[0]->remap[0], 2);
  EXPECT_EQ(ply[0]->remap[1], 1);
  EXPECT_EQ(ply[0]->remap[2], 8);
  EXPECT_EQ(ply[0]->remap[3], 4);
  // Leaving does not unflip; an unflipped request does, and resets the pad.
  put(0, 1200.0f);
  steps(3);
  EXPECT_EQ(gmGmkGravityIsFlipped(0), 1);
  gmGmkGravitySet(ply[0], 0);
  EXPECT_EQ(gmGmkGravityIsFlipped(0), 0);
  EXPECT_EQ(ply[0]->remap[0], 1);
  EXPECT_EQ(ply[0]->remap[3], 8);
  EXPECT_FLOAT_EQ(ply[0]->obj.groundSpeed, 3.0f);
  EXPECT_EQ(ply[0]->obj.dispFlags & kGmDispMirrorX, mirror);
  ply[0]->obj.groundSpeed = 0.0f;
}

TEST_F(GmkGravityTest, CarriedCoopPairIsReleasedTogether) {
  put(0, kAreaX);
  put(1, kAreaX - 300.0f);
  ply[0]->state = 58;
  ply[1]->state = 60;
  area(678);  // a big turn
  steps(2);
  std::vector<std::string> want{"ply changeState 0 16", "ply changeState 1 16"};
  EXPECT_EQ(lines("ply changeState"), want);
  EXPECT_TRUE(ply[0]->action & kGmGmkGravityHandled);
  EXPECT_TRUE(ply[1]->action & kGmGmkGravityHandled);
  EXPECT_EQ(gmGmkGravityLive()->rec[1].angle, 0x8000u);
  ply[0]->action &= ~kGmGmkGravityHandled;
  ply[1]->action &= ~kGmGmkGravityHandled;
  ply[0]->state = ply[1]->state = 0;
}

TEST_F(GmkGravityTest, CameraRollSteps) {
  struct Case {
    int32_t roll, r, after;
  };
  const Case cases[] = {
      {0, 0, 0},            // nothing to do
      {0, -0x40, 0x40},     // below 0x80: taken whole
      {0, -0x1000, 0x100},  // d / 16
      {0, -0x800, 0x80},
      {0, -0x100, 0x80},       // raised to 0x80
      {0, -0x7000, 0x700},     // d / 16 = 0x700
      {0, 0x8000, 0x800},      // -(0 - 0x8000) folded: 0x8000, its sixteenth held to 0x800
      {0x100, 0, 0x100 - 0x80},
      {0xff80, 0x100, 0xff80 - 0x800},  // d = -(0xff80 + 0x100) folded = -0x80: / 16 raised to -0x80
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.roll) + " " + std::to_string(c.r));
    const int32_t got = gmGmkGravityRollStep(c.roll, c.r);
    if (c.roll == 0xff80) {
      EXPECT_EQ(got, 0xff80 - 0x80);
    } else {
      EXPECT_EQ(got, c.after);
    }
  }
}

TEST_F(GmkGravityTest, CameraRollFollowsTheHalfwayAngleOnline) {
  GM_CAMERA* cam = gmCameraGet(0);
  ASSERT_NE(cam, nullptr);
  gmGmkGravityGet();
  cam->roll = 0;
  ply[0]->obj.moveAngle = 0x1000;
  ply[1]->obj.moveAngle = 0x3000;
  gmCameraMgr.flags |= kGmCamMgrTwoPlayer;
  step();
  const int32_t halfway = int16_t(gmAngleLerp(0x1000, 0x3000, 0.5f));
  EXPECT_EQ(cam->roll, gmGmkGravityRollStep(0, halfway));
  // Framing the lead alone: the lead's view angle, flipped players turned half.
  gmCameraMgr.flags &= ~kGmCamMgrTwoPlayer;
  cam->roll = 0;
  step();
  EXPECT_EQ(cam->roll, gmGmkGravityRollStep(0, 0x1000));
  ply[0]->obj.moveAngle = ply[1]->obj.moveAngle = 0;
}

TEST_F(GmkGravityTest, LeadWhoCannotSteerAloneLeavesTheRoll) {
  end();
  begin(28);  // the lead alone
  ASSERT_EQ(ply[1], nullptr);
  GM_CAMERA* cam = gmCameraGet(0);
  ASSERT_NE(cam, nullptr);
  GM_GMK_GRAVITY* g = gmGmkGravityGet();
  ply[0]->obj.moveAngle = 0x2000;
  ply[0]->state = 73;
  cam->roll = 0x123;
  gmGmkGravityRollCamera(g);
  EXPECT_EQ(cam->roll, 0x123);
  ply[0]->state = 0;
  gmGmkGravityRollCamera(g);
  EXPECT_EQ(cam->roll, gmGmkGravityRollStep(0x123, 0x2000));
  ply[0]->obj.moveAngle = 0;
}

}  // namespace
}  // namespace gmktest
