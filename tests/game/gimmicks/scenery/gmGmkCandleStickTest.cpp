// Candle sticks, lamps and their switches in the gimmick test world.
#include <gtest/gtest.h>

#include "game/gimmicks/scenery/gmGmkCandleStick.h"
#include "game/gimmicks/common/gmGmkSwitch.h"
#include "game/player/draw/gmPlyEffTask.h"
#include "tests/support/worlds/gmGmkWorld.h"

namespace gmktest {
namespace {

// Drives candle sticks, lamp switches, light switches, reset areas and lamp areas by marking them
// touched and stepping the world. What they do to each other passes through the numbered switch
// table: sticks and lamp switches add levels to an entry, a reset area raises a request on it, and
// lamps follow its second level. That table is shared state outside the objects, so it is cleared
// before each test. Because the objects answer within one step, the tests that use a reset area
// create it ahead of the objects it resets.
class GmkCandleStickTest : public GmkWorld {
 protected:
  void SetUp() override {
    GmkWorld::SetUp();
    begin(34);
    gmGmkSwitchTableClear();
  }
  // The four bytes mean different things by type. For a stick they are the switch number, the
  // level, the second level and the burn time, where 1 stands for 30 frames and 0 for no end.
  GM_OBJ_WORK* make(uint16_t type, uint16_t flags, uint8_t p6, uint8_t p7, uint8_t p8, uint8_t p9,
                    float x = 1000.0f) {
    GM_OBJ_WORK* o = spawn(GmkRec{.type = type, .x = x, .y = 1000.0f, .flags = flags, .p = {p6, p7, p8, p9}});
    if (o) o->killTest = nullptr;  // the world's view does not follow the lead here
    return o;
  }
  // Sets the flag that the touch callback sets for a player, so no collision is needed. A stick
  // uses the flag up in its next step; if it stayed set, the burn time would be refreshed forever.
  static void touch(GM_OBJ_WORK* o) { o->word[0].u |= kGmGmkCandleTouched; }
  static const GM_GMK_SWITCH& sw(int n) { return gmGmkSwitchRead(n); }
};

TEST_F(GmkCandleStickTest, TouchOnlyAPlayerCounts) {
  GM_OBJ_WORK* o = make(kGmGmkCandleStickType, 0, 1, 8, 4, 1);
  ASSERT_NE(o, nullptr);
  // The callback is called directly with hand-made boxes, and the other box's owner decides the
  // outcome.
  GM_HIT_BOX own = gmStageObj(o)->box[2];
  GM_HIT_BOX other{};
  other.owner = o;  // an object, not a player
  gmGmkCandleStickTouch(&own, &other);
  EXPECT_EQ(o->word[0].u & kGmGmkCandleTouched, 0u);
  other.owner = &ply[0]->obj;
  gmGmkCandleStickTouch(&own, &other);
  EXPECT_EQ(o->word[0].u & kGmGmkCandleTouched, kGmGmkCandleTouched);
}

TEST_F(GmkCandleStickTest, LitCandleAddsOncePerLightingAndBurnsOut) {
  // Level 8, second level 4, 30 frames of burning.
  GM_OBJ_WORK* o = make(kGmGmkCandleStickType, 0, 2, 8, 4, 1);
  ASSERT_NE(o, nullptr);
  touch(o);
  step();
  EXPECT_EQ(sw(2).level, 8.0f);
  EXPECT_EQ(sw(2).level2, 4.0f);
  EXPECT_TRUE(o->word[0].u & kGmGmkCandleLit);
  EXPECT_TRUE(o->flags & kGmObjNoCull);
  EXPECT_EQ(lines("eff z 16").size(), 1u);
  steps(20);
  touch(o);  // refreshes the burn time only
  step();
  // Still 8, not 16: a stick that is already lit does not add its levels again.
  EXPECT_EQ(sw(2).level, 8.0f);
  // Refreshed to 30 and burning on in the same step.
  EXPECT_EQ(gmGmkWork<GM_GMK_CANDLE_STICK>(o)->burn, 29.0f);
  // From 29, these 28 steps leave 1 frame, so the stick is still lit; the next step reaches 0 and
  // takes both levels back.
  steps(28);
  EXPECT_TRUE(o->word[0].u & kGmGmkCandleLit);
  step();
  EXPECT_FALSE(o->word[0].u & kGmGmkCandleLit);
  EXPECT_FALSE(o->flags & kGmObjNoCull);
  EXPECT_EQ(sw(2).level, 0.0f);
  EXPECT_EQ(sw(2).level2, 0.0f);
  // Lit again: added again, once.
  touch(o);
  step();
  EXPECT_EQ(sw(2).level, 8.0f);
}

// The byte is read as signed, so 253 is -3. The first level is refused and the switch stays off,
// while the second level is still added.
TEST_F(GmkCandleStickTest, NegativeLevelByteAddsNothing) {
  GM_OBJ_WORK* o = make(kGmGmkCandleStickType, 0, 5, uint8_t(-3), 4, 1);
  ASSERT_NE(o, nullptr);
  touch(o);
  step();
  EXPECT_TRUE(o->word[0].u & kGmGmkCandleLit);
  EXPECT_EQ(sw(5).level, 0.0f);
  EXPECT_EQ(sw(5).on, 0u);
  EXPECT_EQ(sw(5).level2, 4.0f);
  steps(30);
  EXPECT_FALSE(o->word[0].u & kGmGmkCandleLit);
  // Burning out takes back just what was added, so the refused -3 does not turn up here as a
  // change either.
  EXPECT_EQ(sw(5).level, 0.0f);
  EXPECT_EQ(sw(5).level2, 0.0f);
}

TEST_F(GmkCandleStickTest, EndlessCandleGivesBackOnlyItsSecondLevelOnAReset) {
  GM_OBJ_WORK* reset = make(kGmGmkCandleResetType, 0, 3, 0, 16, 16);
  GM_OBJ_WORK* o = make(kGmGmkCandleStickType, 0, 3, 16, 4, 0);
  ASSERT_NE(reset, nullptr);
  ASSERT_NE(o, nullptr);
  touch(o);
  steps(300);
  EXPECT_TRUE(o->word[0].u & kGmGmkCandleLit);
  EXPECT_EQ(sw(3).on, 1u);
  touch(reset);
  step();
  EXPECT_FALSE(o->word[0].u & kGmGmkCandleLit);
  // The 16 stays in the table after the flame is out; the 4 of the second level is gone.
  EXPECT_EQ(sw(3).level, 16.0f);
  EXPECT_EQ(sw(3).level2, 0.0f);
  EXPECT_EQ(sw(3).resetRequest, 1u);  // until the reset area's next step
  step();
  EXPECT_EQ(sw(3).resetRequest, 0u);
}

TEST_F(GmkCandleStickTest, TwoLampSwitchesRaiseTheSecondLevelAndOneResetTakesBoth) {
  GM_OBJ_WORK* reset = make(kGmGmkCandleResetType, 0, 4, 0, 16, 16);
  GM_OBJ_WORK* a = make(kGmGmkLampSwitchType, 0, 4, 0, 16, 16);
  GM_OBJ_WORK* b = make(kGmGmkLampSwitchType, 0, 4, 0, 16, 16);
  GM_OBJ_WORK* lamp = make(kGmGmkLampAreaType, 0, 4, 0, 2, 1);
  ASSERT_TRUE(reset && a && b && lamp);
  GM_GMK_LAMP_AREA* l = gmGmkWork<GM_GMK_LAMP_AREA>(lamp);
  touch(a);
  touch(b);
  step();
  // Both switches count, 16 from each, and the lamp made after them sees the sum in the same step.
  EXPECT_EQ(sw(4).level2, 32.0f);
  EXPECT_TRUE(a->flags & kGmObjNoCull);
  EXPECT_TRUE(l->lamp & 0x1u);
  EXPECT_EQ(l->brightness, 1);
  // Brightness climbs by 1 a step and stops at 32, though 1 + 40 would be 41. After the reset it
  // fades by 1 a step instead of going dark at once.
  steps(40);
  EXPECT_EQ(l->brightness, 32);
  touch(reset);
  step();
  EXPECT_EQ(sw(4).level2, 0.0f);
  EXPECT_FALSE(l->lamp & 0x1u);
  EXPECT_EQ(l->brightness, 31);
  // Touched again after the reset: on again.
  touch(a);
  step();
  EXPECT_EQ(sw(4).level2, 16.0f);
}

TEST_F(GmkCandleStickTest, LightSwitchKeepsTheLevelWithinRange) {
  // The tint is a global that outlives the objects, so the test sets its own start.
  gmPlyTint.target = 0;
  GM_OBJ_WORK* up = make(kGmGmkLightSwitchType, 0x1, 0, 0, 16, 16);
  ASSERT_NE(up, nullptr);
  // The second touch checks the upper bound: the target stays at 256. The loop below does the same
  // at 0.
  for (int i = 0; i < 2; ++i) {
    touch(up);
    step();
    EXPECT_EQ(gmPlyTint.target, 256);
  }
  GM_OBJ_WORK* down = make(kGmGmkLightSwitchType, 0, 0, 0, 16, 16);
  ASSERT_NE(down, nullptr);
  for (int i = 0; i < 2; ++i) {
    touch(down);
    step();
    EXPECT_EQ(gmPlyTint.target, 0);
  }
}

TEST_F(GmkCandleStickTest, AlwaysLitLampIgnoresResetsAndFarLampsGo) {
  GM_OBJ_WORK* reset = make(kGmGmkCandleResetType, 0, 0, 0, 16, 16);
  GM_OBJ_WORK* lamp = make(kGmGmkLampAreaType, 0, 0xFF, 0, 1, 1);
  ASSERT_TRUE(reset && lamp);
  GM_GMK_LAMP_AREA* l = gmGmkWork<GM_GMK_LAMP_AREA>(lamp);
  // The number byte 0xFF ends up as 0, and such a lamp is lit without a switch, at full brightness
  // after one step. The reset area has number 0 too, so the lamp ignores a reset meant for its own
  // number.
  EXPECT_EQ(l->number, 0);
  EXPECT_EQ(l->width, 64);
  step();
  EXPECT_EQ(l->brightness, 32);
  touch(reset);
  steps(3);
  EXPECT_EQ(l->brightness, 32);
  EXPECT_TRUE(l->lamp & 0x1u);
  // Once the lead is at 23000 or beyond, lamps at 22000 or less go.
  GM_OBJ_WORK* near = make(kGmGmkLampAreaType, 0, 5, 0, 1, 1, 22000.0f);
  GM_OBJ_WORK* far = make(kGmGmkLampAreaType, 0, 5, 0, 1, 1, 22001.0f);
  ASSERT_TRUE(near && far);
  // Handles are kept because the objects may be gone after the steps, when their pointers could no
  // longer be read.
  const GM_OBJ_HANDLE hn = near->handle, hf = far->handle, hl = lamp->handle;
  put(0, 23000.0f);
  steps(3);
  EXPECT_EQ(gmObjGet(hn), nullptr);
  EXPECT_EQ(gmObjGet(hl), nullptr);
  EXPECT_NE(gmObjGet(hf), nullptr);
  put(0, 600.0f);
}

}  // namespace
}  // namespace gmktest
