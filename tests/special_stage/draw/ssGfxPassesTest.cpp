// The special stage's graphics passes on the headless device: the post
// effect's manager settings and effect kinds, the shadow's colour by
// strength and its keys, the reflection target and its begin and end, its
// texture bound clamped and linear, and the snapshot capture's start rules
// and its one-frame delay behind the post effect.
#include <gtest/gtest.h>

#include <string>

#include "framework/kyScreen.h"
#include "game/manager/effects/gmPfx.h"
#include "game/manager/effects/gmSnap.h"
#include "graphics/qxDevice.h"
#include "special_stage/draw/ssCamera.h"
#include "special_stage/draw/ssDraw.h"
#include "special_stage/draw/ssGfxPasses.h"
#include "tests/special_stage/ssDrawCapture.h"
#include "tests/special_stage/ssTestFixture.h"
#include "tests/support/harness/uiFrameEnv.h"

namespace {

class SsGfxPasses : public sstest::SsFrame {
 protected:
  void SetUp() override {
    SsFrame::SetUp();
    ssCameraCreate();
    ssGfxPassesFill();
  }
  void TearDown() override {
    for (ss::gr::CPass* p : passes) {
      if (p->IsReady() || p->IsBusy()) {
        p->Release();
        frameUntil([p] { return !p->IsBusy(); });
      }
      delete p;
    }
    if (GM_SNAP_TARGET* t = gmSnapTarget()) ssGfxPasses().snapRelease(t);
    kyTaskManagerRun(kyDefaultTaskManager);
    gmSnapTargetDestroy();
    SsFrame::TearDown();
  }
  template <class T>
  T* make() {
    auto* p = new T();
    passes.push_back(p);
    p->Build();
    EXPECT_TRUE(frameUntil([p] { return p->IsReady() && !p->IsBusy(); }));
    return p;
  }
  std::vector<ss::gr::CPass*> passes;
};

TEST_F(SsGfxPasses, PostEffectSettingsAndEffectKinds) {
  auto* pe = make<ss::gr::CPostEffect>();
  ASSERT_NE(pe->manager, nullptr);
  // Built: the per-frame slot runs, the build slot's wait has ended.
  KY_TCB* step = pe->Task(0);
  ASSERT_NE(step, nullptr);
  EXPECT_EQ(step->priority, kSsGfxStepPriority);
  EXPECT_EQ(std::string(step->name), std::string("ss::gr::CPostEffect::Update").substr(0, kKyTaskNameMax));
  EXPECT_EQ(pe->Task(1), nullptr);
  const GM_PFX_SETTINGS& s = pe->manager->settings;
  const int32_t words[9] = {s.passKey,     s.passHandler,       s.compositeHandler, s.captureKey,     s.captureHandler,
                            s.shaftBeginKey, s.shaftBeginHandler, s.shaftEndKey,      s.shaftEndHandler};
  for (int k = 0; k < 9; ++k) EXPECT_EQ(words[k], kSsPfxSettingWords[k]) << k;
  EXPECT_EQ(s.compositeKey, 11);
  for (int p = 0; p < 5; ++p) EXPECT_EQ(pe->manager->built[p], 1) << p;
  EXPECT_EQ(pe->manager->built[kGmPfxShrink], 0);
  // The defaults after the build.
  EXPECT_EQ(pe->effectA.on, 0);
  EXPECT_FLOAT_EQ(pe->effectA.value1, 0.38f);
  EXPECT_EQ(pe->blur.idle, -1);

  pe->effectA = {1, 0.3f, 0.7f};
  pe->effectB = {1, 0.5f, 0.6f};
  pe->blur.on = 1;
  pe->blur.scale = 1.25f;
  frame();
  gm::CPfxParam p;
  gmPfxGetParams(&p, pe->manager);
  EXPECT_EQ(p.toneOn, 1);  // effect A: kind 2
  EXPECT_FLOAT_EQ(p.toneKey, 0.3f);
  EXPECT_FLOAT_EQ(p.toneWhite, 0.7f);
  EXPECT_EQ(p.bloomOn, 1);  // effect B: kind 0
  EXPECT_FLOAT_EQ(p.bloomThreshold, 0.5f);
  EXPECT_FLOAT_EQ(p.bloomWeight, 0.6f);
  EXPECT_EQ(p.fakeBlurOn, 1);  // the blur: kind 4
  EXPECT_FLOAT_EQ(p.fakeBlurZoom, 1.25f);
  EXPECT_EQ(p.godrayOn, 0);
  EXPECT_EQ(p.sepiaOn, 0);
  EXPECT_EQ(p.captureOn, 0);
  // Paused, the texture scroll stands still.
  pe->manager->values.scrollSpeedX = 0.1f;
  pe->paused = 1;
  const float x = pe->manager->scrollX;
  frame();
  EXPECT_FLOAT_EQ(pe->manager->scrollX, x);
}

TEST_F(SsGfxPasses, ShadowColourByStrengthAndItsKeys) {
  auto* sh = make<ss::gr::CShadow>();
  EXPECT_EQ(sh->target.beginKey, 16);
  EXPECT_EQ(sh->target.beginHandler, kSsDrawShadowMapBegin);
  EXPECT_EQ(sh->target.endKey, 18);
  EXPECT_EQ(sh->target.endHandler, kSsDrawShadowPass);
  EXPECT_EQ(sh->target.texture.width, 512);
  ASSERT_NE(uitest::findTask("ss::gr::CShadow::Update"), nullptr);
  for (float strength : {0.0f, 1.0f}) {
    sh->strength = strength;
    frame();
    GM_SHADOW_PARAM p;
    gmShadowTargetGetParams(&p, &sh->target);
    EXPECT_EQ(p.enabled, 1);
    for (float c : p.colour) EXPECT_FLOAT_EQ(c, strength == 0.0f ? 1.0f : 102.0f / 255.0f);
  }
}

TEST_F(SsGfxPasses, ReflectionTargetBeginEndAndBinding) {
  auto* r = make<ss::gr::CReflect>();
  EXPECT_EQ(ssReflectInst, r);
  EXPECT_EQ(r->target.width, int32_t(kyScreen.renderWidth));
  EXPECT_EQ(r->target.height, int32_t(kyScreen.renderHeight));
  EXPECT_EQ(r->beginKey, 19);
  EXPECT_EQ(r->beginHandler, kSsDrawTargetBegin);
  EXPECT_EQ(r->endKey, 23);
  EXPECT_EQ(r->endHandler, kSsDrawTargetEnd);
  kyTaskManagerRun(kyDefaultTaskManager);
  const auto byKey = sstest::recordedOnKeys({19, 23});
  const auto begins = sstest::recordsOf<SS_DRAW_TARGET>(byKey[0], kSsDrawTargetBegin);
  ASSERT_EQ(begins.size(), 1u);
  EXPECT_EQ(begins[0]->target, &r->target);
  EXPECT_EQ(sstest::recordsOf<int32_t>(byKey[1], kSsDrawTargetEnd).size(), 1u);

  ssReflectBindTexture(&r->target);
  const QX_TEXTURE_SLOT* slot = qxGetGlobalTexture(1);
  ASSERT_NE(slot, nullptr);
  EXPECT_EQ(slot->texture, kyRenderTargetTexture(&r->target, 0));
  EXPECT_EQ(slot->sampler.value[0], 3u);
  EXPECT_EQ(slot->sampler.value[1], 3u);
  EXPECT_EQ(slot->sampler.value[2], 3u);
  EXPECT_EQ(slot->sampler.value[4], 2u);
  EXPECT_EQ(slot->sampler.value[5], 2u);
  EXPECT_EQ(slot->sampler.value[6], 0u);
  r->Release();
  ASSERT_TRUE(frameUntil([r] { return !r->IsBusy(); }));
  EXPECT_EQ(r->active, 0);
  EXPECT_EQ(r->IsReady(), false);
}

TEST_F(SsGfxPasses, SnapshotCaptureStartRulesAndItsDelay) {
  KY_RENDER_TARGET source{}, other{};
  EXPECT_EQ(ssSnapCapStart(&source), 0);  // no target
  GM_SNAP_TARGET* t = gmSnapTargetInit();
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(ssSnapCapStart(&source), 0);  // not active
  ssGfxPasses().snapLoad(t);
  EXPECT_EQ(t->active, 1);
  EXPECT_EQ(t->captureHandler, kSsDrawSpriteOnce);
  EXPECT_EQ(t->followHandler, kSsDrawClearWord);
  // Not built: refused, but the keys and source are set already.
  t->bufferCreated = 0;
  EXPECT_EQ(ssSnapCapStart(&other), 0);
  EXPECT_EQ(t->captureKey, 31);
  EXPECT_EQ(t->followKey, 31);
  EXPECT_EQ(t->destination, &other);
  EXPECT_EQ(ssSnapCapBusy(), 0);
  t->bufferCreated = 1;
  auto* pe = make<ss::gr::CPostEffect>();
  ASSERT_EQ(ssSnapCapStart(&source), 1);
  EXPECT_EQ(ssSnapCapBusy(), 1);
  KY_TCB* task = uitest::findTask("SS_SNAP_CAP_UPDATE");
  ASSERT_NE(task, nullptr);
  EXPECT_EQ(task->priority, kSsSnapCapPriority);
  // A second start while one runs changes nothing.
  EXPECT_EQ(ssSnapCapStart(&other), 0);
  EXPECT_EQ(t->destination, &source);
  // The post effect sees the request first; the capture is queued in the
  // same frame, after it.
  kyTaskManagerRun(kyDefaultTaskManager);
  const auto copies = sstest::recordsOf<SS_DRAW_SPRITE_ONCE>(sstest::recordedOn(31), kSsDrawSpriteOnce);
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(copies[0]->texture, &source);
  gm::CPfxParam p;
  gmPfxGetParams(&p, pe->manager);
  EXPECT_EQ(p.captureOn, 1);
  EXPECT_EQ(gmSnapDestination(), &source);  // the composite renders the frame into it
  // Withdrawn: the task ends and clears the target.
  ssGfxPasses().snapRelease(t);
  kyTaskManagerRun(kyDefaultTaskManager);
  EXPECT_EQ(ssSnapCapBusy(), 0);
  EXPECT_EQ(t->destination, nullptr);
  EXPECT_EQ(t->captureKey, 0);
  EXPECT_EQ(ssSnapCapRequested(), 0);
}

}  // namespace

namespace {

// A release that comes before a pass has finished building (the build's
// request still out) abandons the build: once the pass is no longer busy it
// is not ready and runs no per-frame step, and the post effect's manager is
// not handed its distortion textures after they went back.
TEST_F(SsGfxPasses, ReleaseWhileBuildingLeavesThePassDown) {
  auto check = [this](ss::gr::CPassTasks* p, const char* step) {
    SCOPED_TRACE(step);
    passes.push_back(p);
    p->Build();
    ASSERT_TRUE(p->IsBusy());
    p->Release();
    ASSERT_TRUE(frameUntil([p] { return !p->IsBusy(); }));
    EXPECT_FALSE(p->IsReady());
    EXPECT_EQ(p->Task(0), nullptr);
    EXPECT_EQ(uitest::findTask(step), nullptr);
    for (int k = 0; k < 3; ++k) frame();
    EXPECT_FALSE(p->IsReady());
    EXPECT_EQ(uitest::findTask(step), nullptr);
  };
  auto* pe = new ss::gr::CPostEffect();
  check(pe, "ss::gr::CPostEffect::Update");
  ASSERT_NE(pe->manager, nullptr);
  EXPECT_EQ(pe->manager->distortMap, nullptr);
  check(new ss::gr::CShadow(), "ss::gr::CShadow::Update");
  auto* r = new ss::gr::CReflect();
  check(r, "ss::gr::CReflect::Update");
  EXPECT_EQ(r->active, 0);
}

}  // namespace
