// The capsule (111, 463) in the gimmick world: its body and lid, the
// opening when a player lands on the switch (clock, closing camera record,
// the players' walk, twenty animals, lid, cue and rumble) and the act clear
// 419 frames after both players reached their act-clear state.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/gimmicks/course/gmGmkCapsule.h"
#include "game/manager/base/gmDepth.h"
#include "game/manager/play/gmPadVib.h"
#include "tests/support/worlds/gmGmkWorld.h"

namespace gmktest {
namespace {

// The closing record the capsule spawns, caught by a create installed on the
// closer's type.
GM_EVT_REC gCapsuleClose{};
int gCapsuleCloses = 0;
GM_OBJ_WORK* capsuleCatchClose(GM_EVT_REC* rec, float, float, int32_t) {
  gCapsuleClose = *rec;
  ++gCapsuleCloses;
  return nullptr;
}

class GmkCapsuleTest : public GmkWorld {
 protected:
  void start(int stage) {
    begin(stage);
    const GM_OBJ_TYPE_REG rows[] = {{762, capsuleCatchClose, 0}, {373, capsuleCatchClose, 0}};
    gmObjTypeRegister(kGmObjFamilyGimmick, rows, 2);
    gCapsuleCloses = 0;
    gmStageFlags |= 0x400u;
  }
  void TearDown() override {
    gmStageFlags &= ~(0x4u | 0x100000u);
    GmkWorld::TearDown();
  }
  static GM_OBJ_WORK* childOf(GM_OBJ_WORK* parent, uint16_t kind) {
    for (GM_OBJ_WORK* o = gmObjList(); o; o = o->next)
      if (o->kind == kind && gmObjGet(o->parent) == parent) return o;
    return nullptr;
  }
  static std::vector<GM_OBJ_WORK*> animalsOf(GM_OBJ_WORK* sw) {
    std::vector<GM_OBJ_WORK*> v;
    for (GM_OBJ_WORK* o = gmObjList(); o; o = o->next)
      if (o->kind == 5 && gmObjGet(o->parent) == sw && (o->flags & kGmObjKeepOnParentKill)) v.push_back(o);
    return v;
  }
  static void ride(GM_OBJ_WORK* sw, GM_OBJ_WORK* rider) { gmStageObj(sw)->solid.rider = gmObjHandle(rider); }
};

TEST_F(GmkCapsuleTest, SwitchSpawnsItsBodyAndLid) {
  struct Case {
    int stage;
    uint16_t type, flags;
    int bodyType;
    bool lid;
  };
  const Case cases[] = {
      {4, 111, 0, 764, true},
      {4, 463, 0x1, 764, false},
      {28, 111, 0, 372, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("stage " + std::to_string(c.stage) + " type " + std::to_string(c.type));
    start(c.stage);
    GM_OBJ_WORK* sw = spawn(GmkRec{.type = c.type, .x = 600.0f, .flags = c.flags, .p = {1, 2, 3, 4}});
    ASSERT_NE(sw, nullptr);
    GM_STAGE_OBJ_WORK* so = gmStageObj(sw);
    EXPECT_FLOAT_EQ(sw->pos.z, c.stage >= 28 ? gmDepthEntry(2) - 64.0f : gmDepthEntry(4));
    EXPECT_EQ(so->solid.boxLeft, -16);
    EXPECT_EQ(so->solid.boxTop, -76);
    EXPECT_EQ(so->solid.width, 32);
    EXPECT_EQ(so->solid.height, 40);
    EXPECT_EQ(so->box[2].yMin, -80);
    EXPECT_EQ(so->box[2].xMax, 4);
    EXPECT_TRUE(so->stageFlags & 0x2000);
    GM_OBJ_WORK* body = childOf(sw, kGmObjKindOther);
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(gmStageObj(body)->rec->type, c.bodyType);
    EXPECT_EQ(gmStageObj(body)->rec->flags, c.flags);
    EXPECT_EQ(gmStageObj(body)->rec->param[3], 4);
    EXPECT_EQ(gmStageObj(body)->solid.width, 64);
    EXPECT_EQ(childOf(sw, 5) != nullptr, c.lid);
    // Below 28 a closed body has no motion and is not drawn until it opens.
    EXPECT_EQ((body->dispFlags & 0x1000) != 0, c.stage < 28 && !(c.flags & 0x1));
    end();
  }
}

TEST_F(GmkCapsuleTest, LandingOnTheSwitchOpensTheCapsuleOnce) {
  struct Case {
    const char* name;
    bool wide;
    int rider;  // slot standing on the switch
    bool super;
    std::vector<std::string> ply;
    int8_t left;
    uint8_t right;
  };
  const Case cases[] = {
      {"lead presses", true, 0, false, {"ply capsuleClear 0 600 1203 1", "ply capsuleClear 1 600 1203 0"}, -96, 192},
      {"partner presses, no widescreen", false, 1, false,
       {"ply capsuleClear 0 600 1203 0", "ply capsuleClear 1 600 1203 1"}, -72, 144},
      {"super lead reverts first", true, 0, true,
       {"ply revertForm 0 ", "ply capsuleClear 0 600 1203 1", "ply capsuleClear 1 600 1203 0"}, -96, 192},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    start(4);
    if (c.wide)
      gmGameFlags |= 0x20000u;
    else
      gmGameFlags &= ~0x20000u;
    if (c.super) ply[0]->status |= kGmPlyStSuper;
    GM_OBJ_WORK* sw = spawn(GmkRec{.type = 111, .x = 600.0f});
    ASSERT_NE(sw, nullptr);
    GM_OBJ_WORK* body = childOf(sw, kGmObjKindOther);
    GM_OBJ_WORK* lid = childOf(sw, 5);
    ASSERT_NE(lid, nullptr);
    restart();
    ride(sw, &ply[c.rider]->obj);
    step();
    EXPECT_EQ(lines("ply "), c.ply);
    EXPECT_EQ(cues(), std::vector<std::string>{"Capsule"});
    EXPECT_EQ(lines("eff c 26"), std::vector<std::string>{"eff c 26"});
    EXPECT_EQ(gmPadVibWork->rec[0].priority, 0x2000);
    EXPECT_EQ(gmPadVibWork->rec[1].priority, 0x2000);
    EXPECT_FALSE(gmStageFlags & 0x400u) << "the clock stops";
    EXPECT_TRUE(gmStageFlags & 0x100000u);
    EXPECT_TRUE(sw->word[0].u & kGmGmkCapsuleOpened);
    EXPECT_FLOAT_EQ(sw->drawOffsetPrev.y, 6.0f) << "drawn 6 lower";
    ASSERT_EQ(gCapsuleCloses, 1);
    EXPECT_EQ(gCapsuleClose.flags, 0x7);
    EXPECT_EQ(int8_t(gCapsuleClose.param[0]), c.left);
    EXPECT_EQ(int8_t(gCapsuleClose.param[1]), -104);
    EXPECT_EQ(gCapsuleClose.param[2], c.right);
    EXPECT_EQ(gCapsuleClose.param[3], 112);
    // Twenty animals in table order, at the depth of the zone campaign row.
    const std::vector<GM_OBJ_WORK*> animals = animalsOf(sw);
    ASSERT_EQ(animals.size(), 20u);
    EXPECT_EQ(animals[0]->word[2].i, 168 - 1) << "one frame of its delay gone";
    EXPECT_EQ(animals[19]->word[2].i, 108 - 1);
    EXPECT_FLOAT_EQ(animals[0]->pos.z, gmDepthEntry(2) + 28.0f + 0.3f * -96.0f);
    EXPECT_EQ(animals[10]->word[0].u & 0x3, 0x2u) << "rows 10 on go right";
    // The next frame: the body opens, the lid flies.
    step();
    EXPECT_FALSE(body->dispFlags & 0x1000);
    EXPECT_EQ(body->main2, nullptr);
    EXPECT_FLOAT_EQ(lid->speed.x, 6.0f);
    EXPECT_TRUE(lid->moveFlags & kGmMoveGravity);
    EXPECT_EQ(lines("eff c 2"), (std::vector<std::string>{"eff c 26", "eff c 24", "eff c 25"}));
    // Standing on it again only lowers the drawn switch.
    restart();
    for (int i = 0; i < 3; ++i) {
      ride(sw, &ply[c.rider]->obj);
      step();
    }
    EXPECT_TRUE(lines("ply ").empty());
    EXPECT_TRUE(cues().empty());
    EXPECT_FLOAT_EQ(sw->drawOffsetPrev.y, 6.0f);
    ride(sw, nullptr);
    step();
    EXPECT_FLOAT_EQ(sw->drawOffsetPrev.y, 0.0f);
    ply[0]->status &= ~kGmPlyStSuper;
    gmGameFlags &= ~0x20000u;
    end();
  }
}

// Placed already open, the capsule shows its body at the end of the open
// motion and has no lid; below stage 28 a closed body waits unseen.
TEST_F(GmkCapsuleTest, OpenCapsuleShowsItsBodyAtTheEndOfTheOpenMotion) {
  start(4);
  modelSet(kGmGmkCapsuleModelSlot, 3, {10.0f, 12.0f}, kGmGmkCapsuleMotionSlot);
  struct Case {
    uint16_t flags;
    bool hidden;
    float frame;
  };
  for (const Case c : {Case{0x1, false, 10.0f}, Case{0, true, 0.0f}}) {
    SCOPED_TRACE(c.flags);
    GM_OBJ_WORK* sw = spawn(GmkRec{.type = 111, .x = 600.0f, .flags = c.flags});
    ASSERT_NE(sw, nullptr);
    GM_OBJ_WORK* body = childOf(sw, kGmObjKindOther);
    ASSERT_NE(body, nullptr);
    ASSERT_NE(body->model, nullptr);
    EXPECT_EQ((body->dispFlags & 0x1000) != 0, c.hidden);
    if (!c.hidden) {
      EXPECT_EQ(body->model->motionId[0], 0u);
      EXPECT_FLOAT_EQ(body->model->motionFrame[0], c.frame);
    }
    EXPECT_EQ(childOf(sw, 5) == nullptr, c.flags == 0x1) << "no lid when open";
    kill(gmObjHandle(sw));
    steps(2);
  }
}

// The act is cleared exactly 419 frames after the frame on which every
// player was first seen in state 25; alone, the lead is enough.
TEST_F(GmkCapsuleTest, ActClearsAfterBothPlayersReachTheirPose) {
  struct Case {
    int stage;
    bool partner;
  };
  for (const Case c : {Case{4, true}, Case{28, false}}) {
    SCOPED_TRACE(c.stage);
    start(c.stage);
    GM_OBJ_WORK* sw = spawn(GmkRec{.type = 111, .x = 600.0f});
    ASSERT_NE(sw, nullptr);
    ply[0]->state = 25;
    step();
    EXPECT_EQ(sw->word[2].i, c.partner ? 0 : 1) << "waits for every player";
    if (c.partner) {
      ply[1]->state = 25;
      step();
    }
    ASSERT_EQ(sw->word[2].i, 1);
    for (int i = 0; i < 418; ++i) step();
    EXPECT_FALSE(gmStageFlags & 0x4u);
    step();
    EXPECT_TRUE(gmStageFlags & 0x4u);
    gmStageFlags &= ~0x4u;
    ply[0]->state = 0;
    if (ply[1]) ply[1]->state = 0;
    end();
  }
}

}  // namespace
}  // namespace gmktest
