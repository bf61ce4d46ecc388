// The lead runs whole moves on courses of the course writer: the object
// system's frames with the player's movement step, map collision and the
// states, steered by scripted pad input. Every scenario runs twice with the
// same per-frame digests, and its final digest is kept as a golden value.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include "framework/kyPad.h"
#include "framework/kyRand.h"
#include "game/manager/base/gmDepth.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/base/gmObjHooks.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/manager/scenery/gmWater.h"
#include "game/objects/gmMapColl.h"
#include "game/objects/gmMapCollide.h"
#include "game/objects/gmObjServices.h"
#include "game/objects/gmRand.h"
#include "game/player/wiring/gmPlyCreate.h"
#include "game/player/base/gmPlyState.h"
#include "platform/plInput.h"
#include "tests/game/objects/gmObjTestFixture.h"
#include "tests/game/player/gmPlyTestFixture.h"
#include "tests/support/worlds/courseStage.h"
#include "tests/support/worlds/plyDigest.h"

namespace gmtest {
namespace {

constexpr uint16_t kRunUp = 0x1, kRunDown = 0x2, kRunRight = 0x8, kRunJump = 0x1000;

// What a frame left behind.
struct CourseSample {
  float x, y, gs, vy;
  int32_t state, motion;
  uint16_t angle;  // the ground angle
};

struct CourseRun {
  std::vector<uint64_t> digests;
  std::vector<CourseSample> samples;
};

using CourseInput = std::function<uint16_t(int frame)>;

class PlyCourseRunTest : public ObjSysTest {
 protected:
  void SetUp() override {
    ObjSysTest::SetUp();
    saved = gmObjServices();
    gmMapCollServicesInstall();
    gmObjSys.sysFlags |= kGmSysMapCollide;  // as the stage start sets it
    gmObjSys.hookMapCollide = gmHookMapCollide;
    plInputHeadlessReset();
    gsMainPadIndex = 0;
    seeds[0] = gmRandSeed, seeds[1] = gmRand2Seed, seeds[2] = kyRandSeed();
  }
  void TearDown() override {
    gmObjSysKillAll();
    for (int i = 0; i < 4; ++i) frame();
    gmMapCollForget();
    std::memset(static_cast<void*>(&gmMapColl), 0, sizeof(gmMapColl));
    gmWaterLevel = kGmWaterNone;
    plInputHeadlessReset();
    gmObjServicesSet(saved);
    gmRandSeed = seeds[0], gmRand2Seed = seeds[1];  // later tests of the program see them untouched
    kySrand(seeds[2]);
    ObjSysTest::TearDown();
  }

  // One run: the lead made at `start` on the course, `frames` frames of
  // input. The lead lands before the script begins (frame 0 is the first
  // scripted one).
  CourseRun run(const collfix::Course& course, GM_VEC3 start, int frames, const CourseInput& input, int settle) {
    CourseRun r;
    plyTestGlobalsReset();
    gmStageNo = 4;
    gmDepthLayersInit();
    gmRandSeed = gmRand2Seed = 1;  // the digest folds the generators' seeds in
    kySrand(1);
    kyPadInit(kyPads, kKyPadCount);
    collfix::CourseStage stage;
    EXPECT_EQ(stage.load(course, 4), 0);
    gmPlyStartPosition = start;

    GM_OBJ_WORK* o = gmPlyCreate(0, 0, 0);
    EXPECT_NE(o, nullptr);
    if (!o) return r;
    GM_PLY_WORK* p = gmPlyWork(o);
    o->flags &= ~kGmObjLayer1;  // the course is drawn in collision layer 0
    setPad(0);
    for (int i = 0; i < settle; ++i) frame();
    EXPECT_TRUE(gmPlyOnGround(p)) << "not on the floor before the script";
    uint64_t digest = 0;
    for (int f = 0; f < frames; ++f) {
      setPad(input(f));
      frame();
      digest = plytest::plyFrameDigest(digest, p, nullptr);
      r.digests.push_back(digest);
      r.samples.push_back({o->pos.x, o->pos.y, o->groundSpeed, o->speed.y, p->state, p->motion, o->angle[2]});
    }
    o->flags |= kGmObjKill;
    for (int i = 0; i < 4; ++i) frame();
    setPad(0);
    gmMapCollForget();
    std::memset(static_cast<void*>(&gmMapColl), 0, sizeof(gmMapColl));
    gmWaterLevel = kGmWaterNone;
    return r;
  }

  // Runs twice: the per-frame digests must agree; the first run is returned.
  CourseRun twice(const collfix::Course& course, GM_VEC3 start, int frames, const CourseInput& input,
                  int settle = 60) {
    const CourseRun a = run(course, start, frames, input, settle);
    const CourseRun b = run(course, start, frames, input, settle);
    EXPECT_EQ(a.digests.size(), size_t(frames));
    for (size_t i = 0; i < a.digests.size() && i < b.digests.size(); ++i) {
      if (a.digests[i] != b.digests[i]) {
        ADD_FAILURE() << "the runs split at frame " << i;
        break;
      }
    }
    return a;
  }

  static void setPad(uint16_t buttons) {
    PlPadState pad{};
    pad.buttons = buttons;
    plInputHeadlessSetPad(0, &pad);
    kyPadUpdate(kyPads, kKyPadCount);
  }

  // A flat floor at y 600 from x 0 to 2048, limits at the map's edges but
  // the bottom one, which lies 8 blocks above the map's bottom as on every
  // stage below 28 (the fall-out line is 528 above the map's bottom).
  static collfix::Course flat() {
    collfix::Course c(32, 18);
    c.floorAt(0, 600).flatTo(2048);
    c.hasLimits = true;
    c.limits[0] = 0, c.limits[1] = 0, c.limits[2] = 2048, c.limits[3] = 640;
    return c;
  }

  static int firstFrame(const CourseRun& r, const std::function<bool(const CourseSample&)>& pred) {
    for (size_t i = 0; i < r.samples.size(); ++i)
      if (pred(r.samples[i])) return int(i);
    return -1;
  }

  GM_OBJ_SERVICES saved{};
  uint32_t seeds[3] = {};
};

void dump(const char* name, const CourseRun& r) {
  if (!std::getenv("PLY_COURSE_DUMP")) return;
  std::printf("== %s final 0x%016llxull\n", name, (unsigned long long)(r.digests.empty() ? 0 : r.digests.back()));
  for (size_t i = 0; i < r.samples.size(); ++i) {
    const CourseSample& s = r.samples[i];
    std::printf("%zu x%.3f y%.3f gs%.4f vy%.4f st%d m%d a%04x\n", i, s.x, s.y, s.gs, s.vy, s.state, s.motion, s.angle);
  }
}

uint64_t finalDigest(const CourseRun& r) { return r.digests.empty() ? 0 : r.digests.back(); }

const GM_VEC3 kFlatStart{300.0f, 580.0f, 0.0f};  // stands at y 586, the box bottom (13) on the floor

// From rest to the run: 3.6 passed near frame 102, walk motions by speed;
// released, the friction of 0.125 a frame stops it and it stands.
TEST_F(PlyCourseRunTest, RunRightFromRest) {
  const CourseRun r = twice(flat(), kFlatStart, 260, [](int f) { return f < 160 ? kRunRight : uint16_t(0); });
  dump("run", r);
  ASSERT_EQ(r.samples.size(), 260u);
  const int fast = firstFrame(r, [](const CourseSample& s) { return s.gs >= 3.6f; });
  EXPECT_NEAR(fast, 102, 3);
  EXPECT_EQ(r.samples[fast + 1].motion, 21);  // the state's frame reads the speed of the frame before
  const int jog = firstFrame(r, [](const CourseSample& s) { return s.motion == 20; });
  ASSERT_GE(jog, 2);
  EXPECT_GE(r.samples[jog - 1].gs, 2.7f);
  EXPECT_LT(r.samples[jog - 2].gs, 2.7f);
  EXPECT_EQ(r.samples[0].motion, 19);
  EXPECT_FLOAT_EQ(r.samples[170].gs, r.samples[169].gs - 0.125f);
  EXPECT_EQ(r.samples.back().state, 0);
  EXPECT_EQ(r.samples.back().gs, 0.0f);
  EXPECT_EQ(r.samples.back().y, 586.0f);
  EXPECT_EQ(finalDigest(r), 0xe6bceb7eba852e29ull);
}

// Jump held: the apex about 93 above the floor near frame 34, down again at
// 68; released at once the rise is cut: about 45, down at 39.
TEST_F(PlyCourseRunTest, JumpHeldAndReleased) {
  struct Case {
    int hold;
    float apex;
    int apexFrame, landFrame;
    uint64_t golden;
  };
  const Case cases[] = {{60, 93.0f, 33, 67, 0xfa65305ea76b615aull}, {1, 48.0f, 16, 40, 0x4e62245ec1f6364bull}};
  for (const Case& c : cases) {
    const CourseRun r = twice(flat(), kFlatStart, 90, [&](int f) { return f < c.hold ? kRunJump : uint16_t(0); });
    dump("jump", r);
    int top = 0;
    for (int i = 0; i < 90; ++i)
      if (r.samples[i].y < r.samples[top].y) top = i;
    EXPECT_NEAR(586.0f - r.samples[top].y, c.apex, 1.0f) << c.hold;
    EXPECT_NEAR(top, c.apexFrame, 1) << c.hold;
    EXPECT_EQ(firstFrame(r, [](const CourseSample& s) { return s.state == 0; }), c.landFrame + 1) << c.hold;
    EXPECT_EQ(finalDigest(r), c.golden) << c.hold;
  }
}

// The spin dash: one press releases at 9.5 and rolls about 145 frames, quick
// presses charge to 13.0; down with up cancels to standing.
TEST_F(PlyCourseRunTest, SpinDash) {
  struct Case {
    int presses;
    bool cancel;
    float release, tolerance;  // quick presses lose 1/32 of the power on each frame between them
    int rollFrames;
    uint64_t golden;
  };
  const Case cases[] = {{1, false, 9.5f, 0.13f, 145, 0x7d03dd258f22ca86ull},
                        {20, false, 13.0f, 0.4f, 0, 0x9f66154ecc346c6dull},
                        {1, true, 0.0f, 0.0f, 0, 0xd6ed5e81d2add035ull}};
  for (const Case& c : cases) {
    const int last = 10 + 2 * (c.presses - 1);  // presses on every second frame from 10
    const CourseRun r = twice(flat(), kFlatStart, 260, [&](int f) {
      if (f < 10) return kRunDown;
      if (f <= last) return (f - 10) % 2 == 0 ? uint16_t(kRunDown | kRunJump) : kRunDown;
      if (f == last + 1) return c.cancel ? uint16_t(kRunDown | kRunUp) : kRunDown;
      return uint16_t(0);
    });
    dump("dash", r);
    const int rolling = firstFrame(r, [](const CourseSample& s) { return s.state == 10; });
    if (c.cancel) {
      EXPECT_EQ(rolling, -1);
      EXPECT_EQ(r.samples[last + 1].state, 0);
      EXPECT_EQ(finalDigest(r), c.golden);
      continue;
    }
    ASSERT_GE(rolling, 0) << c.presses;
    EXPECT_NEAR(r.samples[rolling].gs, c.release, c.tolerance) << c.presses;
    if (c.rollFrames) {
      const int stood = firstFrame(r, [&](const CourseSample& s) { return &s > &r.samples[rolling] && s.state == 0; });
      EXPECT_NEAR(stood - rolling, c.rollFrames, 15) << c.presses;
    }
    EXPECT_EQ(finalDigest(r), c.golden) << c.presses;
  }
}

// Set down on a slope without input, the uphill foot on the surface: below
// the 0x2000 threshold the player stands; past it it goes downhill on the
// ground all the way, gaining speed every frame.
TEST_F(PlyCourseRunTest, SlopesEitherSideOfTheThreshold) {
  struct Case {
    uint16_t angle;
    bool slides;
    uint64_t golden;
  };
  const Case cases[] = {{0x1800, false, 0x643d67a682071ea4ull}, {0x2400, true, 0x3d3752ce8d6055b9ull}};
  for (const Case& c : cases) {
    collfix::Course course(16, 22);
    course.floorAt(0, 400).flatTo(256).slope(c.angle, 256).flatTo(1024);
    course.hasLimits = true;
    course.limits[0] = 0, course.limits[1] = 0, course.limits[2] = 1024, course.limits[3] = 896;
    const GM_VEC3 start{320.0f, std::floor(course.surfaceY(313.0f)) - 14.0f, 0.0f};
    const CourseRun r = twice(course, start, 60, [](int) { return uint16_t(0); }, 0);
    dump("slope", r);
    EXPECT_EQ(r.samples.back().x > start.x + 2.0f, c.slides) << c.angle;
    if (!c.slides) {
      EXPECT_EQ(r.samples.back().x, start.x);
      EXPECT_EQ(r.samples.back().state, 0);
    } else {
      const int walks = firstFrame(r, [](const CourseSample& s) { return s.state == 1; });
      ASSERT_GE(walks, 0);
      for (size_t i = size_t(walks) + 1; i < r.samples.size(); ++i) {
        EXPECT_EQ(r.samples[i].state, 1) << i;
        EXPECT_GT(r.samples[i].gs, r.samples[i - 1].gs) << i;
        EXPECT_GT(r.samples[i].y, r.samples[i - 1].y) << i;
      }
    }
    EXPECT_EQ(finalDigest(r), c.golden) << c.angle;
  }
}

// A ledge: standing with the feet past the edge balances (the edge ahead,
// or far out); running off it falls and lands on the lower floor.
TEST_F(PlyCourseRunTest, LedgesAndRunningOff) {
  collfix::Course course(16, 20);
  course.floorAt(0, 600).flatTo(640).floorAt(640, 700).gap(128).flatTo(1024);
  course.hasLimits = true;
  course.limits[0] = 0, course.limits[1] = 0, course.limits[2] = 1024, course.limits[3] = 768;
  struct Case {
    float x;
    int32_t state;
    uint64_t golden;
  };
  const Case cases[] = {{641.0f, 13, 0x099244c440a90a0cull}, {643.0f, 15, 0x59690101e81f814cull}};
  for (const Case& c : cases) {
    const CourseRun r = twice(course, GM_VEC3{c.x, 580.0f, 0.0f}, 20, [](int) { return uint16_t(0); });
    dump("ledge", r);
    EXPECT_EQ(r.samples.back().state, c.state) << c.x;
    EXPECT_EQ(finalDigest(r), c.golden) << c.x;
  }
  const CourseRun off = twice(course, GM_VEC3{560.0f, 580.0f, 0.0f}, 120, [](int) { return kRunRight; });
  dump("off", off);
  const int fell = firstFrame(off, [](const CourseSample& s) { return s.state == 16; });
  ASSERT_GE(fell, 0);
  EXPECT_EQ(off.samples[fell].motion, 40);
  EXPECT_GT(off.samples[fell].x, 640.0f);
  EXPECT_EQ(off.samples.back().state, 1);
  EXPECT_EQ(off.samples.back().y, 686.0f);
  EXPECT_EQ(finalDigest(off), 0xf241de6ba76a6858ull);
}

// A quarter-pipe of steepening slopes turns the floor into a wall. Run up
// it, the player keeps to the surface through each slope onto the wall and
// slows there; on the first frame below 2.0 (the drop-off time long run out)
// it drops off, rising on at first, falls down the wall and lands in the pipe.
TEST_F(PlyCourseRunTest, WallDropOff) {
  collfix::Course course(40, 22);  // the bottom limit 8 blocks above the map's bottom
  course.floorAt(0, 700).flatTo(1400).slope(0xf000, 64).slope(0xe000, 32).slope(0xd000, 16);
  const float wallX = course.endX();
  course.box(wallX, 0, wallX + 64, 768, 0xc000).floorAt(wallX + 64, 700).flatTo(2560);
  course.hasLimits = true;
  course.limits[0] = 0, course.limits[1] = 0, course.limits[2] = 2560, course.limits[3] = 896;
  const CourseRun r = twice(course, GM_VEC3{300.0f, 680.0f, 0.0f}, 560,
                            [](int f) { return f < 280 ? kRunRight : uint16_t(0); });
  dump("wall", r);
  ASSERT_EQ(r.samples.size(), 560u);
  const int onWall = firstFrame(r, [](const CourseSample& s) { return s.state == 1 && s.angle == 0xc000; });
  ASSERT_GE(onWall, 0);
  std::vector<uint16_t> path;  // the ground angles met on the way, in order (the map reads 0xe000 as 0xe100)
  for (int i = 0; i <= onWall; ++i)
    if (path.empty() || path.back() != r.samples[i].angle) path.push_back(r.samples[i].angle);
  EXPECT_EQ(path, (std::vector<uint16_t>{0, 0xf000, 0xe100, 0xd000, 0xc000}));
  const int drop = firstFrame(r, [](const CourseSample& s) { return s.state == 16; });
  ASSERT_GT(drop, onWall + 1);
  for (int i = onWall; i < drop; ++i) {
    EXPECT_EQ(r.samples[i].state, 1) << i;
    EXPECT_EQ(r.samples[i].angle, 0xc000) << i;
    EXPECT_LT(r.samples[i].y, r.samples[i - 1].y) << i;  // still climbing
  }
  EXPECT_LT(std::fabs(r.samples[drop - 1].gs), 2.0f);
  EXPECT_GE(std::fabs(r.samples[drop - 2].gs), 2.0f);
  EXPECT_EQ(r.samples[drop].motion, 42);  // the fall motion off level ground
  EXPECT_LT(r.samples[drop].vy, 0.0f);
  const int landed = firstFrame(r, [&](const CourseSample& s) { return &s > &r.samples[drop] && s.state == 1; });
  ASSERT_GT(landed, drop);
  EXPECT_GT(r.samples[landed].y, r.samples[onWall].y);  // below where the wall began
  EXPECT_LT(r.samples[landed].gs, 0.0f);                // and rolling back out of the pipe
  EXPECT_EQ(r.samples.back().state, 0);
  EXPECT_EQ(r.samples.back().y, 686.0f);
  EXPECT_EQ(finalDigest(r), 0xda8173c6742ba477ull);
}

// Running down into water fast enough: the run goes on over the surface at
// most 5 a frame.
TEST_F(PlyCourseRunTest, WaterRun) {
  collfix::Course course(40, 20);
  course.floorAt(0, 500).flatTo(1200).slope(0x1000, 400).flatTo(2560);
  course.hasLimits = true;
  course.limits[0] = 0, course.limits[1] = 0, course.limits[2] = 2560, course.limits[3] = 768;
  course.waterLine = 540;
  const CourseRun r = twice(course, GM_VEC3{300.0f, 480.0f, 0.0f}, 300, [](int) { return kRunRight; });
  dump("water", r);
  const int on = firstFrame(r, [](const CourseSample& s) { return s.state == 29; });
  ASSERT_GE(on, 0);
  EXPECT_GT(r.samples[on].x, 1200.0f);
  EXPECT_EQ(r.samples[on + 10].y, 527.0f);  // on the water line
  EXPECT_LT(r.samples[on + 10].gs, 5.1f);   // capped at 5 before this frame's run step
  EXPECT_EQ(finalDigest(r), 0x4c8a7dcc1b68acdfull);
}

}  // namespace
}  // namespace gmtest
