// Cogs, the big gear, markers and the gear resources in the gimmick test
// world.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/gimmicks/machinery/gmGmkGear.h"
#include "game/gimmicks/common/gmGmkSwitch.h"
#include "game/manager/base/gmMain.h"
#include "tests/support/worlds/gmGmkWorld.h"
#include "tests/support/writers/stages/gmkProfileArchive.h"

namespace gmktest {
namespace {

// Checks cogs, the big gear, their sound curves and the gear light against worked numbers in a
// simulated stage. The fixture puts a profile archive in its slot before the gear build, and
// releases the gears before the world is torn down. Objects are spawned from records through
// make(). Cogs take their first pose from gmStageFrame, so tests set it before spawning, then turn
// them by calling gmGmkGearTurn directly. The big gear is instead run by stepping the world, and
// reports through the switch table that set-up clears. The sound checks use plain numbers and no
// world.
class GmkGearTest : public GmkWorld {
 protected:
  void SetUp() override {
    GmkWorld::SetUp();
    begin(31);
    gmGmkSwitchTableClear();
    // Nine pairs of 176 x 176, each phase's cells a different height.
    std::vector<ProfilePair> pairs;
    for (int k = 0; k < kGmGmkGearPairs; ++k) pairs.push_back({176, 176, collfix::cellFull(), uint8_t(k)});
    place(kGmGmkGearArchiveSlot, profileArchive(pairs));
    gmGmkGearBuild();
  }
  void TearDown() override {
    gmGmkGearRelease();
    GmkWorld::TearDown();
  }
  // Gives null when the spawn fails, so callers assert on the result first. Values left out of p
  // keep the record's defaults, and the list must fit the record's p array.
  GM_GMK_GEAR* make(uint16_t type, uint16_t flags, std::initializer_list<uint8_t> p) {
    GmkRec r{.type = type, .x = 1000.0f, .y = 1000.0f, .flags = flags};
    int i = 0;
    for (uint8_t v : p) r.p[i++] = v;
    GM_OBJ_WORK* o = spawn(r);
    if (o) o->killTest = nullptr;  // the world's view does not follow the lead here
    return o ? gmGmkWork<GM_GMK_GEAR>(o) : nullptr;
  }
};

TEST_F(GmkGearTest, CogSpeedAndPoseComeFromTheRecordAndTheFrameCounter) {
  struct Case {
    // p0 picks the speed: 0 gives 32 and 2 gives 96. Values outside the range land on its ends, 9
    // giving 128 and 0xFF giving 32 as if it were below zero.
    uint8_t p0, p1;
    uint16_t flags;
    int32_t frame;
    float speed;
    uint16_t angle;
  };
  // v x (frame mod trunc(65536 / |v|)) + p1 x 0x800, rounded, cut to 0x400s
  // (a reversed cog rounds up by 1023 first).
  for (const Case c : {Case{2, 0, 0, 10, 96.0f, 0x0000}, Case{2, 0, 0, 11, 96.0f, 0x0400},
                       Case{0xFF, 1, 0, 100, 32.0f, 0x1400}, Case{9, 3, 0, 0, 128.0f, 0x1800},
                       Case{0, 0, 1, 33, -32.0f, 0}, Case{0, 0, 1, 64, -32.0f, uint16_t(-1024)},
                       Case{0, 0, 1, 2048 + 64, -32.0f, uint16_t(-1024)}}) {
    // Set before the spawn because the starting pose is worked out from it. At speed 96, frame 10
    // gives 960, cut to 0, while frame 11 gives 1056, cut to 0x400. Reversed at 32, frame 33 gives
    // -1056 + 1023 = -33, cut toward zero to 0; frame 64 gives -1025, cut to -1024.
    gmStageFrame = c.frame;
    GM_GMK_GEAR* w = make(kGmGmkCogType, c.flags, {c.p0, c.p1});
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->speed, c.speed) << int(c.p0);
    EXPECT_EQ(w->so.obj.angle[2], c.angle) << c.frame;
    // A new cog has profile 0 whatever its pose, even at 0x1400; later turns across a tooth step
    // select the others.
    EXPECT_EQ(w->so.solid.heights, gmGmkGearParts[0].heights);
    const uint16_t first = w->so.obj.angle[2];
    kill(w->so.obj.handle);
    // Made again at the same frame: the same pose.
    gmStageFrame = c.frame;
    w = make(kGmGmkCogType, c.flags, {c.p0, c.p1});
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->so.obj.angle[2], first);
    kill(w->so.obj.handle);
  }
}

TEST_F(GmkGearTest, CogProfileChangesOnlyAcrossToothSteps) {
  gmStageFrame = 0;
  GM_GMK_GEAR* w = make(kGmGmkCogType, 0, {0, 0});  // 32 a frame: a step every 32 frames
  ASSERT_NE(w, nullptr);
  GM_OBJ_WORK* o = &w->so.obj;
  // 31 turns of 32 make 992, still short of 0x400, so neither pose nor profile may change; the
  // next turn reaches 1024.
  for (int f = 1; f <= 31; ++f) gmGmkGearTurn(o);
  EXPECT_EQ(o->angle[2], 0);
  EXPECT_EQ(w->so.solid.heights, gmGmkGearParts[0].heights);
  gmGmkGearTurn(o);
  EXPECT_EQ(o->angle[2], 0x400);
  EXPECT_EQ(w->tooth, 1);
  EXPECT_EQ(w->so.solid.heights, gmGmkGearParts[1].heights);
  // With the 32 turns before, this makes 256 x 32 = 0x2000, one whole tooth pitch.
  for (int f = 0; f < 7 * 32; ++f) gmGmkGearTurn(o);
  EXPECT_EQ(w->tooth, 0);  // eight teeth: the profile repeats every 0x2000
  EXPECT_EQ(w->so.solid.heights, gmGmkGearParts[0].heights);
}

TEST_F(GmkGearTest, CogCarriesItsRiderByTheTurn) {
  gmStageFrame = 0;
  GM_GMK_GEAR* w = make(kGmGmkCogType, 0, {3, 0});  // 128 a frame: a step every 8
  ASSERT_NE(w, nullptr);
  GM_OBJ_WORK* o = &w->so.obj;
  GM_OBJ_WORK& p = ply[0]->obj;
  // 88 is half the 176 profile size, which puts the player on top of the rim.
  p.pos = GM_VEC3{o->pos.x, o->pos.y - 88.0f, p.pos.z};
  // Seven turns make 896, so the eighth, made with the rider linked, is the one that crosses 0x400
  // and carries it.
  for (int f = 0; f < 7; ++f) gmGmkGearTurn(o);
  w->so.solid.rider = p.handle;
  gmGmkGearTurn(o);  // 0x400 counter-clockwise in drawing axes: the top moves left
  // 0x400 is 5.625 degrees: the rider goes about 8.63 left and 0.42 down.
  const float a = 0x400 * 6.2831853f / 65536.0f;
  EXPECT_NEAR(p.pos.x, o->pos.x - 88.0f * std::sin(a), 1e-3f);
  EXPECT_NEAR(p.pos.y, o->pos.y - 88.0f * std::cos(a), 1e-3f);
  EXPECT_NEAR(p.moveDisp.x, p.pos.x - p.prevPos.x, 1e-5f);
  w->so.solid.rider = {};
}

TEST(GmkGearSound, VolumeAndSpeedControl) {
  struct Vol {
    float dx, dy, reach2, cut, v;
  };
  for (const Vol c : {Vol{0, 0, 160000, 400, 1.0f}, Vol{300, 0, 160000, 400, 0.7777778f}, Vol{399, 0, 160000, 400, 799.0f / 90000.0f},
                      Vol{400, 0, 160000, 400, 0.0f}, Vol{0, -400, 160000, 400, 0.0f},
                      Vol{500, 0, 360000, 600, 1.0f}, Vol{550, 0, 360000, 600, 57500.0f / 90000.0f}, Vol{0, 600, 360000, 600, 0.0f}}) {
    // The expected volume is (reach2 - distance squared) / 90000, held to at most 1 and silent
    // from the cut distance on. At 300 with reach2 160000 that is 70000 / 90000; at 500 with
    // 360000 it is 110000 / 90000, held to 1.
    EXPECT_NEAR(gmGmkGearVolume(c.dx, c.dy, c.reach2, c.cut), c.v, 1e-6f) << c.dx << " " << c.dy;
  }
  EXPECT_EQ(gmGmkGearSpeedControl(3.0f), 0.0f);
  EXPECT_EQ(gmGmkGearSpeedControl(4.0f), 0.0f);
  // 434 is 430 above the silent limit of 4 and gives one half.
  EXPECT_FLOAT_EQ(gmGmkGearSpeedControl(434.0f), 0.5f);
  EXPECT_EQ(gmGmkGearSpeedControl(5000.0f), 1.0f);
}

TEST_F(GmkGearTest, BigGearWindsItsSwitchDownAndFinishesWithoutARewind) {
  struct Case {
    uint8_t number;
    uint8_t rewind;
  };
  for (const Case c : {Case{5, 0}, Case{100, 2}}) {
    SCOPED_TRACE(int(c.number));
    gmGmkSwitchTableClear();
    restart();
    GM_GMK_GEAR* g = make(kGmGmkBigGearType, 0, {0, 0, c.number, c.rewind});
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->progress, 0x10000);
    // A rewind of 2 gives 65536 / 60 = 1092 a frame; 0 means no rewind and must not reach the
    // division.
    EXPECT_EQ(g->rewindRate, c.rewind ? 0x10000 / (c.rewind * 30) : 0);
    // A stand-in wheel turning 0x1000 a frame backwards.
    GM_GMK_GEAR* wheel = gmGmkCreate<GM_GMK_GEAR>(nullptr, 1200.0f, 1000.0f);
    ASSERT_NE(wheel, nullptr);
    wheel->so.obj.killTest = nullptr;
    wheel->step = -0x1000;
    g->wheel = gmObjHandle(&wheel->so.obj);
    GM_OBJ_WORK* o = &g->so.obj;
    // Starting in the drive step directly skips meshing, so no rider is needed.
    o->main2 = gmGmkBigGearDrive;
    step();
    EXPECT_EQ(g->progress, 0x10000 - 0x1000);
    if (c.number < 64) {
      const GM_GMK_SWITCH& s = gmGmkSwitchRead(c.number);
      EXPECT_EQ(s.analogFlag, 1u);
      EXPECT_FLOAT_EQ(s.analog, float(0x10000 - 0x1000) / 65536.0f);
      EXPECT_EQ(s.on, 1u);
    }
    // 0x10000 / 0x1000 is 16 frames, one of which has already run.
    steps(15);
    EXPECT_EQ(g->progress, 0);
    // Without a rewind the gear is done for good: it drops its step function and its wheel link,
    // and byte11() reads 1. With one it keeps the wheel, which it still needs for turning back.
    if (c.rewind == 0) {
      EXPECT_EQ(o->main2, nullptr);
      EXPECT_EQ(byte11(), 1);
      EXPECT_EQ(gmObjGet(g->wheel), nullptr);
    } else {
      EXPECT_TRUE(o->flags & kGmObjNoCull);
      EXPECT_NE(gmObjGet(g->wheel), nullptr);
    }
    // A number beyond the table writes nothing anywhere.
    for (int n = 0; n < kGmGmkSwitchCount; ++n) {
      if (n != c.number) {
        EXPECT_EQ(gmGmkSwitchRead(n).analogFlag, 0u) << n;
      }
    }
    wheel->so.obj.flags |= kGmObjKill;
    kill(o->handle);
  }
}

TEST_F(GmkGearTest, ZoneLightPointsDownTheNormalisedDirection) {
  gmGmkGearLightSet();
  const GM_GMK_LIGHT& l = gmGmkGearLight();
  // The length is about 2.448, so y comes to about 0.919; positive y points down.
  const float n = std::sqrt(0.35f * 0.35f + 2.25f * 2.25f + 0.9f * 0.9f);
  EXPECT_NEAR(l.direction.x, -0.35f / n, 1e-6f);
  EXPECT_NEAR(l.direction.y, 2.25f / n, 1e-6f);
  EXPECT_NEAR(l.direction.z, -0.9f / n, 1e-6f);
  EXPECT_EQ(l.intensity, 1.0f);
  EXPECT_EQ(l.active, 1);
}

}  // namespace
}  // namespace gmktest
