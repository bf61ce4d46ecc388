// The water slider in the gimmick test world: the types that make nothing,
// the grounded touch that starts the slide with its splash, cue and rumble
// once, the chain of sliders, the airborne touch, the partner sliding alone
// and the end of the feedback with the lead's slide.
#include <gtest/gtest.h>

#include "game/gimmicks/zone/gmGmkWaterSlider.h"
#include "game/manager/play/gmPadVib.h"
#include "game/player/base/gmPlyState.h"
#include "tests/support/worlds/gmGmkWorld.h"

namespace gmktest {
namespace {

constexpr float kSliderX = 1000.0f;

GmkRec sliderRec(uint16_t type, float x = kSliderX) {
  GmkRec r;
  r.type = type;
  r.x = x;
  r.y = kGmkStandY - 16.0f;
  return r;
}

class GmkWaterSliderTest : public GmkWorld {
 protected:
  // The slide entry as a recorder: state 108 and the holder, then the
  // feedback start the player's own entry ends with.
  void SetUp() override {
    GmkWorld::SetUp();
    GM_GMK_PLY e = gmkRecordingPly();
    e.waterSlide = [](GM_PLY_WORK* p, GM_OBJ_WORK* slider) {
      gmkPlyLine("waterSlide", p);
      p->state = 108;
      p->holder = gmObjHandle(slider);
      gmGmkWaterSliderStartFx();
    };
    gmGmkPlySet(e);
  }
  void TearDown() override {
    if (started) settlePlayers();
    GmkWorld::TearDown();
  }
  // Player `slot` on the ground touching the slider; frames until it slides.
  void touch(int slot, float x) {
    put(slot, x);
    ply[slot]->obj.moveFlags |= kGmMoveGround;
    for (int i = 0; i < 4 && ply[slot]->state != 108; ++i) step();
  }
};

TEST_F(GmkWaterSliderTest, TypesIndexesAndSizes) {
  begin();
  struct Case {
    uint16_t type;
    int32_t index, speed, height;
  };
  const Case cases[] = {{132, 0, 0, 0},   {133, 1, -15, 32}, {134, 2, -15, 64}, {135, 3, -15, 128},
                        {136, 4, 0, 0},   {137, 5, 15, 32},  {138, 6, 15, 64},  {139, 7, 15, 128}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    EXPECT_EQ(gmGmkWaterSliderIndex(c.type), c.index);
    EXPECT_EQ(gmGmkWaterSliderHeight(c.index), c.height);
    GM_OBJ_WORK* o = spawn(sliderRec(c.type));
    if (c.height == 0) {
      EXPECT_EQ(o, nullptr);
      EXPECT_TRUE(recordBack());
      continue;
    }
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->word[0].i, c.index);
    EXPECT_EQ(o->word[1].i, c.speed);
    EXPECT_EQ((o->dispFlags & kGmDispMirrorX) != 0, c.speed > 0);
    EXPECT_EQ(o->angle[1], 0xC000);
    EXPECT_EQ(gmStageObj(o)->box[2].yMax, c.height + 8);
    kill(gmObjHandle(o));
  }
}

TEST_F(GmkWaterSliderTest, GroundedTouchSlidesWithFeedbackThatEndsWithTheLeadsSlide) {
  begin();
  GM_OBJ_WORK* o = spawn(sliderRec(133));
  ASSERT_NE(o, nullptr);
  // In the air: nothing.
  put(0, kSliderX - 20.0f, kGmkStandY - 30.0f);
  ply[0]->obj.moveFlags &= ~kGmMoveGround;
  steps(3);
  EXPECT_NE(ply[0]->state, 108);
  EXPECT_EQ(gmGmkWaterSliderFx(), nullptr);
  touch(0, kSliderX - 20.0f);
  ASSERT_EQ(ply[0]->state, 108);
  EXPECT_EQ(gmObjGet(ply[0]->holder), o);
  EXPECT_EQ(ply[0]->obj.groundSpeed, -15.0f);
  EXPECT_TRUE(gmPlyFacingLeft(ply[0]));
  EXPECT_NE(ply[0]->action & kGmPlyAcPose, 0u);
  EXPECT_FLOAT_EQ(ply[0]->poseMatrix.m[13], -2.0f);
  EXPECT_GT(ply[0]->poseMatrix.m[8], 0.0f);  // turned +0x1800 about y for a leftward slide
  EXPECT_EQ(o->main2, gmGmkWaterSliderHoldStep);
  EXPECT_NE(gmStageObj(o)->box[2].flags & kGmHitOnce, 0u);
  EXPECT_NE(gmGmkWaterSliderFx(), nullptr);
  EXPECT_EQ(cues(), (std::vector<std::string>{"WaterSlider"}));
  EXPECT_EQ(gmPadVibWork->rec[0].priority, 8192);
  const int busy = cuePlayersInUse();
  // The slide ends: the slider lets go, the splash ends the next frame
  // and takes the cue and the rumble with it.
  ply[0]->state = 0;
  put(0, 600.0f);
  steps(3);
  EXPECT_EQ(o->main2, nullptr);
  EXPECT_EQ(gmStageObj(o)->box[2].flags & kGmHitOnce, 0u);
  EXPECT_EQ(gmGmkWaterSliderFx(), nullptr);
  EXPECT_EQ(cuePlayersInUse(), busy - 1);
  EXPECT_EQ(gmPadVibWork->rec[0].priority, 0);
}

TEST_F(GmkWaterSliderTest, AChainKeepsTheSlideWithOneStartOfTheFeedback) {
  begin();
  GM_OBJ_WORK* a = spawn(sliderRec(137, kSliderX));
  GM_OBJ_WORK* b = spawn(sliderRec(137, kSliderX + 64.0f));
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  touch(0, kSliderX + 20.0f);
  ASSERT_EQ(ply[0]->state, 108);
  EXPECT_EQ(gmObjGet(ply[0]->holder), a);
  put(0, kSliderX + 84.0f);
  steps(3);
  EXPECT_EQ(ply[0]->state, 108);
  EXPECT_EQ(gmObjGet(ply[0]->holder), b);
  EXPECT_EQ(cues(), (std::vector<std::string>{"WaterSlider"}));
  EXPECT_EQ(lines("ply"), (std::vector<std::string>{"ply waterSlide 0"}));
}

TEST_F(GmkWaterSliderTest, PartnerSlidingAloneEndsTheSplashOnTheLeadAtOnce) {
  begin();
  GM_OBJ_WORK* o = spawn(sliderRec(133));
  ASSERT_NE(o, nullptr);
  touch(1, kSliderX - 20.0f);
  ASSERT_EQ(ply[1]->state, 108);
  EXPECT_NE(ply[0]->state, 108);
  GM_OBJ_HANDLE fx = gmObjHandle(gmGmkWaterSliderFx());
  steps(3);
  EXPECT_EQ(gmObjGet(fx), nullptr);
  EXPECT_EQ(gmGmkWaterSliderFx(), nullptr);
  EXPECT_EQ(cues(), (std::vector<std::string>{"WaterSlider"}));
}

}  // namespace
}  // namespace gmktest
