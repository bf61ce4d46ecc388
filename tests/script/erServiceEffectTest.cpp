// The engine-side effect service: an effect made from an effect file and a
// texture archive through the real file service, its textures from the
// archive's first bundle, destroyed step by step, and a file that is no
// effect.
#include <gtest/gtest.h>

#include "framework/kyEffect.h"
#include "framework/kyEffectParticle.h"
#include "script/engine/erServiceEffect.h"
#include "tests/script/erGameServiceFixture.h"
#include "tests/support/writers/media/ddsWriter.h"
#include "tests/support/writers/graphics/kyeWriter.h"

namespace {

using namespace svctest;
using er::script::CServiceEffect;
// Drives the effect service's create and destroy commands through the player's dispatch. SetUp
// puts the archives in the data folder and a script that only ends, so the tests issue the calls
// themselves. Each test opens its files first, then repeats a command on one word vector while it
// answers retry. Word 0 carries the handle from call to call.
constexpr uint32_t kFx = er::script::kServiceEffectNumber;

class EffectServiceTest : public ServiceTest {
 protected:
  void SetUp() override {
    ServiceTest::SetUp();
    kyEffectParticleKindsInstall();
    kyEffectInit();
    const std::vector<uint8_t> effect =
        kyeWrite({kyeEmitter(0, {.rate = 1}).child(kyeBillboardGroup(3.0f))});
    write("SCENE/FX.KYB", kybWrite({.members = {{.name = "FX.KYE", .data = effect}}}));
    write("SCENE/FXTEX.KYB",
          kybWrite({.members = {{.name = "FX.TXB", .data = txbWrite({.textures = {{.name = "A.DDS"}}})},
                                {.name = "A.DDS", .data = ddsWrite({})}}}));
    write("SCENE/NOFX.KYB", kybWrite({.members = {{.name = "A.BIN", .data = {1, 2, 3, 4}}}}));
    ayk::Asm a;
    fxPath = a.str("SCENE/FX.KYB");
    texPath = a.str("SCENE/FXTEX.KYB");
    noFxPath = a.str("SCENE/NOFX.KYB");
    a.L("main").END();
    // The service registers on the player that Play creates, so Play has to come first, and a
    // failed assert inside it must end SetUp too.
    ASSERT_NO_FATAL_FAILURE(Play(a));
    ASSERT_TRUE(effects.Register(player.get()));
  }
  void TearDown() override {
    // The base teardown waits only for its own services and then drops the player, so the effects
    // must finish releasing here, while frames still run.
    effects.Release();
    for (int i = 0; i < 20 && !effects.IsReleased(); ++i) Frame();
    EXPECT_TRUE(effects.IsReleased());
    ServiceTest::TearDown();
  }

  CServiceEffect effects;
  uint32_t fxPath = 0, texPath = 0, noFxPath = 0;
};

TEST_F(EffectServiceTest, AnEffectTakesItsTexturesFromTheFirstBundle) {
  const uint32_t texturesBefore = plDeviceLiveCount(device, PL_RTYPE_TEXTURE);
  // Word 0 receives the handle; 5 and 2 come back as the source's user and order.
  std::vector<uint32_t> w{0, OpenFile(fxPath), OpenFile(texPath), 5, 2};
  EXPECT_EQ(Call(kFx, 0, w), ER_VM_RETRY);
  ER_VM_RESULT r = 0;
  EXPECT_GE(CallUntilDone(kFx, 0, w, &r), 1);
  EXPECT_EQ(r, ER_VM_CONTINUE);
  CServiceEffect::CEntry* e = effects.Find(w[0]);
  ASSERT_NE(e, nullptr);
  EXPECT_NE(e->effect.TexList(), nullptr);
  EXPECT_EQ(plDeviceLiveCount(device, PL_RTYPE_TEXTURE), texturesBefore + 1);
  EXPECT_EQ(e->effect.source.user, 5u);
  EXPECT_EQ(e->effect.source.order, 2);
  // Destroy: released and retried, then erased, then unknown.
  std::vector<uint32_t> d{w[0]};
  EXPECT_EQ(Call(kFx, 1, d), ER_VM_RETRY);
  EXPECT_GE(CallUntilDone(kFx, 1, d, &r), 1);
  EXPECT_EQ(r, ER_VM_CONTINUE);
  EXPECT_EQ(Call(kFx, 1, d), 0);
  EXPECT_EQ(plDeviceLiveCount(device, PL_RTYPE_TEXTURE), texturesBefore);
}

TEST_F(EffectServiceTest, AFileThatIsNoEffectEndsTheWait) {
  std::vector<uint32_t> w{0, OpenFile(noFxPath), 0};
  EXPECT_EQ(Call(kFx, 0, w), ER_VM_RETRY);
  // No frame runs between the two calls, so the failure must already show on the second.
  EXPECT_EQ(Call(kFx, 0, w), 0);
  EXPECT_NE(Debug().find("CServiceEffect: effect"), std::string::npos);
}

}  // namespace
