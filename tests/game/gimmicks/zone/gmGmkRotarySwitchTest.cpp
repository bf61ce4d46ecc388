// The rotary switch (handle and base) in the gimmick test world.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/gimmicks/zone/gmGmkRotarySwitch.h"
#include "game/gimmicks/common/gmGmkSwitch.h"
#include "game/player/base/gmPlyWork.h"
#include "tests/support/worlds/gmGmkWorld.h"
#include "tests/support/writers/stages/gmkProfileArchive.h"

namespace gmktest {
namespace {

constexpr float kHandleX = 1000.0f;

class GmkRotarySwitchTest : public GmkWorld {
 protected:
  // Stage 0 with the players away from the handle, doing nothing.
  void SetUp() override {
    GmkWorld::SetUp();
    begin(0);
    for (int s = 0; s < 2; ++s) {
      put(s, 400.0f + 40.0f * float(s));
      ply[s]->state = 0;
    }
  }
  GM_GMK_ROTARY_SWITCH* make(int8_t number, int8_t turns) {
    GM_OBJ_WORK* o = spawn(GmkRec{.type = kGmGmkRotarySwitchType, .x = kHandleX, .p = {uint8_t(number), uint8_t(turns)}});
    return o ? gmGmkWork<GM_GMK_ROTARY_SWITCH>(o) : nullptr;
  }
  // Player `slot` beside the handle (dx from it) in state `state`.
  void turnWith(int slot, float dx, int32_t state) {
    put(slot, kHandleX + dx);
    ply[slot]->state = state;
    ply[slot]->obj.dispFlags &= ~kGmDispMirrorX;  // facing right
  }
  static int cueStarts(const char* name) {
    int n = 0;
    for (const std::string& c : cues()) n += c == name;
    return n;
  }
};

TEST_F(GmkRotarySwitchTest, OneTurnTakes96FramesSlowAnd48Fast) {
  struct Case {
    int32_t state;
    int frames;
  };
  for (const Case c : {Case{12, 96}, Case{11, 48}}) {
    SCOPED_TRACE(c.state);
    gmGmkSwitchTableClear();
    restart();
    GM_GMK_ROTARY_SWITCH* w = make(5, 1);
    ASSERT_NE(w, nullptr);
    GM_OBJ_WORK* o = &w->so.obj;
    turnWith(0, 20.0f, c.state);
    steps(c.frames - 1);
    EXPECT_FALSE(gmGmkSwitchIsOn(5));
    EXPECT_EQ(w->turning, 1);
    EXPECT_EQ(o->angle[2], uint16_t(int32_t(float((c.frames - 1) * 65536.0 / c.frames))));
    EXPECT_NE(o->cue, nullptr);
    step();
    EXPECT_TRUE(gmGmkSwitchIsOn(5));
    EXPECT_EQ(o->main2, gmObjNop);
    EXPECT_EQ(o->angle[2], 0);  // one full turn, truncated to 16 bits
    EXPECT_EQ(o->cue, nullptr);
    EXPECT_EQ(lines("ply rotaryHop"), std::vector<std::string>{"ply rotaryHop 0 -4.5"});
    EXPECT_EQ(cueStarts("Rotary_sw01"), 1);
    // A player on the right is turned to face left (it faced right).
    EXPECT_EQ(lines("ply flipFacing"), std::vector<std::string>{"ply flipFacing 0"});
    kill(o->handle);
  }
}

TEST_F(GmkRotarySwitchTest, LeavingKeepsTheAngleAndTheOtherPlayerIsIgnoredMeanwhile) {
  GM_GMK_ROTARY_SWITCH* w = make(3, 2);
  ASSERT_NE(w, nullptr);
  GM_OBJ_WORK* o = &w->so.obj;
  constexpr float kSlow = 65536.0f / 96.0f;
  turnWith(0, 20.0f, 11);   // from the right, fast
  turnWith(1, -20.0f, 12);  // from the left, slow: ignored while slot 0 turns
  steps(10);
  EXPECT_EQ(w->active, 0);
  EXPECT_FLOAT_EQ(w->angle, 20.0f * kSlow);
  // Slot 0 walks off: its turn stops and its cue with it; slot 1, checked
  // next in the same frame, goes on from the kept angle, backwards.
  put(0, 600.0f);
  step();
  EXPECT_EQ(w->active, 1);
  EXPECT_FLOAT_EQ(w->angle, 19.0f * kSlow);
  EXPECT_EQ(cueStarts("Rotary_sw01"), 2);
  // Slot 1 leaves too: nothing turns, the angle stays, no cue player left.
  put(1, 600.0f);
  steps(5);
  EXPECT_EQ(w->turning, 0);
  EXPECT_FLOAT_EQ(w->angle, 19.0f * kSlow);
  EXPECT_EQ(o->angle[2], uint16_t(int32_t(w->angle)));
  EXPECT_EQ(o->cue, nullptr);
  EXPECT_FALSE(gmGmkSwitchIsOn(3));
}

TEST_F(GmkRotarySwitchTest, SwappingSidesTurnsBackAndEitherDirectionCompletes) {
  GM_GMK_ROTARY_SWITCH* w = make(7, 1);
  ASSERT_NE(w, nullptr);
  turnWith(0, 20.0f, 11);
  steps(10);
  turnWith(0, -20.0f, 11);
  steps(10);
  EXPECT_EQ(w->angle, 0.0f);
  steps(47);
  EXPECT_FALSE(gmGmkSwitchIsOn(7));
  step();
  EXPECT_TRUE(gmGmkSwitchIsOn(7));
  EXPECT_EQ(lines("ply rotaryHop").size(), 1u);
}

TEST_F(GmkRotarySwitchTest, RecordEdges) {
  // No turns asked: on at the first frame, slot 0 hops wherever it is.
  GM_GMK_ROTARY_SWITCH* w = make(-4, 0);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->number, 0);
  step();
  EXPECT_TRUE(gmGmkSwitchIsOn(0));
  EXPECT_EQ(lines("ply rotaryHop"), std::vector<std::string>{"ply rotaryHop 0 -4.5"});
  kill(w->so.obj.handle);

  // A number above 63 is switch 63; made while it is on: turned and idle.
  gmGmkSwitchAt(63)->on = 1;
  restart();
  w = make(100, 3);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->number, 63);
  EXPECT_EQ(w->so.obj.main2, gmObjNop);
  EXPECT_EQ(w->so.obj.angle[2], uint16_t(3 * 65536));
  turnWith(0, 20.0f, 12);
  steps(5);
  EXPECT_TRUE(lines("ply ").empty());
  EXPECT_EQ(w->angle, 0.0f);
  // Its base came with it.
  EXPECT_NE(gmGmkFind(kGmObjKindOther, kGmGmkRotaryBaseType), nullptr);
}

TEST_F(GmkRotarySwitchTest, BuildTakesTheHandleProfileOnlyWhenItFits) {
  for (uint32_t cut : {0u, 2u}) {
    place(kGmGmkRotaryColSlot, profileArchive({{64, 64, collfix::cellFull(), 0, cut}}));
    gmGmkRotarySwitchBuild();
    EXPECT_EQ(gmRotaryProfiles.heights != nullptr, cut == 0) << cut;
    GM_GMK_ROTARY_SWITCH* w = make(1, 1);
    ASSERT_NE(w, nullptr);
    const GM_SOLID& s = w->so.solid;
    EXPECT_EQ(s.heights, gmRotaryProfiles.heights);
    EXPECT_EQ(s.boxLeft, -32);
    EXPECT_EQ(s.boxTop, -28);
    EXPECT_EQ(s.flags & (kGmSolidTurned | 0x18000000u), 0x18000000u);
    kill(w->so.obj.handle);
    gmGmkRotarySwitchRelease();
    EXPECT_EQ(gmRotaryProfiles.heights, nullptr);
  }
}

}  // namespace
}  // namespace gmktest
