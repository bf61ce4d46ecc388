// The carried swim on two player records: the swim law with and without a
// stroke, the partner's and the hanging lead's pitch, the turn tables, and
// the pair leaving the water and breathing.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "game/manager/base/gmMain.h"
#include "game/objects/gmDraw.h"
#include "game/player/coop/gmPlyCoopFlight.h"
#include "game/player/base/gmPlyCoopLink.h"
#include "game/player/coop/gmPlyCoopSwim.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/base/gmPlyStates_local.h"
#include "game/player/moves/gmPlyStateControl.h"
#include "platform/plCallLog.h"
#include "tests/game/player/coop/gmPlyCoopTestFixture.h"

namespace gmtest {
namespace {

class PlyCoopSwimTest : public PlyCoopTest {
 protected:
  void SetUp() override {
    PlyCoopTest::SetUp();
    gmCoopPermission = 0x7;
  }
  void law(uint16_t held, uint16_t pressed, float vx, float vy) {
    lead.p->held = held;
    lead.p->pressed = pressed;
    partner.p->obj.speed.x = vx;
    partner.p->obj.speed.y = vy;
    partner.p->swimDrift[0] = partner.p->swimDrift[1] = 0.0f;
    gmPlyCarrySwimStep(lead.p);
  }
  // The pair under water, clear of the floor.
  void swim() {
    for (GM_PLY_WORK* p : {lead.p, partner.p}) {
      p->obj.moveFlags = 0;
      p->status |= kGmPlyStUnderWater;
      p->mode |= kGmPlyMdCoopPaired;
    }
    partner.p->obj.pos = GM_VEC3{100.0f, -200.0f, 0.0f};
    lead.p->obj.pos = GM_VEC3{100.0f, -160.0f, 0.0f};
    gmPlyChangeState(partner.p, 62);
    gmPlyChangeState(lead.p, 62);
  }
  void frame() {
    gmPlyStateControl(lead.p);
    gmPlyStateControl(partner.p);
    lead.p->pressed = partner.p->pressed = 0;
  }
};

// Strokes by held direction, one frame from rest or against the motion;
// no acceleration is added after a stroke.
TEST_F(PlyCoopSwimTest, StrokeLaw) {
  constexpr uint16_t R = kGmPlyRight, L = kGmPlyLeft, U = kGmPlyUp, D = kGmPlyDown, S = 0x1000;
  struct Row {
    const char* name;
    uint16_t held;
    float vx, vy, wantVx, wantVy;
  } const rows[] = {
      {"right and up", R | U, 0, 0, 1.0f, -1.0f},
      {"right and down", R | D, 0, 0, 1.0f, 1.0f},
      {"left and down", L | D, 0, 0, -1.0f, 1.0f},
      {"left and up", L | U, 0, 0, -1.0f, -1.0f},
      {"right and up wins over down", R | U | D, 0, 0, 1.0f, -1.0f},
      {"right only brakes vy by 1", R, 0, 2.5f, 1.0f, 1.5f},
      {"down only brakes vx by 1", D, 2.5f, 0, 1.5f, 1.0f},
      {"up only: against the motion brakes 0.5 first", U, 0, 0.6f, 0, -0.9f},
      {"up only: too fast against the motion", U, 0, 1.0f, 0, 0.5f},
      {"diagonal brakes by 1 against", R | U, -1.0f, 2.0f, -0.5f, 1.0f},
      {"near the limit", R | D, 2.5f, 2.5f, 3.0f, 3.0f},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    law(r.held, S, r.vx, r.vy);
    EXPECT_FLOAT_EQ(partner.p->obj.speed.x, r.wantVx);
    EXPECT_FLOAT_EQ(partner.p->obj.speed.y, r.wantVy);
  }
}

// A stroke without a direction follows the pitch and the facing.
TEST_F(PlyCoopSwimTest, StrokeByPitch) {
  struct Row {
    bool left;
    int32_t pitch;
    float wantVx, wantVy;
  } const rows[] = {
      {false, 0, 1.0f, 0},       {false, 0x2000, 1.0f, 1.0f}, {false, 0x3800, 0, 1.0f},
      {false, -0x2000, 1.0f, -1.0f}, {false, 0x1000, 1.0f, 0},
      {true, 0, -1.0f, 0},           {true, 0x1000, -1.0f, 1.0f}, {true, 0x3800, 0, 1.0f},
      {true, -0x2000, -1.0f, -1.0f}, {true, -0x3000, -1.0f, -1.0f}, {true, -0x3900, 0, -1.0f},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.left << " " << std::hex << r.pitch);
    partner.p->obj.dispFlags = r.left ? kGmDispMirrorX : 0;
    partner.p->swimPitch = r.pitch;
    law(0, 0x2000, 0, 0);
    EXPECT_FLOAT_EQ(partner.p->obj.speed.x, r.wantVx);
    EXPECT_FLOAT_EQ(partner.p->obj.speed.y, r.wantVy);
  }
}

// Between strokes: a slow drift toward the held direction, and without
// input a sink toward 0.5.
TEST_F(PlyCoopSwimTest, DriftLaw) {
  law(kGmPlyRight, 0, 0, 0);
  EXPECT_FLOAT_EQ(partner.p->obj.speed.x, 0.012f);
  EXPECT_FLOAT_EQ(partner.p->obj.speed.y, 0.007f);
  law(kGmPlyRight, 0, 1.0f, 0);
  EXPECT_FLOAT_EQ(partner.p->obj.speed.x, 0.98f);
  law(kGmPlyUp, 0, 0, 0);
  EXPECT_FLOAT_EQ(partner.p->obj.speed.y, -0.012f);
  law(0, 0, 0, 0);
  for (int i = 0; i < 300; ++i) gmPlyCarrySwimStep(lead.p);
  EXPECT_NEAR(partner.p->obj.speed.y, 0.5f, 0.21f);
  EXPECT_LE(partner.p->obj.speed.y, 0.7f);
}

// The partner's pitch: toward the travel (folded into the right half) by
// 0x100 while stroking fast, else back to level by 0x80.
TEST_F(PlyCoopSwimTest, PartnerPitch) {
  GM_PLY_WORK* p = partner.p;
  p->motion = 114;
  p->obj.speed = GM_VEC3{-3.0f, -3.0f, 0.0f};  // up-left folds to -0x2000
  for (int i = 0; i < 40; ++i) gmPlySwimPitchStep(p);
  EXPECT_EQ(p->swimPitch, -0x2000);
  p->obj.speed = GM_VEC3{0.0f, 3.0f, 0.0f};
  for (int i = 0; i < 200; ++i) gmPlySwimPitchStep(p);
  EXPECT_EQ(p->swimPitch, 0x4000);
  p->motion = 112;
  gmPlySwimPitchStep(p);
  EXPECT_EQ(p->swimPitch, 0x3F80);
}

// The hanging lead's pitch limit and step by who is in the water.
TEST_F(PlyCoopSwimTest, HangPitch) {
  struct Row {
    bool leadIn, partnerIn;
    float pvx;
    int32_t pitch, want;
  } const rows[] = {
      {false, false, 2.0f, 0x1F80, 0x2000}, {false, false, 2.0f, 0x2500, 0x2200},
      {true, false, 2.0f, 0x3500, 0x3300},  {true, true, 2.0f, 0x3F00, 0x3F00},
      {true, true, 2.0f, 0x4000, 0x3F00},   {true, true, 1.2f, 0x0300, 0x0200},
      {false, true, 0.0f, 0x0200, 0},       {true, false, 0.0f, -0x300, -0x100},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << std::hex << r.pitch);
    lead.p->status = r.leadIn ? kGmPlyStUnderWater : 0;
    partner.p->status = r.partnerIn ? kGmPlyStUnderWater : 0;
    partner.p->obj.speed.x = r.pvx;
    lead.p->swimPitch = r.pitch;
    gmPlyHangPitchStep(lead.p);
    EXPECT_EQ(lead.p->swimPitch, r.want);
  }
  lead.p->swimPitch = 0x5000;
  EXPECT_FLOAT_EQ(gmPlyHangLayerWeight(lead.p), 1.0f);
  lead.p->swimPitch = -0x1F80;
  EXPECT_FLOAT_EQ(gmPlyHangLayerWeight(lead.p), 0.5f);
}

TEST_F(PlyCoopSwimTest, TurnTables) {
  EXPECT_EQ(kGmPlyHangTurnLeft[0], 0x058D);
  EXPECT_EQ(kGmPlyHangTurnLeft[20], 0x74A0);
  EXPECT_EQ(kGmPlyHangTurnLeft[29], 0x8000);
  for (int i = 0; i < 30; ++i) EXPECT_EQ(kGmPlyHangTurnRight[i], uint16_t(0x10000 - kGmPlyHangTurnLeft[i])) << i;
}

// Leaving the water: the partner flies on and the lead follows into the
// hang on its next frame with both pitches as its own.
TEST_F(PlyCoopSwimTest, LeavesTheWater) {
  swim();
  ASSERT_EQ(partner.p->state, 62);
  ASSERT_EQ(lead.p->state, 62);
  EXPECT_EQ(partner.p->obj.mapBox[3], 36);
  partner.p->swimPitch = 0x800;
  lead.p->swimPitch = 0x400;
  for (GM_PLY_WORK* p : {lead.p, partner.p}) p->status &= ~kGmPlyStUnderWater;
  gmPlyStateControl(partner.p);
  EXPECT_EQ(partner.p->state, 58);
  const int32_t partnerPitch = partner.p->swimPitch;
  gmPlyStateControl(lead.p);
  EXPECT_EQ(lead.p->state, 58);
  EXPECT_EQ(lead.p->swimPitch, 0x400 - 0x300 + partnerPitch);
}

// A lead pitched 0x3F00 follows the partner's turn 24 frames late; a level
// lead follows at once.
TEST_F(PlyCoopSwimTest, LateTurn) {
  for (int32_t pitch : {0, kGmPlyHangPitchMax}) {
    for (GM_PLY_WORK* p : {lead.p, partner.p}) {
      p->status = 0;
      p->obj.dispFlags &= ~kGmDispMirrorX;
    }
    swim();
    lead.p->swimPitch = pitch;
    partner.p->status |= kGmPlyStKeepHalfTurn;
    int frames = 0;
    while (lead.p->state == 62 && frames < 40) {
      lead.p->swimPitch = pitch;  // held by a fast partner
      gmPlyStateControl(lead.p);
      ++frames;
    }
    EXPECT_EQ(lead.p->state, 63);
    EXPECT_EQ(frames, pitch ? 24 : 1);
    partner.p->status &= ~kGmPlyStKeepHalfTurn;
  }
}

// Breathing keeps the pair: both go back to the swim with the partner's
// motion frame taken over by the lead.
TEST_F(PlyCoopSwimTest, BreatheInStep) {
  swim();
  gmPlyChangeState(partner.p, 64);
  gmPlyChangeState(lead.p, 64);
  EXPECT_EQ(partner.p->motion, 151);
  EXPECT_EQ(lead.p->motion, 151);
  partner.p->obj.model->motionFrame[0] = 12.0f;
  for (GM_PLY_WORK* p : {lead.p, partner.p}) p->obj.dispFlags |= kGmDispEnded;
  gmPlyStateControl(lead.p);
  EXPECT_EQ(lead.p->state, 62);
  EXPECT_FLOAT_EQ(lead.p->obj.model->motionFrame[0], 12.0f);
  gmPlyStateControl(partner.p);
  EXPECT_EQ(partner.p->state, 62);
}

// Strokes on every frame: the stroke motion at once, a burst at most every
// 30 frames; a partner whose lead is gone swims alone with the short box.
TEST_F(PlyCoopSwimTest, StrokeBurstsAndSwimmingAlone) {
  EffSpawns spawns;
  swim();
  // Entering the swim: the screw's bubbles, by facing.
  EXPECT_EQ(spawns.take(partner.p), std::vector<int32_t>{128});
  for (int i = 0; i < 61; ++i) {
    lead.p->pressed = 0x1000;
    gmPlyStateControl(partner.p);
  }
  EXPECT_EQ(partner.p->motion, 114);
  // The stroke's bubble once, as the stroke motion starts; a burst on the
  // first stroke and every 30 frames after it.
  EXPECT_EQ(spawns.take(partner.p), (std::vector<int32_t>{124, 126, 126, 126}));
  lead.p->state = 0;
  gmPlyStateControl(partner.p);
  EXPECT_EQ(partner.p->state, 36);
  EXPECT_EQ(partner.p->obj.mapBox[3], 13);
  EXPECT_FLOAT_EQ(partner.p->obj.speed.x, 0.0f);
}

}  // namespace
}  // namespace gmtest
