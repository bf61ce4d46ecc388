// End to end, headless: the lead runs a course on scripted pads (run, stop,
// jump onto a ledge, run back) while the partner follows by the pad record of
// its computer controller alone, with its escort posting the leader's
// records. Two runs give the same digests.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "framework/kyPad.h"
#include "framework/kyRand.h"
#include "game/gimmicks/course/gmGmkEscort.h"
#include "game/gimmicks/wiring/gmGmkTypes.h"
#include "game/manager/base/gmDepth.h"
#include "game/manager/play/gmGameCamera.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/base/gmObjHooks.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/manager/scenery/gmWater.h"
#include "game/objects/gmMapColl.h"
#include "game/objects/gmMapCollide.h"
#include "game/objects/gmObjServices.h"
#include "game/objects/gmObjTypeTable.h"
#include "game/objects/gmRand.h"
#include "game/player/ai/gmPlyAi.h"
#include "game/player/ai/gmPlyAiStates.h"
#include "game/player/wiring/gmPlyCreate.h"
#include "game/player/base/gmPlyState.h"
#include "platform/plInput.h"
#include "tests/game/objects/gmObjTestFixture.h"
#include "tests/support/worlds/courseStage.h"
#include "tests/support/worlds/plyDigest.h"

namespace gmtest {
namespace {

constexpr uint16_t kPadLeft = 0x4, kPadRight = 0x8, kPadJump = 0x1000;

struct FollowSample {
  float leadX, leadY, x, y;
  int32_t state;
  uint16_t pad;
};

struct FollowRun {
  std::vector<uint64_t> digests;
  std::vector<FollowSample> samples;
  bool partnerLeft = false, leadLeft = false;
};

class PlyAiFollowRunTest : public ObjSysTest {
 protected:
  void SetUp() override {
    ObjSysTest::SetUp();
    saved = gmObjServices();
    gmMapCollServicesInstall();
    gmObjSys.sysFlags |= kGmSysMapCollide;
    gmObjSys.hookMapCollide = gmHookMapCollide;
    plInputHeadlessReset();
    gsMainPadIndex = 0;
    seeds[0] = gmRandSeed, seeds[1] = gmRand2Seed, seeds[2] = kyRandSeed();
    gmObjTypeReset();
    gmGmkTypesRegister();
  }
  void TearDown() override {
    gmObjSysKillAll();
    for (int i = 0; i < 4; ++i) frame();
    gmPlyAiSysShutdown(gmPlyAiSysGet());
    gmObjTypeReset();
    gmMapCollForget();
    std::memset(static_cast<void*>(&gmMapColl), 0, sizeof(gmMapColl));
    gmWaterLevel = kGmWaterNone;
    plInputHeadlessReset();
    gmObjServicesSet(saved);
    gmRandSeed = seeds[0], gmRand2Seed = seeds[1];
    kySrand(seeds[2]);
    gmStageNo = 0;
    ObjSysTest::TearDown();
  }

  // Floor at y 600; a ledge 24 high from x 640 to 840. The map reaches 8
  // blocks below the scroll bottom, as on every stage below 28 (the fall-out
  // line is 528 above the map's bottom).
  static collfix::Course course() {
    collfix::Course c(32, 18);
    c.floorAt(0, 600).flatTo(2048);
    c.box(640, 576, 840, 600);
    c.hasLimits = true;
    c.limits[0] = 0, c.limits[1] = 0, c.limits[2] = 2048, c.limits[3] = 640;
    return c;
  }
  // Run right, stop, jump onto the ledge, stand, run back left, stand.
  static uint16_t script(int f) {
    if (f < 100) return kPadRight;
    if (f < 160) return 0;
    if (f < 200) return kPadRight | (f < 185 ? kPadJump : 0);
    if (f < 320) return 0;
    if (f < 420) return kPadLeft;
    return 0;
  }
  static void setPad(uint16_t buttons) {
    PlPadState pad{};
    pad.buttons = buttons;
    plInputHeadlessSetPad(0, &pad);
    kyPadUpdate(kyPads, kKyPadCount);
  }

  FollowRun run(int frames) {
    FollowRun r;
    gmStageNo = 4;
    gmGameFlags = 0;
    gmMainState = GM_MAIN_STATE{};
    gmDepthLayersInit();
    gmRandSeed = gmRand2Seed = 1;
    kySrand(1);
    kyPadInit(kyPads, kKyPadCount);
    collfix::CourseStage stage;
    EXPECT_EQ(stage.load(course(), 4), 0);
    gmPlyStartPosition = GM_VEC3{400.0f, 580.0f, 0.0f};
    GM_PLY_AI_SYS* sys = gmPlyAiSysGet();
    gmPlyAiSysOpen(sys);
    gmPlyAiTaskCreate(sys);
    GM_PLY_WORK* lead = gmPlyWork(gmPlyCreate(0, 0, 0));
    GM_PLY_WORK* partner = gmPlyWork(gmPlyCreate(1, 1, 1));
    EXPECT_NE(lead, nullptr);
    EXPECT_NE(partner, nullptr);
    if (!lead || !partner) return r;
    lead->obj.flags &= ~kGmObjLayer1;
    partner->obj.flags &= ~kGmObjLayer1;
    EXPECT_NE(gmPlyAiCreate(0, partner, sys), nullptr);
    setPad(0);
    uint64_t digest = 0;
    for (int f = 0; f < frames; ++f) {
      setPad(script(f));
      // The game camera keeps the lead in view; without it the view would
      // stay at the map's origin and the partner, left off screen, would fly
      // back after 120 frames.
      gmScrollOriginX() = lead->obj.pos.x - 0.5f * gmCameraViewWidth();
      gmScrollOriginY() = lead->obj.pos.y - 0.5f * gmCameraViewHeight();
      frame();
      digest = plytest::plyFrameDigest(digest, lead, partner);
      r.digests.push_back(digest);
      r.samples.push_back({lead->obj.pos.x, lead->obj.pos.y, partner->obj.pos.x, partner->obj.pos.y, partner->state,
                           partner->raw.buttons});
    }
    r.partnerLeft = gmPlyFacingLeft(partner);
    r.leadLeft = gmPlyFacingLeft(lead);
    if (std::getenv("PLY_FOLLOW_DUMP")) {
      for (size_t i = 0; i < r.samples.size(); ++i) {
        const FollowSample& s = r.samples[i];
        std::printf("%zu lead %.2f %.2f partner %.2f %.2f st%d pad%x\n", i, s.leadX, s.leadY, s.x, s.y, s.state,
                    s.pad);
      }
    }
    lead->obj.flags |= kGmObjKill;
    partner->obj.flags |= kGmObjKill;
    for (int i = 0; i < 4; ++i) frame();
    EXPECT_EQ(sys->count, 0u);  // each player's end removed its controller
    gmPlyAiSysShutdown(sys);
    setPad(0);
    gmMapCollForget();
    std::memset(static_cast<void*>(&gmMapColl), 0, sizeof(gmMapColl));
    return r;
  }

  GM_OBJ_SERVICES saved{};
  uint32_t seeds[3] = {};
};

TEST_F(PlyAiFollowRunTest, PartnerFollowsByItsPadAndStopsBehindTheLead) {
  constexpr int kFrames = 700;
  const FollowRun a = run(kFrames);
  ASSERT_EQ(a.samples.size(), size_t(kFrames));
  const FollowSample& end = a.samples.back();
  // The lead ran back left and stands facing left: the partner stands 24 to
  // 28 units to its right, facing left too.
  EXPECT_TRUE(a.leadLeft);
  EXPECT_TRUE(a.partnerLeft);
  EXPECT_GE(end.x - end.leadX, 24.0f);
  EXPECT_LT(end.x - end.leadX, 28.0f);
  // On the way it went up onto the ledge behind the lead.
  bool onLedge = false;
  for (const FollowSample& s : a.samples) onLedge |= s.x > 660.0f && s.y < 570.0f;
  EXPECT_TRUE(onLedge);
  const FollowRun b = run(kFrames);
  ASSERT_EQ(b.digests.size(), a.digests.size());
  for (size_t i = 0; i < a.digests.size(); ++i) {
    if (a.digests[i] != b.digests[i]) {
      ADD_FAILURE() << "the runs split at frame " << i;
      break;
    }
  }
}

}  // namespace
}  // namespace gmtest
