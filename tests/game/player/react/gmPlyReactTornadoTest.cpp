// The tornado's holds on player records: the flags each sets and the motion
// sequences the tornado drives through the kind flags and reaction values.
#include <gtest/gtest.h>

#include <cstdint>

#include "game/objects/gmDraw.h"
#include "game/objects/gmHitBox.h"
#include "game/player/base/gmPlyMotion.h"
#include "game/player/react/gmPlyReact.h"
#include "game/player/react/gmPlyReactTornado.h"
#include "game/player/base/gmPlyState.h"
#include "tests/game/player/react/gmPlyReactTestFixture.h"
#include "tests/support/worlds/gmTestHolder.h"

namespace gmtest {
namespace {

class PlyTornadoTest : public PlyReactCueTest {
 protected:
  void SetUp() override {
    PlyReactCueTest::SetUp();
    tornado = testHolderCreate(320.0f, 180.0f);
    ASSERT_NE(tornado, nullptr);
  }
  static void endMotion(GM_PLY_WORK* p) { p->obj.dispFlags |= kGmDispEnded; }
  static bool looping(const GM_PLY_WORK* p) { return (p->obj.dispFlags & kGmDispLoop) != 0; }
  // A player facing left, moving, on the ground.
  static GM_PLY_WORK* moving(PlyRecord& r) {
    GM_PLY_WORK* p = r.p;
    gmPlyReactFace(p, true);
    p->obj.speed = GM_VEC3{3.0f, -2.0f, 0.0f};
    p->obj.groundSpeed = 3.0f;
    p->obj.word[0].i = 1;
    p->obj.word[2].i = 7;
    p->obj.moveFlags |= kGmMoveGround | kGmMoveGravity;
    return p;
  }
  GM_STAGE_OBJ_WORK* tornado = nullptr;
};

TEST_F(PlyTornadoTest, EveryHoldStillsThePlayerFacingRight) {
  struct Case {
    void (*enter)(GM_PLY_WORK*, GM_OBJ_WORK*);
    int32_t state, motion;
    bool loops, outOfHits, tornadoFlag;
  };
  const Case cases[] = {
      {gmPlyTornadoHold, 151, 154, false, true, true},
      {gmPlyTornadoRelease, 152, 156, false, true, false},
      {gmPlyTornadoRide, 153, 0, true, true, true},  // the ride leaves the flag as it was
      {gmPlyTornadoCarry, 154, 164, true, false, true},
  };
  for (const Case& c : cases) {
    PlyRecord r;
    GM_PLY_WORK* p = moving(r);
    p->extra |= kGmPlyExTornado;
    p->box[kGmPlyBoxBody].flags |= kGmHitActive;
    p->box[kGmPlyBoxTouch].flags |= kGmHitActive;
    c.enter(p, &tornado->obj);
    EXPECT_EQ(p->state, c.state);
    EXPECT_EQ(p->motion, c.motion) << c.state;
    EXPECT_EQ(looping(p), c.loops) << c.state;
    EXPECT_FALSE(gmPlyFacingLeft(p)) << c.state;
    EXPECT_EQ(p->obj.speed.x, 0.0f);
    EXPECT_EQ(p->obj.speed.y, 0.0f);
    EXPECT_EQ(p->obj.groundSpeed, 0.0f);
    EXPECT_EQ(p->obj.word[0].i, 0);
    EXPECT_EQ(p->obj.word[2].i, 0);
    EXPECT_EQ(p->obj.moveFlags & (kGmMoveClearRide | kGmMoveNoMap), kGmMoveClearRide | kGmMoveNoMap);
    EXPECT_EQ(gmObjGet(p->holder), &tornado->obj);
    EXPECT_EQ((p->obj.flags & kGmObjDefeated) != 0, c.outOfHits) << c.state;
    EXPECT_EQ((p->extra & kGmPlyExTornado) != 0, c.tornadoFlag) << c.state;
    const bool boxesOn = (p->box[kGmPlyBoxBody].flags & kGmHitActive) && (p->box[kGmPlyBoxTouch].flags & kGmHitActive);
    EXPECT_EQ(boxesOn, c.outOfHits) << c.state;
  }
  // The carry puts the player on the carrier, off the ground and gravity.
  PlyRecord r;
  GM_PLY_WORK* p = moving(r);
  gmPlyTornadoCarry(p, &tornado->obj);
  EXPECT_EQ(p->obj.pos.x, 320.0f);
  EXPECT_EQ(p->obj.pos.y, 180.0f);
  EXPECT_EQ(p->obj.moveFlags & (kGmMoveGround | kGmMoveGravity), 0u);
}

TEST_F(PlyTornadoTest, HoldThenReleaseWhenItsMotionEnds) {
  PlyRecord r;
  GM_PLY_WORK* p = moving(r);
  gmPlyTornadoHold(p, &tornado->obj);
  gmPlyTornadoHoldMain(p);
  EXPECT_EQ(p->motion, 154);
  endMotion(p);
  gmPlyTornadoHoldMain(p);
  EXPECT_EQ(p->motion, 155);
  EXPECT_TRUE(looping(p));

  gmPlyTornadoRelease(p, &tornado->obj);
  p->obj.moveFlags |= kGmMoveNoMoveCb;
  p->obj.dispFlags |= 0x400000u;
  p->action |= kGmPlyAcPose;
  // A release whose motion never ends keeps the player held.
  for (int f = 0; f < 300; ++f) gmPlyTornadoReleaseMain(p);
  EXPECT_EQ(p->state, 152);
  endMotion(p);
  gmPlyTornadoReleaseMain(p);
  EXPECT_EQ(p->state, 0);
  EXPECT_EQ(p->obj.flags & kGmObjDefeated, 0u);
  EXPECT_EQ(p->obj.dispFlags & 0x400000u, 0u);
  EXPECT_EQ(p->obj.moveFlags & (kGmMoveNoMoveCb | kGmMoveNoMap), 0u);
  EXPECT_NE(p->obj.moveFlags & kGmMoveGravity, 0u);
  EXPECT_EQ(p->action & kGmPlyAcPose, 0u);
  EXPECT_EQ(gmObjGet(p->holder), nullptr);
}

TEST_F(PlyTornadoTest, RidePlaysTheSequenceTheTornadoAsksFor) {
  PlyRecord r;
  GM_PLY_WORK* p = moving(r);
  gmPlyTornadoHold(p, &tornado->obj);
  gmPlyReactLoop(p, 155);
  p->reaction[0] = p->reaction[1] = 1.0f;
  gmPlyTornadoRide(p, &tornado->obj);
  EXPECT_EQ(p->motion, 156);  // from the hold's loop
  EXPECT_FALSE(looping(p));
  EXPECT_EQ(p->reaction[0], 0.0f);
  EXPECT_EQ(p->reaction[1], 0.0f);
  endMotion(p);
  gmPlyTornadoRideMain(p);
  EXPECT_EQ(p->motion, 0);

  // What the tornado asks, frame by frame, and the motion that follows.
  struct Step {
    const char* what;
    int32_t set;  // a motion the tornado set itself, -1 none
    bool ends;    // the running motion has ended
    bool step;    // kind flags set
    bool ask160;  // reaction value 2 set
    int32_t motion;
    bool pending;  // the 160 request still waiting
  };
  const Step steps[] = {
      {"157 ends into 158", 157, true, false, false, 158, false},
      {"158 loops on", -1, false, false, false, 158, false},
      {"a step: 159", -1, false, true, false, 159, false},
      {"159 ends into 0", -1, true, false, false, 0, false},
      {"160 asked", -1, false, false, true, 160, false},
      {"asked again while 160 plays: waits", -1, false, false, true, 160, true},
      {"still waiting", -1, false, false, false, 160, true},
      {"160 ends: 161, then 160 again at once", -1, true, false, false, 160, false},
      {"160 ends into 161", -1, true, false, false, 161, false},
  };
  for (const Step& st : steps) {
    if (st.set >= 0) gmPlySetMotion(p, st.set);
    if (st.ends) endMotion(p);
    if (st.step) p->obj.word[0].i = 1;
    if (st.ask160) p->reaction[1] = 1.0f;
    gmPlyTornadoRideMain(p);
    EXPECT_EQ(p->motion, st.motion) << st.what;
    EXPECT_EQ(p->reaction[1] != 0.0f, st.pending) << st.what;
    EXPECT_EQ(p->obj.word[0].i, 0) << st.what;
  }

  p->reaction[0] = 1.0f;
  gmPlyTornadoRideMain(p);
  EXPECT_EQ(p->state, 0);
  EXPECT_EQ(p->obj.moveFlags & (kGmMoveClearRide | kGmMoveNoMap), 0u);
  EXPECT_EQ(gmObjGet(p->holder), nullptr);

  // Not from the hold's loop: motion 0 looping.
  PlyRecord q;
  gmPlyTornadoRide(q.p, &tornado->obj);
  EXPECT_EQ(q.p->motion, 0);
  EXPECT_TRUE(looping(q.p));
}

TEST_F(PlyTornadoTest, CarryIgnoresStepsWhile165Plays) {
  PlyRecord r;
  GM_PLY_WORK* p = moving(r);
  gmPlyTornadoCarry(p, &tornado->obj);
  gmPlyTornadoCarryMain(p);
  EXPECT_EQ(p->motion, 164);
  p->obj.word[0].i = 1;
  gmPlyTornadoCarryMain(p);
  EXPECT_EQ(p->motion, 165);
  EXPECT_EQ(p->obj.word[2].i, 180);
  EXPECT_EQ(p->obj.word[0].i, 0);
  // Asked again while 165 plays: kept pending until 164 is back.
  p->obj.word[0].i = 1;
  for (int f = 0; f < 180; ++f) gmPlyTornadoCarryMain(p);
  EXPECT_EQ(p->motion, 165);
  EXPECT_EQ(p->obj.word[0].i, 1);
  EXPECT_EQ(p->obj.word[2].i, 0);
  // 164 returns and the pending step starts 165 again in the same frame.
  gmPlyTornadoCarryMain(p);
  EXPECT_EQ(p->motion, 165);
  EXPECT_EQ(p->obj.word[2].i, 180);
  EXPECT_EQ(p->obj.word[0].i, 0);
}

}  // namespace
}  // namespace gmtest
