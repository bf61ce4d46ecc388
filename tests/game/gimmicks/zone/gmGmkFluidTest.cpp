// The fluid tank section in the gimmick test world: the tank made only with
// the lead well to its left, the water it sets and the surface it hides, the
// capture and the roll, the slide toward the far side, the settling roll of
// a carried lead, the burst and the end; the plug and the burst's fade.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/gimmicks/zone/gmGmkFluid.h"
#include "game/manager/play/gmGameCamera.h"
#include "framework/kyDraw.h"
#include "game/objects/gmCamera.h"
#include "tests/support/worlds/gmGmkWorld.h"

namespace gmktest {
namespace {

constexpr float kTankX = 1000.0f;
constexpr float kCentreX = kTankX + 64.0f;
constexpr int kFluidWaterStage = 2;
// A resource slot for the synthetic fluid models (no stage keeps them).
constexpr int32_t kSetSlot = 2071;
// The tank is placed 100 above the floor and falls onto it; it sets the
// water 48 above its create y, and a lead standing on the floor is more than
// 48 under the line.
constexpr float kTankY = kGmkStandY - 100.0f;

class GmkFluidTest : public GmkWorld {
 protected:
  GM_GMK_FLUID_TANK* tank(int stage = kFluidWaterStage, float leadX = 600.0f) {
    if (!started || gmStageNo != stage) {
      if (started) end();
      begin(stage);
    }
    restart();
    put(0, leadX);
    put(1, 400.0f);
    GmkRec r;
    r.type = kGmGmkFluidTankType;
    r.x = kTankX;
    r.y = kTankY;
    GM_OBJ_WORK* o = spawn(r);
    return o ? gmGmkWork<GM_GMK_FLUID_TANK>(o) : nullptr;
  }
  // The tank lands on the floor while the lead waits above the water; then
  // the lead comes to stand 40 right of the tank's x (side 1), under the
  // water line.
  void capture() {
    ply[0]->held = 0;
    ply[0]->stickStrength = 0;
    for (int i = 0; i < 60; ++i) {
      put(0, kTankX + 40.0f, kTankY - 100.0f);
      step();
    }
    ASSERT_TRUE(lines("ply fluidHold").empty());
    put(0, kTankX + 40.0f);
    for (int i = 0; i < 3 && lines("ply fluidHold").empty(); ++i) step();
    ASSERT_EQ(lines("ply fluidHold").size(), 1u);
    ASSERT_EQ(ply[0]->state, 127);
  }
  void stick(int dir) {
    ply[0]->held = dir < 0 ? 0x4 : dir > 0 ? 0x8 : 0;
    ply[0]->stickStrength = dir * 0x7FFF;
  }
  // Ends the tank and its water, then stands the players back up.
  void done(GM_GMK_FLUID_TANK* w) {
    if (w) kill(gmObjHandle(&w->so.obj));
    gmGmkFluidSetModels(nullptr, 0);
    gmWaterSetLevel(0, float(kGmWaterNone));
    step();
    settlePlayers();
  }
  static int count(const std::vector<std::string>& v, const std::string& s) {
    return int(std::count(v.begin(), v.end(), s));
  }
  static float goal() { return gmWater.surface ? gmWater.surface->goal : -1.0f; }
};

TEST_F(GmkFluidTest, MadeOnlyWithTheLeadAtLeast128ToItsLeft) {
  const struct {
    float leadX;
    bool made;
  } cases[] = {{kTankX - 128.0f, true}, {kTankX - 127.0f, false}, {kTankX + 50.0f, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.leadX);
    GM_GMK_FLUID_TANK* w = tank(kFluidWaterStage, c.leadX);
    EXPECT_EQ(w != nullptr, c.made);
    // A tank not made leaves its record free to be offered again.
    if (w) {
      kill(gmObjHandle(&w->so.obj));
    } else {
      EXPECT_TRUE(recordBack());
    }
  }
}

TEST_F(GmkFluidTest, SetsTheWaterAndHidesTheSurfaceWhileItLives) {
  GM_GMK_FLUID_TANK* w = tank();
  ASSERT_NE(w, nullptr);
  ASSERT_NE(gmWater.surface, nullptr);
  EXPECT_EQ(gmWater.surface->layer, 0);
  put(0, kTankX - 100.0f);
  step();
  EXPECT_EQ(gmWaterLevel, uint16_t(int32_t(kTankY) - 48));
  kill(gmObjHandle(&w->so.obj));
  EXPECT_EQ(gmWater.surface->layer, 1);
  // On a dry stage there is no surface to touch and no water to catch the
  // lead in; with the lead gone far the tank goes at once.
  w = tank(4);
  ASSERT_NE(w, nullptr);
  const GM_OBJ_HANDLE h = gmObjHandle(&w->so.obj);
  put(0, kTankX + 40.0f);
  steps(3);
  EXPECT_EQ(gmWaterLevel, kGmWaterNone);
  EXPECT_TRUE(lines("ply fluidHold").empty());
  put(0, kTankX - 400.0f);
  steps(3);
  EXPECT_EQ(gmObjGet(h), nullptr);
}

TEST_F(GmkFluidTest, CaughtUnderTheLineThenRolledToTheLimit) {
  GM_GMK_FLUID_TANK* w = tank();
  ASSERT_NE(w, nullptr);
  capture();
  EXPECT_EQ(w->side, 1);
  EXPECT_EQ(w->offsetX, 40.0f - 64.0f);
  EXPECT_EQ(ply[0]->cameraShift[0], int16_t(kCentreX - 180.0f - ply[0]->obj.pos.x));
  EXPECT_EQ(gmCameraGet(0)->deadZoneRest.x, 10.0f);
  // Rolling right, away from the tank's side: the view rolls, the tank and
  // the water stay.
  const float waterGoal = goal();
  stick(1);
  std::vector<int32_t> rolls;
  for (int f = 1; f <= 190; ++f) {
    step();
    if (f <= 3) rolls.push_back(w->roll);
  }
  EXPECT_EQ(rolls, (std::vector<int32_t>{36, 72, 108}));
  EXPECT_EQ(w->roll, kGmGmkFluidRollLimit);
  EXPECT_EQ(gmCameraGet(0)->roll, kGmGmkFluidRollLimit);
  EXPECT_EQ(w->so.obj.speed.x, 0.0f);
  EXPECT_EQ(goal(), waterGoal);
  EXPECT_TRUE(lines("eff z 11").empty());
  // "Fluid1" at held frames 19, 39, ..., 139 and bubbles at 29, ..., 149:
  // none once the roll is at its limit (frame 152).
  EXPECT_EQ(count(cues(), "Fluid1"), 7);
  EXPECT_EQ(lines("eff z 10").size(), 5u);
  // The held lead leans with the roll.
  EXPECT_FALSE(ply[0]->obj.dispFlags & kGmDispMirrorX);
  done(w);
}

TEST_F(GmkFluidTest, RolledTowardItsSideTheTankSlidesAndTheWaterRises) {
  GM_GMK_FLUID_TANK* w = tank();
  ASSERT_NE(w, nullptr);
  capture();
  const float waterGoal = goal();
  stick(-1);
  steps(60);
  EXPECT_EQ(w->roll, -36 * 60);
  EXPECT_FLOAT_EQ(w->so.obj.speed.x, float(w->roll >> 3) / 4096.0f);
  EXPECT_GT(goal(), waterGoal);
  EXPECT_TRUE(ply[0]->obj.dispFlags & kGmDispMirrorX);
  // The splash is asked for from the frame the slide reaches 0.05 (frame
  // 46, roll -1656); without the zone's effects every frame asks again.
  EXPECT_EQ(lines("eff z 11").size(), 15u);
  done(w);
}

TEST_F(GmkFluidTest, ACarriedLeadOnlyLetsTheRollSettleByAFifth) {
  GM_GMK_FLUID_TANK* w = tank();
  ASSERT_NE(w, nullptr);
  capture();
  stick(-1);
  steps(50);
  stick(0);
  ply[0]->status |= kGmPlyStCarried;
  std::vector<int32_t> rolls;
  for (int f = 0; f < 3; ++f) {
    step();
    rolls.push_back(w->roll);
  }
  EXPECT_EQ(rolls, (std::vector<int32_t>{-1800 + 360, -1440 + 288, -1152 + 230}));
  EXPECT_EQ(gmCameraGet(0)->roll, -922);
  EXPECT_EQ(w->so.obj.speed.x, 0.0f);
  ply[0]->status &= ~kGmPlyStCarried;
  done(w);
}

TEST_F(GmkFluidTest, OffItsLedgeTheTankBurstsAndTheSectionEnds) {
  GM_GMK_FLUID_TANK* w = tank();
  ASSERT_NE(w, nullptr);
  capture();
  // Off the ground (seen the frame after): the burst throws the lead away
  // from the tank's side.
  w->so.obj.pos.y -= 100.0f;
  steps(2);
  EXPECT_EQ(ply[0]->obj.speed.x, -16.0f);
  EXPECT_TRUE(ply[0]->obj.moveFlags & kGmMoveNoMap);
  EXPECT_EQ(count(cues(), "Fluid2"), 1);
  EXPECT_NE(gmGmkFind(kGmObjKindOther, kGmGmkFluidBurstType), nullptr);
  EXPECT_EQ(ply[0]->cameraShift[0], 0);
  EXPECT_TRUE(gmStageFlags & 0x2000);
  step();
  EXPECT_EQ(motors(0).low, 0x2000);
  // Past the centre the lead is sent off right.
  put(0, kCentreX + 1.0f, kGmkStandY);
  step();
  EXPECT_EQ(ply[0]->obj.speed.x, 16.0f);
  EXPECT_EQ(ply[0]->obj.accel.x, -0.21875f);
  EXPECT_FALSE(ply[0]->obj.moveFlags & kGmMoveNoMap);
  EXPECT_TRUE(lines("ply fluidFloat").empty());
  // Far off, it floats free; the water goes and the tank with it.
  ply[0]->obj.accel.x = 0.0f;
  const GM_OBJ_HANDLE h = gmObjHandle(&w->so.obj);
  put(0, kCentreX + 401.0f, kGmkStandY);
  step();
  EXPECT_EQ(lines("ply fluidFloat"), std::vector<std::string>{"ply fluidFloat 0"});
  steps(3);
  EXPECT_EQ(gmWaterLevel, kGmWaterNone);
  EXPECT_EQ(gmObjGet(h), nullptr);
  EXPECT_FALSE(gmStageFlags & 0x2000);
  done(nullptr);
}

TEST_F(GmkFluidTest, ALeadTakenFarWhileHeldFloatsFree) {
  GM_GMK_FLUID_TANK* w = tank();
  ASSERT_NE(w, nullptr);
  capture();
  const GM_OBJ_HANDLE h = gmObjHandle(&w->so.obj);
  put(0, kCentreX - 451.0f);
  step();
  EXPECT_EQ(lines("ply fluidFloat").size(), 1u);
  steps(3);
  EXPECT_EQ(gmObjGet(h), nullptr);
  done(nullptr);
}

TEST_F(GmkFluidTest, FiveWaterQuadsAroundTheTank) {
  // f = ((1064 - 96) / 64) x 64 = 960; g = ((1203 + 64) / 64) x -64 - 64 = -1280.
  const GM_GMK_FLUID_QUADS q = gmGmkFluidTankQuads(1000.0f, 1210.0f, 1064.0f, 1203.0f, 400.0f, 200.0f);
  const float want[5][4] = {
      {1000.0f, 456.0f - 1210.0f, 1656.0f, -1210.0f - 456.0f},
      {960.0f, 456.0f - 1203.0f, 1720.0f, -1184.0f},
      {408.0f, -1280.0f, 1720.0f, -1736.0f},
      {152.0f, 456.0f - 1203.0f, 808.0f, -1280.0f},
      {1024.0f, -1184.0f, 1680.0f, -1280.0f},
  };
  for (int i = 0; i < 5; ++i)
    for (int k = 0; k < 4; ++k) EXPECT_EQ(q.q[i][k], want[i][k]) << i << " " << k;
  // With the fluid models set, the tank draws its model in pass 8.
  begin(kFluidWaterStage);
  GM_MODEL* set = modelSet(kSetSlot, 3);
  gmGmkFluidSetModels(set, 3);
  GM_GMK_FLUID_TANK* w = tank();
  ASSERT_NE(w, nullptr);
  ASSERT_NE(w->so.obj.model, nullptr);
  EXPECT_EQ(w->so.obj.model->drawKey, 8u);
  put(0, kTankX - 100.0f);
  // The quads go out at key 9 while the tank is shown, none while hidden.
  steps(2);
  renderSync();
  EXPECT_EQ(kyDrawHasCommand(9, -KY_EXEC_CALL), 1);
  w->so.obj.dispFlags |= kGmDispHidden;
  steps(2);
  renderSync();
  EXPECT_EQ(kyDrawHasCommand(9, -KY_EXEC_CALL), 0);
  done(w);
}

TEST_F(GmkFluidTest, ThePlugFallsOnceTheLeadHasPassed) {
  constexpr float kPlugX = 700.0f;
  const struct {
    const char* name;
    float leadX;
    bool carried;
    bool falls, gone;
  } cases[] = {
      {"lead before it", kPlugX - 10.0f, false, false, false},
      {"lead past it", kPlugX + 17.0f, false, true, false},
      {"carried past it", kPlugX + 17.0f, true, false, false},
      {"lead far", kPlugX + 451.0f, false, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (!started) begin(4);
    restart();
    GmkRec r;
    r.type = kGmGmkFluidPlugType;
    r.x = kPlugX;
    r.y = kGmkFloorY - 40.0f;
    GM_OBJ_WORK* o = spawn(r);
    ASSERT_NE(o, nullptr);
    const GM_OBJ_HANDLE h = gmObjHandle(o);
    EXPECT_EQ(gmStageObj(o)->solid.width, 16);
    if (c.carried) ply[0]->status |= kGmPlyStCarried;
    put(0, c.leadX);
    steps(2);
    ply[0]->status &= ~kGmPlyStCarried;
    EXPECT_EQ(gmObjGet(h) == nullptr, c.gone);
    if (GM_OBJ_WORK* p = gmObjGet(h)) {
      EXPECT_EQ((p->moveFlags & kGmMoveGravity) != 0, c.falls);
    }
    kill(h);
    put(0, 600.0f);
  }
}

TEST_F(GmkFluidTest, TheBurstFadesOutOver60Frames) {
  GmkRec r;
  r.type = kGmGmkFluidBurstType;
  r.x = 650.0f;
  begin(kFluidWaterStage);
  GM_MODEL* set = modelSet(kSetSlot, 3);
  gmGmkFluidSetModels(set, 3);
  restart();
  GM_OBJ_WORK* o = spawn(r, true);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(lines("eff z 52").size(), 1u);
  EXPECT_EQ(lines("eff z 53").size(), 1u);
  ASSERT_NE(o->model, nullptr);
  steps(30);
  EXPECT_FLOAT_EQ(o->model->colorMulPrev[3], 30.0f / 60.0f);
  steps(30);
  EXPECT_TRUE(o->dispFlags & kGmDispHeld);
  EXPECT_EQ(o->main2, nullptr);
  kill(gmObjHandle(o));
  gmGmkFluidSetModels(nullptr, 0);
}

}  // namespace
}  // namespace gmktest
