// The rotary-switch blocks in the gimmick test world.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/gimmicks/zone/gmGmkRotaryBlock.h"
#include "game/gimmicks/common/gmGmkSwitch.h"
#include "game/manager/scenery/gmWater.h"
#include "tests/support/worlds/gmGmkWorld.h"

namespace gmktest {
namespace {

constexpr float kRotBlockX = 1000.0f;
constexpr float kRotBlockY = 1000.0f;

class GmkRotaryBlockTest : public GmkWorld {
 protected:
  void SetUp() override {
    GmkWorld::SetUp();
    begin(0);
  }
  GM_GMK_ROTARY_BLOCK* make(uint16_t flags, uint8_t number, uint8_t k, uint8_t across, uint8_t upDown,
                            float x = kRotBlockX) {
    GM_OBJ_WORK* o = spawn(GmkRec{.type = kGmGmkRotaryBlockType, .x = x, .y = kRotBlockY, .flags = flags,
                                  .p = {number, k, across, upDown}});
    return o ? gmGmkWork<GM_GMK_ROTARY_BLOCK>(o) : nullptr;
  }
  static void switchOn(int32_t n) { gmGmkSwitchAt(n)->on = 1; }
};

TEST_F(GmkRotaryBlockTest, MovesRightPausesThenMovesUp) {
  // 0x0051: first right at speed index 1 (2 a frame), a second move up at
  // speed index 0 (4 a frame); 2 x 32 across, 1 x 32 up.
  GM_GMK_ROTARY_BLOCK* w = make(0x0051, 9, 0, 2, 1);
  ASSERT_NE(w, nullptr);
  GM_OBJ_WORK* o = &w->so.obj;
  steps(5);
  EXPECT_EQ(o->pos.x, kRotBlockX);  // waits for its switch
  switchOn(9);
  step();  // sees the switch: the move starts next frame
  step();
  EXPECT_EQ(o->pos.x, kRotBlockX + 2.0f);
  EXPECT_EQ(o->moveDisp.x, 2.0f);
  steps(30);
  EXPECT_EQ(o->pos.x, kRotBlockX + 62.0f);
  step();  // arrives: snapped, then the 20-frame pause
  EXPECT_EQ(o->pos.x, kRotBlockX + 64.0f);
  EXPECT_EQ(o->moveDisp.x, 0.0f);
  steps(20);
  EXPECT_EQ(o->pos.y, kRotBlockY);
  step();
  // Moving up, the riders are handed twice the frame's movement.
  EXPECT_EQ(o->pos.y, kRotBlockY - 4.0f);
  EXPECT_EQ(o->moveDisp.y, -8.0f);
  steps(7);
  EXPECT_EQ(o->pos.y, kRotBlockY - 32.0f);
  EXPECT_EQ(w->state, nullptr);
  steps(5);
  EXPECT_EQ(o->pos.x, kRotBlockX + 64.0f);
  EXPECT_EQ(o->pos.y, kRotBlockY - 32.0f);
}

TEST_F(GmkRotaryBlockTest, MadeWithItsSwitchOnStandsAtItsEndAndNeverMoves) {
  switchOn(63);
  // Switch number 100 reads switch 63; left 3 x 32, then down 2 x 32.
  GM_GMK_ROTARY_BLOCK* w = make(0x30 | 0x40 | (2 << 7), 100, 1, 3, 2);
  ASSERT_NE(w, nullptr);
  GM_OBJ_WORK* o = &w->so.obj;
  EXPECT_EQ(w->number, 63);
  EXPECT_EQ(o->pos.x, kRotBlockX - 96.0f);
  EXPECT_EQ(o->pos.y, kRotBlockY + 64.0f);
  steps(10);
  EXPECT_EQ(o->pos.x, kRotBlockX - 96.0f);
  EXPECT_EQ(o->pos.y, kRotBlockY + 64.0f);
  EXPECT_EQ(gmGmkRotaryBlockRumbling(), 0);
  // Its solid: 64 wide, (k + 1) x 64 high, borrowing the shared block shape.
  const GM_SOLID& s = w->so.solid;
  EXPECT_EQ(s.boxTop, -63);
  EXPECT_EQ(s.height, 128);
  EXPECT_NE(s.heights, nullptr);
  EXPECT_TRUE(s.flags & kGmSolidHeightsBorrowed);
}

TEST_F(GmkRotaryBlockTest, TwoMovingBlocksRumbleOnceUntilTheLastArrives) {
  // Right at 4 a frame: one block 1 x 32 (8 frames), the other 2 x 32 (16).
  GM_GMK_ROTARY_BLOCK* a = make(0x10, 4, 0, 1, 0, 900.0f);
  GM_GMK_ROTARY_BLOCK* b = make(0x10, 4, 0, 2, 0, 1100.0f);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  switchOn(4);
  steps(2);
  EXPECT_EQ(gmGmkRotaryBlockRumbling(), 2);
  EXPECT_EQ(motors(0).low, 0x2000);
  steps(8);
  EXPECT_EQ(a->state, nullptr);
  EXPECT_EQ(gmGmkRotaryBlockRumbling(), 1);
  EXPECT_EQ(motors(0).low, 0x2000);
  steps(9);
  EXPECT_EQ(b->state, nullptr);
  EXPECT_EQ(gmGmkRotaryBlockRumbling(), 0);
  step();
  EXPECT_EQ(motors(0).low, 0);
}

TEST_F(GmkRotaryBlockTest, GrindingStopsAfterHOverNUnitsAndTrailsByWater) {
  struct Case {
    const char* name;
    int32_t water;
    const char* trail;
  };
  for (const Case& c : {Case{"dry", kGmNoWater, "eff z 52"}, Case{"under water", int32_t(kRotBlockY) - 100, "eff z 70"}}) {
    SCOPED_TRACE(c.name);
    water(c.water);
    gmGmkSwitchTableClear();
    restart();
    // n = 2, k = 1 (h = 128): right at 4 a frame over 4 x 32.
    GM_GMK_ROTARY_BLOCK* w = make(uint16_t((2 << 9) | 0x10), 2, 1, 4, 0);
    ASSERT_NE(w, nullptr);
    GM_OBJ_WORK* o = &w->so.obj;
    switchOn(2);
    step();
    EXPECT_EQ(lines("eff "), std::vector<std::string>{c.trail});
    EXPECT_NE(o->cue, nullptr);
    steps(16);  // 64 units: not more than h / n yet
    EXPECT_NE(o->cue, nullptr);
    step();  // 68
    EXPECT_EQ(o->cue, nullptr);
    EXPECT_EQ(w->soundOn, 0);
    int grinds = 0;
    for (const std::string& s : cues()) grinds += s == "Rotary_sw02";
    EXPECT_EQ(grinds, 1);
    kill(o->handle);
  }
  water(kGmNoWater);
}

TEST_F(GmkRotaryBlockTest, WithoutADivisorNoCueNoTrailAndADestroyStopsTheRumble) {
  GM_GMK_ROTARY_BLOCK* w = make(0x20, 6, 0, 0, 3);  // down, n = 0
  ASSERT_NE(w, nullptr);
  switchOn(6);
  steps(3);
  EXPECT_TRUE(lines("eff ").empty());
  EXPECT_EQ(w->so.obj.cue, nullptr);
  EXPECT_EQ(gmGmkRotaryBlockRumbling(), 1);
  kill(w->so.obj.handle);
  EXPECT_EQ(gmGmkRotaryBlockRumbling(), 0);
}

}  // namespace
}  // namespace gmktest
