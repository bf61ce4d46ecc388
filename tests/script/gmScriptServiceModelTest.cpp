// The game-side model service: characters built as stage objects from file
// handles, their object's flags and the words scripts read and write, the
// selection's freeze, and an object the game ends first.
#include <gtest/gtest.h>

#include "game/objects/gmDraw.h"
#include "game/objects/gmObjSys.h"
#include "script/game/gmScriptServiceModel.h"
#include "tests/script/erGameServiceFixture.h"

namespace {

using namespace svctest;
using gm::script::CServiceModel;
using er::script::CCharacterObject;
constexpr uint32_t kGmd = gm::script::kGameServiceModelNumber;

class GameModelTest : public GameServiceTest {
 protected:
  void SetUp() override {
    GameServiceTest::SetUp();
    ASSERT_TRUE(models.Register(player.get()));
  }
  void TearDown() override {
    models.Release();
    for (int i = 0; i < 20 && !models.IsReleased(); ++i) Frame();
    EXPECT_TRUE(models.IsReleased());
    GameServiceTest::TearDown();
  }
  // A character of the camera archive; its handle once ready.
  uint32_t Create(uint32_t option = 0, uint32_t motion = 0) {
    std::vector<uint32_t> w{0, OpenFile(camPath), OpenFile(texPath), motion ? OpenFile(motion) : 0, 0, 0, 0, option};
    EXPECT_EQ(CallGame(kGmd, 0, w), ER_VM_RETRY);
    const uint32_t handle = w[0];
    ER_VM_RESULT r = 0;
    EXPECT_GE(CallUntilDone(kGmd, 0, w, &r, 12, 0xEF), 1);
    EXPECT_EQ(r, ER_VM_CONTINUE);
    return handle;
  }
  std::vector<uint32_t> Ask(uint32_t command, std::vector<uint32_t> w) {
    CallGame(kGmd, command, w);
    return w;
  }
  GM_OBJ_WORK* Obj(uint32_t h) { return models.FindObject(h)->Object(); }

  CServiceModel models;
};

TEST_F(GameModelTest, ACharacterIsAStageObjectShownTheFrameAfterItIsReady) {
  const uint32_t h = Create(1, motionPath);
  CCharacterObject* c = models.FindObject(h);
  ASSERT_NE(c, nullptr);
  GM_OBJ_WORK* o = c->Object();
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->task->task->priority, 0x1500);
  EXPECT_NE(o->flags & kGmObjNoCull, 0u);
  EXPECT_NE(o->dispFlags & kGmDispRenderState, 0u);
  EXPECT_EQ(c->Model()->flags & 0xA000u, 0x8000u);
  EXPECT_EQ(o->model, c->Model());
  EXPECT_EQ(c->Model()->motionId[0], 0u);
  // The option asks the model's outline request at the build.
  ASSERT_EQ(gOutlineRequests.size(), 1u);
  EXPECT_EQ(gOutlineRequests[0].a, 2208u);
  EXPECT_EQ(gOutlineRequests[0].b, 22u);
  EXPECT_EQ(gOutlineRequests[0].record, c->Model()->modelObj);
  EXPECT_EQ(Ask(0x2F, {h})[1], uint32_t{kGmModelOutline});
  // Held and hidden until the frame after it became ready, unless kept.
  EXPECT_EQ(o->dispFlags & 0x30u, 0x30u);
  Frame();
  EXPECT_EQ(o->dispFlags & 0x30u, 0u);
  const uint32_t kept = Create();
  models.FindObject(kept)->SetFlags(er::script::kCharKeepHidden, true);
  Frame();
  EXPECT_EQ(Obj(kept)->dispFlags & 0x30u, 0x20u);
  EXPECT_EQ(gOutlineRequests.size(), 1u);
}

TEST_F(GameModelTest, DestroyLowersTheCountThenReleasesAndErases) {
  const uint32_t h = Create();
  models.FindEntry(h)->references = 2;
  std::vector<uint32_t> w{h};
  EXPECT_EQ(CallGame(kGmd, 1, w), ER_VM_CONTINUE);
  EXPECT_TRUE(models.FindEntry(h)->IsReady());
  EXPECT_EQ(CallGame(kGmd, 1, w), ER_VM_RETRY);
  ER_VM_RESULT r = 0;
  EXPECT_GE(CallUntilDone(kGmd, 1, w, &r, 12, 0xEF), 1);
  EXPECT_EQ(r, ER_VM_CONTINUE);
  EXPECT_EQ(CallGame(kGmd, 1, w), 0);
  EXPECT_EQ(gmObjList(), nullptr);
}

TEST_F(GameModelTest, SelectingNothingThawsTheOldSelectionOnly) {
  const uint32_t a = Create(), b = Create();
  std::vector<uint32_t> pick{a};
  CallGame(kGmd, 3, pick);
  Frame();
  ASSERT_TRUE(models.FindEntry(a)->freeze.Frozen());
  pick[0] = b;  // another entry: a stays frozen
  CallGame(kGmd, 3, pick);
  Frame();
  EXPECT_TRUE(models.FindEntry(a)->freeze.Frozen());
  EXPECT_EQ(models.Selected(), b);
  pick[0] = 0;  // none: the selection (b) is thawed
  CallGame(kGmd, 3, pick);
  Frame();
  EXPECT_FALSE(models.FindEntry(b)->freeze.Frozen());
  EXPECT_TRUE(models.FindEntry(a)->freeze.Frozen());
  EXPECT_EQ(models.Selected(), 0u);
}

TEST_F(GameModelTest, WordsPassThroughAsScriptsGiveThem) {
  const uint32_t h = Create();
  GM_OBJ_WORK* o = Obj(h);
  auto* work = models.FindObject(h)->Work();
  // 0x019 keeps the word as it is.
  std::vector<uint32_t> value{h, 0x12345678};
  CallGame(kGmd, 0x19, value);
  EXPECT_EQ(work->value.u, 0x12345678u);
  EXPECT_EQ(Ask(0x18, {h})[1], 0x12345678u);
  // 0x022: the low byte replaced, the value's upper bits added.
  models.FindObject(h)->Model()->drawParam = 0x1200AB;
  std::vector<uint32_t> sel{h, 0x30045};
  CallGame(kGmd, 0x22, sel);
  EXPECT_EQ(Ask(0x21, {h})[1], 0x130045u);
  // 0x01E tests bits 1, 2, 4 and 8 by number.
  o->envFlags = 0x4;
  for (uint32_t n = 0; n < 6; ++n) EXPECT_EQ(Ask(0x1E, {h, n})[2], n == 2 ? 1u : 0u) << n;
  // 0x024: frames set the step, 0 leaves it.
  std::vector<uint32_t> frames{h, 4};
  CallGame(kGmd, 0x24, frames);
  EXPECT_EQ(o->scriptRate, 0.25f);
  frames[1] = 0;
  CallGame(kGmd, 0x24, frames);
  EXPECT_EQ(o->scriptRate, 0.25f);
  EXPECT_EQ(Ask(0x23, {h})[1], 4u);
  // Vectors, words and 16-bit words land in the character's work.
  std::vector<uint32_t> v{h, W(1), W(2), W(3)};
  CallGame(kGmd, 0x2C, v);
  EXPECT_EQ(work->vec[1].y, 2.0f);
  std::vector<uint32_t> s{h, 0xFFFF, 2, 3, 0x18000};
  CallGame(kGmd, 0x32, s);
  EXPECT_EQ(Ask(0x31, {h})[1], 0xFFFFFFFFu);
  EXPECT_EQ(work->shorts[3], -32768);
  // Mode 0x80 against 0x300.
  std::vector<uint32_t> mode{h, 0};
  CallGame(kGmd, 0x13, mode);
  EXPECT_EQ(o->envFlags & 0x380u, 0x300u);
  mode[1] = 1;
  CallGame(kGmd, 0x13, mode);
  EXPECT_EQ(o->envFlags & 0x380u, 0x80u);
}

TEST_F(GameModelTest, TheIdentityRotationRemovesTheOverride) {
  const uint32_t h = Create();
  GM_OBJ_WORK* o = Obj(h);
  std::vector<uint32_t> turn{h, 0, W(0.70710677f), 0, W(0.70710677f)};
  CallGame(kGmd, 0x17, turn);
  EXPECT_NE(o->dispFlags & kGmDispPostMatrix, 0u);
  EXPECT_NEAR(models.FindObject(h)->Model()->postMatrix.m[8], 1.0f, 1e-6f);
  std::vector<uint32_t> q = Ask(0x16, {h, 0, 0, 0, 0, 0, static_cast<uint32_t>(-1)});
  EXPECT_EQ(F(q[2]), 0.70710677f);
  std::vector<uint32_t> identity{h, 0, 0, 0, W(1)};
  CallGame(kGmd, 0x17, identity);
  EXPECT_EQ(o->dispFlags & kGmDispPostMatrix, 0u);
}

TEST_F(GameModelTest, AnObjectTheGameEndsIsForgotten) {
  const uint32_t h = Create();
  std::vector<uint32_t> place{h, W(4), W(5), W(6)};
  CallGame(kGmd, 0x0B, place);
  EXPECT_EQ(F(Ask(0x0A, {h, 0, 0, 0, 0, static_cast<uint32_t>(-1)})[1]), 4.0f);
  Obj(h)->flags |= kGmObjKill;
  Frame();
  Frame();
  // The character forgets it: its position reads as zeros, setters do nothing.
  ASSERT_NE(models.FindObject(h), nullptr);
  EXPECT_EQ(models.FindObject(h)->Object(), nullptr);
  EXPECT_EQ(Ask(0x0A, {h, 9, 9, 9, 0, static_cast<uint32_t>(-1)})[1], 0u);
  CallGame(kGmd, 0x0B, place);
  std::vector<uint32_t> w{h, 9, 9, 9};
  EXPECT_EQ(CallGame(kGmd, 0x1A, w), 0);
  EXPECT_EQ(w[1], 9u);
  // Destroying it still ends (its model is given back).
  std::vector<uint32_t> destroy{h};
  ER_VM_RESULT r = 0;
  EXPECT_GE(CallUntilDone(kGmd, 1, destroy, &r, 12, 0xEF), 1);
  EXPECT_EQ(r, ER_VM_CONTINUE);
}

TEST_F(GameModelTest, AReleasingServiceAnswersOneAndDoesNothing) {
  const uint32_t h = Create();
  models.StartRelease();
  std::vector<uint32_t> w{h, W(4), W(5), W(6)};
  EXPECT_EQ(CallGame(kGmd, 0x0B, w), ER_VM_CONTINUE);
  std::vector<uint32_t> create{0, 1, 2};
  EXPECT_EQ(CallGame(kGmd, 0, create), ER_VM_CONTINUE);
  EXPECT_EQ(create[0], 0u);
  for (int i = 0; i < 6; ++i) Frame();
  EXPECT_EQ(models.EntryCount(), 0u);
  EXPECT_EQ(gmObjList(), nullptr);
}

}  // namespace
