// Swim strokes, drifting between them and the body's pitch.
#include <gtest/gtest.h>

#include "game/player/moves/gmPlySwim.h"
#include "game/player/base/gmPlyStates_local.h"
#include "tests/game/player/gmPlyTestFixture.h"

namespace {

class PlySwimTest : public PlyTest {};

struct SwimStart {
  float vx, vy;
  uint16_t held;
  bool left = false;
  int32_t pitch = 0;
};

GM_PLY_WORK* swimmer(PlyRecord& r, const SwimStart& s, bool stroke) {
  GM_PLY_WORK* p = r.p;
  p->obj.speed.x = s.vx;
  p->obj.speed.y = s.vy;
  p->held = s.held;
  p->pressed = stroke ? 0x1000 : 0;
  p->swimPitch = s.pitch;
  if (s.left) p->obj.dispFlags |= kGmDispMirrorX;
  return p;
}

TEST_F(PlySwimTest, StrokesBrakeThenKick) {
  struct Case {
    SwimStart s;
    float vx, vy;
  };
  const Case cases[] = {
      {{-2.0f, 0.0f, kGmPlyRight}, -1.5f, 0.0f},  // braked only
      {{-0.5f, 0.0f, kGmPlyRight}, 1.0f, 0.0f},   // braked to 0, then the kick
      {{2.5f, 0.0f, kGmPlyRight}, 3.0f, 0.0f},    // the kick stops at 3
      {{0.0f, 2.0f, kGmPlyLeft}, -1.0f, 1.0f},    // the other axis decays by 1
      {{0.0f, 2.0f, kGmPlyRight | kGmPlyUp}, 1.0f, 1.0f},   // the diagonal brakes y by 1 ...
      {{0.0f, 2.0f, kGmPlyUp}, 0.0f, 1.5f},               // ... the single row by 0.5
      {{0.0f, 0.0f, kGmPlyRight | kGmPlyLeft | kGmPlyDown}, 1.0f, 1.0f},  // right beats left
      {{0.0f, 0.0f, kGmPlyLeft | kGmPlyUp | kGmPlyDown}, -1.0f, 1.0f},    // left and down before left and up
      // Nothing held: by the pitch and the facing.
      {{0.0f, 0.0f, 0, false, 0}, 1.0f, 0.0f},
      {{0.0f, 0.0f, 0, false, 0x2000}, 1.0f, 1.0f},
      {{0.0f, 0.0f, 0, false, 0x3000}, 0.0f, 1.0f},
      {{0.0f, 0.0f, 0, false, 0x3800}, 0.0f, 1.0f},  // head down facing right strokes down as well
      {{0.0f, 0.0f, 0, false, -0x4000}, 0.0f, -1.0f},
      {{0.0f, 0.0f, 0, true, 0x0900}, -1.0f, 1.0f},
      {{0.0f, 0.0f, 0, true, 0x0800}, -1.0f, 0.0f},
      {{0.0f, 0.0f, 0, true, -0x3800}, 0.0f, -1.0f},
  };
  for (const Case& c : cases) {
    PlyRecord r;
    GM_PLY_WORK* p = swimmer(r, c.s, true);
    gmPlySwimControl(p);
    EXPECT_FLOAT_EQ(p->obj.speed.x, c.vx) << c.s.vx << " " << c.s.vy << " " << c.s.held << " " << c.s.pitch;
    EXPECT_FLOAT_EQ(p->obj.speed.y, c.vy) << c.s.vx << " " << c.s.vy << " " << c.s.held << " " << c.s.pitch;
  }
}

TEST_F(PlySwimTest, DriftAndSinkBetweenStrokes) {
  // Right held: speed builds only up to 0.8, above it both are braked.
  PlyRecord r;
  GM_PLY_WORK* p = swimmer(r, {0.0f, 0.0f, kGmPlyRight}, false);
  for (int f = 0; f < 200; ++f) gmPlySwimControl(p);
  EXPECT_LE(p->obj.speed.x, 0.8f + 0.1f + 0.01f);
  EXPECT_GT(p->obj.speed.x, 0.7f);
  p->obj.speed.x = 2.0f;
  p->swimDrift[0] = 0.0f;
  gmPlySwimControl(p);
  EXPECT_FLOAT_EQ(p->obj.speed.x, 1.98f);
  // Nothing held: sinks while at most 0.5, braked above it.
  PlyRecord s;
  GM_PLY_WORK* q = swimmer(s, {0.0f, 0.0f, 0}, false);
  gmPlySwimControl(q);
  EXPECT_FLOAT_EQ(q->obj.speed.y, 0.005f + 0.002f);
  for (int f = 0; f < 300; ++f) gmPlySwimControl(q);
  EXPECT_LE(q->obj.speed.y, 0.5f + 0.2f + 0.01f);
  EXPECT_GT(q->obj.speed.y, 0.45f);
  q->obj.speed.y = 1.0f;
  q->swimDrift[1] = 0.0f;
  gmPlySwimControl(q);
  EXPECT_FLOAT_EQ(q->obj.speed.y, 0.98f);
}

TEST_F(PlySwimTest, PitchFollowsTheMotion) {
  struct Case {
    float vx, vy;
    int32_t pitch, after;
  };
  const Case cases[] = {
      {0.5f, 0.5f, 0x300, 0x280},     // slow: back toward 0 by 0x80
      {1.0f, -1.0f, -0x40, 0x40},     // slow: may pass 0 by less than a step
      {0.0f, 0.0f, 0, 0},             // an equal pitch stays
      {2.0f, 2.0f, 0, 0x100},         // toward 0x2000 by 0x100
      {-2.0f, 2.0f, 0x1F80, 0x2080},  // leftward down is mirrored: 0x2000 too
      {0.0f, 3.0f, 0x3F80, 0x4000},   // clamped at 0x4000
      {-3.0f, -0.0001f, 0, -0x100},   // just above straight left: a target of -1, still a whole step
  };
  for (const Case& c : cases) {
    PlyRecord r;
    GM_PLY_WORK* p = swimmer(r, {c.vx, c.vy, 0, false, c.pitch}, false);
    gmPlySwimPitch(p);
    EXPECT_EQ(p->swimPitch, c.after) << c.vx << " " << c.vy;
  }
  PlyRecord r;
  GM_PLY_WORK* p = r.p;
  p->swimPitch = 0x500;
  gmPlySwimPitchReset(p);
  EXPECT_EQ(p->swimPitch, 0x100);
  gmPlySwimPitchReset(p);
  EXPECT_EQ(p->swimPitch, 0);
  EXPECT_FLOAT_EQ(p->poseMatrix.m[0], 1.0f);  // straight again: no turn about z
}

}  // namespace
