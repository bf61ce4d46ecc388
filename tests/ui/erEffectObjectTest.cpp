// The effect object: ready at once or after its textures, one-shot and
// looped effects stopped and restarted through the stop bit, the instance
// placement, drawing through a DRAW task or recorded commands with the
// deferred matrix commands, and the effect that draws a model.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "framework/kyEffect.h"
#include "tests/support/writers/media/ddsWriter.h"
#include "tests/support/writers/graphics/kyeWriter.h"
#include "tests/support/writers/common/kybWriter.h"
#include "tests/support/writers/graphics/modelWriter.h"
#include "tests/support/writers/media/txbWriter.h"
#include "tests/ui/erSceneTestSupport.h"
#include "ui/erDrawMatrix.h"
#include "ui/erEffectObject.h"

using namespace er::script;

namespace {

class EffectObject : public ertest::SceneHarness {
 protected:
  void SetUp() override {
    SceneHarness::SetUp();
    KY_MATRIX view{};
    view.m[0] = view.m[5] = view.m[10] = view.m[15] = 1.0f;
    const float eye[4] = {0.0f, 0.0f, 10.0f, 1.0f};
    for (bool render : {false, true}) {
      actAsRenderThread(render);
      kyEffectSetView(&view);
      kyEffectSetEye(eye);
    }
    actAsRenderThread(false);
  }
  // An effect archive holding the effect.
  const void* effectArchive(const std::vector<KyeNode>& roots) {
    return keepRelocated(kybWrite({.members = {{.name = "FX.KYE", .data = kyeWrite(roots)}}})).data();
  }
  // One particle that dies in its life-th step.
  const void* oneShot(float life = 2.0f) { return effectArchive({kyeBillboardGroup(life)}); }
  // The effect data inside an archive made here.
  static const KY_EFFECT_DATA* dataOf(const void* archive) {
    return static_cast<const KY_EFFECT_DATA*>(kyArchiveEntry(static_cast<const KY_ARCHIVE*>(archive), 0, nullptr));
  }
  // An emitter that goes on for ever, one particle of 3 frames per step.
  const void* looped() { return effectArchive({kyeEmitter(0, {.rate = 1}).child(kyeBillboardGroup(3.0f))}); }

  void build(CEffectObject& o, const void* effect) {
    o.source.effect = effect;
    ASSERT_TRUE(o.Build());
    ASSERT_TRUE(o.IsReady());
  }
  // Updates until the instance died out (at most n frames).
  static void runOut(CEffectObject& o, int n = 20) {
    for (int i = 0; i < n && o.Instance(); ++i) o.Update();
  }
};

TEST_F(EffectObject, WithoutATextureArchiveItIsReadyAtOnce) {
  CEffectObject o;
  EXPECT_FALSE(o.Build());  // no effect data
  o.source.effect = keep(kybWrite({.members = {{.name = "A.BIN", .data = {1, 2, 3, 4}}}})).data();
  EXPECT_FALSE(o.Build());  // an archive without "KYE" data
  EXPECT_TRUE(o.IsReleased());

  QX_TEXLIST* given = reinterpret_cast<QX_TEXLIST*>(0x10);  // only handed on
  o.source.texList = given;
  build(o, oneShot());
  EXPECT_FALSE(o.IsReleased());
  EXPECT_EQ(o.TexList(), given);
  ASSERT_NE(o.Instance(), nullptr);
  EXPECT_FALSE(o.Build());  // held: refused, the instance stays
  o.Release();
  EXPECT_TRUE(o.IsReleased());
  EXPECT_FALSE(o.IsReady());
  EXPECT_EQ(o.Instance(), nullptr);
}

TEST_F(EffectObject, TexturesOfTheBundleComeFirst) {
  const std::vector<uint8_t> bundle = txbWrite({.textures = {{.name = "A.DDS"}}});
  RegionBytes& tex = keepRelocated(
      kybWrite({.members = {{.name = "FX.TXB", .data = bundle}, {.name = "A.DDS", .data = ddsWrite({})}}}));
  const uint32_t texturesBefore = plDeviceLiveCount(device, PL_RTYPE_TEXTURE);
  const int heapBefore = kyHeapBlocksInUse();
  CEffectObject o;
  o.source.effect = looped();
  o.source.texArchive = tex.as<KY_ARCHIVE>();
  ASSERT_TRUE(o.Build());
  EXPECT_FALSE(o.IsReady());
  EXPECT_FALSE(o.IsReleased());
  o.Update();
  EXPECT_FALSE(o.IsReady());
  frame();
  o.Update();
  ASSERT_TRUE(o.IsReady());
  EXPECT_EQ(plDeviceLiveCount(device, PL_RTYPE_TEXTURE), texturesBefore + 1);
  ASSERT_NE(o.TexList(), nullptr);

  o.Release();
  EXPECT_FALSE(o.IsReleased());
  frame();
  o.Update();
  EXPECT_TRUE(o.IsReleased());
  EXPECT_EQ(plDeviceLiveCount(device, PL_RTYPE_TEXTURE), texturesBefore);
  EXPECT_EQ(kyHeapBlocksInUse(), heapBefore);
}

TEST_F(EffectObject, AOneShotEffectFinishesAndClearingTheBitRecreatesIt) {
  CEffectObject o;
  const void* effect = oneShot();
  build(o, effect);
  o.Instance()->fade = 100;
  runOut(o);
  // The last particle died: the stop bit is set and the object waits.
  ASSERT_EQ(o.Instance(), nullptr);
  EXPECT_EQ(o.State() & kErEffectStop, kErEffectStop);
  o.Update();
  o.Update();
  EXPECT_EQ(o.Instance(), nullptr);

  // The effect system may give the dead record to another effect; the object
  // must not touch that one.
  kyEffectCollect();
  KY_EFFECT* other = kyEffectCreate(dataOf(effect), 0, 0);
  ASSERT_NE(other, nullptr);

  o.ClearStateBits(kErEffectStop);
  o.Update();
  ASSERT_NE(o.Instance(), nullptr);
  EXPECT_NE(o.Instance(), other);
  EXPECT_GE(other->recordCount, 0);
  EXPECT_EQ(o.Instance()->fade, 100);  // the new instance keeps the fade
  EXPECT_EQ(o.State() & kErEffectStop, 0u);
  // And it plays to its end again.
  runOut(o);
  EXPECT_EQ(o.State() & kErEffectStop, kErEffectStop);
  kyEffectRelease(other);
  o.Release();
}

TEST_F(EffectObject, StoppingALoopedEffectAndStartingAFreshOne) {
  CEffectObject o;
  build(o, looped());
  for (int i = 0; i < 4; ++i) o.Update();
  KY_EFFECT* first = o.Instance();
  ASSERT_NE(first, nullptr);
  o.SetStateBits(kErEffectStop);
  o.Update();  // emission stops; the particles live on
  ASSERT_EQ(o.Instance(), first);
  // Cleared before the particles died: nothing new yet.
  o.ClearStateBits(kErEffectStop);
  o.Update();
  EXPECT_EQ(o.Instance(), first);
  o.SetStateBits(kErEffectStop);
  runOut(o);
  ASSERT_EQ(o.Instance(), nullptr);
  o.Update();
  EXPECT_EQ(o.Instance(), nullptr);  // the bit is still set
  o.ClearStateBits(kErEffectStop);
  o.Update();
  ASSERT_NE(o.Instance(), nullptr);
  EXPECT_GE(o.Instance()->recordCount, 1);
  o.Release();
}

TEST_F(EffectObject, PausedEffectsDoNotStep) {
  CEffectObject o;
  build(o, oneShot());
  o.SetStateBits(kErPaused);
  for (int i = 0; i < 5; ++i) o.Update();
  EXPECT_NE(o.Instance(), nullptr);
  o.Release();
}

TEST_F(EffectObject, PlacementMovesTheInstanceOrTheMatrix) {
  CEffectObject o;
  build(o, looped());
  // Without the full transform the instance moves by position / scale and
  // the matrix only scales; a zero scale leaves its axis undivided.
  o.position = {4.0f, 6.0f, 8.0f};
  o.scale = {2.0f, 0.0f, 4.0f};
  const float s = std::sqrt(0.5f);
  o.rotation = {0.0f, s, 0.0f, s};
  o.Update();
  const KY_EFFECT* e = o.Instance();
  EXPECT_EQ(e->pos[0], 2.0f);
  EXPECT_EQ(e->pos[1], 6.0f);
  EXPECT_EQ(e->pos[2], 2.0f);
  EXPECT_FLOAT_EQ(e->rot[1], s);
  EXPECT_FLOAT_EQ(e->rot[3], s);
  EXPECT_EQ(o.TransformMatrix().m[0], 2.0f);
  EXPECT_EQ(o.TransformMatrix().m[12], 0.0f);

  // With it the instance goes back to the origin and the identity rotation.
  o.SetStateBits(kErEffectFullTransform);
  o.scale = {1.0f, 1.0f, 1.0f};
  o.Update();
  EXPECT_EQ(e->pos[0], 0.0f);
  EXPECT_NEAR(e->rot[1], 0.0f, 1e-6f);
  EXPECT_NEAR(e->rot[3], 1.0f, 1e-6f);
  EXPECT_EQ(o.TransformMatrix().m[12], 4.0f);
  EXPECT_EQ(o.TransformMatrix().m[14], 8.0f);
  EXPECT_NEAR(o.TransformMatrix().m[8], 1.0f, 1e-6f);  // the quarter turn about y
  o.Release();
}

TEST_F(EffectObject, DeferredMatrixCommandsWrapTheKeysCommands) {
  constexpr uint32_t key = kKyDrawKeyLate;
  QX_MATRIX t;
  qxMatrixTranslation(&t, 1.0f, 2.0f, 3.0f);
  static std::vector<float> seen;
  seen.clear();
  const auto look = [](void*, uint32_t, uint32_t) { seen.push_back(kyMatrixCurrent()->m[13]); };
  erDrawMatrixPush(key, &t);
  kyDrawPushCall(key, look, nullptr, 0);
  erDrawMatrixPop(key);
  kyDrawPushCall(key, look, nullptr, 0);
  EXPECT_EQ(kyMatrixCurrent()->m[13], 0.0f);  // the game thread's matrix is untouched
  renderBegin();
  kyDrawExecute(key, 0, 0);
  EXPECT_EQ(seen, (std::vector<float>{2.0f, 0.0f}));
  // On the render thread they act at once.
  erDrawMatrixPush(key, &t);
  EXPECT_EQ(kyMatrixCurrent()->m[13], 2.0f);
  erDrawMatrixPop(key);
  EXPECT_EQ(kyMatrixCurrent()->m[13], 0.0f);
  actAsRenderThread(false);
}

TEST_F(EffectObject, DrawsACaptureOnTheRenderThreadOrRecordsCommands) {
  CEffectObject o;
  build(o, looped());
  o.Update();
  o.Update();

  // Game thread: a DRAW task draws a capture of this frame.
  o.Draw();
  plDeviceRecordClear(device);
  frame();
  EXPECT_FALSE(draws().empty());
  actAsRenderThread(true);
  EXPECT_EQ(kyEffectView()->eye[2], 10.0f);  // the render thread's eye is put back
  actAsRenderThread(false);

  // Recording at once: matrix push, the batches, matrix pop under the key.
  o.SetStateBits(kErEffectRecordAtOnce);
  o.drawKey = kKyDrawKeyFirst;
  o.scale = {2.0f, 2.0f, 2.0f};
  o.Update();
  o.Draw();
  EXPECT_EQ(kyEffectView()->eye[2], 10.0f);
  plDeviceRecordClear(device);
  renderBegin();
  EXPECT_EQ(kyDrawHasCommand(kKyDrawKeyFirst, -5), 1);   // the matrix commands
  EXPECT_EQ(kyDrawHasCommand(kKyDrawKeyFirst, -14), 1);  // the particles
  kyDrawExecute(kKyDrawKeyFirst, 0, 0);
  actAsRenderThread(false);
  EXPECT_FALSE(draws().empty());

  // Hidden, or asked on the render thread without a DRAW task: nothing.
  o.SetStateBits(kErHidden);
  o.Draw();
  o.ClearStateBits(kErHidden | kErEffectRecordAtOnce);
  renderBegin();
  EXPECT_EQ(kyDrawHasKey(kKyDrawKeyFirst), 0);
  o.Draw();
  actAsRenderThread(false);
  o.Release();
}

TEST_F(EffectObject, TheCombinedObjectBindsItsModel) {
  RegionBytes& model = keep(modelWrite(modelSampleDesc()));
  CEffectModelObject o;
  o.drawKey = 77;
  ASSERT_TRUE(o.Build(oneShot(10.0f), nullptr, model.data(), model.size()));
  EXPECT_TRUE(o.IsReady());  // the effect is ready at once
  EXPECT_FALSE(o.Model().IsReady());
  o.Update();
  EXPECT_EQ(o.Instance()->model, nullptr);  // waits for the model
  frame();
  o.Update();  // the model becomes ready at the end of this Update
  ASSERT_TRUE(o.Model().IsReady());
  o.Update();
  ASSERT_NE(o.Instance(), nullptr);
  EXPECT_EQ(o.Instance()->model, o.Model().DeviceRecord());
  EXPECT_EQ(o.Instance()->modelKey, 77u);
  EXPECT_EQ(o.Model().source.flagsA, 0x10300000u);

  // A restarted effect is a new instance: it draws the model too.
  runOut(o);
  o.ClearStateBits(kErEffectStop);
  o.Update();
  ASSERT_NE(o.Instance(), nullptr);
  EXPECT_EQ(o.Instance()->model, o.Model().DeviceRecord());

  // Release gives back both; released only once the model is.
  o.Release();
  EXPECT_FALSE(o.IsReleased());
  frame();
  o.Update();
  EXPECT_TRUE(o.IsReleased());
  EXPECT_TRUE(o.Model().IsReleased());
}

TEST_F(EffectObject, TheCombinedObjectPrefersAGivenModel) {
  RegionBytes& model = keep(modelWrite(modelSampleDesc()));
  CEffectModelObject o;
  ASSERT_TRUE(o.Build(oneShot(), nullptr, model.data(), model.size()));
  QX_OBJECT* given = reinterpret_cast<QX_OBJECT*>(0x40);  // only handed on
  o.givenModel = given;
  o.Update();
  EXPECT_EQ(o.Instance()->model, given);
  EXPECT_FALSE(o.Build(oneShot(), nullptr, model.data(), model.size()));  // held
  // Released while the model still loads: it goes once the model is ready.
  o.Release();
  for (int i = 0; i < 4 && !o.IsReleased(); ++i) {
    frame();
    o.Update();
  }
  EXPECT_TRUE(o.IsReleased());

  // A model image that is missing fails the build (the effect is built and
  // released by the owner as usual).
  EXPECT_FALSE(o.Build(oneShot(), nullptr, nullptr, 0));
  o.Release();
  EXPECT_TRUE(o.IsReleased());
}

}  // namespace
