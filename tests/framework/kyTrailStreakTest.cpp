/*
 * Drives trails and streaks step by step and checks both their simulated state and the draw
 * commands they emit. A test builds a descriptor, creates an effect, steps it, draws it under a
 * key and calls run with that same key. Running the key sends each command to one of two recording
 * executors, which append to the global gPushed for the test to inspect. The pools, the draw
 * memory and the camera are global too, so the fixture sets up memory and camera afresh and each
 * test resets its own pool first.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "framework/kyDraw.h"
#include "framework/kyEffect.h"
#include "framework/kyFxCamera.h"
#include "framework/kyMatrixStack.h"
#include "framework/kyRender.h"
#include "framework/kyRenderState.h"
#include "framework/kyScreen.h"
#include "framework/kyStreak.h"
#include "framework/kyTrail.h"
#include "platform/plRegion.h"

namespace {

// One recorded command. Only the part that belongs to its handler is filled: batch for -14, streak
// and screen for -15; the rest stays zero or empty.
struct Pushed {
  int handler;
  KY_PRIM_BATCH batch;
  KY_STREAK_BLOCK streak;
  std::vector<KY_SCREEN_VERTEX> screen;
};
std::vector<Pushed> gPushed;

void onPrim(const KY_DRAW_CMD* c, uint32_t, uint32_t) {
  Pushed p{};
  p.handler = -14;
  p.batch = *static_cast<const KY_PRIM_BATCH*>(c->data);
  gPushed.push_back(p);
}
// The block only points at its vertices, so they are copied into screen here, while the command
// runs; tests read that copy and not streak.vertices.
void onStreak(const KY_DRAW_CMD* c, uint32_t, uint32_t) {
  Pushed p{};
  p.handler = -15;
  p.streak = *static_cast<const KY_STREAK_BLOCK*>(c->data);
  auto* v = static_cast<const KY_SCREEN_VERTEX*>(p.streak.vertices);
  p.screen.assign(v, v + p.streak.count);
  gPushed.push_back(p);
}

KY_MATRIX identity() {
  KY_MATRIX m{};
  m.m[0] = m.m[5] = m.m[10] = m.m[15] = 1.0f;
  return m;
}

// With a time step of 1, one update call counts as one frame, which the step counts in the tests
// rely on. The identity camera keeps the view from changing positions.
class FxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(plRegionInit());
    ASSERT_EQ(kyMatrixStacksInit(), 1);
    ASSERT_EQ(kyDrawMemInit(0x20000, 0x100000, 0x100000), 1);
    kyDrawRingReset();
    kyDrawExecutorSet(14, onPrim);
    kyDrawExecutorSet(15, onStreak);
    kyScreen = KY_SCREEN{};
    kyEffectSetTimeStep(1.0f, 1);
    KY_MATRIX id = identity();
    kyFxSetCamera(&id, &id);
    gPushed.clear();
  }
  void TearDown() override {
    // The recorders are detached before the draw memory goes away.
    kyDrawExecutorSet(14, nullptr);
    kyDrawExecutorSet(15, nullptr);
    kyDrawMemTerm();
    kyMatrixStacksTerm();
  }
  // Closes the frame and runs the key's commands into gPushed.
  static void run(uint32_t key) {
    // Clearing first means gPushed holds the commands of this run alone, so sizes and indices in
    // the tests start from 0 each time.
    gPushed.clear();
    kyDrawListSwap();
    ASSERT_GE(kyDrawListAcquire(), 0);
    kyDrawExecute(key, 0, 0);
  }
};

// ---- trails ----

KY_TRAIL_DESC trailDesc(const void* source) {
  // A plain white trail. The source pointer is kept and read again at each update, so a test moves
  // the trail by changing its own array, which must outlive the updates. The emit time of 1000
  // frames keeps the trail from ending unless a test shortens it.
  KY_TRAIL_DESC d{};
  for (int i = 0; i < 4; ++i) d.colorNew[i] = d.colorOld[i] = d.headColor[i] = 1.0f;
  d.widthNew = 1.0f;
  d.widthOld = 0.5f;
  d.source = source;
  d.texIndex = -1;
  d.emitTime = 1000.0f;
  d.fadeTime = 10.0f;
  d.viewFactor = 1.0f;
  d.headSize = 2.0f;
  d.pointLimit = 64;
  d.headTexIndex = -1;
  return d;
}

TEST_F(FxTest, TrailPoolRefusesThe129thAndBuffersRotate) {
  kyTrailReset();
  float pos[3] = {};
  KY_TRAIL_DESC d = trailDesc(pos);
  for (int i = 0; i < kKyTrailCount; ++i) ASSERT_EQ(kyTrailCreate(&d, 1, 0, static_cast<int16_t>(i)), 1);
  EXPECT_EQ(kyTrailLiveCount(), 128);
  // Every record live: refused, nothing changes.
  EXPECT_EQ(kyTrailCreate(&d, 1, 0, 500), 0);
  EXPECT_EQ(kyTrailLiveCount(), 128);
  EXPECT_EQ(kyTrailFind(500), nullptr);
  // Ending one frees a record at the next update; the new trail takes buffer
  // 0 and so ends the first trail, which still held it.
  kyTrailEndTag(5);
  kyTrailEndTag(-1);  // ends nothing
  kyTrailUpdate(1);
  EXPECT_EQ(kyTrailLiveCount(), 127);
  ASSERT_EQ(kyTrailCreate(&d, 1, 0, 600), 1);
  EXPECT_EQ(kyTrailFind(0), nullptr);
  EXPECT_NE(kyTrailFind(600), nullptr);
  // Still 127: the new trail adds one and the trail that lost buffer 0 takes one away.
  EXPECT_EQ(kyTrailLiveCount(), 127);
}

// The creation gives the first point and each update one more, so 150 updates overrun every limit.
// A limit above 64 is cut to 64.
TEST_F(FxTest, TrailPointLimit) {
  struct Case { int16_t limit; int expect; };
  for (Case c : {Case{20, 20}, Case{100, 64}, Case{64, 64}}) {
    kyTrailReset();
    float pos[3] = {};
    KY_TRAIL_DESC d = trailDesc(pos);
    d.pointLimit = c.limit;
    ASSERT_EQ(kyTrailCreate(&d, 1, 0, 1), 1);
    for (int i = 0; i < 150; ++i) {
      pos[0] = static_cast<float>(i + 1);
      kyTrailUpdate(1);
    }
    const KY_TRAIL* t = kyTrailFind(1);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->desc.pointCount, c.expect) << c.limit;
    const KY_TRAIL_POINT* pts[80];
    ASSERT_EQ(kyTrailPoints(t, pts, 80), c.expect) << c.limit;
    EXPECT_EQ(pts[0]->position[0], 150.0f);
    // Points are listed newest first. With a limit of 20 the newest is at 150 and the oldest kept
    // at 150 - 20 + 1 = 131.
    EXPECT_EQ(pts[c.expect - 1]->position[0], static_cast<float>(150 - c.expect + 1));
  }
}

TEST_F(FxTest, TrailFixedPointSourceAndZeroMovement) {
  kyTrailReset();
  // 4096 stands for 1.0, and the second value changes sign: -8192 becomes 2.0. There is no third
  // value, so z is 0.
  int32_t fx[2] = {4096, -8192};
  KY_TRAIL_DESC d = trailDesc(fx);
  // Creation turns a factor of 0 into 1, so the later step has to write the 0 into the live record
  // itself.
  d.viewFactor = 0.0f;
  ASSERT_EQ(kyTrailCreate(&d, 1, kKyTrailFixedPoint, 3), 1);
  const KY_TRAIL* t = kyTrailFind(3);
  const KY_TRAIL_POINT* pts[4];
  ASSERT_EQ(kyTrailPoints(t, pts, 4), 1);
  EXPECT_EQ(pts[0]->position[0], 1.0f);
  EXPECT_EQ(pts[0]->position[1], 2.0f);
  EXPECT_EQ(pts[0]->position[2], 0.0f);
  EXPECT_EQ(t->desc.viewFactor, 1.0f);
  // The same position again: direction (1, 0, 0).
  const_cast<KY_TRAIL*>(t)->desc.viewFactor = 0.0f;
  kyTrailUpdate(1);
  ASSERT_EQ(kyTrailPoints(t, pts, 4), 2);
  EXPECT_EQ(pts[0]->direction[0], 1.0f);
  EXPECT_EQ(pts[0]->direction[1], 0.0f);
}

TEST_F(FxTest, TrailRibbonHeadSpriteAndFade) {
  kyTrailReset();
  float pos[3] = {};
  KY_TRAIL_DESC d = trailDesc(pos);
  d.headOn = 1;
  d.headTexIndex = 2;
  d.emitTime = 30.0f;
  d.fadeTime = 10.0f;
  ASSERT_EQ(kyTrailCreate(&d, 1, 0, 1), 1);
  pos[0] = 1.0f;
  kyTrailUpdate(1);  // two points: the head only
  kyTrailDraw(1, nullptr, 7);
  run(7);
  ASSERT_EQ(gPushed.size(), 1u);
  // The head sprite takes six vertices and is pushed before the ribbon.
  EXPECT_EQ(gPushed[0].batch.count, 6);
  EXPECT_EQ(gPushed[0].batch.texIndex, 2);
  pos[0] = 2.0f;
  kyTrailUpdate(1);  // three points: head and a ribbon of two segments
  kyTrailDraw(1, nullptr, 7);
  run(7);
  ASSERT_EQ(gPushed.size(), 2u);
  // Six vertices for each of the two segments.
  EXPECT_EQ(gPushed[1].batch.count, 12);
  EXPECT_EQ(gPushed[1].batch.kind, 2);  // untextured
  // Fade: 27 steps leave 3 of 30 frames: alpha x 0.3.
  for (int i = 0; i < 25; ++i) kyTrailUpdate(1);
  kyTrailDraw(1, nullptr, 7);
  run(7);
  ASSERT_EQ(gPushed.size(), 2u);
  const KY_TRAIL* t = kyTrailFind(1);
  // Two updates above and 25 here make 27; the remaining 3 frames over a fade time of 10 give 0.3.
  EXPECT_FLOAT_EQ(t->desc.fade, 0.3f);
  // Remaining 0 after the thirtieth step: not drawn; ended on the next.
  for (int i = 0; i < 3; ++i) kyTrailUpdate(1);
  kyTrailDraw(1, nullptr, 7);
  run(7);
  EXPECT_EQ(gPushed.size(), 0u);
  kyTrailUpdate(1);
  EXPECT_EQ(kyTrailFind(1), nullptr);
}

TEST_F(FxTest, DistortionTrailIsAStreakStrip) {
  kyTrailReset();
  float pos[3] = {};
  KY_TRAIL_DESC d = trailDesc(pos);
  d.offset = 0.5f;
  ASSERT_EQ(kyTrailCreate(&d, 2, 0, 1), 1);
  for (int i = 1; i <= 4; ++i) {
    pos[0] = 0.1f * static_cast<float>(i);
    kyTrailUpdate(2);
  }
  kyTrailDraw(2, nullptr, 9);
  run(9);
  ASSERT_EQ(gPushed.size(), 1u);
  EXPECT_EQ(gPushed[0].handler, -15);
  // The creation and four updates leave five points, each giving two strip vertices.
  EXPECT_EQ(gPushed[0].streak.count, 10u);
  EXPECT_EQ(gPushed[0].streak.primKind, 1u);
}

// ---- streaks ----

KY_STREAK_DESC streakDesc(uint16_t kind) {
  // Colours are all 1, so a test sees only the changes it sets itself. A life of 60 makes progress
  // after n steps n / 60.
  KY_STREAK_DESC d{};
  d.kind = kind;
  d.life = 60.0f;
  for (auto& c : d.color)
    for (auto& p : c)
      for (float& x : p) x = 1.0f;
  d.radiusStart = 0.1f;
  d.radiusEnd = 0.7f;
  d.cellSize = 0.05f;
  d.width[0] = d.width[1] = d.width[2] = 0.05f;
  d.displacement[0] = 0.02f;
  d.displacement[1] = 0.02f;
  d.blending = 1;
  return d;
}

TEST_F(FxTest, StreakSlotsKind4AndStartDelay) {
  kyStreakReset();
  KY_STREAK_DESC d = streakDesc(0);
  kyStreakCreate(&d, 1);
  KY_STREAK_DESC k4 = streakDesc(4);
  kyStreakCreate(&k4, 2);  // takes slot 1, starts nothing
  EXPECT_EQ(kyStreakScreen()->next, 2u);
  EXPECT_LE(kyStreakSlot(1)->life, 0.0f);
  // Slots 0 and 1 are taken, so these six fill 2 to 7 and the next index wraps to 0.
  for (int i = 0; i < 6; ++i) kyStreakCreate(&d, 3);
  EXPECT_EQ(kyStreakScreen()->next, 0u);
  KY_STREAK_DESC delayed = streakDesc(0);
  delayed.startDelay = 10.0f;
  kyStreakCreate(&delayed, 9);  // ninth: slot 0 again
  const KY_STREAK* s = kyStreakSlot(0);
  EXPECT_EQ(s->user, 9);
  EXPECT_EQ(s->age, 1.0f);  // the first count is part of the creation
  for (int i = 0; i < 9; ++i) kyStreakUpdateAll();
  EXPECT_TRUE(s->flags & kKyStreakDelayed);
  EXPECT_EQ(s->age, 10.0f);
  kyStreakUpdateAll();
  EXPECT_FALSE(s->flags & kKyStreakDelayed);
  // The delay is taken out of the life: 60 - 10 = 50.
  EXPECT_EQ(s->life, 50.0f);
  EXPECT_EQ(s->age, 2.0f);  // restarted at 1, then one step
}

TEST_F(FxTest, StreakRingGrowsAndColoursBlend) {
  kyStreakReset();
  KY_STREAK_DESC d = streakDesc(0);
  for (int i = 0; i < 4; ++i) {
    d.color[i][0][0] = 0.0f;
    d.color[i][1][0] = 0.5f;
    d.color[i][2][0] = 1.0f;
  }
  kyStreakCreate(&d, 0);  // stepped once at t = 0
  const KY_STREAK* s = kyStreakSlot(0);
  EXPECT_FLOAT_EQ(s->radius, 0.1f);
  for (int i = 1; i < 30; ++i) kyStreakUpdateAll();  // this step ran at t = 29/60
  kyStreakUpdateAll();                               // t = 0.5
  // Halfway from 0.1 to 0.7.
  EXPECT_FLOAT_EQ(s->radius, 0.4f);
  // At t = 0.5 the colour sits exactly on the middle of its three keys.
  EXPECT_FLOAT_EQ(s->color[2][0], 0.5f);
  // Displacement shrinks by a factor at every step, and the factors multiply up: 31 of them, from
  // 1 at t = 0 to 0.5 at t = 30/60. It therefore depends on the number of steps, not on t alone.
  float expectD = 0.02f;
  for (int i = 0; i <= 30; ++i) expectD *= 1.0f - static_cast<float>(i) / 60.0f;
  EXPECT_NEAR(s->displacement[0], expectD, 1e-9f);
}

TEST_F(FxTest, StreakRingClosesAndMeshSizes) {
  kyStreakReset();
  const KY_STREAK_SCREEN* sc = kyStreakScreen();
  // Entry 32 must equal entry 0 bit for bit, or the ring would show a seam; hence the exact
  // comparison.
  EXPECT_EQ(sc->sine[32], sc->sine[0]);
  EXPECT_EQ(sc->cosine[32], sc->cosine[0]);
  EXPECT_NE(sc->sine[31], sc->sine[0]);
  KY_STREAK_DESC ring = streakDesc(0), grid = streakDesc(3);
  kyStreakCreate(&ring, 0);
  kyStreakCreate(&grid, 0);
  KY_MATRIX id = identity();
  kyStreakDrawAll(5, &id, &id);
  run(5);
  // The ring streak draws two strips and the grid one.
  ASSERT_EQ(gPushed.size(), 3u);
  for (int i = 0; i < 2; ++i) {
    const auto& p = gPushed[i];
    // 33 table entries, the closing one included, with two vertices each.
    EXPECT_EQ(p.streak.count, 66u);
    EXPECT_EQ(p.streak.blendMode, 0u);
    // The strip ends where it began.
    EXPECT_EQ(p.screen[64].x, p.screen[0].x);
    EXPECT_EQ(p.screen[64].y, p.screen[0].y);
    EXPECT_EQ(p.screen[65].x, p.screen[1].x);
  }
  EXPECT_EQ(gPushed[2].streak.count, 284u);
  // Texture coordinates come from the frame copy: the first vertex of the
  // inner ring is displaced, the second is not.
  const auto& v = gPushed[0].screen;
  EXPECT_NE(v[0].v, (v[0].y + 1.0f) / 720.0f);
  EXPECT_FLOAT_EQ(v[1].u, (v[1].x + 0.5f) / 1280.0f);
  EXPECT_FLOAT_EQ(v[1].v, (v[1].y + 1.0f) / 720.0f);
}

// No streak is created here, yet one quad is still drawn.
TEST_F(FxTest, StreakFullScreenMultiplyQuad) {
  kyStreakReset();
  KY_MATRIX id = identity();
  kyStreakDrawWith(4, &id, &id);
  run(4);
  ASSERT_EQ(gPushed.size(), 1u);
  EXPECT_EQ(gPushed[0].streak.count, 4u);
  EXPECT_EQ(gPushed[0].streak.blendMode, 1u);
  EXPECT_EQ(gPushed[0].screen[3].x, 1279.5f);
  // The right edge maps to the full texture width: (1279.5 + 0.5) / 1280 = 1.
  EXPECT_EQ(gPushed[0].screen[3].u, 1.0f);
}

// Rings read the sine and cosine tables, so a clear that dropped them would break the next ring.
// Two strips drawn afterwards show that they still work.
TEST_F(FxTest, StreakClearKeepsTablesForRings) {
  kyStreakReset();
  kyStreakClear();
  ASSERT_NE(kyStreakScreen()->sine, nullptr);
  ASSERT_NE(kyStreakScreen()->cosine, nullptr);
  KY_STREAK_DESC ring = streakDesc(1);
  kyStreakCreate(&ring, 0);
  KY_MATRIX id = identity();
  kyStreakDrawAll(5, &id, &id);
  run(5);
  EXPECT_EQ(gPushed.size(), 2u);
}

}  // namespace
