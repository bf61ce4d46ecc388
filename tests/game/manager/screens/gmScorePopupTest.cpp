// Score popups with the common effect bank loaded: one digit effect per
// shown digit, attached to the popup, scaled, under the digits' draw key and
// placed from the centre.
#include <gtest/gtest.h>

#include "game/manager/screens/gmScorePopup.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmStageRes.h"
#include "tests/game/objects/gmStageTestFixture.h"
#include "tests/support/writers/stages/stageFixture.h"

namespace gmtest {
namespace {

class ScorePopupTest : public StageDeviceTest {
 protected:
  void SetUp() override {
    StageDeviceTest::SetUp();
    place(4, stageEffectBank(165, 17));
    gmEffCommonLoadStart();
    ASSERT_TRUE(until([] { return gmEffCommonLoadStep() == 1; }));
  }
  void TearDown() override {
    killObjects();
    ASSERT_TRUE(until([] { return gmEffCommonReleaseStep() == 1; }));
    StageDeviceTest::TearDown();
  }
};

TEST_F(ScorePopupTest, DigitsAreEffectsOnThePopupUnderTheirKey) {
  GM_SCORE_POPUP* p = gmScorePopupCreate(1040, 100, 200, 1.5f, 0);
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(p->digitCount, 4);
  const int32_t values[4] = {1, 0, 4, 0};
  for (int32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(p->digitValues[i], values[i]);
    GM_OBJ_WORK* d = gmObjGet(p->digits[i]);
    ASSERT_NE(d, nullptr) << i;
    auto* e = reinterpret_cast<GM_EFF_WORK*>(d);
    EXPECT_EQ(e->inst.drawKey, kGmPopupDigitKey);
    EXPECT_EQ(d->scale.x, 1.5f);
    EXPECT_EQ(gmObjGet(d->parent), &p->obj);
    const float offset = 47.0f / 2.0f - 5.0f - 12.0f * float(i);
    const float placed = (d->dispFlags & 0x400000) ? d->parentOffset.x : d->parentOffset.z;
    EXPECT_EQ(placed, offset) << i;
  }
}

}  // namespace
}  // namespace gmtest
