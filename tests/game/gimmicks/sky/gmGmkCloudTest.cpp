// The cloud maker and its cloud: the drift of a record, the spawn ahead of
// the view, the release behind it, the random model, the script speed
// factor and the hiding once the act is cleared.
#include <gtest/gtest.h>

#include "game/gimmicks/sky/gmGmkCloud.h"
#include "game/manager/play/gmGameCamera.h"
#include "game/manager/flow/gmGameFlow.h"
#include "game/objects/gmRand.h"
#include "game/player/base/gmPlyWork.h"
#include "tests/support/worlds/gmGmkWorld.h"

namespace gmktest {
namespace {

TEST(GmkCloudRulesTest, DriftOfTheRecord) {
  const struct {
    uint16_t flags;
    int8_t byte6;
    float drift;
  } cases[] = {{0x00, 0, 0.0f},    {0x00, 20, -2.0f},  {0x08, 20, -4.0f},  {0x18, 50, -20.0f},
               {0x18, 127, -50.8f}, {0x10, 127, -38.1f}, {0x00, -5, -2.0f}, {0x18, -1, -8.0f}};
  for (const auto& c : cases) EXPECT_NEAR(gmGmkCloudDrift(c.flags, c.byte6), c.drift, 1e-4) << c.flags << " " << int(c.byte6);
}

class GmkCloudTest : public GmkWorld {
 protected:
  GM_OBJ_WORK* maker(uint16_t flags, uint8_t byte6) {
    if (!started) begin(4);
    GmkRec r;
    r.type = uint16_t(kGmGmkCloudMakerType);
    r.x = 700.0f;
    r.y = 1000.0f;
    r.flags = flags;
    r.p[0] = byte6;
    return spawn(r);
  }
  static GM_OBJ_WORK* cloudOf(GM_OBJ_WORK* m) { return gmObjGet(gmGmkWork<GM_GMK_CLOUD_MAKER>(m)->cloud); }
};

TEST_F(GmkCloudTest, OneCloudDriftsThroughAndTheNextFollows) {
  GM_OBJ_WORK* m = maker(0x08, 100);  // 2 x -10: -20 a frame
  ASSERT_NE(m, nullptr);
  step();
  GM_OBJ_WORK* c = cloudOf(m);
  ASSERT_NE(c, nullptr);
  EXPECT_NEAR(c->pos.x, gmCameraViewCenterX() + 720.0f, 20.0f);
  EXPECT_FLOAT_EQ(c->pos.y, 1000.0f);
  EXPECT_TRUE(c->flags & kGmObjNoCull);
  const GM_OBJ_HANDLE first = gmObjHandle(c);
  const float x0 = c->pos.x;
  steps(3);
  EXPECT_NEAR(c->pos.x, x0 - 60.0f, 0.01f);
  // The script speed factor scales the drift.
  gmScriptSpeedFactor = 2.0f;
  const float x1 = c->pos.x;
  steps(2);
  EXPECT_NEAR(c->pos.x, x1 - 80.0f, 0.01f);
  gmScriptSpeedFactor = 1.0f;
  // Past the view centre - 720 it is released, and the maker spawns the
  // next one.
  for (int i = 0; i < 200 && gmObjGet(first); ++i) step();
  EXPECT_EQ(gmObjGet(first), nullptr);
  steps(2);
  ASSERT_NE(cloudOf(m), nullptr);
  EXPECT_FALSE(gmObjHandle(cloudOf(m)) == first);
  kill(gmObjHandle(cloudOf(m)));
  kill(gmObjHandle(m));
}

TEST_F(GmkCloudTest, StillCloudRandomModelAndHiddenAfterTheClear) {
  begin(4);
  // 0xC0 takes one random number per cloud.
  uint32_t seed = gmRandSeed;
  GmkRec r;
  r.type = uint16_t(kGmGmkCloudType);
  r.flags = 0xC0;
  GM_OBJ_WORK* c = spawn(r, true);
  ASSERT_NE(c, nullptr);
  gmRandStep(seed);
  EXPECT_EQ(gmRandSeed, seed);
  EXPECT_EQ(gmGmkWork<GM_GMK_CLOUD>(c)->variant, 3);
  // Speed byte 0: it stays where it is.
  const float x = c->pos.x;
  steps(5);
  EXPECT_FLOAT_EQ(c->pos.x, x);
  // Hidden while a player has cleared the act.
  gmPlyWork(&ply[1]->obj)->status |= 0x10000u;
  steps(2);
  EXPECT_TRUE(c->dispFlags & 0x20u);
  gmPlyWork(&ply[1]->obj)->status &= ~0x10000u;
  steps(2);
  EXPECT_FALSE(c->dispFlags & 0x20u);
  kill(gmObjHandle(c));
}

}  // namespace
}  // namespace gmktest
