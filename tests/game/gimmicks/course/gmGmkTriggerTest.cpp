// Trigger areas in the gimmick test world: what each type does to a player
// standing in it, every frame or once, and the stage event flags.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/gimmicks/common/gmGmkHooks.h"
#include "game/gimmicks/course/gmGmkTrigger.h"
#include "game/manager/base/gmMain.h"
#include "game/objects/gmHitBox.h"
#include "tests/support/worlds/gmGmkWorld.h"

namespace gmktest {
namespace {

constexpr float kTrigAreaX = 1000.0f;

// A rectangle 128 wide and 64 high around (kTrigAreaX, kGmkStandY).
GmkRec areaRec(uint16_t type, uint16_t flags = 0) {
  GmkRec r;
  r.type = type;
  r.x = kTrigAreaX;
  r.y = kGmkStandY;
  r.flags = flags;
  r.p[0] = uint8_t(-64);
  r.p[1] = uint8_t(-32);
  r.p[2] = 128;
  r.p[3] = 64;
  return r;
}

// At file scope because the hook below is a lambda without captures and has to reach the step from
// there.
int32_t gEndingStep = -1;

class GmkTriggerTest : public GmkWorld {
 protected:
  // Takes the test's hooks out again before the world goes, so the next test does not run with
  // them.
  void TearDown() override {
    gmGmkHooksSet(GM_GMK_HOOKS{});
    GmkWorld::TearDown();
  }
};

TEST_F(GmkTriggerTest, EachTypeActsOnThePlayerInIt) {
  struct Case {
    const char* what;
    GmkRec rec;
    std::function<void(GmkWorld&)> before;
    std::function<void(GmkWorld&)> check;
  };
  // Each case prepares the lead, spawns its area, puts him in it for three steps and then reads
  // either the player or the recorded calls.
  const std::vector<Case> cases = {
      {"542 kills through the state change", areaRec(542), nullptr,
       [](GmkWorld& w) { EXPECT_EQ(w.lines("ply changeState 0").front(), "ply changeState 0 23"); }},
      {"90 kills, the depth kept", areaRec(90), [](GmkWorld& w) { w.ply[0]->obj.pos.z = 7.0f; },
       [](GmkWorld& w) {
         EXPECT_FALSE(w.lines("ply kill 0").empty());
         EXPECT_FLOAT_EQ(w.ply[0]->obj.pos.z, 7.0f);
       }},
      {"62 puts the player in plane 1", areaRec(62), [](GmkWorld& w) { w.ply[0]->pendingLane = 0x80; },
       [](GmkWorld& w) {
         EXPECT_NE(w.ply[0]->obj.flags & kGmObjLayer1, 0u);
         EXPECT_EQ(w.ply[0]->pendingLane, 0);
       }},
      {"101: camera offset by 8s, x negated", areaRec(101, 0x8 | 0x3 | 0x20), nullptr,
       [](GmkWorld& w) {
         // 0x3 counts three steps of 8, and 0x20 turns the 24 into -24.
         EXPECT_FLOAT_EQ(w.ply[0]->cameraTargetOffset[0], -24.0f);
         // 0x8 gives 16 down, which stays positive since 0x20 turns x alone.
         EXPECT_FLOAT_EQ(w.ply[0]->cameraTargetOffset[1], 16.0f);
       }},
      {"101 doubled on the cart, y negated", areaRec(101, 0x80 | 0x1 | 0x40),
       [](GmkWorld& w) { w.ply[0]->status |= kGmPlyStCart; },
       [](GmkWorld& w) {
         // 0x1 is one step of 8, doubled to 16 by the cart.
         EXPECT_FLOAT_EQ(w.ply[0]->cameraTargetOffset[0], 16.0f);
         EXPECT_FLOAT_EQ(w.ply[0]->cameraTargetOffset[1], -64.0f);
         // The loop does not reset the status word, so a case that sets the cart bit has to clear
         // it itself.
         w.ply[0]->status &= ~kGmPlyStCart;
       }},
      {"555 offline: the lead, no cart doubling", areaRec(555, 0x2),
       [](GmkWorld& w) { w.ply[0]->status |= kGmPlyStCart; },
       [](GmkWorld& w) {
         // 0x2 is two steps of 8, left at 16 although the cart bit is set.
         EXPECT_FLOAT_EQ(w.ply[0]->cameraTargetOffset[0], 16.0f);
         EXPECT_FLOAT_EQ(w.ply[1]->cameraTargetOffset[0], 0.0f);
         w.ply[0]->status &= ~kGmPlyStCart;
       }},
      {"196 does nothing", areaRec(196), nullptr,
       [](GmkWorld& w) { EXPECT_TRUE(w.lines("ply ").empty()); }},
  };
  begin(4);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // One world serves all the cases, so offsets and planes left by the last area are wiped before
    // the next one.
    for (int s = 0; s < 2; ++s) {
      ply[s]->cameraTargetOffset[0] = ply[s]->cameraTargetOffset[1] = 0.0f;
      ply[s]->obj.flags &= ~kGmObjLayer1;
    }
    if (c.before) c.before(*this);
    // Empties the record of calls, so a check sees the lines of its own case and no earlier ones.
    restart();
    GM_OBJ_WORK* o = spawn(c.rec);
    ASSERT_NE(o, nullptr);
    put(0, kTrigAreaX);
    put(1, kTrigAreaX + 300.0f);
    steps(3);
    c.check(*this);
    // The killing areas can leave the lead in another state, which would carry over into the next
    // case.
    ply[0]->state = 0;
    kill(gmObjHandle(o));
  }
  settlePlayers();
}

TEST_F(GmkTriggerTest, PlaneAreasActEveryFrame) {
  begin(4);
  GM_OBJ_WORK* o = spawn(areaRec(61));
  ASSERT_NE(o, nullptr);
  put(0, kTrigAreaX);
  // The player stays inside while his plane bit is raised again each round; an area that acted
  // once on entry would fail at the second.
  for (int i = 0; i < 3; ++i) {
    ply[0]->obj.flags |= kGmObjLayer1;
    steps(2);
    EXPECT_EQ(ply[0]->obj.flags & kGmObjLayer1, 0u) << i;
  }
}

TEST_F(GmkTriggerTest, EndingAreasActOnlyInTheirStep) {
  GM_GMK_HOOKS h{};
  // Advances only from the step the caller names and answers 1 if it did. With the step at 1, a
  // call from 2 changes nothing and returns 0.
  h.endingAdvance = [](int32_t from, int32_t to) {
    if (gEndingStep != from) return 0;
    gEndingStep = to;
    return 1;
  };
  gmGmkHooksSet(h);
  begin(4);
  gEndingStep = 1;
  GM_OBJ_WORK* late = spawn(areaRec(277));
  put(0, kTrigAreaX);
  steps(3);
  EXPECT_EQ(gEndingStep, 1) << "277 waits for step 2";
  // A refused advance must not move the player either.
  EXPECT_FLOAT_EQ(ply[0]->obj.pos.x, kTrigAreaX);
  kill(gmObjHandle(late));
  // The lead still stands at 1000 from the part before, so this area has him inside from its first
  // step.
  GM_OBJ_WORK* first = spawn(areaRec(276));
  steps(3);
  EXPECT_EQ(gEndingStep, 2);
  EXPECT_FLOAT_EQ(ply[0]->obj.pos.x, 967.0f);
  EXPECT_FLOAT_EQ(ply[0]->obj.groundSpeed, -9.0f);
  // Passing it again does nothing.
  put(0, kTrigAreaX);
  // The step is already 2, so the hook refuses 276 and the player stays where he was put.
  steps(3);
  EXPECT_EQ(gEndingStep, 2);
  EXPECT_FLOAT_EQ(ply[0]->obj.pos.x, kTrigAreaX);
  kill(gmObjHandle(first));
  // 277 in step 2 sends the lead back to 508 (the test course holds him at
  // its left edge, 528).
  late = spawn(areaRec(277));
  steps(3);
  EXPECT_EQ(gEndingStep, 3);
  // A loose bound, as the course edge decides where he really stops; he was at 1000 before.
  EXPECT_LT(ply[0]->obj.pos.x, 600.0f);
  kill(gmObjHandle(late));
  ply[0]->obj.groundSpeed = 0.0f;
}

TEST_F(GmkTriggerTest, EventFlagAreaRaisesItsEntryAndTheBossLoadIsConsumed) {
  begin(4);
  gmGmkEvtFlagsClear();
  GM_OBJ_WORK* o = spawn(areaRec(286, 0x13));  // entry 3
  put(0, kTrigAreaX);
  steps(3);
  // The flags were 0x13 and entry 3 went up, so bit 0x10 is not part of the index.
  EXPECT_EQ(gmEvtFlags[3], 1);
  kill(gmObjHandle(o));
  // Entry 15 is the hit pass's cancel byte: the pass takes it back at once.
  o = spawn(areaRec(286, 0xF));
  steps(3);
  EXPECT_EQ(gmEvtFlags[kGmEvtHitCancel], 0);
  kill(gmObjHandle(o));
  // The set-ups' clear leaves entry 15 to the pass.
  gmEvtFlags[kGmEvtHitCancel] = 1;
  gmGmkEvtFlagsClear();
  EXPECT_EQ(gmEvtFlags[3], 0);
  EXPECT_EQ(gmEvtFlags[kGmEvtHitCancel], 1);
  // Taken down by hand, because the clear has just been shown to leave it up.
  gmEvtFlags[kGmEvtHitCancel] = 0;
  // The boss model load acts once and its record never comes back.
  o = spawn(areaRec(283, 0x7FFF));
  // The handle is taken while the object lives. It removes itself during the steps, after which
  // the pointer must not be used but the handle can still be looked up.
  const GM_OBJ_HANDLE h = gmObjHandle(o);
  steps(4);
  EXPECT_EQ(gmObjGet(h), nullptr);
  EXPECT_FALSE(recordBack());
}

}  // namespace
}  // namespace gmktest
