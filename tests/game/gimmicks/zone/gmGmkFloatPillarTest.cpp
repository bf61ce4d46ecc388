// Floating pillars: the laws of the stage frame counter, the turning
// platform's solid windows, the flip and the slide after a homing attack,
// and the carry of players standing still.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/gimmicks/zone/gmGmkFloatPillar.h"
#include "game/manager/base/gmMain.h"
#include "game/objects/gmObjMath.h"
#include "game/player/base/gmPlyWork.h"
#include "tests/support/worlds/gmGmkWorld.h"

namespace gmktest {
namespace {

using GmkFloatPillarTest = GmkWorld;

GM_GMK_FLOAT_PILLAR* pillar(GM_OBJ_WORK* o) { return gmGmkWork<GM_GMK_FLOAT_PILLAR>(o); }

// Puts the global stage counter back when a test leaves its scope, also on an early return, so the
// counts forced below don't leak into later tests.
struct FrameScope {
  int32_t saved = gmStageFrame;
  ~FrameScope() { gmStageFrame = saved; }
};

TEST(GmkFloatPillarLaws, CounterZeroGivesEveryAngleItsPhase) {
  FrameScope keep;
  gmStageFrame = 0;
  EXPECT_EQ(gmGmkFloatPillarTurnAngle(0, 0, 0), 0);
  EXPECT_EQ(gmGmkFloatPillarSpinAngle(128, 0x1234), 0x1234);
  EXPECT_EQ(gmGmkFloatPillarSpinAngle(0, 0x1234), 0x1234);
  EXPECT_EQ(gmGmkFloatPillarSwingAngle(8, 0x1555, 0x4000 - 0x1555, 0), 0x4000 - 0x1555);
  // A spinning pillar without speed holds its phase at any count.
  gmStageFrame = 12345;
  EXPECT_EQ(gmGmkFloatPillarSpinAngle(0, 0x1234), 0x1234);
  gmStageFrame = 3;
  // Phase plus speed times count: 3 * -64 = -192.
  EXPECT_EQ(gmGmkFloatPillarSpinAngle(-64, 0x1000), 0x1000 - 192);
}

TEST(GmkFloatPillarLaws, TurnProfileSlowsThroughBothWindows) {
  FrameScope keep;
  // p0 = p1 = 0: fast 64, slow 16; n = 192, 512, 384, 512, 192.
  EXPECT_EQ(gmGmkFloatPillarTurnPeriod(0, 0), 1792);
  // The first argument is the slow speed: each window is 0x2000 wide, and 8192 / 24 = 341.3 makes
  // 342 frames. The spans outside keep the default fast 64.
  EXPECT_EQ(gmGmkFloatPillarTurnPeriod(24, 0), 192 + 342 + 384 + 342 + 192) << "spans rounded up";
  EXPECT_EQ(gmGmkFloatPillarTurnPeriod(-16, -64), 1792) << "negative speeds count by their size";
  struct Case {
    int32_t frame, phase;
    uint16_t angle;
  };
  // Most rows sit on the seams of the spans: 192 * 64 = 0x3000, one slow step more is 0x3010, 192
  // + 512 = 704 reaches 0x5000, and 1792 wraps to 0. The phase is added to the count, so 100 + 92
  // acts as 192 and 1701 + 92 as 1.
  const Case cases[] = {
      {1, 0, 64},        {192, 0, 0x3000},  {193, 0, 0x3010}, {704, 0, 0x5000}, {705, 0, 0x5040},
      {1088, 0, 0xB000}, {1600, 0, 0xD000}, {1791, 0, 0xFFC0}, {1792, 0, 0},    {100, 92, 0x3000},
      {1700, 92, 0},     {1701, 92, 64},
  };
  for (const Case& c : cases) {
    gmStageFrame = c.frame;
    EXPECT_EQ(gmGmkFloatPillarTurnAngle(0, 0, c.phase), c.angle) << c.frame << " " << c.phase;
  }
  // The ends belong to the windows, which reach 0x1000 to each side of 0x4000 and 0xC000.
  for (uint16_t a : {0x3000, 0x4000, 0x5000, 0xB000, 0xC000, 0xD000}) EXPECT_TRUE(gmGmkFloatPillarInWindow(a)) << a;
  for (uint16_t a : {0x2FFF, 0x5001, 0xAFFF, 0xD001, 0x0000, 0x8000}) EXPECT_FALSE(gmGmkFloatPillarInWindow(a)) << a;
}

TEST(GmkFloatPillarLaws, SwingGoesOutAndBackWithinItsAmplitude) {
  FrameScope keep;
  const uint16_t A = 0x1555, B = 0x4000 - A;
  // Speed 64: a period of 4A / 64 frames, out to B + 2A and back to B.
  const int32_t P = 4 * A / 64;
  uint16_t lo = 0xFFFF, hi = 0;
  for (int32_t f = 1; f <= P; ++f) {
    gmStageFrame = f;
    const uint16_t a = gmGmkFloatPillarSwingAngle(64, A, B, 0);
    lo = std::min(lo, a);
    hi = std::max(hi, a);
  }
  // P is 21844 / 64 = 341 with the fraction dropped; frame 341 counts as 0 again and gives exactly
  // B.
  EXPECT_EQ(lo, B);
  // Steps of 64 can straddle the far end, so the highest angle seen may fall short of it by up to
  // 64.
  EXPECT_GE(hi, B + 2 * A - 64);
  EXPECT_LE(hi, B + 2 * A);
  gmStageFrame = P / 2;
  EXPECT_EQ(gmGmkFloatPillarSwingAngle(64, A, B, 0), uint16_t(B + P / 2 * 64)) << "half a period: near the far end";
  gmStageFrame = P / 2 + 10;
  // By frame 180 the swing has covered 11520, which is 598 past 2A = 10922. It is mirrored at the
  // far end, leaving B + 10324.
  EXPECT_EQ(gmGmkFloatPillarSwingAngle(64, A, B, 0), uint16_t(2 * (B + 2 * A) - (B + (P / 2 + 10) * 64)))
      << "then back";
  // The phase is a time offset p / v.
  gmStageFrame = 10;
  // 320 / 64 = 5 frames ahead, so frame 10 reads as frame 15.
  EXPECT_EQ(gmGmkFloatPillarSwingAngle(64, A, B, 64 * 5), gmGmkFloatPillarSwingAngle(64, A, B, 0) + 5 * 64);
  // No speed: no division by it; a speed beyond 4A: a period of one frame.
  EXPECT_EQ(gmGmkFloatPillarSwingAngle(0, A, B, 0x100), B);
  gmStageFrame = 7;
  // 4 * 10 / 200 truncates to 0, which can't serve as a period; with a period of one, any count
  // falls on the start, 0x4000.
  EXPECT_EQ(gmGmkFloatPillarSwingAngle(200, 10, 0x4000, 0), 0x4000);
  // A negative speed swings as its size.
  EXPECT_EQ(gmGmkFloatPillarSwingAngle(-64, A, B, 0), gmGmkFloatPillarSwingAngle(64, A, B, 0));
}

TEST_F(GmkFloatPillarTest, TurningPlatformIsSolidOnlyInItsWindows) {
  begin();
  gmStageFrame = 0;
  GM_OBJ_WORK* o = spawn(GmkRec{.type = 500, .x = 1000.0f, .y = 1100.0f});
  ASSERT_NE(o, nullptr);
  const GM_SOLID& s = gmStageObj(o)->solid;
  struct Case {
    int32_t frame;
    bool solid;
  };
  // x angle = minus the profile: profile 0x5000 (frame 704) gives 0xB000.
  const Case cases[] = {{100, false}, {704, true}, {900, false}, {1088, true}, {1400, true}, {1700, false}};
  // Frame 900 has the profile at 0x8100, between the windows; 1400 has it at 0xB000 + 312 * 16 =
  // 0xC380, inside the second.
  for (const Case& c : cases) {
    gmStageFrame = c.frame;
    // Calling main2 directly puts the platform at the chosen count without playing the frames
    // between.
    o->main2(o);
    EXPECT_EQ(!(s.flags & kGmSolidDisabled), c.solid) << c.frame;
    EXPECT_EQ(o->angle[0], uint16_t(-gmGmkFloatPillarTurnAngle(0, 0, 0)));
    if (c.solid) {
      float sx = 0.0f, sy = 0.0f;
      // Each window uses the opposite end of the pillar, hence the sign. At frame 704 the height
      // is -116 * cos(112.5 degrees), about 44 below the centre; at 1088 the other end is about 44
      // above it.
      const float r = o->angle[0] >= 0xB000 ? -116.0f : 116.0f;
      gmRotate2DTo(uint16_t(-o->angle[0]), 0.0f, r, &sx, &sy);
      EXPECT_FLOAT_EQ(s.offset[1], 1100.0f + sy);
      EXPECT_EQ(s.offset[0], 1000.0f);
    }
  }
  // Entering a window asks for the window effects, leaving it for the after ones.
  const std::vector<std::string> effs = lines("eff");
  // The cases enter a window twice, at 704 and 1088, and leave one twice, at 900 and 1700.
  EXPECT_GE(std::count(effs.begin(), effs.end(), "eff z 59"), 2);
  EXPECT_GE(std::count(effs.begin(), effs.end(), "eff z 60"), 2);
}

TEST_F(GmkFloatPillarTest, FlipPillarTurnsAQuarterOnlyForAHomingAttack) {
  begin();
  GM_OBJ_WORK* o = spawn(GmkRec{.type = 507, .x = 1000.0f, .y = 1100.0f, .flags = 0x2});
  ASSERT_NE(o, nullptr);
  GM_STAGE_OBJ_WORK* so = gmStageObj(o);
  EXPECT_TRUE(so->stageFlags & 0x2000);
  EXPECT_EQ(so->box[1].xMax - so->box[1].xMin, 136) << "lying, widened by 4";
  GM_HIT_BOX& b = so->box[1];
  GM_PLY_WORK* p = ply[0];
  p->state = 3;  // a plain jump
  b.onDefence(&b, &p->box[kGmPlyBoxAttack]);
  steps(2);
  EXPECT_EQ(o->angle[2], 0);
  EXPECT_TRUE(lines("ply rebound").empty());
  p->state = 19;
  b.onDefence(&b, &p->box[kGmPlyBoxAttack]);
  EXPECT_EQ(lines("ply rebound"), std::vector<std::string>{"ply rebound 0"});
  const std::vector<std::string> started = cues();
  EXPECT_NE(std::find(started.begin(), started.end(), "Plr01"), started.end());
  EXPECT_FALSE(b.flags & kGmHitActive);
  EXPECT_TRUE(so->stageFlags & 0x8000);
  b.onDefence(&b, &p->box[kGmPlyBoxAttack]);  // boxes off: no second flip
  steps(31);
  // At 512 a frame, 31 frames give 15872 and the 32nd reaches 16384 = 0x4000, where the box comes
  // back on.
  EXPECT_EQ(o->angle[2], 31 * 512);
  steps(1);
  EXPECT_EQ(o->angle[2], 0x4000);
  EXPECT_TRUE(b.flags & kGmHitActive);
  EXPECT_EQ(so->box[1].yMax - so->box[1].yMin, 136) << "standing now";
  // 0x8000 outlasts the turn: the pillar can be hit again before the homing search may pick it.
  steps(19);
  EXPECT_TRUE(so->stageFlags & 0x8000);
  steps(1);
  EXPECT_FALSE(so->stageFlags & 0x8000) << "back in the homing search after 20 frames";
  p->state = 0;
}

TEST_F(GmkFloatPillarTest, SlidingBlockGoesAsideAndBackOnlyWithFlagOne) {
  for (uint16_t flags : {uint16_t(0), uint16_t(1)}) {
    run(GmkRow{
        .name = flags ? "returns" : "stays",
        .rec = {.type = 508, .x = 1000.0f, .y = 1100.0f, .flags = flags, .p = {uint8_t(-10), 0, 99, 5}},
        .script =
            [](GmkWorld& w, int f, GM_OBJ_WORK* o) {
              if (f != 1) return;
              GM_HIT_BOX& b = gmStageObj(o)->box[0];
              // State 19 lasts for this one call, so the frames that follow run with the player in
              // state 0.
              w.ply[0]->state = 19;
              b.onDefence(&b, &w.ply[0]->box[kGmPlyBoxAttack]);
              w.ply[0]->state = 0;
            },
        .frames = 20,
        .expect =
            [flags](GmkWorld&, GM_OBJ_WORK* o) {
              ASSERT_NE(o, nullptr);
              GM_STAGE_OBJ_WORK* so = gmStageObj(o);
              // The first byte, uint8_t(-10), is read as signed: the block slides 10 to the left,
              // and 20 frames are enough for the way back too.
              EXPECT_EQ(o->pos.x, flags ? 1000.0f : 990.0f);
              EXPECT_EQ(o->speed.x, 0.0f);
              // Without flag 1 the block is spent after one slide, its box off and 0x8000 still
              // set; with it, both are restored for another hit.
              EXPECT_EQ((so->box[0].flags & kGmHitActive) != 0, flags != 0);
              EXPECT_EQ((so->stageFlags & 0x8000) != 0, flags == 0);
            },
    });
  }
}

TEST_F(GmkFloatPillarTest, SwingingPillarCarriesAStillPlayerFromTheSecondFrame) {
  begin();
  GM_OBJ_WORK* o = spawn(GmkRec{.type = 556, .x = 1000.0f, .y = 1100.0f, .p = {8, 0, 0, 0}});
  ASSERT_NE(o, nullptr);
  GM_GMK_FLOAT_PILLAR* w = pillar(o);
  EXPECT_EQ(w->v[2], 0x1555) << "p2 = 0: 30 degrees";
  GM_OBJ_WORK& p = ply[0]->obj;
  struct Step {
    float groundSpeed;
    bool carried;
  };
  // A carry needs the player still on the frame before as well, so the step at 3.0 also costs the
  // next still one its carry.
  const Step plan[] = {{0, false}, {0, true}, {3.0f, false}, {0, false}, {0, true}};
  int32_t frame = 100;
  for (const Step& st : plan) {
    gmStageFrame = frame++;
    const uint16_t before = o->angle[2];
    // The player goes back to (10, -60) from the pillar and rideDisp is cleared on each pass, so
    // an earlier carry can't pass for this one.
    p.pos = GM_VEC3{1010.0f, 1040.0f, p.pos.z};
    p.rideOn = o->handle;
    p.groundSpeed = st.groundSpeed;
    p.rideDisp = GM_VEC3{};
    o->main2(o);
    float x = 10.0f, y = -60.0f;
    // The expected carry is that offset turned by this frame's change of angle, less the offset
    // itself; the cast wraps a negative change into 16 bits.
    gmRotate2D(&x, &y, uint16_t(o->angle[2] - before));
    EXPECT_EQ(p.rideDisp.x != 0.0f, st.carried) << frame;
    if (st.carried) {
      EXPECT_NEAR(p.rideDisp.x, x - 10.0f, 1e-4f);
      EXPECT_NEAR(p.rideDisp.y, y + 60.0f, 1e-4f);
    }
  }
  p.rideOn = {};
}

}  // namespace
}  // namespace gmktest
