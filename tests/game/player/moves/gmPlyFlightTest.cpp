// The partner's flight, tired flight, swimming and flight back into view.
#include <gtest/gtest.h>

#include "game/manager/base/gmMain.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmMapColl.h"
#include "game/objects/gmObjSys.h"
#include "game/player/moves/gmPlyDamage.h"
#include "game/player/moves/gmPlyFlight.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/base/gmPlyStates_local.h"
#include "tests/game/player/gmPlyTestFixture.h"

namespace {

class PlyFlightTest : public PlyTest {
 protected:
  void TearDown() override {
    gmPlySlotSet(0, nullptr);
    gmPlySlotSet(1, nullptr);
  }
};

// Out of the water the swim becomes a flight of 300 frames, then the tired
// flight; a fall never follows.
TEST_F(PlyFlightTest, FlightTimeThenTiredNeverAFall) {
  PlyRecord r(1);
  GM_PLY_WORK* p = r.p;
  p->slot = 1;
  p->status |= kGmPlyStUnderWater;
  gmPlyChangeState(p, 36);
  EXPECT_EQ(p->partnerFlightTimer, 300);
  EXPECT_EQ(p->motion, 105);
  p->status &= ~kGmPlyStUnderWater;
  p->stateFunc(p);
  EXPECT_EQ(p->state, 34);
  EXPECT_EQ(p->motion, 101);
  int tired = -1;
  for (int f = 1; f <= 400 && tired < 0; ++f) {
    p->pressed = 0x1000;  // lifting all the way
    p->stateFunc(p);
    if (p->state != 34) tired = f;
  }
  EXPECT_EQ(tired, 301);
  EXPECT_EQ(p->state, 35);
  EXPECT_EQ(p->motion, 103);
  // Tired: a press does not lift.
  p->obj.speed.y = 0.5f;
  p->swimDrift[1] = 0.0f;
  p->pressed = 0x1000;
  p->stateFunc(p);
  EXPECT_GT(p->obj.speed.y, 0.5f);
  // Ground ends it in the stand; water in the swim.
  p->status |= kGmPlyStUnderWater;
  p->stateFunc(p);
  EXPECT_EQ(p->state, 36);
  p->obj.moveFlags |= kGmMoveGround;
  p->obj.speed.x = 0.0f;
  p->stateFunc(p);
  EXPECT_EQ(p->state, 0);
}

// One frame of the steering from rest, by input: ax, ay and the velocity.
TEST_F(PlyFlightTest, PhysicsRows) {
  struct Case {
    uint16_t held, pressed;
    float vx, vy;
    bool tired;
    float ax, ay, outVx, outVy;
  };
  const Case cases[] = {
      {kGmPlyRight, 0, 0.0f, 0.0f, false, 0.002f, 0.002f, 0.042f, 0.003f},
      {kGmPlyLeft, 0, 0.0f, 0.0f, false, -0.002f, 0.002f, -0.042f, 0.003f},
      {kGmPlyRight, 0, -1.0f, 0.0f, false, 0.0f, 0.002f, -0.6f, 0.003f},  // against the motion: braked by 0.4
      {0, 0, 1.0f, 0.0f, false, 0.0f, 0.002f, 0.96f, 0.003f},
      {0, 0x1000, 0.0f, 1.0f, false, 0.0f, -0.004f, 0.0f, -3.0f},  // lifting: straight to -3
      {0, 0x1000, 0.0f, -1.0f, false, 0.0f, -0.002f, 0.0f, -3.0f},
      {0, 0x1000, 0.0f, 1.0f, true, 0.0f, 0.002f, 0.0f, 1.003f},  // tired: no lift
      {0, 0, 0.0f, 1.999f, false, 0.0f, 0.002f, 0.0f, 2.002f},    // 2.0, then the drift
  };
  for (const Case& c : cases) {
    PlyRecord r(1);
    GM_PLY_WORK* p = r.p;
    p->held = c.held;
    p->pressed = c.pressed;
    p->obj.speed.x = c.vx;
    p->obj.speed.y = c.vy;
    gmPlyFlightPhysics(p, c.tired);
    EXPECT_FLOAT_EQ(p->swimDrift[0], c.ax) << c.held << " " << c.pressed << " " << c.vx << " " << c.vy;
    EXPECT_FLOAT_EQ(p->swimDrift[1], c.ay) << c.held << " " << c.pressed << " " << c.vx << " " << c.vy;
    EXPECT_FLOAT_EQ(p->obj.speed.x, c.outVx) << c.held << " " << c.pressed << " " << c.vx << " " << c.vy;
    EXPECT_FLOAT_EQ(p->obj.speed.y, c.outVy) << c.held << " " << c.pressed << " " << c.vx << " " << c.vy;
  }
}

// Dragged by a push: steps relative to the push, the strong set against it.
TEST_F(PlyFlightTest, PushedRows) {
  struct Case {
    uint16_t held;
    float push, vx;
    bool tired;
    float outVx;
  };
  const Case cases[] = {
      {kGmPlyRight, 2.0f, 2.0f, false, 2.0f + 0.0057142857f + 0.0002857143f},
      {kGmPlyRight, 2.0f, 2.0f, true, 2.0f + 0.008f + 0.0004f},
      {kGmPlyLeft, 2.0f, 2.0f, false, 2.0f - 0.08f - 0.008f},  // against the push
      {kGmPlyRight, -2.0f, -2.0f, false, -2.0f + 0.16f + 0.008f},
      {0, 2.0f, 2.0f, false, 1.9f},                              // drifts against the push
      {0, 0.0f, 0.5f, true, 0.3f},
      {kGmPlyLeft, 2.0f, -20.0f, false, 2.0f - 16.0f},           // held within the cap of the push
  };
  for (const Case& c : cases) {
    PlyRecord r(1);
    GM_PLY_WORK* p = r.p;
    p->status |= kGmPlyStPush;
    p->pushValue = c.push;
    p->held = c.held;
    p->obj.speed.x = c.vx;
    gmPlyFlightPhysics(p, c.tired);
    EXPECT_NEAR(p->obj.speed.x, c.outVx, 1e-5f) << c.held << " " << c.push << " " << c.vx << " " << c.tired;
  }
}

// Back into view over the lead: the wait, the growing speed caps and the
// landing as a fall.
TEST_F(PlyFlightTest, ReentryFromAboveTheView) {
  PlyRecord lead, partner(1);
  GM_PLY_WORK* p = partner.p;
  p->slot = 1;
  gmPlySlotSet(0, lead.p);
  gmPlySlotSet(1, p);
  gmScrollOriginY() = 1000.0f;
  lead.p->obj.pos = GM_VEC3{400.0f, 6000.0f, 0.0f};
  gmPlyChangeState(p, 44);
  EXPECT_EQ(p->obj.pos.x, 400.0f);
  EXPECT_EQ(p->obj.pos.y, 936.0f);
  EXPECT_EQ(p->motion, 101);
  EXPECT_EQ(p->mode & kGmPlyMdReentry, kGmPlyMdReentry);
  for (int f = 0; f < 20; ++f) p->stateFunc(p);
  EXPECT_EQ(p->obj.speed.y, 0.0f);  // still waiting
  std::vector<float> caps;
  int arrived = -1;
  for (int f = 0; f < 2000 && arrived < 0; ++f) {
    p->stateFunc(p);
    if (p->state != 44) {
      arrived = f;
      break;
    }
    p->obj.pos.y += p->obj.speed.y;  // the object system's move
    const int frames = gmPlyTimer(p).i - 1;  // the count the frame ran with
    if (frames == 60 || frames == 61 || frames == 121 || frames == 301) caps.push_back(p->reaction[1]);
    if (frames == 100) {
      EXPECT_FLOAT_EQ(p->reaction[0], 0.02f);
    } else if (frames == 101) {
      EXPECT_FLOAT_EQ(p->reaction[0], 0.021f);
    }
  }
  EXPECT_EQ(caps, (std::vector<float>{4.0f, 8.0f, 16.0f, 32.0f}));
  EXPECT_GT(arrived, 0);
  EXPECT_EQ(p->state, 16);
  EXPECT_EQ(p->obj.pos.y, 6000.0f);
  EXPECT_EQ(p->mode & kGmPlyMdReentry, 0u);
}

// The offline partner killed and out of view comes back at once: 31, 44,
// then the fall beside the lead.
TEST_F(PlyFlightTest, OfflinePartnerDeathBackBesideTheLead) {
  PlyRecord lead, partner(1);
  GM_PLY_WORK* p = partner.p;
  p->slot = 1;
  gmPlySlotSet(0, lead.p);
  gmPlySlotSet(1, p);
  gmObjSys.sysFlags |= kGmSysCulling;
  gmScrollOriginY() = 0.0f;
  lead.p->obj.pos = GM_VEC3{100.0f, 100.0f, 0.0f};
  p->obj.pos = GM_VEC3{100.0f, 100.0f, 0.0f};
  gmPlyKill(p);
  EXPECT_EQ(p->state, 23);
  std::vector<int> states{23};
  for (int f = 0; f < 3000 && p->state != 16; ++f) {
    p->stateFunc(p);
    p->obj.pos.x += p->obj.speed.x;
    p->obj.pos.y += p->obj.speed.y;
    if (p->state == 23) p->obj.speed.y += 0.2f;  // falls off the view
    if (p->state != states.back()) states.push_back(p->state);
  }
  gmObjSys.sysFlags &= ~kGmSysCulling;
  EXPECT_EQ(states, (std::vector<int>{23, 44, 16}));
  EXPECT_EQ(p->obj.pos.x, 100.0f);
  EXPECT_EQ(p->obj.pos.y, 100.0f);
  EXPECT_EQ(p->status & kGmPlyStCarried, 0u);
}

// The warp: half the distance a frame, at most 32; then the jump with the
// link cooldown. A remembered target outside the map kills.
TEST_F(PlyFlightTest, WarpToTheOtherPlayer) {
  PlyRecord lead, partner(1);
  GM_PLY_WORK* p = partner.p;
  p->slot = 1;
  gmPlySlotSet(0, lead.p);
  gmPlySlotSet(1, p);
  lead.p->obj.pos = GM_VEC3{500.0f, 300.0f, 0.0f};
  p->obj.pos = GM_VEC3{400.0f, 300.0f, 0.0f};
  gmPlyChangeState(p, 73);
  EXPECT_EQ(p->motion, 39);
  EXPECT_NE(p->obj.flags & kGmObjDefeated, 0u);
  std::vector<float> steps;
  for (int f = 0; f < 20 && p->state == 73; ++f) {
    p->stateFunc(p);
    if (p->state != 73) break;
    steps.push_back(p->obj.speed.x);
    p->obj.pos.x += p->obj.speed.x;
  }
  EXPECT_EQ(steps, (std::vector<float>{32.0f, 32.0f, 18.0f, 9.0f, 4.5f}));  // then 2.25 lands within 4
  EXPECT_EQ(p->state, 17);
  EXPECT_EQ(p->linkCooldown, 60.0f);
  EXPECT_EQ(p->obj.speed.y, -4.0f);
  EXPECT_EQ(p->obj.flags & kGmObjDefeated, 0u);
  // The lead dies on the way: the remembered point outside the map kills.
  gmMapColl.pixelWidth = 1000;
  gmMapColl.pixelHeight = 1000;
  lead.p->obj.pos = GM_VEC3{990.0f, 300.0f, 0.0f};
  p->obj.mapBox[2] = 16;
  gmPlyChangeState(p, 73);
  lead.p->status |= kGmPlyStCarried;
  p->stateFunc(p);
  EXPECT_EQ(p->state, 23);
  gmMapColl.pixelWidth = gmMapColl.pixelHeight = 0;
}

}  // namespace
