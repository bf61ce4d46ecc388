// Freed and placed animals in the gimmick world: the kind by zone and pick,
// the mode and depth a spawn starts with, the hanging delay, the walker
// that turns back, and the placed animal's hops and its stand for the
// ending.
#include <gtest/gtest.h>

#include <vector>

#include "game/gimmicks/course/gmGmkAnimal.h"
#include "game/gimmicks/wiring/gmGmkCommonHooks.h"
#include "game/gimmicks/common/gmGmkHooks.h"
#include "game/manager/base/gmDepth.h"
#include "game/objects/gmRand.h"
#include "game/objects/gmStageHooks.h"
#include "tests/support/worlds/gmGmkWorld.h"

namespace gmktest {
namespace {

TEST(GmkAnimalRules, KindByZoneAndPick) {
  struct Case {
    int32_t zone, pick, kind;
  };
  const Case cases[] = {{0, 0, 7}, {0, 1, 6}, {1, 1, 8}, {2, 0, 9}, {2, 1, 5}, {4, 0, 8}, {5, 0, 0},
                        {5, 1, 0}, {6, 0, 3}, {7, 1, 0}, {9, 0, 4}, {9, 1, 3}, {10, 0, 0}, {-1, 1, 0}};
  for (const Case& c : cases) EXPECT_EQ(gmGmkAnimalKindOf(c.zone, c.pick), c.kind) << c.zone << "/" << c.pick;
}

class GmkAnimalTest : public GmkWorld {
 protected:
  void TearDown() override {
    gmStageFlags &= ~0x20000000u;
    gmGmkHooksSet(GM_GMK_HOOKS{});
    GmkWorld::TearDown();
  }
};

TEST_F(GmkAnimalTest, SpawnTakesKindModeAndDepthFromItsArguments) {
  struct Case {
    const char* name;
    int stage;
    uint8_t choice, mode;
    uint16_t delay;
    bool lanesMoved, sourceFront;
    int32_t kind;  // -1: by gmRand's bit 0
    uint32_t word0;
  };
  const Case cases[] = {
      {"choice 1: pick 0, mode 0 goes left", 4, 1, 0, 0, false, false, 7, 0x1},
      {"choice 2: pick 1, a mode goes right", 4, 2, 3, 0, false, false, 8, 0x2},
      {"choice 3 is pick 0", 8, 3, 0, 0, false, false, 9, 0x1},
      {"choice 0: random bit 0", 8, 0, 0, 0, false, false, -1, 0x1},
      {"a delay", 4, 1, 0, 5, false, false, 7, 0x1 | 0x4},
      {"moved lanes, back source", 4, 1, 0, 0, true, false, 7, 0x1 | 0x10},
      {"moved lanes, front source", 4, 1, 1, 0, true, true, 7, 0x2 | 0x20},
      {"earlier campaign keeps the mode byte", 28, 1, 7, 3, true, true, 3, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!started || gmStageNo != c.stage) {
      if (started) end();
      begin(c.stage);
    }
    if (c.lanesMoved) gmStageFlags |= 0x20000000u;
    GM_OBJ_WORK* src = &ply[0]->obj;
    src->flags = c.sourceFront ? (src->flags | kGmObjLayer1) : (src->flags & ~kGmObjLayer1);
    uint32_t seed = gmRandSeed;
    const int32_t pick = int32_t(gmRandStep(seed) & 1);
    GM_OBJ_WORK* a = gmGmkSpawnAnimal(src, 10.0f, -25.0f, 4.0f, c.choice, c.mode, c.delay);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->word[1].i, c.kind >= 0 ? c.kind : gmGmkAnimalKindOf(gmStageZone(c.stage), pick));
    EXPECT_EQ(a->word[0].u, c.word0);
    EXPECT_EQ(a->word[2].i, c.delay);
    EXPECT_FLOAT_EQ(a->pos.x, src->pos.x + 10.0f);
    EXPECT_FLOAT_EQ(a->pos.y, src->pos.y - 25.0f);
    EXPECT_FLOAT_EQ(a->pos.z, gmDepthEntry(2) + 4.0f);
    EXPECT_EQ(a->angle[1], 0xBFFF);
    EXPECT_EQ(a->kind, 5) << "an effect object";
    EXPECT_TRUE(a->flags & kGmObjKeepOnParentKill);
    gmStageFlags &= ~0x20000000u;
    src->flags |= kGmObjLayer1;
    kill(gmObjHandle(a));
  }
}

// The common defeat frees a main-zone animal leftward with nothing else;
// moved lanes give it entry 21 or 24 for its depth once it starts.
TEST_F(GmkAnimalTest, DefeatHookFreesALeftwardAnimalAtTheLanesDepth) {
  begin(4);
  GM_STAGE_HOOKS hooks{};
  gmGmkCommonStageHooksFill(&hooks);
  ASSERT_NE(hooks.gmkSpawnAnimal, nullptr);
  struct Case {
    bool lanesMoved, front;
    float z;
  };
  const Case cases[] = {{false, false, gmDepthEntry(3)}, {true, false, gmDepthEntry(24)}, {true, true, gmDepthEntry(21)}};
  for (const Case& c : cases) {
    if (c.lanesMoved) gmStageFlags |= 0x20000000u;
    GM_OBJ_WORK* src = &ply[0]->obj;
    src->flags = c.front ? (src->flags | kGmObjLayer1) : (src->flags & ~kGmObjLayer1);
    GM_OBJ_WORK* a = hooks.gmkSpawnAnimal(src, 0.0f, 0.0f, 0.0f, 0);
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(a->word[0].u & 0x1);
    step();
    EXPECT_FLOAT_EQ(a->pos.z, c.z);
    // Effect objects start on lane 1; moved lanes put the animal on its
    // source's lane.
    EXPECT_EQ((a->flags & kGmObjLayer1) != 0, !c.lanesMoved || c.front);
    gmStageFlags &= ~0x20000000u;
    src->flags |= kGmObjLayer1;
    kill(gmObjHandle(a));
  }
}

// A delay keeps the animal hanging still at its spawn point.
TEST_F(GmkAnimalTest, DelayHangsTheAnimalStill) {
  begin(4);
  GM_OBJ_WORK* a = gmGmkSpawnAnimal(&ply[0]->obj, 0.0f, -40.0f, 0.0f, 1, 0, 6);
  ASSERT_NE(a, nullptr);
  const GM_VEC3 at = a->pos;
  for (int f = 0; f < 6; ++f) {
    step();
    EXPECT_EQ(a->pos.x, at.x);
    EXPECT_EQ(a->pos.y, at.y);
    EXPECT_TRUE(a->moveFlags & kGmMoveNoMoveCb);
    EXPECT_FALSE(a->moveFlags & kGmMoveGravity);
  }
  EXPECT_EQ(a->word[2].i, 0);
  step();
  EXPECT_TRUE(a->moveFlags & kGmMoveGravity) << "started";
  EXPECT_FALSE(a->moveFlags & kGmMoveNoMoveCb);
  kill(gmObjHandle(a));
}

// Kind 7 walks until it is stopped, then turns by at most 41 steps of 0x111
// while its turning motion plays.
TEST_F(GmkAnimalTest, WalkerTurnsByAtMost41Steps) {
  begin(4);
  // Clips that outlast the test: the walk goes on without a motion's end.
  modelSet(kGmGmkAnimalModelSlot, 5, std::vector<float>(38, 100000.0f), kGmGmkAnimalMotionSlot);
  GM_OBJ_WORK* a = gmGmkSpawnAnimal(&ply[0]->obj, 0.0f, -20.0f, 0.0f, 1, 0, 0);
  ASSERT_NE(a, nullptr);
  ASSERT_EQ(a->word[1].i, 7);
  int f = 0;
  for (; f < 120 && !(a->angle[1] == 0x9555 && a->speed.x < 0.0f); ++f) step();
  ASSERT_EQ(a->angle[1], 0x9555) << "walking left";
  EXPECT_FLOAT_EQ(a->speed.x, -1.0f);
  step();
  a->speed.x = 0.0f;  // held up: it stands where it was
  for (int i = 0; i < 80; ++i) step();
  EXPECT_EQ(a->angle[1], uint16_t(0x9555 - 41 * 0x111));
  EXPECT_EQ(a->word[2].i, 41);
  kill(gmObjHandle(a));
}

// A placed animal hops left, right, right, left, ... on landing; it stands
// when its layout flags ask for no hops or while the ending holds it.
TEST_F(GmkAnimalTest, PlacedAnimalHopsTwiceEachWayUnlessHeld) {
  static int32_t endingStep = 0;
  struct Case {
    const char* name;
    uint16_t flags;
    int32_t ending;  // -1: no ending control
    std::vector<uint16_t> facing;
  };
  const Case cases[] = {
      {"hopping", 0x8 | 1, -1, {0x9800, 0xE800, 0xE800, 0x9800}},
      {"starting rightward", 0x10 | 1, -1, {0xE800, 0x9800, 0x9800, 0xE800}},
      {"no hop flags: stands", 1, -1, {0xC000, 0xC000, 0xC000, 0xC000}},
      {"ending at step 7 holds it", 0x8 | 1, 7, {0xC000, 0xC000, 0xC000, 0xC000}},
      {"ending at step 6 does not", 0x8 | 1, 6, {0x9800, 0xE800, 0xE800, 0x9800}},
  };
  for (const Case& c : cases) {
    GmkRow row;
    row.name = c.name;
    row.rec.type = kGmGmkAnimalType;
    row.rec.x = 600.0f;
    row.rec.y = kGmkFloorY - 8.0f;
    row.rec.flags = c.flags;
    row.frames = 300;
    std::vector<uint16_t> facing;
    row.setup = [&](GmkWorld&) {
      endingStep = c.ending;
      GM_GMK_HOOKS hooks{};
      if (c.ending >= 0) {
        hooks.endingStep = [] { return endingStep; };
        hooks.endingWord2 = [] { return int32_t(1); };
      }
      gmGmkHooksSet(hooks);
    };
    bool up = false;
    row.script = [&](GmkWorld&, int, GM_OBJ_WORK* o) {
      if (!o) return;
      // Each take-off: rising again after a landing.
      const bool rising = o->speed.y < 0.0f;
      if (rising && !up && facing.size() < 4) facing.push_back(o->angle[1]);
      up = rising;
    };
    row.expect = [&](GmkWorld&, GM_OBJ_WORK* o) {
      ASSERT_NE(o, nullptr);
      EXPECT_EQ(facing, c.facing);
      EXPECT_EQ(o->word[1].i, 1) << "kind from the layout flags";
    };
    kill(run(row));
  }
}

// A bird (kind 6) rises, brakes and takes off; in flight it faces along its
// speed, and straight on (0xBFFF) while its x and z speeds are both 0.
TEST_F(GmkAnimalTest, BirdInFlightFacesAlongItsSpeed) {
  begin(12);  // zone 3: pick 1 is the bird
  modelSet(kGmGmkAnimalModelSlot, 5, std::vector<float>(38, 4.0f), kGmGmkAnimalMotionSlot);
  GM_OBJ_WORK* a = gmGmkSpawnAnimal(&ply[0]->obj, 0.0f, -60.0f, 0.0f, 2, 1, 0);
  ASSERT_NE(a, nullptr);
  ASSERT_EQ(a->word[1].i, 6);
  // Taking off sets the flight's frame counter to 60.
  int f = 0;
  for (; f < 200 && a->word[2].i != 60; ++f) step();
  ASSERT_EQ(a->word[2].i, 60) << "in flight";
  EXPECT_FALSE(a->moveFlags & kGmMoveGravity);
  struct Case {
    float sx, sz;
    uint16_t facing;
  };
  const Case cases[] = {{0.0f, 0.0f, 0xBFFF}, {1.0f, 1.0f, uint16_t(0xBFFF + 8192)}, {-1.0f, 1.0f, uint16_t(0xBFFF - 8192)},
                        {1.0f, 0.0f, uint16_t(0xBFFF + 16384)}};
  for (const Case& c : cases) {
    a->speed.x = c.sx;
    a->speed.z = c.sz;
    step();
    EXPECT_EQ(a->angle[1], c.facing) << c.sx << ", " << c.sz;
  }
  kill(gmObjHandle(a));
}

}  // namespace
}  // namespace gmktest
