// The maker logo's 3D scene as the sequencer enters it, without character
// or effect files (they count as settled): the stage environment it builds,
// the characters' run, the partner's jump, the reversal with the lead's
// trail, and a release that leaves nothing of the stage behind.
#include <gtest/gtest.h>

#include <cmath>

#include "framework/kyMatrixStack.h"
#include "framework/kyModel.h"
#include "framework/kyTexList.h"
#include "framework/kyTrail.h"
#include "frontend/boot/dmMakerLogo.h"
#include "frontend/boot/dmMakerLogoStage.h"
#include "frontend/dmFrontScenes.h"
#include "game/manager/play/gmGameCamera.h"
#include "game/objects/gmCamera.h"
#include "game/objects/gmDrawExec.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmEffInst.h"
#include "game/objects/gmObjServices.h"
#include "game/objects/gmObjSys.h"
#include "graphics/qxModelLink.h"
#include "tests/frontend/dmFrontTestSupport.h"
#include "tests/support/writers/media/ddsWriter.h"
#include "tests/support/writers/common/kybWriter.h"
#include "tests/support/writers/graphics/kyeWriter.h"
#include "tests/support/writers/graphics/modelWriter.h"
#include "tests/support/writers/graphics/nodeModel.h"
#include "tests/support/writers/graphics/plyCharSetWriter.h"
#include "tests/support/writers/media/txbWriter.h"

namespace fetest {
namespace {

class MakerStage : public FrontFrame {
 protected:
  void SetUp() override {
    FrontFrame::SetUp();
    DM_KIT_HOOKS hooks{};
    dmFrontKitHooksFill(&hooks);
    hooks.invitePending = [] { return 0; };
    dmKitSetHooks(hooks);
    // Model files are read as the program reads them (no device: the
    // render requests complete without one).
    qxModelLinkInstall();
    // The effect objects release their instances as the program's do.
    savedServices = gmObjServices();
    GM_OBJ_SERVICES s = savedServices;
    gmEffInstServicesFill(&s);
    gmObjServicesSet(s);
  }
  void TearDown() override {
    if (dmPreloadIface* p = dmPreloaderGet()) p->ReleaseAll();
    frameUntil([] { return dmPreloaderFind() == nullptr && dmMakerLogoGone(); }, 400);
    gmObjServicesSet(savedServices);
    kyModelHooksSet({});
    kyTexListHooksSet({});
    FrontFrame::TearDown();
  }
  void enterMakerLogo() {
    gsSeqState.current = &gsSeqTable[2];
    gsSeqState.currentNo = 2;
    gsSeqState.armed = 0;
    gsSeqState.pendingNo = -1;
    dmMakerLogo(nullptr);
  }
  GM_OBJ_SERVICES savedServices{};
  // The lead's and the partner's character files: models of three nodes and
  // enough motions for every number the scene asks for.
  void writeMakerCharacters() {
    const PlyCharSet set = plyCharSetWrite({.clipLengths = std::vector<float>(172, 10.0f), .lookOne = false});
    for (const char* who : {"ZEP", "VNT"}) {
      const std::string base = std::string("G_COM/PLY/") + who;
      writeFile(base + "_MDL.KYB", set[0]);
      writeFile(base + "_TEX.KYB", set[1]);
      writeFile(base + "_MTN.KYB", set[4]);
    }
  }
};

void expectDirection(const QX_VECTOR& v, float x, float y, float z) {
  const float n = std::sqrt(x * x + y * y + z * z);
  EXPECT_NEAR(v.x, x / n, 1e-5f);
  EXPECT_NEAR(v.y, y / n, 1e-5f);
  EXPECT_NEAR(v.z, z / n, 1e-5f);
}

TEST_F(MakerStage, BuildsItsStageAndDrivesItsCharacters) {
  enterMakerLogo();
  ASSERT_TRUE(frameUntil([] { return dmMakerLogoCounter() == 0; }, 600));
  // The environment.
  ASSERT_NE(gmObjSysTask(), nullptr);
  EXPECT_EQ(gmObjSys.viewW, int16_t(float(gmCameraPixelView.w) * 0.29972595f));
  EXPECT_EQ(gmObjSys.viewH, int16_t(float(gmCameraPixelView.h) * 0.29972595f));
  EXPECT_EQ(gmObjSys.resCount, 5);
  EXPECT_EQ(gmObjSys.sysFlags & 0x410008u, 0x410008u);
  EXPECT_FLOAT_EQ(dmMakerLogoScaleXyz[0], 8.5333338f);
  EXPECT_EQ(dmMakerLightScaleXyz[2], std::nextafter(15.0f / 128.0f, 0.0f));
  EXPECT_EQ(gmDrawState.lightMask & 0x3u, 0x3u);
  const QX_LIGHT& l0 = gmDrawState.lights[0].light;
  const QX_LIGHT& l1 = gmDrawState.lights[1].light;
  EXPECT_FLOAT_EQ(l0.color.b, 0.9f);
  EXPECT_FLOAT_EQ(l1.color.g, 1.2f);
  expectDirection(l0.vec, 1.0f, -1.2f, -0.8f);
  expectDirection(l1.vec, -1.0f, 0.0f, -3.4f);
  const GM_CAMERA* c = gmCameraGet(0);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(gmObjSys.camIndex, 0);
  EXPECT_FLOAT_EQ(c->orthoScale, 0.75f);
  EXPECT_FLOAT_EQ(c->offset.z, 1000.0f);
  EXPECT_FLOAT_EQ(c->nearZ, 1.0f);
  EXPECT_FLOAT_EQ(c->farZ, 60000.0f);
  EXPECT_FLOAT_EQ(c->eye.z, 200.0f);
  EXPECT_TRUE(dmMakerTrailProgramExists());

  // The run, the jump over counters 7 to 15, the reversal at 33.
  ASSERT_NE(dmMakerLead(), nullptr);
  ASSERT_NE(dmMakerPartner(), nullptr);
  ASSERT_NE(dmMakerCompanion(), nullptr);
  float jumpY[kDmMakerJumpFrames + 2] = {};
  float leadX32 = 0.0f, leadX33 = 0.0f;
  while (dmMakerLogoCounter() >= 0 && dmMakerLogoCounter() < 34) {
    frame();
    const int32_t k = dmMakerLogoCounter();
    const GM_OBJ_WORK* p = dmMakerPartner();
    if (k >= 7 && k <= 16 && p) jumpY[k - 7] = p->pos.y;
    if (k == 32 && dmMakerLead()) leadX32 = dmMakerLead()->pos.x;
    if (k == 33 && dmMakerLead()) leadX33 = dmMakerLead()->pos.x;
  }
  // The partner's y after the frames of counters 7 to 15: the table's nine
  // values; at 16 it is back on the ground.
  for (int k = 0; k < kDmMakerJumpFrames; ++k) EXPECT_FLOAT_EQ(jumpY[k], dmMakerJumpY[k]) << k;
  EXPECT_FLOAT_EQ(jumpY[kDmMakerJumpFrames], 0.0f);
  EXPECT_FLOAT_EQ(leadX32, 480.0f - 33.0f * 106.0f);
  // Placed at -480 on counter 33, and its first +120 step in that frame.
  EXPECT_FLOAT_EQ(leadX33, -480.0f + 120.0f);
  EXPECT_EQ(dmMakerCompanion(), nullptr);
  EXPECT_GE(kyTrailLiveCount(), 1);
  EXPECT_FLOAT_EQ(dmMakerLead()->drawOffsetPrev.y, 98.0f);

  // Run ends: the characters go; the product logo's set takes the stage down.
  ASSERT_TRUE(frameUntil([] { return gsSeqState.armed != 0; }, 600));
  EXPECT_EQ(dmMakerLead(), nullptr);
  EXPECT_EQ(dmMakerPartner(), nullptr);
  dmPreloaderGet()->StartSet(10);
  ASSERT_TRUE(frameUntil([] { return dmMakerLogoGone() != 0; }, 300));
  EXPECT_EQ(gmObjSysTask(), nullptr);
  EXPECT_EQ(gmObjList(), nullptr);
  EXPECT_EQ(gmCameraGet(0), nullptr);
  EXPECT_EQ(kyTrailLiveCount(), 0);
}

// The common effect archive: entries 165, 183 and 185 are texture archives
// (their bundles of 3, 1 and 2 textures); with effects, entries 55, 56, 120
// and 130 are effect data and 168, 169 and 172 models; the rest filler.
std::vector<uint8_t> makerEffectArchive(bool effects = false) {
  KybArchive a;
  for (int i = 0; i < 186; ++i) {
    const int textures = i == 165 ? 3 : i == 183 ? 1 : i == 185 ? 2 : 0;
    const bool kye = effects && (i == 55 || i == 56 || i == 120 || i == 130);
    const bool model = effects && (i == 168 || i == 169 || i == 172);
    if (kye) {
      a.members.push_back({.name = "E" + std::to_string(i) + ".KYE",
                           .data = kyeWrite({kyeEmitter(0, {.rate = 1}).child(kyeBillboardGroup(30.0f))})});
      continue;
    }
    if (model) {
      a.members.push_back({.name = "E" + std::to_string(i) + ".QZ", .data = modelWrite(modelSampleDesc())});
      continue;
    }
    if (!textures) {
      a.members.push_back({.name = "E" + std::to_string(i) + ".BIN", .data = {0, 0, 0, 0}});
      continue;
    }
    TxbDesc b;
    KybArchive nested;
    for (int t = 0; t < textures; ++t) {
      const std::string name = "T" + std::to_string(t) + ".DDS";
      b.textures.push_back({.name = name});
      nested.members.push_back({.name = name, .data = ddsWrite({})});
    }
    nested.members.push_back({.name = "LIST.TXB", .data = txbWrite(b)});
    a.members.push_back({.name = "E" + std::to_string(i) + ".KYB", .data = kybWrite(nested)});
  }
  return kybWrite(a);
}

// With the effect archive the lead's trail takes the last texture of the
// first list; its shape is the scene's.
TEST_F(MakerStage, TheLeadsTrailUsesTheEffectTextures) {
  writeFile("G_COM/EFF/VI2_EFF_CMN.KYB", makerEffectArchive());
  enterMakerLogo();
  ASSERT_TRUE(frameUntil([] { return dmMakerLogoCounter() == 33; }, 900));
  const KY_TRAIL* t = kyTrailFind(0);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->group, kDmMakerTrailGroup);
  EXPECT_EQ(t->desc.texIndex, 2);
  EXPECT_FLOAT_EQ(t->desc.colorNew[0], 0.6f);
  EXPECT_FLOAT_EQ(t->desc.colorNew[3], 1.0f);
  EXPECT_FLOAT_EQ(t->desc.colorOld[3], 0.0f);
  EXPECT_FLOAT_EQ(t->desc.widthNew, 88.0f);
  EXPECT_FLOAT_EQ(t->desc.widthOld, 88.0f);
  EXPECT_EQ(t->desc.pointLimit, 63);
  EXPECT_EQ(t->desc.blendPreset, 2);
  // The scene runs out; the product logo's set releases the textures too.
  ASSERT_TRUE(frameUntil([] { return gsSeqState.armed != 0; }, 600));
  dmPreloaderGet()->StartSet(10);
  ASSERT_TRUE(frameUntil([] { return dmMakerLogoGone() != 0; }, 300));
}

struct EffectRowCase {
  int32_t row;
  int32_t options;
  float offsetY;  // as the instance holds it (option bit 0x1: y negated)
  uint16_t angle;
  float scale;    // the row's
  bool model;
};

void expectEffectRow(const GM_OBJ_WORK* character, const EffectRowCase& c) {
  SCOPED_TRACE(c.row);
  ASSERT_NE(character, nullptr);
  const GM_OBJ_WORK* o = dmMakerEffectOf(character);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(dmMakerEffectRow(o), c.row);
  const auto* e = reinterpret_cast<const GM_EFF_WORK*>(o);
  EXPECT_EQ(e->options, c.options);
  EXPECT_EQ(e->mode, 0);
  EXPECT_FLOAT_EQ(e->inst.offset.x, 0.0f);
  EXPECT_FLOAT_EQ(e->inst.offset.y, c.offsetY);
  EXPECT_FLOAT_EQ(e->inst.offset.z, 0.0f);
  EXPECT_EQ(e->inst.angle[2], c.angle);
  EXPECT_FLOAT_EQ(o->scale.x, 2.0f * (128.0f / 15.0f) * c.scale);
  EXPECT_FLOAT_EQ(o->scale.z, 2.0f * (128.0f / 15.0f) * c.scale);
  EXPECT_NE(e->inst.effect, nullptr);   // its effect data was attached
  EXPECT_NE(e->inst.texList, nullptr);  // every row has a texture list
  EXPECT_NE(e->inst.texArchive, nullptr);
  EXPECT_EQ(e->inst.effModel != nullptr, c.model);
  EXPECT_EQ(o->pos.x, character->pos.x);
  EXPECT_EQ(o->pos.y, character->pos.y);
}

int liveEffectObjects() {
  int n = 0;
  for (const GM_OBJ_WORK* o = gmObjList(); o; o = o->next)
    if (dmMakerEffectRow(o) >= 0 && !(o->flags & (kGmObjKill | kGmObjKillNext))) ++n;
  return n;
}

// The effect objects the scene hangs on its characters, row by row, one per
// character at a time; the partner's node 2 from its reversal on; and a
// release that waits for the effect objects before it gives their lists and
// models back.
TEST_F(MakerStage, HangsTheEffectRowsOnItsCharacters) {
  writeFile("G_COM/EFF/VI2_EFF_CMN.KYB", makerEffectArchive(true));
  writeMakerCharacters();
  enterMakerLogo();
  ASSERT_TRUE(frameUntil([] { return dmMakerLogoCounter() == 1; }, 900));
  expectEffectRow(dmMakerLead(), {0, 55, 1.5625f, 0x155, 1.0f, true});
  expectEffectRow(dmMakerPartner(), {2, 19, -60.0f, 0, 0.3125f, false});
  KY_MATRIX node2;
  EXPECT_EQ(dmMakerPartnerNode2(&node2), 0);

  // The jump and the landing hang row 2 again, in place of the one it had.
  ASSERT_TRUE(frameUntil([] { return dmMakerLogoCounter() == 18; }, 60));
  expectEffectRow(dmMakerPartner(), {2, 19, -60.0f, 0, 0.3125f, false});
  EXPECT_EQ(liveEffectObjects(), 2);

  // The reversal.
  ASSERT_TRUE(frameUntil([] { return dmMakerLogoCounter() == 35; }, 60));
  expectEffectRow(dmMakerLead(), {1, 55, 1.5625f, 0xfeab, 1.0f, true});
  expectEffectRow(dmMakerPartner(), {3, 55, -3.0f, 0, 1.0f, true});
  EXPECT_EQ(liveEffectObjects(), 2);
  // The partner's node hook (the device is absent here, so its model
  // record has no nodes: the hook is run on a chain of four nodes instead):
  // node 2 of the pose on top of the current matrix.
  GM_MODEL* m = dmMakerPartner()->model;
  ASSERT_NE(m, nullptr);
  ASSERT_NE(m->preDrawCb, nullptr);
  NodeModel chain = nodeModelMake(4, {-1, 0, 1, 2});
  const float steps[4][3] = {{1, 0, 0}, {0, 2, 0}, {0, 0, 3}, {4, 0, 0}};
  for (int i = 0; i < 4; ++i)
    for (int k = 0; k < 3; ++k) chain.nodes[i].translation[k] = steps[i][k];
  KY_MATRIX base;
  qxMatrixIdentity(&base);
  qxMatrixTranslate(&base, &base, 10.0f, 0.0f, 0.0f);
  kyMatrixPush(&base);
  m->preDrawCb(nullptr, chain.obj, m->preDrawArg);
  kyMatrixPop();
  ASSERT_EQ(dmMakerPartnerNode2(&node2), 1);
  EXPECT_FLOAT_EQ(node2.m[12], 11.0f);
  EXPECT_FLOAT_EQ(node2.m[13], 2.0f);
  EXPECT_FLOAT_EQ(node2.m[14], 3.0f);

  ASSERT_TRUE(frameUntil([] { return gsSeqState.armed != 0; }, 600));
  EXPECT_EQ(liveEffectObjects(), 0);
  dmPreloaderGet()->StartSet(10);
  ASSERT_TRUE(frameUntil([] { return dmMakerLogoGone() != 0; }, 300));
  EXPECT_EQ(gmObjList(), nullptr);
}

// Kind 14 loaded and dropped again before the scene ran.
TEST_F(MakerStage, ReleasedBeforeItsSceneRanLeavesNoStageBehind) {
  dmPreloadIface* p = dmPreloaderGet();
  ASSERT_NE(p, nullptr);
  p->StartSet(kDmMakerLogoPreloadSet);
  ASSERT_TRUE(frameUntil([p] { return p->IsSetReady(kDmMakerLogoPreloadSet) != 0; }, 600));
  EXPECT_TRUE(dmMakerStageBuilt());
  EXPECT_TRUE(dmMakerTrailProgramExists());
  // The preloader finishes the set's loads first (as the scene's run does).
  for (int n = 0; n < 4; ++n) frame();
  p->StartSet(10);
  ASSERT_TRUE(frameUntil([] { return dmMakerLogoGone() != 0; }, 300));
  EXPECT_FALSE(dmMakerStageBuilt());
  EXPECT_FALSE(dmMakerTrailProgramExists());
  EXPECT_EQ(gmObjSysTask(), nullptr);
  EXPECT_EQ(gmObjList(), nullptr);
  EXPECT_EQ(gmCameraGet(0), nullptr);
  EXPECT_EQ(kyTrailLiveCount(), 0);
}

}  // namespace
}  // namespace fetest
