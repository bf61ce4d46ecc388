// The flower and its head: the brush that sways them, the head knocked
// once for good, and the sway back before the motion ends.
#include <gtest/gtest.h>

#include "game/gimmicks/scenery/gmGmkFlower.h"
#include "tests/support/worlds/gmGmkWorld.h"

namespace gmktest {
namespace {

constexpr float kFlowerX = 700.0f;

TEST(GmkFlowerRulesTest, SwayStepFromTheSpeed) {
  EXPECT_FLOAT_EQ(gmGmkFlowerSway(4.0f), 0.016f);
  EXPECT_FLOAT_EQ(gmGmkFlowerSway(-10.0f), 0.04f);
  EXPECT_LT(gmGmkFlowerSway(3.9f), kGmGmkFlowerSwayMin);
}

class GmkFlowerTest : public GmkWorld {
 protected:
  // The lead brushing through the flower at ground speed v.
  void brush(float v) {
    put(0, 300.0f);
    steps(2);
    put(0, kFlowerX, kGmkStandY);
    ply[0]->obj.groundSpeed = v;
    ply[0]->obj.moveFlags &= ~0x8000u;
    steps(2);
    ply[0]->obj.groundSpeed = 0.0f;
    put(0, 300.0f);
  }
};

TEST_F(GmkFlowerTest, BrushSwaysItAndKnocksTheHeadOnce) {
  begin(4);
  put(1, 200.0f);
  modelSet(kGmGmkFlowerModelSlot, 2, {60.0f, 60.0f, 60.0f, 60.0f}, kGmGmkFlowerMotionSlot);
  GmkRec r;
  r.type = uint16_t(kGmGmkFlowerType);
  r.x = kFlowerX;
  GM_OBJ_WORK* o = spawn(r);
  ASSERT_NE(o, nullptr);
  ASSERT_NE(o->model, nullptr);
  GM_OBJ_WORK* head = gmObjGet(gmGmkWork<GM_GMK_FLOWER>(o)->head);
  ASSERT_NE(head, nullptr);
  ASSERT_NE(head->model, nullptr);
  EXPECT_EQ(head->model->motionId[0], 1u);
  // Too slow: nothing.
  brush(3.0f);
  EXPECT_EQ(o->model->motionId[0], 0u);
  EXPECT_EQ(byte11(), 0);
  // Fast enough: the flower sways, the head is knocked for good.
  brush(6.0f);
  EXPECT_EQ(o->model->motionId[0], 2u);
  EXPECT_FLOAT_EQ(o->model->blendStep, 0.024f);
  EXPECT_EQ(head->model->motionId[0], 3u);
  EXPECT_EQ(byte11(), 1);
  // Ten frames before its end it sways back into motion 0.
  for (int i = 0; i < 80 && o->model->motionId[0] != 0; ++i) step();
  EXPECT_EQ(o->model->motionId[0], 0u);
  EXPECT_EQ(o->model->motionId[1], 2u);
  EXPECT_FLOAT_EQ(o->model->blendStep, 0.03f);
  EXPECT_TRUE(o->dispFlags & 0x4u);
  EXPECT_EQ(head->model->motionId[0], 3u) << "the head does not come back";
  // Made again from its record: no head.
  kill(gmObjHandle(o));
  o = respawn();
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(gmObjGet(gmGmkWork<GM_GMK_FLOWER>(o)->head), nullptr);
  kill(gmObjHandle(o));
}

}  // namespace
}  // namespace gmktest
