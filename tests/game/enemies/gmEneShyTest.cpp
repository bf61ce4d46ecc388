// The Shy: who triggers its hiding, its resistance through the sequence,
// the lock-on only while exposed, and its turns at the bounds.
#include <gtest/gtest.h>

#include "game/enemies/gmEneShy.h"
#include "game/manager/base/gmDepth.h"
#include "tests/support/worlds/gmEneRunner.h"

namespace enetest {
namespace {

struct EneShyTest : EneRunTest {
  void SetUp() override {
    EneRunTest::SetUp();
    // walk, turn, duck, covered, rise, exposed, back: a pair each.
    kindClips(kGmEneShyMotionSlot, {200, 200, 10, 10, 5, 5, 20, 20, 5, 5, 20, 20, 5, 5}, 1);
  }
  static GM_ENE_SHY* shy(GM_OBJ_WORK* o) { return reinterpret_cast<GM_ENE_SHY*>(o); }
  // The player touches the search box from (dx, dy) off the Shy.
  void touch(GM_OBJ_WORK* o, float dx, float dy) {
    ply[0]->obj.pos = GM_VEC3{o->pos.x + dx, o->pos.y + dy, 0.0f};
    GM_HIT_BOX* search = &gmStageObj(o)->box[kGmEneBoxSearch];
    search->onDefence(search, &plyBox[0]);
  }
  static int16_t resistance(GM_OBJ_WORK* o) { return gmStageObj(o)->box[kGmEneBoxBody].resistance; }
  static bool lockOn(GM_OBJ_WORK* o) { return !(gmStageObj(o)->stageFlags & 0x8000); }
  void end(GM_OBJ_HANDLE h) {
    if (GM_OBJ_WORK* o = gmObjGet(h)) o->flags |= kGmObjKill;
    for (int i = 0; i < 3; ++i) frame();
  }
};

TEST_F(EneShyTest, OnlyAPlayerInFrontAtOrAboveAfterTenWalkedFramesTriggersIt) {
  struct Case {
    const char* name;
    uint16_t flags;  // bit 0: faces right
    int frame;
    float dx, dy;
    bool triggers;
  } cases[] = {
      {"in front of a left-facing Shy", 0, 10, -40, -10, true},
      {"level with it", 0, 10, -40, 0, true},
      {"right on its x", 0, 10, 0, 0, true},
      {"behind it", 0, 10, 40, -10, false},
      {"below it", 0, 10, -40, 1, false},
      {"before ten walked frames", 0, 9, -40, -10, false},
      {"in front of a right-facing Shy", 1, 10, 40, -10, true},
      {"behind a right-facing Shy", 1, 10, -40, -10, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EneRow row{"shy", kGmEneShyType, evtRec(kGmEneShyType, c.flags, -100, 0, 200)};
    row.checks = {{c.frame, "ShyWalk", [c, this](EneRunTest&, GM_OBJ_WORK* o) { touch(o, c.dx, c.dy); }},
                  {c.frame + 1, c.triggers ? "ShyDuck" : "ShyWalk"}};
    end(run(row));
  }
}

TEST_F(EneShyTest, SequenceHidesItFromWeakAttacksAndTheLockOnUntilExposed) {
  EneRow row{"sequence", kGmEneShyType, evtRec(kGmEneShyType, 0, -100, 0, 200)};
  auto covered = [](EneRunTest&, GM_OBJ_WORK* o) {
    EXPECT_EQ(resistance(o), 3);
    EXPECT_FALSE(lockOn(o));
  };
  row.checks = {
      {1, "ShyWalk", covered},
      {10, "ShyWalk", [this](EneRunTest&, GM_OBJ_WORK* o) { touch(o, -20, -5); }},
      {11, "ShyDuck", covered},
      // A duck clip of 5 ends on its fourth frame; 60 frames covered.
      {15, "ShyCovered", covered},
      {74, "ShyCovered", covered},
      {75, "ShyRise", covered},
      {79, "ShyExposed"},
      // The resistance follows the state's flags from its next frame.
      {80, "ShyExposed",
       [](EneRunTest&, GM_OBJ_WORK* o) {
         EXPECT_EQ(resistance(o), 1);
         EXPECT_TRUE(lockOn(o));
       }},
      {138, "ShyExposed"},
      {140, "ShyBack", covered},
      {143, "ShyWalk", covered},
  };
  end(run(row));
}

TEST_F(EneShyTest, CoopHoldOfPlayerOneLetsAnyAttackThrough) {
  EneRow row{"hold", kGmEneShyType, evtRec(kGmEneShyType, 0, -100, 0, 200)};
  row.script = {{.frame = 0, .slot = 0, .x = 500, .y = 0, .mode = 0x400, .rel = true}};
  row.checks = {{2, "ShyWalk", [](EneRunTest&, GM_OBJ_WORK* o) { EXPECT_EQ(resistance(o), 0); }}};
  end(run(row));
}

TEST_F(EneShyTest, PlacedAtItsBoundItFacesTheOtherWayAtCreation) {
  struct Case {
    uint16_t flags;
    int8_t p0;
    uint8_t p2;
    bool left;
  } cases[] = {
      {0, 0, 0, false},     // left bound on its x
      {0, -1, 50, true},    // just inside
      {1, -100, 100, true}, // right bound on its x
      {1, -100, 150, false},
  };
  for (const Case& c : cases) {
    EneRow row{"flip", kGmEneShyType, evtRec(kGmEneShyType, c.flags, c.p0, 0, c.p2)};
    row.checks = {{0, "ShyWalk", [c](EneRunTest&, GM_OBJ_WORK* o) {
                     EXPECT_EQ(gmEneFacesLeft(o), c.left);
                     EXPECT_FLOAT_EQ(o->groundSpeed, c.left ? -1.0f : 1.0f);
                     // The run-time spawner's records are on object layer 1.
                     EXPECT_FLOAT_EQ(o->pos.z, gmDepthEntry(22));
                   }}};
    end(run(row));
  }
}

TEST_F(EneShyTest, TurnAtTheBoundFlipsSpeedAndBoxOffsets) {
  EneRow row{"turn", kGmEneShyType, evtRec(kGmEneShyType, 0, -100, 0, 200)};
  row.checks = {
      {5, "ShyWalk", [](EneRunTest&, GM_OBJ_WORK* o) { o->pos.x = shy(o)->leftBound; }},
      {6, "ShyTurn",
       [this](EneRunTest&, GM_OBJ_WORK* o) {
         // Turning, it cannot be triggered.
         touch(o, -20, -5);
         endClip(*this, o);
       }},
      {7, "ShyWalk",
       [](EneRunTest&, GM_OBJ_WORK* o) {
         EXPECT_FALSE(gmEneFacesLeft(o));
         EXPECT_FLOAT_EQ(o->groundSpeed, 1.0f);
         EXPECT_FLOAT_EQ(gmStageObj(o)->box[kGmEneBoxBody].offset[0], -10.0f);
         EXPECT_FLOAT_EQ(gmStageObj(o)->box[kGmEneBoxAttack].offset[0], -10.0f);
         EXPECT_FALSE(o->word[kGmEneKindFlags].i & kGmEneShyTriggered);
       }},
  };
  end(run(row));
}

}  // namespace
}  // namespace enetest
