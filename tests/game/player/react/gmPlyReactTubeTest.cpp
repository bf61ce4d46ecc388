// The depth tube's three states and the wheel run on player records.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "game/manager/base/gmDepth.h"
#include "game/objects/gmObjSys.h"
#include "game/player/react/gmPlyReactTube.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/base/gmPlyStates_local.h"
#include "graphics/qxMath.h"
#include "tests/game/player/react/gmPlyReactTestFixture.h"
#include "tests/support/worlds/gmTestHolder.h"

namespace gmtest {
namespace {

class PlyTubeTest : public PlyReactCueTest {
 protected:
  void SetUp() override {
    PlyReactCueTest::SetUp();
    gmDepthLayersInit();
    tube = testHolderCreate(0.0f, 0.0f);
    ASSERT_NE(tube, nullptr);
  }
  // A running player at (x, y) with the given ground speed, map box bottom 16.
  static GM_PLY_WORK* runner(PlyRecord& r, float x, float y, float gs) {
    GM_PLY_WORK* p = r.p;
    gmObjSetMapBox(&p->obj, -6, -16, 6, 16);
    p->obj.pos = GM_VEC3{x, y, 0.0f};
    p->obj.groundSpeed = gs;
    p->obj.moveFlags |= kGmMoveGround;
    return p;
  }
  // State 0's entry turns into the walk (1) at once when the player moves.
  static bool standsOrWalks(const GM_PLY_WORK* p) { return p->state == 0 || p->state == 1; }
  static int16_t signedAngle(uint16_t a) { return static_cast<int16_t>(a); }
  GM_STAGE_OBJ_WORK* tube = nullptr;
};

TEST_F(PlyTubeTest, EnterRunsFromBeforeTheMouthThenSinksAndPitches) {
  PlyRecord r;
  // Running left (direction set) 20 units before the mouth at x0 = 480.
  GM_PLY_WORK* p = runner(r, 500.0f, 300.0f, -8.0f);
  p->keptSpeedCap = 3.0f;
  gmPlyTubeEnter(p, &tube->obj, 100.0f, 480.0f, 240.0f, 1, 1);
  EXPECT_EQ(p->state, 148);
  EXPECT_EQ(p->reaction[2], -20.0f);
  EXPECT_EQ(p->reaction[1], 60.0f);
  EXPECT_EQ(p->keptSpeedCap, 8.0f);
  EXPECT_EQ(p->action & 0x20024000u, 0x20024000u);
  EXPECT_EQ(p->obj.moveFlags & (kGmMoveGround | kGmMoveGroundSpeed | kGmMoveGravity), 0u);
  // Called again on the next frame of contact: nothing changes.
  p->reaction[2] = -19.0f;
  gmPlyTubeEnter(p, &tube->obj, 100.0f, 480.0f, 240.0f, 1, 0);
  EXPECT_EQ(p->reaction[2], -19.0f);
  EXPECT_EQ(p->keptSpeedCap, 8.0f);
  p->reaction[2] = -20.0f;

  // Short of the mouth: neither pitch nor sink, aimed level (a leftward
  // speed carries the player left at angle 0).
  const float z0 = p->obj.pos.z;
  gmPlyTubeEnterMain(p);
  const float ran = -20.0f + std::fabs(p->obj.groundSpeed);
  ASSERT_LT(ran, 0.0f);
  EXPECT_FLOAT_EQ(p->reaction[2], ran);
  EXPECT_EQ(p->obj.angle[0], 0);
  EXPECT_EQ(p->obj.pos.z, z0);
  EXPECT_EQ(p->obj.angle[2], 0);

  // Past it: a quarter of the way in, a quarter of the pitch and the rise.
  p->obj.groundSpeed = -8.0f;
  p->reaction[2] = 25.0f - 8.0f;
  gmPlyTubeEnterMain(p);
  const float l = p->reaction[2] / 100.0f;
  EXPECT_FLOAT_EQ(p->obj.pos.z, gmDepthSecondPlay() - l * (48.0f - 16.0f));
  EXPECT_EQ(p->obj.angle[0], static_cast<uint16_t>(-qxTruncInt(l * 16384.0f)));
  // The aim points at y - l x 60 along a leftward speed.
  const float dy = 300.0f - l * 60.0f - 300.0f;
  EXPECT_EQ(p->obj.angle[2],
            static_cast<uint16_t>(qxRadToAngle(std::atan2(dy, p->obj.groundSpeed)) - 0x8000));

  // Past the length: inside, boxed 32 around the player, upright.
  p->reaction[2] = 101.0f;
  gmPlyTubeEnterMain(p);
  EXPECT_EQ(p->state, 149);
  EXPECT_EQ(p->obj.angle[0], 0xC000);
  EXPECT_EQ(p->reaction[0], 468.0f);
  EXPECT_EQ(p->reaction[3], 332.0f);
  EXPECT_EQ(p->obj.pos.z, 16.0f - 64.0f);
}

TEST_F(PlyTubeTest, EnterWithoutKeepSpeedAndTooSlowInTheAir) {
  PlyRecord r;
  GM_PLY_WORK* p = runner(r, 100.0f, 300.0f, 8.0f);
  p->keptSpeedCap = 3.0f;
  gmPlyTubeEnter(p, &tube->obj, 100.0f, 80.0f, 240.0f, 0, 0);
  EXPECT_EQ(p->reaction[2], 20.0f);
  EXPECT_EQ(p->keptSpeedCap, 0.0f);
  p->obj.groundSpeed = p->runThreshold[1] * 0.5f;
  gmPlyTubeEnterMain(p);
  EXPECT_EQ(p->state, 16);
}

TEST_F(PlyTubeTest, InsidePitchesWithUpAndDownAndSettlesBack) {
  PlyRecord r;
  GM_PLY_WORK* p = runner(r, 200.0f, 200.0f, 6.0f);
  p->state = 148;
  gmPlyTubeInside(p, &tube->obj, 0.0f, 1000.0f, 0.0f, 1000.0f);
  ASSERT_EQ(p->obj.angle[0], 0xC000);
  p->held = kGmPlyUp;
  for (int f = 0; f < 30; ++f) {
    p->obj.groundSpeed = 6.0f;
    gmPlyTubeInsideMain(p);
  }
  EXPECT_EQ(p->state, 149);
  EXPECT_EQ(p->obj.angle[0], 0xD800);
  p->held = 0;
  int frames = 0;
  while (p->obj.angle[0] != 0xC000 && frames < 40) {
    p->obj.groundSpeed = 6.0f;
    gmPlyTubeInsideMain(p);
    ++frames;
  }
  EXPECT_EQ(frames, 0x1800 / 0x200);
  p->held = kGmPlyDown;
  for (int f = 0; f < 30; ++f) {
    p->obj.groundSpeed = 6.0f;
    gmPlyTubeInsideMain(p);
  }
  EXPECT_EQ(p->obj.angle[0], 0xA800);

  // Entered from anywhere but the tube's mouth, the pitch is kept.
  PlyRecord q;
  GM_PLY_WORK* k = runner(q, 200.0f, 200.0f, 6.0f);
  k->obj.angle[0] = 0xD000;
  gmPlyTubeInside(k, &tube->obj, 0.0f, 1000.0f, 0.0f, 1000.0f);
  EXPECT_EQ(k->obj.angle[0], 0xD000);
}

TEST_F(PlyTubeTest, InsideTurnsAtMostAStepAFrameComparingSignedAngles) {
  struct Case {
    uint16_t was;
    uint16_t held;
    float gs;
    int32_t expect;  // signed angle z after one frame
  };
  // Up held aims at -t2 vertically: steep at a small speed.
  const Case cases[] = {
      {0x0000, kGmPlyUp, 1.0f, -0x200},
      {0x0000, kGmPlyDown, 1.0f, 0x200},
      {0x0100, 0, 6.0f, 0},
      // Running left the aim is near the half turn; from just below it the
      // signed comparison sees the far side and steps down, not across.
      {0x7F00, 0, -6.0f, 0x7F00 - 0x200},
  };
  for (const Case& c : cases) {
    PlyRecord r;
    GM_PLY_WORK* p = runner(r, 200.0f, 200.0f, c.gs);
    gmPlyTubeInside(p, &tube->obj, 0.0f, 1000.0f, 0.0f, 1000.0f);
    p->obj.angle[2] = c.was;
    p->held = c.held;
    p->obj.groundSpeed = c.gs;
    p->runThreshold[1] = 0.5f;
    gmPlyTubeInsideMain(p);
    EXPECT_EQ(signedAngle(p->obj.angle[2]), c.expect) << c.was << " " << c.held << " " << c.gs;
  }
}

TEST_F(PlyTubeTest, InsideCountsAFullStickAsDiagonalWhileSteering) {
  const auto speedAfter = [&](uint16_t held, int32_t stick) {
    PlyRecord r;
    GM_PLY_WORK* p = runner(r, 200.0f, 200.0f, 0.0f);
    gmPlyTubeInside(p, &tube->obj, 0.0f, 1000.0f, 0.0f, 1000.0f);
    p->obj.groundSpeed = p->runTop;
    p->held = held | kGmPlyRight;
    p->stickStrength = stick;
    gmPlyTubeInsideMain(p);
    EXPECT_EQ(p->stickStrength, stick);
    return p->obj.groundSpeed;
  };
  EXPECT_EQ(speedAfter(kGmPlyUp, 0x7FFF), speedAfter(kGmPlyUp, 23170));
  EXPECT_EQ(speedAfter(kGmPlyDown, -0x7FFF), speedAfter(kGmPlyDown, -23170));
  EXPECT_NE(speedAfter(0, 0x7FFF), speedAfter(0, 23170));
}

TEST_F(PlyTubeTest, InsideLeavesOutsideItsBoxOrOnJump) {
  struct Case {
    const char* what;
    float x, y;
    bool ground;
    uint16_t pressed;
    uint32_t mode;
    int32_t state;
  };
  const Case cases[] = {
      {"inside", 200, 200, false, 0, 0, 149},
      {"left of it, in the air", 99, 200, false, 0, 0, 16},
      {"below it, on the ground", 200, 301, true, 0, 0, 0},
      {"jump", 200, 200, false, 0x1000, 0, 17},
      {"held at the edge", 200, 200, false, 0, kGmPlyMdEdgeHeld, 16},
  };
  for (const Case& c : cases) {
    PlyRecord r;
    GM_PLY_WORK* p = runner(r, 200.0f, 200.0f, 6.0f);
    gmPlyTubeInside(p, &tube->obj, 100.0f, 300.0f, 100.0f, 300.0f);
    p->obj.pos.x = c.x;
    p->obj.pos.y = c.y;
    if (c.ground) p->obj.moveFlags |= kGmMoveGround;
    p->pressed = c.pressed;
    p->mode |= c.mode;
    gmPlyTubeInsideMain(p);
    if (c.state == 0)
      EXPECT_TRUE(standsOrWalks(p)) << c.what << " " << p->state;
    else
      EXPECT_EQ(p->state, c.state) << c.what;
  }
}

TEST_F(PlyTubeTest, ExitRisesFromTheBackAndEndsRunning) {
  PlyRecord r;
  // Running right 30 before the exit's mouth at x0 = 130.
  GM_PLY_WORK* p = runner(r, 100.0f, 260.0f, 8.0f);
  gmPlyTubeExit(p, &tube->obj, 200.0f, 130.0f, 250.0f, 150.0f, 0);
  EXPECT_EQ(p->state, 150);
  EXPECT_EQ(p->reaction[2], 30.0f);
  p->reaction[2] = -30.0f;  // as from a mouth ahead
  p->obj.word[1].f = 30.0f;
  EXPECT_EQ(p->reaction[1], 150.0f - 250.0f - 16.0f);
  EXPECT_EQ(p->obj.angle[0], 0xC000);

  // Short of the mouth: the height eases toward y0 = 250.
  p->obj.groundSpeed = 8.0f;
  gmPlyTubeExitMain(p);
  const float d = p->reaction[2];
  ASSERT_LT(d + p->obj.groundSpeed, 0.0f);
  EXPECT_EQ(p->obj.angle[0], 0xC000);
  const float f = -d / 30.0f * (260.0f - 250.0f);
  EXPECT_EQ(p->obj.angle[2], static_cast<uint16_t>(qxRadToAngle(std::atan2(250.0f + f - 260.0f, p->obj.groundSpeed))));

  // Halfway out: z and pitch halfway back to the front.
  p->reaction[2] = 100.0f - p->obj.groundSpeed;
  gmPlyTubeExitMain(p);
  const float l = p->reaction[2] / 200.0f;
  EXPECT_FLOAT_EQ(p->obj.pos.z, -48.0f + l * 32.0f);
  EXPECT_EQ(p->obj.angle[0], static_cast<uint16_t>(-qxTruncInt(16384.0f - l * 16384.0f)));

  p->reaction[2] = 201.0f;
  gmPlyTubeExitMain(p);
  EXPECT_EQ(p->state, 1);
  EXPECT_EQ(p->obj.angle[2], 0);
}

TEST_F(PlyTubeTest, WheelPlacesThePlayerAroundTheTurn) {
  struct Case {
    float x;
    uint16_t flags;
    float start;  // distance at entry
  };
  const Case cases[] = {
      {400.0f, 0, 0.0f},
      {500.0f, 0, 100.0f},
      {300.0f, 1, 100.0f},
      {400.0f + kGmPlyWheelTurn - 100.0f, 0, kGmPlyWheelTurn - 100.0f},
  };
  for (const Case& c : cases) {
    PlyRecord r;
    GM_PLY_WORK* p = runner(r, c.x, 200.0f, 200.0f);
    p->obj.mapBox[3] = 48;
    gmPlyWheelRun(p, &tube->obj, 400.0f, 240.5f, c.flags);
    EXPECT_EQ(p->state, 110);
    EXPECT_EQ(p->obj.word[2].f, c.start) << c.x;
    EXPECT_EQ(p->reaction[1], 240.0f - 48.0f);
    EXPECT_EQ(p->stateCounter, 16);
    p->obj.groundSpeed = 200.0f;
    p->obj.speed.x = 0.0f;
    const float prevY = p->obj.pos.y;
    gmPlyWheelRunMain(p);
    const float gs = std::fabs(p->obj.groundSpeed);
    const float dist = c.start + gs;
    ASSERT_EQ(p->obj.word[2].f, dist);
    const int turns = static_cast<int>(dist / kGmPlyWheelTurn);
    const float rest = dist - static_cast<float>(turns) * kGmPlyWheelTurn;
    const float across = static_cast<float>(turns) * 288.0f + rest * 4096.0f / kGmPlyWheelTurn * 288.0f;
    EXPECT_FLOAT_EQ(p->obj.pos.x, c.flags ? 400.0f - across : 400.0f + across) << c.x;
    int32_t a = qxTruncInt(rest * 65536.0f / kGmPlyWheelTurn);
    if (c.flags) a = -a;
    EXPECT_EQ(p->obj.angle[0], static_cast<uint16_t>(-a));
    EXPECT_FLOAT_EQ(p->obj.moveDisp.y, p->obj.pos.y - prevY);
    EXPECT_EQ(p->stateCounter, 15);
  }
}

TEST_F(PlyTubeTest, WheelFoldsThePitchIntoHalfATiltAndEndsOnContact) {
  // Angle z by the pitch a: a quarter-turn fold, halved, negated below 0x8000.
  struct Case {
    int32_t a;
    int32_t z;
  };
  const Case cases[] = {{0x2000, -0x1000}, {0x6000, -0x1000}, {0xA000, 0x1000}, {0xE000, 0x1000}};
  for (const Case& c : cases) {
    PlyRecord r;
    GM_PLY_WORK* p = runner(r, 400.0f, 200.0f, 0.0f);
    gmPlyWheelRun(p, &tube->obj, 400.0f, 200.0f, 0);
    p->obj.word[2].f = static_cast<float>(c.a) * kGmPlyWheelTurn / 65536.0f;
    p->obj.groundSpeed = p->runThreshold[1];
    p->obj.word[2].f -= p->obj.groundSpeed;
    gmPlyWheelRunMain(p);
    const int32_t a = qxTruncInt((p->obj.word[2].f) * 65536.0f / kGmPlyWheelTurn);
    ASSERT_NEAR(a, c.a, 1);
    EXPECT_NEAR(static_cast<int16_t>(p->obj.angle[2]), c.z, 1) << c.a;
  }

  PlyRecord r;
  GM_PLY_WORK* p = runner(r, 400.0f, 200.0f, 6.0f);
  gmPlyWheelRun(p, &tube->obj, 400.0f, 200.0f, 0);
  gmPlyWheelRun(p, &tube->obj, 0.0f, 0.0f, 1);  // the wheel routine runs: ignored
  EXPECT_EQ(p->obj.word[1].i, 0);
  // Contacts count only after the first 16 frames.
  for (int f = 0; f < 16; ++f) {
    p->obj.groundSpeed = 6.0f;
    p->obj.moveFlags |= kGmMoveGround;
    gmPlyWheelRunMain(p);
    ASSERT_EQ(p->state, 110) << f;
  }
  p->obj.groundSpeed = 6.0f;
  gmPlyWheelRunMain(p);
  EXPECT_TRUE(standsOrWalks(p)) << p->state;
  EXPECT_EQ(p->obj.groundSpeed, 6.0f);  // handed over by the landing
  EXPECT_EQ(p->obj.angle[0], 0);
  EXPECT_EQ(p->obj.moveFlags & kGmMoveNoMoveCb, 0u);

  // Too slow off the ground: a fall.
  PlyRecord s;
  GM_PLY_WORK* q = runner(s, 400.0f, 200.0f, 6.0f);
  gmPlyWheelRun(q, &tube->obj, 400.0f, 200.0f, 0);
  q->obj.moveFlags &= ~kGmMoveGround;
  q->obj.groundSpeed = 0.0f;
  gmPlyWheelRunMain(q);
  EXPECT_EQ(q->state, 16);
}

}  // namespace
}  // namespace gmtest
