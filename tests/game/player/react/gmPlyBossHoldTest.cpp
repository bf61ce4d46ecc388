// Boss holds, the final boss's grab, pulls, swings and throw, and the
// ending's poses on player records.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "game/manager/play/gmEndingRings.h"
#include "game/manager/base/gmMain.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmObjSys.h"
#include "game/player/react/gmPlyBossHold.h"
#include "game/player/base/gmPlyMotion.h"
#include "game/player/base/gmPlyState.h"
#include "graphics/qxMath.h"
#include "platform/plCallLog.h"
#include "tests/game/player/react/gmPlyReactGmkFixture.h"
#include "tests/support/worlds/gmTestHolder.h"

namespace gmtest {
namespace {

// Drives the boss hold, grab, pull, swing, throw and ending states one frame at a time on bare
// player records, calling each state's function by hand instead of running the game loop. The
// shared holder object stands at (400, 300) and plays the boss. A test enters a state, calls its
// frame function, then reads the state, motion, flags and speed back from the record. No map or
// animation runs here, so contacts, speeds and ended motions are written into the record between
// frames. Grabs pass their arm length and frame count through the work words of player and holder,
// which have to be filled after the grab.
class PlyBossHoldTest : public PlyReactGmkTest {
 protected:
  void SetUp() override {
    PlyReactGmkTest::SetUp();
    holder = testHolderCreate(400.0f, 300.0f);
    ASSERT_NE(holder, nullptr);
  }
  // Slot 0 and both ring counts are globals. The records put into the slot are locals of a test
  // body, so a pointer left there would outlive its record; it is cleared before the base fixture
  // goes down.
  void TearDown() override {
    gmPlySlotSet(0, nullptr);
    gmEndingKeptRings = 0;
    gmActResultRings = 0;
    PlyReactGmkTest::TearDown();
  }
  // Stands in for the animation system: raising the ended flag makes the next frame function
  // believe its motion has played out.
  static void endMotion(GM_PLY_WORK* p) { p->obj.dispFlags |= kGmDispEnded; }
  // Grabbed at (x, y) with arm length d; the holder pulls over n frames.
  GM_PLY_WORK* grabbed(PlyRecord& r, float x, float y, float d, int32_t n, int slot = 0) {
    // The slot goes in before the grab, and the two words after it, so nothing the grab sets up
    // can replace them. The arm length is a float in the player's word 1, the frame count an
    // integer in the holder's word 1.
    GM_PLY_WORK* p = r.p;
    p->slot = static_cast<uint8_t>(slot);
    p->obj.pos = GM_VEC3{x, y, 0.0f};
    gmPlyGrab(p, &holder->obj);
    p->obj.word[1].f = d;
    holder->obj.word[1].i = n;
    return p;
  }
  GM_STAGE_OBJ_WORK* holder = nullptr;
};

TEST_F(PlyBossHoldTest, BossHoldAndStun) {
  PlyRecord r;
  GM_PLY_WORK* p = r.p;
  // Both flags are raised first so that the hold can be seen to clear them.
  p->obj.moveFlags |= kGmMoveGround | kGmMoveGravity;
  gmPlyBossHold(p);
  EXPECT_EQ(p->state, 132);
  EXPECT_EQ(p->motion, 39);
  EXPECT_EQ(p->obj.moveFlags & (kGmMoveGround | kGmMoveGravity), 0u);
  const uint32_t held = 0x10u | kGmMoveNoMap | kGmMoveNoMoveCb | kGmMoveNoGroundXY;
  EXPECT_EQ(p->obj.moveFlags & held, held);
  // The hold has no frame function: the player stays put until something else changes the state.
  EXPECT_EQ(p->stateFunc, nullptr);

  PlyRecord s;
  GM_PLY_WORK* q = s.p;
  q->obj.speed = GM_VEC3{4.0f, -3.0f, 0.0f};
  q->obj.groundSpeed = 4.0f;
  gmPlyBossStun(q);
  EXPECT_EQ(q->state, 133);
  EXPECT_EQ(q->motion, 34);
  EXPECT_EQ(q->obj.speed.x, 0.0f);
  EXPECT_EQ(q->obj.groundSpeed, 0.0f);
  // Frames 1 to 89 stay in the stun and the 90th call, below the loop, returns to state 0. The
  // assert stops at the first early exit and prints its frame.
  for (int f = 1; f < 90; ++f) {
    q->stateFunc(q);
    ASSERT_EQ(q->state, 133) << f;
  }
  q->stateFunc(q);
  EXPECT_EQ(q->state, 0);
  EXPECT_EQ(q->obj.moveFlags & kGmMoveNoMoveCb, 0u);
}

TEST_F(PlyBossHoldTest, EndingPoseAndFlight) {
  PlyRecord r;
  GM_PLY_WORK* p = r.p;
  gmPlyEndingPose(p);
  EXPECT_EQ(p->state, 134);
  EXPECT_EQ(p->motion, 188);
  // Without the ended flag a frame changes nothing; motion 188 gives way to the looping 189 only
  // once it has ended.
  gmPlyEndingPoseMain(p);
  EXPECT_EQ(p->motion, 188);
  endMotion(p);
  gmPlyEndingPoseMain(p);
  EXPECT_EQ(p->motion, 189);
  EXPECT_NE(p->obj.dispFlags & kGmDispLoop, 0u);

  struct Case {
    bool super;
    int32_t fly;
    int32_t first, second;
  };
  // Each row gives the pose on leaving the climb and the one after it. The fly argument picks
  // between two pairs for a normal player, while a super player gets 194 and 195 for either value.
  const Case cases[] = {{false, 0, 190, 191}, {false, 1, 192, 193}, {true, 0, 194, 195}, {true, 1, 194, 195}};
  for (const Case& c : cases) {
    for (const bool lead : {true, false}) {
      PlyRecord e;
      GM_PLY_WORK* q = e.p;
      if (c.super) q->status |= kGmPlyStSuper;
      // With lead false slot 0 is empty, so the same flight is run by a player who is not the one
      // in slot 0.
      gmPlySlotSet(0, lead ? q : nullptr);
      gmEndingKeptRings = 123;
      gmActResultRings = 7;
      gmPlyEndingFly(q, c.fly);
      EXPECT_EQ(q->state, 135);
      EXPECT_EQ(q->motion, 39);
      EXPECT_EQ(q->obj.angle[1], 0x4000);
      // Two frames of the climb: the scale grows by 4, then 8; z by 1024 each.
      gmPlyEndingFlyMain(q);
      gmPlyEndingFlyMain(q);
      EXPECT_EQ(q->motion, 39);
      // The 13 is the starting scale of 1 plus the two steps, 1 + 4 + 8.
      EXPECT_EQ(q->obj.scale.x, 13.0f);
      EXPECT_EQ(q->obj.pos.z, 2048.0f);
      // The edge of the climb: at a speed of exactly -4096 the player keeps climbing, and at -4095
      // the first pose starts.
      q->obj.speed.y = -4096.0f;
      gmPlyEndingFlyMain(q);
      EXPECT_EQ(q->motion, 39);
      q->obj.speed.y = -4095.0f;
      gmPlyEndingFlyMain(q);
      EXPECT_EQ(q->motion, c.first) << c.super << c.fly;
      // The result count still holds its old 7 during the first pose; it is written as the second
      // pose begins.
      EXPECT_EQ(gmActResultRings, 7);
      endMotion(q);
      gmPlyEndingFlyMain(q);
      EXPECT_EQ(q->motion, c.second) << c.super << c.fly;
      EXPECT_NE(q->obj.moveFlags & kGmMoveNoMoveCb, 0u);
      // The kept 123 rings reach the result only when slot 0 holds this player. Otherwise the old
      // 7 is replaced by 0.
      EXPECT_EQ(gmActResultRings, lead ? 123 : 0);
      // The growth has stopped.
      const float scale = q->obj.scale.x;
      gmPlyEndingFlyMain(q);
      EXPECT_EQ(q->obj.scale.x, scale);
    }
  }
}

TEST_F(PlyBossHoldTest, GrabAndHoldRefusedWhileCarriedOrInTheCoopStates) {
  using Enter = void (*)(GM_PLY_WORK*, GM_OBJ_WORK*);
  // Both entries share one signature and the same refusals, so one table serves the two.
  const Enter enters[] = {gmPlyGrab, gmPlyFinalBossHold};
  for (Enter enter : enters) {
    struct Case {
      uint32_t status;
      int32_t state;
      bool taken;
    };
    // State 32 is accepted between the refused 31 and 33, which shows that two single states are
    // tested and not a range.
    const Case cases[] = {{0, 0, true}, {kGmPlyStCarried, 0, false}, {0, 31, false}, {0, 33, false}, {0, 32, true}};
    for (const Case& c : cases) {
      PlyRecord r;
      GM_PLY_WORK* p = r.p;
      p->status |= c.status;
      p->state = c.state;
      p->obj.moveFlags |= kGmMoveGravity;
      enter(p, &holder->obj);
      // Both entries lead to states from 200 up. A refusal must also leave gravity on and the
      // holder handle unset, so a half-made grab would be noticed.
      EXPECT_EQ(p->state >= 200, c.taken) << c.status << " " << c.state;
      EXPECT_EQ((p->obj.moveFlags & kGmMoveGravity) == 0, c.taken);
      EXPECT_EQ(gmObjGet(p->holder) == &holder->obj, c.taken);
    }
  }
}

TEST_F(PlyBossHoldTest, FinalBossHoldBrakesOutsideTheViewAndDropLands) {
  // The brake depends on whether the player is in view, so culling is switched on and the view
  // given a size and scale before the hold starts.
  gmObjSys.sysFlags |= kGmSysCulling;
  gmObjSys.viewW = 400;
  gmObjSys.viewH = 240;
  gmObjSys.viewScale[0] = gmObjSys.viewScale[1] = 1.0f;
  PlyRecord r;
  GM_PLY_WORK* p = r.p;
  p->obj.pos = GM_VEC3{200.0f, 100.0f, 0.0f};
  p->obj.speed = GM_VEC3{3.0f, -1.0f, 0.0f};
  gmPlyFinalBossHold(p, &holder->obj);
  EXPECT_EQ(p->state, 200);
  EXPECT_EQ(p->obj.speed.x, 0.0f);
  EXPECT_NE(p->obj.moveFlags & kGmMoveNoMap, 0u);
  gmPlyFinalBossHoldMain(p);
  EXPECT_EQ(p->obj.accel.y, 0.0f);  // in view
  // Far above the view the upward speed of -1 kept from before the hold is braked by 0.02 a frame.
  p->obj.pos.y = -400.0f;
  gmPlyFinalBossHoldMain(p);
  EXPECT_EQ(p->obj.accel.y, 0.02f);
  EXPECT_NE(p->stateFunc, nullptr);
  // Once the speed has turned downward the brake is finished: speed and acceleration go to 0 and
  // the frame function is removed.
  p->obj.speed.y = 0.01f;
  gmPlyFinalBossHoldMain(p);
  EXPECT_EQ(p->obj.speed.y, 0.0f);
  EXPECT_EQ(p->obj.accel.y, 0.0f);
  EXPECT_EQ(p->stateFunc, nullptr);

  // The drop: up, hang 30 frames without gravity, 45 with it, motion 40,
  // then the landing.
  const float point[3] = {250.0f, 120.0f, 4.0f};
  gmPlyFinalBossDrop(p, point, -5.0f);
  EXPECT_EQ(p->obj.pos.x, 250.0f);
  // The previous position moves along with the position, so the jump to the drop point does not
  // count as a movement.
  EXPECT_EQ(p->obj.prevPos.y, 120.0f);
  EXPECT_EQ(p->obj.speed.y, -5.0f);
  EXPECT_EQ(p->motion, 152);
  EXPECT_EQ(p->obj.moveFlags & kGmMoveNoMap, 0u);
  p->stateFunc(p);
  EXPECT_NE(p->obj.moveFlags & kGmMoveGravity, 0u);
  // The turn from rising to falling starts the hang. The call that sees it switches gravity off,
  // the next 29 leave it off and the 30th switches it on again.
  p->obj.speed.y = 0.5f;
  p->stateFunc(p);
  EXPECT_EQ(p->obj.moveFlags & kGmMoveGravity, 0u);
  for (int f = 1; f < 30; ++f) p->stateFunc(p);
  EXPECT_EQ(p->obj.moveFlags & kGmMoveGravity, 0u);
  p->stateFunc(p);
  EXPECT_NE(p->obj.moveFlags & kGmMoveGravity, 0u);
  // After gravity's return 44 more frames keep motion 152 and the 45th sets motion 40.
  for (int f = 1; f < 45; ++f) p->stateFunc(p);
  EXPECT_EQ(p->motion, 152);
  p->stateFunc(p);
  EXPECT_EQ(p->motion, 40);
  EXPECT_EQ(p->state, 200);
  p->stateFunc(p);
  EXPECT_EQ(p->state, 200);
  // No map is loaded, so the ground contact is raised by hand; until then the state stays 200
  // however many frames pass.
  p->obj.moveFlags |= kGmMoveGround;
  p->stateFunc(p);
  EXPECT_EQ(p->state, 0);

  // Outside state 200 the drop does nothing.
  PlyRecord q;
  gmPlyFinalBossDrop(q.p, point, -5.0f);
  EXPECT_NE(q.p->obj.pos.x, 250.0f);
}

TEST_F(PlyBossHoldTest, PullsSpiralInThenHandToTheirSwing) {
  struct Case {
    void (*pull)(GM_PLY_WORK*);
    void (*swing)(GM_PLY_WORK*);
    int32_t side;
  };
  const Case cases[] = {
      {gmPlyHeldSpinFast, gmPlyBossSwingFast, 0x9000},
      {gmPlyHeldSpin, gmPlyBossSwing, 0x9000},
      {gmPlyHeldSpinTilt, gmPlyBossSwingTilt, 0},
  };
  for (const Case& c : cases) {
    for (const int slot : {0, 1}) {
      // A count of -3 still gives one frame of pulling, while 4 gives four. In both cases the call
      // after those hands over to the swing.
      for (const int32_t n : {-3, 4}) {
        PlyRecord r;
        GM_PLY_WORK* p = grabbed(r, 100.0f, 100.0f, 80.0f, n, slot);
        p->stateFunc = c.pull;
        const int frames = n < 0 ? 1 : n;
        // Larger than any distance here, so the first frame passes; it starts from about 361 units
        // away and has to end at the arm's 80.
        float last = 1e9f;
        for (int f = 0; f < frames; ++f) {
          p->stateFunc(p);
          ASSERT_EQ(p->stateFunc, c.pull);
          const float dx = p->obj.pos.x - 400.0f, dy = p->obj.pos.y - 300.0f;
          const float dist = std::sqrt(dx * dx + dy * dy);
          EXPECT_LT(dist, last);  // spiralling in
          last = dist;
        }
        p->stateFunc(p);
        EXPECT_EQ(p->stateFunc, c.swing) << slot << " " << n;
        // Both work words are back at 0 at the hand-over, so the swing does not inherit the pull's
        // counts.
        EXPECT_EQ(p->obj.word[2].i, 0);
        EXPECT_EQ(holder->obj.word[1].i, 0);
        // On the arm at the side angle (mirrored for slot 1).
        const QX_ANGLE side = slot ? -c.side : c.side;
        // A full turn is 0x10000, so 0x9000 is 202.5 degrees and x comes to about 326.1. Mirroring
        // the angle for slot 1 leaves the cosine alone, and y is compared by size only.
        EXPECT_NEAR(p->obj.pos.x, 400.0f + 80.0f * qxCosAngle(side), 1e-3f);
        EXPECT_NEAR(std::fabs(p->obj.pos.y - 300.0f), std::fabs(80.0f * qxSinAngle(side)), 1e-3f);
      }
    }
  }
}

TEST_F(PlyBossHoldTest, SwingsGrowAsTheSquareOfTheFramesAndSlotOneMirrors) {
  struct Case {
    void (*swing)(GM_PLY_WORK*);
    float rate;
    bool roll;
  };
  const Case cases[] = {{gmPlyBossSwingFast, 3.8f, false}, {gmPlyBossSwing, 1.9f, false}, {gmPlyBossSwingTilt, 6.5f, true}};
  for (const Case& c : cases) {
    GM_VEC3 aim[2];
    for (const int slot : {0, 1}) {
      PlyRecord r;
      GM_PLY_WORK* p = grabbed(r, 400.0f, 300.0f, 80.0f, 1, slot);
      p->obj.moveFlags |= kGmMoveNoMoveCb;
      p->stateFunc = c.swing;
      // Ten frames turn the arm by 10 x 10 x rate, so 3.8 gives 380 angle units, 1.9 gives 190 and
      // 6.5 gives 650.
      for (int k = 1; k <= 10; ++k) p->stateFunc(p);
      EXPECT_EQ(p->obj.moveFlags & kGmMoveNoMoveCb, 0u);
      aim[slot] = p->obj.speed;  // the player sits on the holder: velocity = arm
      const float len = std::sqrt(aim[slot].x * aim[slot].x + aim[slot].y * aim[slot].y + aim[slot].z * aim[slot].z);
      EXPECT_NEAR(len, 80.0f, 1e-3f);
      const int32_t turn = qxTruncInt(100.0f * c.rate);
      if (c.roll) {
        // The tilted swing turns within the x-y plane and keeps z at 0; the other two carry the
        // sine of the turn in z.
        EXPECT_NEAR(aim[slot].z, 0.0f, 1e-3f);
        EXPECT_NEAR(std::fabs(aim[slot].y), 80.0f * std::fabs(qxSinAngle(turn)), 1e-3f);
      } else {
        EXPECT_NEAR(std::fabs(aim[slot].z), 80.0f * std::fabs(qxSinAngle(turn)), 1e-3f);
      }
    }
    // Slot 1 swings the opposite way: x agrees with slot 0, while y and z change sign.
    EXPECT_NEAR(aim[1].x, aim[0].x, 1e-3f);
    EXPECT_NEAR(aim[1].y, -aim[0].y, 1e-3f);
    EXPECT_NEAR(aim[1].z, -aim[0].z, 1e-3f);
  }
}

TEST_F(PlyBossHoldTest, ThrowFliesOnlyFromTheGrabAndTakesTheTouchedGravity) {
  PlyRecord o;
  // A record that was never grabbed ignores the throw, so neither speed nor frame function is set.
  gmPlyThrow(o.p, 1.0f, 0.0f, 0.0f, 9.0f);
  EXPECT_EQ(o.p->obj.speed.x, 0.0f);
  EXPECT_EQ(o.p->stateFunc, nullptr);

  PlyRecord r;
  GM_PLY_WORK* p = grabbed(r, 400.0f, 300.0f, 80.0f, 1);
  holder->obj.angle[2] = 0x4000;
  p->obj.moveFlags |= kGmMoveContacts;
  p->obj.disp = GM_VEC3{1.0f, 2.0f, 3.0f};
  // The direction is brought to length 1 and then scaled: (3, -4, 0) has length 5, so a speed of
  // 10 gives (6, -8). The move angle comes from the holder's z angle set above.
  gmPlyThrow(p, 3.0f, -4.0f, 0.0f, 10.0f);
  EXPECT_FLOAT_EQ(p->obj.speed.x, 6.0f);
  EXPECT_FLOAT_EQ(p->obj.speed.y, -8.0f);
  EXPECT_EQ(p->obj.moveAngle, 0x4000);
  EXPECT_EQ(p->obj.accel.y, 0.1f);
  EXPECT_EQ(p->obj.disp.x, 0.0f);
  EXPECT_EQ(p->obj.moveFlags & (kGmMoveContacts | kGmMoveNoMap | kGmMoveNoMoveCb), 0u);
  EXPECT_NE(p->obj.moveFlags & kGmMoveGravity, 0u);
  p->stateFunc(p);
  EXPECT_EQ(p->state, 201);

  // A wall of an object whose gravity points left.
  GM_STAGE_OBJ_WORK* wall = testHolderCreate(500.0f, 300.0f);
  ASSERT_NE(wall, nullptr);
  // The wall's move angle is handed to the gravity controller on contact; 0xC000 appears in the
  // call log as 49152.
  wall->obj.moveAngle = 0xC000;
  p->obj.rideX = gmObjHandle(&wall->obj);
  p->obj.moveFlags |= 0x4u;
  plCallLogBegin();
  p->stateFunc(p);
  EXPECT_EQ(plCallLogEnd(), (std::vector<std::string>{"gmGmkGravitySet 0 49152"}));
  EXPECT_EQ(p->state, 0);
  EXPECT_EQ(p->obj.accel.y, 0.0f);

  // A contact with the map alone leaves the gravity controller alone.
  PlyRecord m;
  GM_PLY_WORK* q = grabbed(m, 400.0f, 300.0f, 80.0f, 1);
  gmPlyThrow(q, 0.0f, 1.0f, 0.0f, 4.0f);
  // Ground contact with no object in the ride handles still ends the throw in state 0, but makes
  // no gravity call.
  q->obj.moveFlags |= kGmMoveGround;
  plCallLogBegin();
  q->stateFunc(q);
  EXPECT_TRUE(plCallLogEnd().empty());
  EXPECT_EQ(q->state, 0);
}

}  // namespace
}  // namespace gmtest
