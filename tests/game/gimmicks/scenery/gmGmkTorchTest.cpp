// Sconces, torches and the grip point in the gimmick test world: flames and
// light areas by type, the light type by depth, the torch's swing and its
// cue, and what the grip catches.
#include <gtest/gtest.h>

#include <string>

#include "game/gimmicks/scenery/gmGmkEnv.h"
#include "game/gimmicks/scenery/gmGmkTorch.h"
#include "game/player/base/gmPlyTables.h"
#include "tests/support/worlds/gmGmkWorld.h"

namespace gmktest {
namespace {

// Checks gmGmkTorchLightType on its own, without a stage, since it needs nothing but the record
// flags and a depth.
TEST(GmkTorchLightTest, TypeByDepth) {
  struct Case {
    uint16_t flags;
    float z;
    uint32_t type;
  };
  // With flag 0x40, greater depth lowers the type: 554 up to -32, 553 at -8 and 0, 552 at 12.8,
  // 551 at 33. Adding 0x80 gives the next lower type in between (at -40, 553 instead of 554; at 0,
  // 552 instead of 553), while at -64 and 33 both flag sets agree.
  const Case cases[] = {
      {0x00, -100.0f, 551}, {0x40, -64.0f, 554}, {0xc0, -64.0f, 554}, {0x40, -40.0f, 554}, {0xc0, -40.0f, 553},
      {0x40, -32.0f, 554},  {0x40, -8.0f, 553},  {0xc0, 0.0f, 552},   {0x40, 0.0f, 553},   {0x40, 12.8f, 552},
      {0xc0, 12.8f, 551},   {0x40, 33.0f, 551},  {0xc0, 33.0f, 551},
  };
  for (const Case& c : cases) EXPECT_EQ(gmGmkTorchLightType(c.flags, c.z), c.type) << c.flags << " " << c.z;
}

class GmkTorchTest : public GmkWorld {
 protected:
  void SetUp() override {
    GmkWorld::SetUp();
    begin(0);
  }
  GM_OBJ_WORK* place(uint16_t type, uint16_t flags = 0, float x = 1000.0f) {
    GmkRec r;
    r.type = type;
    r.x = x;
    r.flags = flags;
    return spawn(r);
  }
  // Walks the objects of the four light types, 551 to 554, and counts those whose parent handle
  // resolves to the given object, so lights of other sconces don't count. Passing the last find
  // back to gmGmkFind continues the search from there.
  static int lightsOf(const GM_OBJ_WORK* parent) {
    int n = 0;
    for (uint32_t t = 551; t <= 554; ++t)
      for (GM_OBJ_WORK* o = gmGmkFind(kGmObjKindOther, t); o; o = gmGmkFind(kGmObjKindOther, t, o))
        n += gmObjGet(o->parent) == parent;
    return n;
  }
  static int flames(const std::string& id) {
    int n = 0;
    for (const std::string& l : lines("eff ")) n += l.find(" " + id) != std::string::npos;
    return n;
  }
};

TEST_F(GmkTorchTest, SconcesAndTorchesLightTheirFlames) {
  struct Case {
    uint16_t type;
    int lights;
  };
  // Types 560 to 562 carry one light, 563 to 565 none, and 651 and 652 two; each light comes with
  // one flame effect, so the same number checks both.
  const Case cases[] = {{560, 1}, {561, 1}, {562, 1}, {563, 0}, {564, 0}, {565, 0}, {651, 2}, {652, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    restart();
    GM_OBJ_WORK* o = place(c.type);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(lightsOf(o), c.lights);
    EXPECT_EQ(int(lines("eff ").size()), c.lights);
    // Each row's object ends before the next is placed. The search for type 552 after the loop
    // takes the first match, so a light left over from a row could be mistaken for the new one.
    kill(o->handle);
  }
  // The flag 0x80 of a light: the object at or above the type's reference depth.
  GM_OBJ_WORK* front = place(560, 0x40 | 0x8);  // z 0 + 12.8: type 552, reference 0
  GM_OBJ_WORK* light = gmGmkFind(kGmObjKindOther, 552);
  ASSERT_NE(light, nullptr);
  EXPECT_EQ(gmObjGet(light->parent), front);
  // The placed record has only 0x48, so this 0x80 is set on the light's own record.
  EXPECT_TRUE(gmStageObj(light)->rec->flags & 0x80);
  EXPECT_FLOAT_EQ(front->pos.y, kGmkStandY + 21.0f);
}

// Calls the torch's defence callback directly instead of running the hit pass, so each speed is
// tried without moving the player.
TEST_F(GmkTorchTest, FastPlayersSwingTheTorch) {
  GM_OBJ_WORK* o = place(kGmGmkSwingTorchType);
  ASSERT_NE(o, nullptr);
  GM_HIT_BOX& box = gmStageObj(o)->box[2];
  ASSERT_NE(box.onDefence, nullptr);
  GM_HIT_BOX& pb = ply[0]->box[0];
  pb.owner = &ply[0]->obj;
  struct Case {
    float ground;
    bool swings;
  };
  // The threshold is a ground speed of 4 in either direction, with 4 itself included.
  const Case cases[] = {{3.9f, false}, {-3.9f, false}, {4.0f, true}, {-8.0f, true}};
  // A running total, because the cue list is not cleared between rows: 0, 0, 1, then 2. The last
  // row strikes a torch already in its swing motion and still expects a new cue.
  int expectCues = 0;
  for (const Case& c : cases) {
    ply[0]->obj.moveFlags &= ~0x8000u;
    ply[0]->obj.groundSpeed = c.ground;
    box.onDefence(&box, &pb);
    if (c.swings) {
      ++expectCues;
      if (o->model) {
        // The swing's blend step follows the speed without its sign: 4 gives 0.016 and -8 gives
        // 0.032.
        EXPECT_FLOAT_EQ(o->model->blendStep, std::fabs(c.ground * 0.004f));
        EXPECT_EQ(o->model->motionId[0], 1u);
      }
    }
    int cues = 0;
    // The local counter hides the fixture's cues(), hence the explicit this.
    for (const std::string& s : this->cues()) cues += s == "Env03";
    EXPECT_EQ(cues, expectCues) << c.ground;
  }
  ply[0]->obj.groundSpeed = 0.0f;
}

TEST_F(GmkTorchTest, GripCatchesAFastGroundedPlayerTowardItsSide) {
  const float c = gmPlyParam(ply[0]->kind, ply[0]->form).boardTop;
  struct Case {
    uint16_t flags;
    float ground;
    bool grounded;
    int32_t state;
    bool caught;
  };
  // The grip needs a grounded player at boardTop speed or more, moving toward positive x with
  // flags 0 and negative x with flags 1. Half a unit too slow, the wrong direction, being airborne
  // or already being in the grip state each prevent the catch.
  const Case cases[] = {
      {0, c, true, 0, true},         {0, c - 0.5f, true, 0, false}, {0, -c, true, 0, false},
      {1, -c, true, 0, true},        {1, c, true, 0, false},        {0, c, false, 0, false},
      {0, c, true, kGmGmkGripState, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.flags) + " " + std::to_string(k.ground));
    // Each case on a fresh stage: a catch leaves the player in its ride.
    end();
    begin(0);
    GM_HIT_BOX& pb = ply[0]->box[0];
    pb.owner = &ply[0]->obj;
    // A catch changes these player fields, so they are kept here and put back at the end of the
    // row.
    const uint32_t keptMove = ply[0]->obj.moveFlags, keptDisp = ply[0]->obj.dispFlags, keptAction = ply[0]->action;
    const GM_PLY_STATE_FUNC keptFunc = ply[0]->stateFunc;
    GM_OBJ_WORK* grip = place(kGmGmkGripType, k.flags);
    ASSERT_NE(grip, nullptr);
    GM_HIT_BOX& box = gmStageObj(grip)->box[2];
    EXPECT_EQ(box.xMin, k.flags ? -16 : 4);
    ply[0]->state = k.state;
    ply[0]->obj.groundSpeed = k.ground;
    if (k.grounded) {
      ply[0]->obj.moveFlags |= kGmMoveGround;
    } else {
      ply[0]->obj.moveFlags &= ~kGmMoveGround;
    }
    box.onDefence(&box, &pb);
    // The no-cull flag is set only by a catch, so it also shows that a refused player left the
    // grip untouched.
    EXPECT_EQ((grip->flags & kGmObjNoCull) != 0, k.caught);
    if (k.caught) {
      EXPECT_EQ(ply[0]->state, kGmGmkGripState);
      EXPECT_EQ(gmObjGet(ply[0]->holder), grip);
      // Held by the lead: never culled; let go: culled again.
      playerSteps(false);
      step();
      EXPECT_TRUE(grip->flags & kGmObjNoCull);
      const int32_t held = ply[0]->state;
      // Clearing both state and holder by hand stands for the player letting go; the grip notices
      // it in its next step.
      ply[0]->state = 0;
      ply[0]->holder = {};
      step();
      EXPECT_FALSE(grip->flags & kGmObjNoCull);
      ply[0]->state = held;
    }
    kill(grip->handle);
    ply[0]->obj.groundSpeed = 0.0f;
    ply[0]->obj.moveFlags = keptMove;
    ply[0]->obj.dispFlags = keptDisp;
    ply[0]->stateFunc = keptFunc;
    ply[0]->action = keptAction;
    ply[0]->state = 0;
    ply[0]->holder = {};
  }
}

}  // namespace
}  // namespace gmktest
