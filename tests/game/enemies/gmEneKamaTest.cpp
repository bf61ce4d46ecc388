// The Kama: the attack in front, the throw delay, blades that wait for the
// hands and home in, and the blow-up of a Kama whose player stays near.
#include <gtest/gtest.h>

#include <cmath>

#include "game/enemies/gmEneKama.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmStageHooks.h"
#include "tests/support/worlds/gmEneRunner.h"

namespace enetest {
namespace {

int gAnimals = 0;

struct EneKamaTest : EneRunTest {
  void SetUp() override {
    EneRunTest::SetUp();
    GM_STAGE_HOOKS h = gmStageHooks();
    h.gmkSpawnAnimal = [](GM_OBJ_WORK*, float, float, float, int32_t) -> GM_OBJ_WORK* {
      ++gAnimals;
      return nullptr;
    };
    gmStageHooksSet(h);
    gAnimals = 0;
  }
  static GM_ENE_KAMA* kama(GM_OBJ_WORK* o) { return reinterpret_cast<GM_ENE_KAMA*>(o); }
  // The blades of a Kama, right hand first.
  static std::vector<GM_OBJ_WORK*> blades(GM_OBJ_WORK* k) {
    std::vector<GM_OBJ_WORK*> out;
    for (GM_OBJ_WORK* o = gmObjList(); o; o = o->next) {
      if (gmObjGet(o->parent) == k) out.push_back(o);
    }
    return out;
  }
  // Poses the Kama's hands as a drawn model would.
  static void poseHands(GM_OBJ_WORK* k, float x, float y) {
    for (int32_t node : {9, 6}) {
      auto* m = const_cast<KY_MATRIX*>(gmSnmNode(&kama(k)->snm, node));
      m->m[12] = x;
      m->m[13] = -y;
    }
  }
};

TEST_F(EneKamaTest, ThrowDelayAndAttackOnlyInFront) {
  struct Case {
    uint16_t flags;
    float dx;
    const char* state;
    int32_t delay;
  } cases[] = {
      {0x00, -100, "KamaAttack", 0},   // faces left, player 100 left
      {0x00, 100, "KamaWalk", 0},      // behind
      {0x00, -113, "KamaWalk", 0},     // too far
      {0x1C, -50, "KamaAttack", 60},   // 10 + 20 + 30
      {0x04, -50, "KamaAttack", 10},
      {0x03, 50, "KamaAttack", 0},     // ceiling: facing toggled, read reversed
      {0x03, -50, "KamaWalk", 0},
  };
  for (const Case& c : cases) {
    EneRow row{"kama", kGmEneKamaType, evtRec(kGmEneKamaType, c.flags, -50, 0, 100)};
    row.script = {{0, 0, c.dx, 0, 0, 0, 0, 0, 0, true}};
    row.checks = {{1, c.state, [c](EneRunTest&, GM_OBJ_WORK* o) { EXPECT_EQ(kama(o)->throwDelay, c.delay); }}};
    GM_OBJ_HANDLE h = run(row);
    if (GM_OBJ_WORK* o = gmObjGet(h)) o->flags |= kGmObjKill;
    for (int i = 0; i < 3; ++i) frame();
  }
}

TEST_F(EneKamaTest, EqualLimitsStillThrowAndBlowUp) {
  ASSERT_NO_FATAL_FAILURE(kindLongClips(kGmEneKamaMotionSlot));  // clip ends come from the test
  GM_OBJ_WORK* k = gmEvtSpawnObj(kGmEneKamaType, 1000, 1000, 0, evtRec(0, 0, 0, 0, 0).param, 0);
  ASSERT_NE(k, nullptr);
  k->moveFlags &= ~kGmMoveGravity;
  EXPECT_EQ(k->speed.x, 0.0f);
  std::vector<GM_OBJ_WORK*> b = blades(k);
  ASSERT_EQ(b.size(), 2u);
  EXPECT_EQ(reinterpret_cast<GM_ENE_KAMA_BLADE*>(b[0])->hand, 1);
  apply({0, 0, 950, 1000});
  frame();
  EXPECT_STREQ(gmEneStateName(k), "KamaAttack");
  k->dispFlags |= kGmDispEnded;
  for (int i = 0; i < 10; ++i) frame();
  EXPECT_TRUE(kama(k)->throwFlag);
  // The hands were never posed: the blades are still held.
  frame();
  EXPECT_STREQ(gmEneStateName(b[0]), "BladeHeld");
  poseHands(k, 990, 990);
  frame();
  EXPECT_STREQ(gmEneStateName(b[0]), "BladeFly");
  EXPECT_TRUE(b[0]->flags & kGmObjKeepOnParentKill);
  const float v = std::sqrt(b[0]->speed.x * b[0]->speed.x + b[0]->speed.y * b[0]->speed.y);
  EXPECT_NEAR(v, 1.75f, 1e-3f);
  EXPECT_LT(b[0]->speed.x, 0.0f);  // toward the player
  for (int i = 0; i < 130 && !kama(k)->bladeDone; ++i) frame();
  EXPECT_TRUE(kama(k)->bladeDone);
  EXPECT_STREQ(gmEneStateName(b[0]), "BladeDrop");
  EXPECT_EQ(b[0]->gravity, 0.2f);
  // The player is still near: the warning, then the blast 180 frames later.
  apply({0, 0, 950, 1000});
  frame();
  EXPECT_STREQ(gmEneStateName(k), "KamaWarn");
  ASSERT_NE(k->model, nullptr);
  EXPECT_EQ(k->model->flashOn, 0) << "the warning starts from the model's own colours";
  // Tinted red on every frame of the warning.
  int tinted = 0;
  for (int i = 0; i < 180; ++i) {
    frame();
    const float* c = k->model->flashColor;
    tinted += k->model->flashOn == 1 && c[0] == 1.0f && c[1] == 0.0f && c[2] == 0.0f;
  }
  EXPECT_EQ(tinted, 180);
  EXPECT_STREQ(gmEneStateName(k), "KamaBlown");
  EXPECT_TRUE(k->dispFlags & kGmDispHidden);
  EXPECT_TRUE(gmStageObj(k)->stageFlags & kGmStageObjGone);
  EXPECT_EQ(gAnimals, 1);
  GM_HIT_BOX& blast = gmStageObj(k)->box[kGmEneBoxAttack];
  EXPECT_EQ(blast.xMin, -30);
  EXPECT_EQ(blast.yMax, 10);
  EXPECT_TRUE(blast.flags & kGmHitActive);
  EXPECT_FALSE(gmStageObj(k)->box[kGmEneBoxBody].flags & kGmHitActive);
  GM_OBJ_HANDLE h = gmObjHandle(k);
  frame();
  EXPECT_FALSE(blast.flags & kGmHitActive);
  for (int i = 0; i < 178; ++i) frame();
  EXPECT_NE(gmObjGet(h), nullptr);
  for (int i = 0; i < 3; ++i) frame();
  EXPECT_EQ(gmObjGet(h), nullptr);
}

TEST_F(EneKamaTest, HeldBladeTurnsWithTheHand) {
  GM_OBJ_WORK* k = gmEvtSpawnObj(kGmEneKamaType, 1000, 1000, 0, evtRec(0, 0, 0, 0, 0).param, 0);
  ASSERT_NE(k, nullptr);
  k->moveFlags &= ~kGmMoveGravity;
  std::vector<GM_OBJ_WORK*> b = blades(k);
  ASSERT_EQ(b.size(), 2u);
  // Models of the test's own (no model set is loaded here; the blades run
  // without waiting for them), taken back at the end.
  GM_MODEL models[2] = {};
  for (int h = 0; h < 2; ++h) {
    b[h]->model = &models[h];
    b[h]->flags |= kGmObjNoWait;
  }
  // The right hand turned a quarter about z, the left one an eighth.
  const float turns[2][2] = {{0.0f, 1.0f}, {0.70710677f, 0.70710677f}};  // cos, sin
  const int32_t nodes[2] = {9, 6};
  frame();
  for (int h = 0; h < 2; ++h) {
    auto* m = const_cast<KY_MATRIX*>(gmSnmNode(&kama(k)->snm, nodes[h]));
    *m = KY_MATRIX{};
    m->m[0] = m->m[5] = turns[h][0];
    m->m[1] = turns[h][1];
    m->m[4] = -turns[h][1];
    m->m[10] = m->m[15] = 1.0f;
    m->m[12] = 990.0f;
    m->m[13] = -990.0f;
  }
  frame();
  for (int h = 0; h < 2; ++h) {
    ASSERT_STREQ(gmEneStateName(b[h]), "BladeHeld");
    EXPECT_EQ(b[h]->pos.x, 990.0f);
    const KY_MATRIX& post = b[h]->model->postMatrix;
    EXPECT_FLOAT_EQ(post.m[0], turns[h][0]) << "hand " << h;
    EXPECT_FLOAT_EQ(post.m[1], turns[h][1]) << "hand " << h;
    EXPECT_FLOAT_EQ(post.m[4], -turns[h][1]) << "hand " << h;
    EXPECT_FLOAT_EQ(post.m[12], 0.0f) << "the place is the blade's own";
    EXPECT_TRUE(b[h]->dispFlags & kGmDispPostMatrix);
  }
  b[0]->model = b[1]->model = nullptr;
}

TEST_F(EneKamaTest, APlayerWhoLeftGetsPacing) {
  ASSERT_NO_FATAL_FAILURE(kindLongClips(kGmEneKamaMotionSlot));  // clip ends come from the test
  GM_OBJ_WORK* k = gmEvtSpawnObj(kGmEneKamaType, 1000, 1000, 0x20, evtRec(0, 0, -50, 0, 100).param, 0);
  k->moveFlags &= ~kGmMoveGravity;
  kama(k)->throwFlag = 1;
  kama(k)->bladeDone = 1;
  apply({0, 0, 500, 1000});
  // Straight to waiting (as after a throw).
  apply({0, 0, 950, 1000});
  frame();
  ASSERT_STREQ(gmEneStateName(k), "KamaAttack");
  k->dispFlags |= kGmDispEnded;
  for (int i = 0; i < 9; ++i) frame();
  ASSERT_STREQ(gmEneStateName(k), "KamaWait");
  apply({0, 0, 500, 1000});
  frame();
  EXPECT_STREQ(gmEneStateName(k), "KamaPaceTurn");
  EXPECT_EQ(kama(k)->count, 15);  // fixed pace
}

TEST_F(EneKamaTest, BladesKilledInFlightDoNotHoldTheKama) {
  ASSERT_NO_FATAL_FAILURE(kindLongClips(kGmEneKamaMotionSlot));  // clip ends come from the checks
  GM_OBJ_WORK* k = gmEvtSpawnObj(kGmEneKamaType, 1000, 1000, 0x20, evtRec(0, 0, -50, 0, 100).param, 0);
  ASSERT_NE(k, nullptr);
  k->moveFlags &= ~kGmMoveGravity;
  std::vector<GM_OBJ_WORK*> b = blades(k);
  ASSERT_EQ(b.size(), 2u);
  apply({0, 0, 950, 1000});
  frame();
  ASSERT_STREQ(gmEneStateName(k), "KamaAttack");
  k->dispFlags |= kGmDispEnded;
  for (int i = 0; i < 9; ++i) frame();
  ASSERT_STREQ(gmEneStateName(k), "KamaWait");
  // One blade goes: the Kama still waits for the other.
  b[0]->flags |= kGmObjKill;
  apply({0, 0, 500, 1000});
  for (int i = 0; i < 5; ++i) frame();
  EXPECT_STREQ(gmEneStateName(k), "KamaWait");
  // Both gone before either dropped: it paces on as after any throw.
  b[1]->flags |= kGmObjKill;
  frame();
  frame();
  EXPECT_STREQ(gmEneStateName(k), "KamaPaceTurn");
}

}  // namespace
}  // namespace enetest
