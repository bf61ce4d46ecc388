// The final zone's sign: its frames follow the stage frame counter, the
// phase index shifts the material strip, and a short motion shows frame 0.
#include <gtest/gtest.h>

#include "game/gimmicks/scenery/gmGmkSign.h"
#include "game/manager/base/gmMain.h"
#include "tests/support/worlds/gmGmkWorld.h"

namespace gmktest {
namespace {

TEST(GmkSignRulesTest, FramesFollowTheStageFrame) {
  const struct {
    uint32_t frame;
    int32_t last;
    float offset;
    float motion, material;
  } cases[] = {
      {0, 40, 600, 0, 600},     {41, 40, 600, 1, 641},  {58, 40, 0, 18, 58}, {59, 40, 0, 19, 0},
      {1000, 7, 120, 6, 176},   {1000, 0, 60, 0, 116},   {5, -3, 0, 0, 5},
  };
  for (const auto& c : cases) {
    float m = -1, t = -1;
    gmGmkSignFrames(c.frame, c.last, c.offset, &m, &t);
    EXPECT_FLOAT_EQ(m, c.motion) << c.frame << " " << c.last;
    EXPECT_FLOAT_EQ(t, c.material) << c.frame << " " << c.last;
  }
}

class GmkSignTest : public GmkWorld {};

TEST_F(GmkSignTest, PhaseIndexPicksTheOffsetAndSignsStayInStep) {
  begin(4);
  modelSet(kGmGmkSignModelSlot, 1, {40.0f}, kGmGmkSignMotionSlot);
  const struct {
    uint8_t byte6;
    float offset;
  } cases[] = {{0, 600}, {3, 420}, {10, 0}, {11, 0}, {0x7F, 0}, {0xFF, 600}, {0x80, 600}};
  for (const auto& c : cases) {
    GmkRec r;
    r.type = uint16_t(kGmGmkSignType);
    r.p[0] = c.byte6;
    GM_OBJ_WORK* o = spawn(r);
    ASSERT_NE(o, nullptr);
    EXPECT_FLOAT_EQ(gmGmkWork<GM_GMK_SIGN>(o)->matOffset, c.offset) << int(c.byte6);
    EXPECT_FLOAT_EQ(o->pos.z, -64.0f);
    kill(gmObjHandle(o));
  }
  // Two signs made at different times show the same motion frame and
  // material strips 60 x (difference of indices) apart.
  GmkRec r;
  r.type = uint16_t(kGmGmkSignType);
  r.p[0] = 2;
  GM_OBJ_WORK* a = spawn(r);
  steps(17);
  r.p[0] = 5;
  GM_OBJ_WORK* b = spawn(r);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  ASSERT_NE(a->model, nullptr);
  ASSERT_NE(b->model, nullptr);
  steps(5);
  gmGmkSignSync(gmGmkWork<GM_GMK_SIGN>(a));
  gmGmkSignSync(gmGmkWork<GM_GMK_SIGN>(b));
  EXPECT_FLOAT_EQ(a->model->motionFrame[0], b->model->motionFrame[0]);
  EXPECT_FLOAT_EQ(a->model->texAnimFrame - b->model->texAnimFrame, 180.0f);
  EXPECT_FLOAT_EQ(a->model->motionFrame[0], float(uint32_t(gmStageFrame) % 40u));
  kill(gmObjHandle(a));
  kill(gmObjHandle(b));
}

}  // namespace
}  // namespace gmktest
