// Decorations drawn on the recording device: where the second model lands
// (beside, behind and reflected below the main one) and the frame's
// environment texture: its binds, the screen copy put on the screen once a
// frame, and the clear at key 8 that hands the next frame a fresh choice.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "framework/kyArchive.h"
#include "framework/kyDraw.h"
#include "framework/kyScreenCopy.h"
#include "game/manager/scenery/gmDeco.h"
#include "game/manager/effects/gmSnap.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmDrawExec.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmStageRes.h"
#include "game/objects/gmEvtMgr.h"
#include "game/objects/gmModelSet.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmStageHooks.h"
#include "graphics/qxCamera.h"
#include "graphics/qxDevice.h"
#include "graphics/qxShaderSelect.h"
#include "tests/game/objects/gmStageTestFixture.h"
#include "tests/support/harness/screenCopyFixture.h"

namespace gmtest {
namespace {

constexpr int32_t kType = 3;
constexpr uint32_t kKey = 7;

struct ModelCmd {
  uint32_t key;
  KY_MATRIX matrix;
  GM_MODEL_RT_CB drawCb;
};
std::vector<ModelCmd> gModelCmds;

// Keeps the model commands it sees and runs every command as the program does.
void recordAndRun(const KY_DRAW_CMD* cmd, uint32_t a, uint32_t b) {
  if (cmd->handler != kGmCmdCamera && cmd->handler != kGmCmdCallback) {
    const auto* c = static_cast<const GM_MODEL_CMD*>(cmd->data);
    gModelCmds.push_back({cmd->key, c->matrix, c->ctx.drawCb});
  }
  gmDrawDispatch(cmd, a, b);
}

class DecoDrawTest : public StageDeviceTest {
 protected:
  void SetUp() override {
    StageDeviceTest::SetUp();
    renderThreadStop();  // the tests take each frame's list and draw it by hand
    gmStageNo = 4;
    gModelCmds.clear();
    arc = std::make_unique<RegionBytes>(stageDecoArchive());
    ASSERT_GE(kyArchiveRelocateAll(arc->data(), arc->size()), 0);
    gmStageArchives().deco = {arc->data(), arc->size()};
    gmDecoLoadModels();
    ASSERT_TRUE(until([] { return gmModelSetBuild() == 1; }));
    gmDecoPostCreate();
  }
  void TearDown() override {
    kyDrawHandlerSet(nullptr);
    for (int32_t t : types) gmDecoDescSet(t, nullptr);
    killObjects();
    if (effectBanks) {
      EXPECT_TRUE(until([] { return gmEffCommonReleaseStep() == 1 && gmEffZoneReleaseStep() == 1 && gmEffBossReleasePoll() == 1; }));
    }
    gmDecoPostEnd();
    gmDecoReleaseModels();
    EXPECT_TRUE(until([] { return gmModelSetRelease() == 1; }));
    uitest::screenCopyFree(fullFrame);
    gmStageArchives().deco = {};
    gmStageNo = 0;
    StageDeviceTest::TearDown();
  }
  GM_DECO_WORK* spawn(const GM_DECO_DESC& d, float x = 300.0f, float y = 200.0f, int32_t type = kType) {
    rows.push_back(std::make_unique<GM_DECO_DESC>(d));
    gmDecoDescSet(type, rows.back().get());
    types.push_back(type);
    recs.push_back(std::make_unique<GM_DECO_REC>(GM_DECO_REC{17, 3, uint16_t(type)}));
    GM_OBJ_WORK* obj = gmDecoTypeTable[type](recs.back().get(), x, y, 0);
    return obj ? gmDecoWork(obj) : nullptr;
  }
  static GM_DECO_DESC row(GM_OBJ_FUNC draw) {
    GM_DECO_DESC d = gmDecoDescTable[kType];
    d.kind = kGmDecoPlain;
    d.modelSet = 1;
    d.model = 0;
    d.key = int32_t(kKey);
    d.draw = draw;
    return d;
  }
  // Runs the frame's game side and the render thread's part of one key,
  // with the device's record cleared first.
  void runKey(uint32_t key) {
    plDeviceRecordClear(device);
    kyDrawHandlerSet(recordAndRun);
    kyDrawExecute(key, 0, 0);
    kyDrawHandlerSet(gmDrawDispatch);
  }
  void recordFrame() {
    gModelCmds.clear();
    uitest::gameFrame();
    kyDrawListAcquire();
    uitest::renderPassReset();
  }
  static void makeScreenCopy() { uitest::screenCopyMake(64, 32, fullFrame); }

  std::unique_ptr<RegionBytes> arc;
  std::vector<std::unique_ptr<GM_DECO_DESC>> rows;
  std::vector<std::unique_ptr<GM_DECO_REC>> recs;
  std::vector<int32_t> types;
  bool effectBanks = false;
};

TEST_F(DecoDrawTest, TheSecondModelSitsAtItsOffsetBehindAndReflectedBelow) {
  GM_DECO_DESC d = row(gmDecoDrawMirror);
  d.flags = kGmDecoSecond;
  d.model2 = 1;
  GM_DECO_WORK* w = spawn(d);
  ASSERT_NE(w, nullptr);
  ASSERT_NE(w->obj.model, nullptr);
  w->model2Offset = {3.0f, 4.0f, 5.0f};
  w->obj.angle[1] = 0x1000;
  recordFrame();
  runKey(kKey);
  ASSERT_EQ(gModelCmds.size(), 3u);

  const GM_OBJ_WORK& o = w->obj;
  auto placed = [&](float dy, float dz, uint16_t yAngle) {
    const GM_VEC3 p{o.pos.x + 3.0f, o.pos.y + 4.0f + dy, o.pos.z + 5.0f + dz};
    const uint16_t angles[3] = {o.angle[0], yAngle, o.angle[2]};
    KY_MATRIX m;
    gmModelPlacement(&m, &p, &w->model2, angles, &o.scale, o.dispFlags);
    return m;
  };
  // The main model first, then the second 400 deeper, then its reflection
  // 396 lower with the y angle negated.
  const KY_MATRIX want[2] = {placed(0.0f, -400.0f, 0x1000), placed(396.0f, -400.0f, uint16_t(-0x1000))};
  for (int i = 0; i < 2; ++i)
    for (int k = 0; k < 16; ++k) EXPECT_NEAR(gModelCmds[size_t(i) + 1].matrix.m[k], want[i].m[k], 1e-3f) << i << " " << k;
  EXPECT_NEAR(gModelCmds[0].matrix.m[12], o.pos.x, 1e-3f);
}

TEST_F(DecoDrawTest, EnvironmentBindsBySlotAndStageAndDrawTheCopyOncePerFrame) {
  // No screen copy yet: nothing to bind and nothing drawn.
  EXPECT_EQ(gmDecoEnvTexture(), nullptr);
  ASSERT_NO_FATAL_FAILURE(makeScreenCopy());
  PlTexture* copy = kyScreenCopyOther()->texture[0];

  const struct {
    int stage;  // zone kind
    bool quad;  // the copy is put on the screen first
    int slot;
  } cases[] = {{4, true, 1}, {2, true, 1}, {29, true, 0}, {28, false, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stage);
    gmStageNo = int16_t(c.stage);
    gmDecoPostClearCb(nullptr);
    qxGlobalTexturesReset();
    qxSetUserUniform(0, 9, 9, 9, 9);
    plDeviceRecordClear(device);
    gmDecoEnvBindCb(nullptr);
    gmDecoEnvBindCb(nullptr);
    EXPECT_EQ(rec().draws.size(), c.quad ? 1u : 0u);
    EXPECT_EQ(qxGetGlobalTexture(c.slot)->texture, c.stage == 28 ? kyScreenCopyTexture() : copy);
    const float* u0 = qxGetUserUniform(0);
    if (c.slot == 1) {
      EXPECT_FLOAT_EQ(u0[0], 0.1f);
      EXPECT_FLOAT_EQ(u0[1], 0.0f);
    } else {
      EXPECT_FLOAT_EQ(u0[0], qxGetProjection()->m[0]);
    }
    // The second texture has its own once-a-frame mark.
    plDeviceRecordClear(device);
    gmDecoEnvBindCb2(nullptr);
    EXPECT_EQ(rec().draws.size(), c.quad ? 1u : 0u);
  }
}

// While the snapshot target captures into a picture, zone kinds 0 and 8
// bind that picture with nothing put on the screen; other zones keep the
// screen copy, and so do 0 and 8 once the capture has ended.
TEST_F(DecoDrawTest, ZoneKinds0And8TakeTheSnapshotsPictureWhileThereIsOne) {
  ASSERT_NO_FATAL_FAILURE(makeScreenCopy());
  KY_RENDER_TARGET* picture = kyScreenCopyCurrent();
  PlTexture* copy = kyScreenCopyOther()->texture[0];
  ASSERT_NE(gmSnapTargetInit(), nullptr);
  gmSnapStart();
  ASSERT_EQ(gmSnapCapture(46, picture), 1);
  const struct {
    int stage;
    bool snapshot;
  } cases[] = {{2, true}, {30, true}, {4, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stage);
    gmStageNo = int16_t(c.stage);
    // Recorded by a decoration's draw on the game thread, bound by the
    // render thread.
    void* recorded = gmDecoEnvStageRecord();
    ASSERT_NE(recorded, nullptr);
    gmDecoPostClearCb(nullptr);
    qxGlobalTexturesReset();
    plDeviceRecordClear(device);
    gmDecoEnvBindCb(recorded);
    EXPECT_EQ(qxGetGlobalTexture(c.stage >= 28 ? 0 : 1)->texture, c.snapshot ? picture->texture[0] : copy);
    EXPECT_EQ(rec().draws.size(), c.snapshot ? 0u : 1u);
    EXPECT_EQ(gmDecoEnvTexture(), c.snapshot ? picture->texture[0] : copy);
  }
  gmSnapTaskEnd();
  fullFrame();
  gmStageNo = 2;
  gmDecoPostClearCb(nullptr);
  EXPECT_EQ(gmDecoEnvTexture(), copy);
  EXPECT_EQ(gmSnapRelease(), 1);
  gmSnapTargetDestroy();
}

TEST_F(DecoDrawTest, TheClearAtKey8HandsTheNextFrameAFreshEnvironmentTexture) {
  ASSERT_NO_FATAL_FAILURE(makeScreenCopy());
  // Two decorations reading the second texture through their own command,
  // without a main model: the key's only draw is the copy put on the screen.
  GM_DECO_DESC d = row(gmDecoDrawEnv2);
  d.flags = kGmDecoNoMain;
  ASSERT_NE(spawn(d, 300.0f, 200.0f), nullptr);
  ASSERT_NE(spawn(d, 340.0f, 200.0f), nullptr);
  // The bind reads the stage its frame recorded, not the stage of the game
  // thread by the time the frame is drawn.
  recordFrame();
  gmStageNo = 30;
  qxGlobalTexturesReset();
  runKey(kKey);
  runKey(8);
  gmStageNo = 4;
  EXPECT_EQ(qxGetGlobalTexture(1)->texture, kyScreenCopyOther()->texture[0]);
  EXPECT_FLOAT_EQ(qxGetUserUniform(0)[0], 0.1f);
  // Frame by frame: the draws of the decorations' key, and whether the
  // frame's key 8 runs after it. A frame whose clear did not run leaves its
  // choice to the next one, which then draws nothing again.
  const struct {
    size_t draws;
    bool clearRuns;
  } frames[] = {{1, true}, {1, false}, {0, true}, {1, true}};
  for (const auto& f : frames) {
    recordFrame();
    EXPECT_EQ(kyDrawHasCommand(8, kGmCmdCallback), 1);
    runKey(kKey);
    EXPECT_EQ(rec().draws.size(), f.draws);
    if (f.clearRuns) runKey(8);
  }
  runKey(8);

  // The plain environment decoration binds through its model's own draw
  // callback, before the model is drawn.
  GM_DECO_WORK* w = spawn(row(gmDecoDrawEnv), 380.0f, 200.0f);
  ASSERT_NE(w, nullptr);
  recordFrame();
  runKey(kKey);
  ASSERT_EQ(gModelCmds.size(), 1u);
  EXPECT_EQ(gModelCmds[0].drawCb, gmDecoEnvBindCb);
  EXPECT_NE(w->obj.model->drawFlagsB & 0x8000024u, 0u);
}

// Stages 28 and 36 light the listed types with light 5 in place of light 0;
// other types, and the same types elsewhere, keep their lights.
TEST_F(DecoDrawTest, TheCampaignsLightFiveTypesOnStages28And36) {
  const struct {
    int stage;
    int32_t type;
    bool light5;
  } cases[] = {{28, 17, true}, {36, 111, true}, {28, 39, true}, {28, 20, false}, {30, 17, false}, {4, 17, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.stage << " type " << c.type);
    gmStageNo = int16_t(c.stage);
    GM_DECO_WORK* w = spawn(row(gmDecoDraw), 300.0f, 200.0f, c.type);
    ASSERT_NE(w, nullptr);
    ASSERT_NE(w->obj.model, nullptr);
    const uint32_t mask = w->obj.model->lightMask;
    EXPECT_EQ((mask & 0x20u) != 0, c.light5);
    EXPECT_EQ((mask & 0x1u) == 0, c.light5);
  }
}

// Effect decorations: the zone effect takes the decoration's display flags
// and angle and, with the offset flag, its offset from user word A's two
// signed halves; the model-and-effect kind puts the effect at the
// decoration plus user word A's three signed bytes.
TEST_F(DecoDrawTest, EffectDecorationsPlaceTheirEffects) {
  gmResStage = 4;
  place(4, stageEffectBank(165, 17));
  gmEffCommonLoadStart();
  ASSERT_TRUE(until([] { return gmEffCommonLoadStep() == 1; }));
  place(5, stageEffectBank(gmEffZoneRows[1]));
  gmEffStageSetup(1);
  ASSERT_TRUE(until([] { return gmEffZoneLoadStep() == 1 && gmEffBossLoadPoll() == 1; }));
  effectBanks = true;
  auto effectOf = [](const GM_OBJ_WORK* deco) -> GM_EFF_WORK* {
    for (GM_OBJ_WORK* o = gmObjList(); o; o = o->next)
      if (o != deco && o->kind == kGmEffKind && !(o->flags & kGmObjKill)) return reinterpret_cast<GM_EFF_WORK*>(o);
    return nullptr;
  };

  GM_DECO_DESC d = row(nullptr);
  d.kind = kGmDecoZoneEffect;
  d.model = 0;  // the effect column
  d.disp = 0x40000;
  d.angle = 0x2000;
  d.flags = kGmDecoEffOffset;
  d.userA = int32_t(0xFFF90005u);  // x 5, y -7
  GM_DECO_WORK* w = spawn(d);
  ASSERT_NE(w, nullptr);
  GM_EFF_WORK* e = effectOf(&w->obj);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->obj.dispFlags & 0x40000u, 0x40000u);
  EXPECT_EQ(e->obj.angle[2], 0x2000);
  GM_EFF_WORK probe{};
  probe.options = e->options;
  gmEffSetOffset(&probe, 5.0f, -7.0f, 0.0f);
  EXPECT_FLOAT_EQ(e->inst.offset.x, probe.inst.offset.x);
  EXPECT_FLOAT_EQ(e->inst.offset.y, probe.inst.offset.y);
  EXPECT_FLOAT_EQ(e->inst.offset.z, probe.inst.offset.z);
  e->obj.flags |= kGmObjKill;
  w->obj.flags |= kGmObjKill;
  for (int i = 0; i < 4; ++i) fullFrame();

  d = row(gmDecoDraw);
  d.kind = kGmDecoEffect;
  d.model2 = 1;  // the effect column
  d.flags = 0;
  d.userA = int32_t(0x00F00AFEu);  // x -2, y 10, z -16
  w = spawn(d, 300.0f, 200.0f);
  ASSERT_NE(w, nullptr);
  e = effectOf(&w->obj);
  ASSERT_NE(e, nullptr);
  EXPECT_FLOAT_EQ(e->obj.pos.x, w->obj.pos.x - 2.0f);
  EXPECT_FLOAT_EQ(e->obj.pos.y, w->obj.pos.y + 10.0f);
  EXPECT_FLOAT_EQ(e->obj.pos.z, w->obj.pos.z - 16.0f);
}

}  // namespace
}  // namespace gmtest
