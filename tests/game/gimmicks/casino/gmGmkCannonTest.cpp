// The cannon in the gimmick test world: the catch and its probes, aiming in
// steps, the shot and the way back to idle.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/gimmicks/casino/gmGmkCannon.h"
#include "graphics/qxMath.h"
#include "tests/support/worlds/gmGmkWorld.h"

namespace gmktest {
namespace {

// Drives the lead's state, position and keys frame by frame against one cannon and checks what it
// does with him. A run goes through the catch from above, the sinking to the cannon's y, the
// turning towards a target angle and the shot, after which the cannon cools down and turns back.
// The order matters: keys count only once the lead is loaded, and a fire press only once the
// barrel has stopped. The log is restarted with each new cannon, so counts of cues and calls cover
// that cannon alone.
constexpr float kCannonX = 640.0f;
constexpr float kCannonY = 1150.0f;

class GmkCannonTest : public GmkWorld {
 protected:
  // A speed of 0 in the record stands for the default of 15; other values are taken as the shot's
  // speed.
  GM_GMK_CANNON* make(uint8_t speed = 0) {
    if (!started) begin(4);
    restart();
    GmkRec r;
    r.type = kGmGmkCannonType;
    r.x = kCannonX;
    r.y = kCannonY;
    r.p[2] = speed;
    put(1, 400.0f);
    GM_OBJ_WORK* o = spawn(r);
    return o ? gmGmkWork<GM_GMK_CANNON>(o) : nullptr;
  }
  // The lead dropped in from above and sunk to the cannon's y: aiming.
  void load(GM_GMK_CANNON* w) {
    ply[0]->state = 0;
    ply[0]->held = ply[0]->pressed = 0;
    put(0, w->so.obj.pos.x, w->so.obj.pos.y - 40.0f);
    // The catch may take a few frames, so this stops at the first one that shows state 113. Going
    // on would run frames of the sinking as well.
    for (int i = 0; i < 3 && ply[0]->state != 113; ++i) step();
    ASSERT_EQ(ply[0]->state, 113);
    put(0, w->so.obj.pos.x, w->so.obj.pos.y);
    step();
  }
  static int count(const std::vector<std::string>& v, const std::string& s) {
    return int(std::count(v.begin(), v.end(), s));
  }
};

TEST_F(GmkCannonTest, HoldingRightTurnsInStepsUpToTheLimit) {
  GM_GMK_CANNON* w = make();
  ASSERT_NE(w, nullptr);
  EXPECT_FLOAT_EQ(w->so.obj.pos.y, kCannonY - 4.5f);
  EXPECT_EQ(w->shotSpeed, 15);
  load(w);
  EXPECT_EQ(lines("ply cannonEnter").size(), 1u);
  EXPECT_EQ(count(cues(), "Cannon3"), 1);
  ply[0]->held = 0x8;
  // Each step of 0xAAA takes 8 frames at 342 a frame, the last one short.
  std::vector<int16_t> barrel;
  // Seven frames reach 2394. An eighth full one would give 2736, so it is cut to 336 to land on
  // 0xAAA, which is 2730.
  for (int f = 0; f < 8; ++f) {
    step();
    barrel.push_back(w->barrel);
  }
  EXPECT_EQ(barrel, (std::vector<int16_t>{342, 684, 1026, 1368, 1710, 2052, 2394, 2730}));
  // A press while turning does not fire.
  ply[0]->pressed = 0x1000;
  step();
  ply[0]->pressed = 0;
  EXPECT_TRUE(lines("ply cannonFire").empty());
  // Six steps of 8 frames need 48, so the key stays held well past the limit, and neither the
  // angle nor the cue count goes on growing.
  steps(60);
  EXPECT_EQ(w->barrel, kGmGmkCannonLimit);
  EXPECT_EQ(w->so.obj.angle[2], uint16_t(kGmGmkCannonLimit));
  EXPECT_EQ(count(cues(), "Cannon1"), 6);
  kill(gmObjHandle(&w->so.obj));
}

TEST_F(GmkCannonTest, ShotAlongTheBarrelThenBackToIdle) {
  const struct {
    uint8_t speedByte;
    int steps;  // right steps before the shot (negative: left)
    int readyAfter;
  } cases[] = {{0, 0, 16}, {10, 2, 33}, {20, -1, 33}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.steps);
    GM_GMK_CANNON* w = make(c.speedByte);
    ASSERT_NE(w, nullptr);
    load(w);
    const int16_t want = int16_t(c.steps * kGmGmkCannonStep);
    ply[0]->held = c.steps > 0 ? 0x8 : 0x4;
    // The target jumps a whole step ahead of the barrel, so the key is let go as soon as the
    // target is right; holding on would start another step. With 0 steps the loop never runs and
    // the left key set above is not seen by a frame.
    for (int i = 0; i < 40 && w->target != want; ++i) step();
    ply[0]->held = 0;
    for (int i = 0; i < 10 && w->barrel != w->target; ++i) step();
    // One more frame with the barrel at rest, because a press while it turns is ignored.
    step();
    const int16_t a = w->barrel;
    EXPECT_EQ(a, int16_t(c.steps * kGmGmkCannonStep));
    ply[0]->pressed = 0x1000;
    step();
    ply[0]->pressed = 0;
    const float speed = c.speedByte ? float(c.speedByte) : 15.0f;
    // Barrel angle 0 points up, so a quarter turn is taken off before the cosine and sine: 0 at
    // speed 15 gives (0, -15), and two steps right, about 30 degrees, at speed 10 give about (5,
    // -8.66).
    const QX_ANGLE qa = QX_ANGLE(uint16_t(a));
    EXPECT_EQ(lines("ply cannonFire"),
              std::vector<std::string>{"ply cannonFire 0 " + gmkFmt(qxCosAngle(qa - 0x4000) * speed) + " " +
                                       gmkFmt(qxSinAngle(qa - 0x4000) * speed)});
    EXPECT_EQ(count(cues(), "Cannon2"), 1);
    EXPECT_EQ(lines("eff c 23").size(), 1u);
    EXPECT_EQ(w->so.solid.owner, nullptr);
    put(0, 400.0f);
    ply[0]->state = 0;
    step();
    EXPECT_EQ(motors(0).low, 0x2000);
    int ready = -1;
    // The step above was frame 1 after the shot, so the count goes on from 2. For the straight
    // barrel the flag clears at 15, which is 16 with the shot's own frame.
    for (int f = 2; f <= 80 && ready < 0; ++f) {
      step();
      if (!(w->so.stageFlags & 0x8000)) ready = f;
    }
    // The shot's frame counts as the first of the cool-down.
    if (c.steps == 0) {
      EXPECT_EQ(ready, c.readyAfter - 1);
    } else {
      // A turned barrel also has to swing back, so the flag stays set for longer and the angle
      // must be 0 again when it clears.
      EXPECT_GT(ready, 32 - 1);
      EXPECT_EQ(w->barrel, 0);
    }
    kill(gmObjHandle(&w->so.obj));
  }
}

TEST_F(GmkCannonTest, ProbesCatchAFastSidewaysPlayerButNeverThePartner) {
  // The sign of the move against dx decides: at dx 10 a move of -20 points across the barrel and
  // is caught, while +20 points away from it.
  const struct {
    const char* name;
    float dx, move;
    bool caught;
  } cases[] = {
      {"over the barrel", 0.0f, 0.0f, true},
      {"beside it, still", 10.0f, 0.0f, false},
      {"beside it, moving away", 10.0f, 20.0f, false},
      {"beside it, moving fast across", 10.0f, -20.0f, true},
      {"behind it, moving fast across", -10.0f, 20.0f, true},
  };
  for (const auto& c : cases) {
    GM_GMK_CANNON* w = make();
    ASSERT_NE(w, nullptr);
    ply[0]->state = 0;
    put(0, kCannonX + c.dx, w->so.obj.pos.y - 40.0f);
    for (int i = 0; i < 3; ++i) {
      // Set anew before each frame, so the case does not rest on what the step leaves in the
      // field.
      ply[0]->obj.moveDisp = GM_VEC3{c.move, 1.0f, 0.0f};
      step();
    }
    EXPECT_EQ(lines("ply cannonEnter").size(), c.caught ? 1u : 0u) << c.name;
    kill(gmObjHandle(&w->so.obj));
  }
  GM_GMK_CANNON* w = make();
  ply[0]->state = 0;
  put(0, 400.0f);
  // The same spot that catches the lead in the first case, with the lead himself out of reach.
  put(1, kCannonX, w->so.obj.pos.y - 40.0f);
  steps(3);
  EXPECT_TRUE(lines("ply cannonEnter").empty());
  put(1, 576.0f);
  kill(gmObjHandle(&w->so.obj));
}

}  // namespace
}  // namespace gmktest
