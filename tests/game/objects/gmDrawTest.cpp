// Object drawing on the recording device: placement, animation steps, the
// colour family, the recorded commands and their contexts, the default
// camera, the stage lights and the key order of the frame draw task.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "framework/kyDraw.h"
#include "framework/kyFileNames.h"
#include "framework/kyModel.h"
#include "framework/kyMotion.h"
#include "framework/kyRenderTarget.h"
#include "framework/kyScreen.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmDrawExec.h"
#include "game/objects/gmSnm.h"
#include "framework/kyHeap_local.h"
#include "graphics/qxModelFormat.h"
#include "graphics/qxMotion.h"
#include "graphics/qxObject.h"
#include "game/objects/gmModel.h"
#include "game/objects/gmResTable.h"
#include "graphics/qxDevice.h"
#include "graphics/qxLight.h"
#include "graphics/qxMath.h"
#include "graphics/qxMeshSetup.h"
#include "platform/plDebug.h"
#include "tests/support/harness/erResourceHarness.h"
#include "tests/support/worlds/gmTestObject.h"
#include "tests/support/writers/common/kybWriter.h"
#include "tests/support/writers/graphics/modelWriter.h"
#include "tests/support/writers/graphics/motionWriter.h"
#include "tests/support/writers/common/regionBytes.h"
#include "tests/ui/dmLayoutTestSupport.h"
#include "ui/dmLayout.h"

namespace gmtest {
namespace {

enum : int32_t { kDrawModelEntry = 0, kDrawMotionEntry = 1, kEmptyMotionEntry = 2 };
constexpr uint32_t kKey = 3;

struct Recorded {
  uint32_t key;
  int32_t type;
  GM_DRAW_CONTEXT ctx;
  KY_MATRIX matrix;
  float frame;
};
std::vector<Recorded> gRecorded;

void recordCmd(const KY_DRAW_CMD* cmd, uint32_t, uint32_t) {
  Recorded r{cmd->key, cmd->handler, {}, {}, 0.0f};
  if (cmd->handler != kGmCmdCamera && cmd->handler != kGmCmdCallback) {
    const auto* c = static_cast<const GM_MODEL_CMD*>(cmd->data);
    r.ctx = c->ctx;
    r.matrix = c->matrix;
    r.frame = c->frame;
  }
  gRecorded.push_back(r);
}

class DrawTest : public uitest::ResourceHarness {
 protected:
  void SetUp() override {
    ResourceHarness::SetUp();
    kyModelRequestsInstall();
    testServicesInstall();
    gmObjSysCreate(960, 720, 4, 0xEFFB, 0.0f, 100.0f);
    gmDrawStateReset();
    ASSERT_NE(gmResTableCreate(16), nullptr);
    auto motion = [](float end) { return modelWrite({.chunks = {motionChunk(MotionDesc{.start = 0, .end = end})}}); };
    archive = relocated(kybWrite({.members = {{.name = "MODEL.QZ", .data = modelWrite(modelSampleDesc())},
                                               {.name = "RUN.MOT", .data = motion(20)},
                                               {.name = "NONE.MOT", .data = motion(0)}}}));
    gRecorded.clear();
  }
  void TearDown() override {
    if (model.modelObj) {
      gmModelReleaseStart(&model);
      for (int i = 0; i < 6 && !gmModelReleaseData(&model); ++i) frame();
      gmModelReleaseAnims(&model);
    }
    kyDrawHandlerSet(nullptr);
    kyDrawSortedHandlerSet(nullptr);
    gmObjSysKillAll();
    for (int i = 0; i < 20 && gmObjSysTask(); ++i) frame();
    gmObjServicesSet({});
    blocks.clear();
    ResourceHarness::TearDown();
  }
  KY_ARCHIVE* relocated(const std::vector<uint8_t>& bytes) {
    blocks.push_back(std::make_unique<RegionBytes>(bytes));
    RegionBytes& r = *blocks.back();
    EXPECT_TRUE(gmKybPrepare(r.as<KY_ARCHIVE>(), r.size()));
    return r.as<KY_ARCHIVE>();
  }
  // The model built, with the motion of entry `motionEntry` bound (-1: none).
  void build(int32_t motionEntry) {
    gmModelInit(&model, nullptr, kDrawModelEntry, archive, nullptr, 0, 0, 0);
    for (int i = 0; i < 6 && !gmModelPoll(&model); ++i) frame();
    ASSERT_TRUE(gmModelPoll(&model));
    model.drawKey = kKey;
    if (motionEntry >= 0) {
      gmModelLoadMotion(archive, &model, 0, 1, nullptr, nullptr, motionEntry, 8, 4);
      ASSERT_NE(model.motion, nullptr);
      obj.model = &model;
      gmObjSetMotion(&obj, 0);
    }
  }
  // Draws the model once and returns the commands it recorded.
  std::vector<Recorded> draw(uint32_t* disp) {
    gRecorded.clear();
    gmModelDraw(&pos, &model, angles, &scale, disp);
    kyDrawListSwap();
    kyDrawListAcquire();
    kyDrawHandlerSet(recordCmd);
    kyDrawExecute(kKey, 0, 0);
    kyDrawExecute(kGmOutlineKey, 0, 0);
    kyDrawHandlerSet(gmDrawDispatch);
    return gRecorded;
  }

  std::vector<std::unique_ptr<RegionBytes>> blocks;
  KY_ARCHIVE* archive = nullptr;
  GM_MODEL model{};
  GM_OBJ_WORK obj{};
  GM_VEC3 pos{10.0f, 20.0f, 30.0f};
  uint16_t angles[3] = {0x1000, 0x2000, 0x3000};
  GM_VEC3 scale{1.0f, 2.0f, 3.0f};
};

void expectMatrix(const KY_MATRIX& a, const KY_MATRIX& b) {
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(a.m[i], b.m[i], 1e-4f) << "element " << i;
}

TEST(DrawPlacement, DisplayBitsShapeTheMatrix) {
  gmObjSys = {};
  for (int i = 0; i < 3; ++i) gmObjSys.viewScale[i] = gmObjSys.axisScale[i] = 1.0f;
  gmObjSys.axisScale[0] = gmObjSys.axisScale[1] = gmObjSys.axisScale[2] = 3.2f;
  GM_MODEL m{};
  qxMatrixRotationZ(&m.localMatrix, 0x800);
  qxMatrixTranslation(&m.postMatrix, 1.0f, 2.0f, 3.0f);
  const GM_VEC3 p{10.0f, 20.0f, 30.0f};
  const GM_VEC3 s{1.0f, 2.0f, 3.0f};
  const uint16_t a[3] = {0x1000, 0x2000, 0x3000};
  struct Case {
    uint32_t flags;
    float y;
    QX_ANGLE ax, az, facing;  // facing about y (0: none); -1: half turn about x and y
    float sx;                 // scale x
  } cases[] = {
      {0, -20.0f, QX_ANGLE(0xF000), QX_ANGLE(0xD000), 0x4000, 3.2f},
      {0x1, -20.0f, QX_ANGLE(0xF000), QX_ANGLE(0xD000), 0xC000, 3.2f},
      {0x200000, 20.0f, 0x1000, 0x3000, 0x4000, 3.2f},
      {0x4000000 | 0x3, -20.0f, QX_ANGLE(0xF000), QX_ANGLE(0xD000), -1, 3.2f},
      {0x10000, -20.0f, QX_ANGLE(0xF000), QX_ANGLE(0xD000), 0x4000, 3.2f},
      {0x100000, -20.0f, QX_ANGLE(0xF000), QX_ANGLE(0xD000), 0x4000, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    KY_MATRIX want, got;
    qxMatrixTranslation(&want, 10.0f, c.y, 30.0f);
    qxMatrixRotateXYZ(&want, &want, c.ax, 0x2000, c.az);
    if (c.facing == -1) {
      qxMatrixRotateX(&want, &want, 0x8000);
      qxMatrixRotateY(&want, &want, 0x8000);
    } else {
      qxMatrixRotateY(&want, &want, c.facing);
    }
    const bool noScale = c.flags & 0x10000;
    const float k = c.sx == 1.0f ? 1.0f : 3.2f;
    qxMatrixScale(&want, &want, noScale ? k : k, noScale ? k : 2.0f * k, noScale ? k : 3.0f * k);
    gmModelPlacement(&got, &p, &m, a, &s, c.flags);
    expectMatrix(got, want);
  }
  // No translation, and the local matrix outermost, the post matrix innermost.
  KY_MATRIX bare, got, want;
  gmModelPlacement(&bare, &p, &m, a, &s, 0x2000);
  EXPECT_EQ(bare.m[12], 0.0f);
  EXPECT_EQ(bare.m[13], 0.0f);
  gmModelPlacement(&got, &p, &m, a, &s, 0x2000 | 0x800000 | 0x1000000);
  qxMatrixMultiply(&want, &m.localMatrix, &bare);
  qxMatrixMultiply(&want, &want, &m.postMatrix);
  expectMatrix(got, want);
  // The view scale multiplies the translation and the scale unless 0x80000.
  gmObjSys.viewScale[0] = 2.0f;
  gmModelPlacement(&got, &p, &m, nullptr, nullptr, 0x400000 | 0x100000);
  EXPECT_FLOAT_EQ(got.m[12], 20.0f);
  EXPECT_FLOAT_EQ(got.m[0], 2.0f);
  gmModelPlacement(&got, &p, &m, nullptr, nullptr, 0x400000 | 0x100000 | 0x80000);
  EXPECT_FLOAT_EQ(got.m[12], 10.0f);
  EXPECT_FLOAT_EQ(got.m[0], 1.0f);
  gmObjSys = {};
}

TEST_F(DrawTest, ModelsWithoutMotionRecordStaticCommandsAndTheOutlinePass) {
  ASSERT_NO_FATAL_FAILURE(build(-1));
  model.drawFlagsB = 0x2;
  uint32_t disp = 0;
  auto cmds = draw(&disp);
  ASSERT_EQ(cmds.size(), 1u);
  EXPECT_EQ(cmds[0].type, kGmCmdModelStatic);
  EXPECT_EQ(cmds[0].ctx.flags & kGmCtxShadeB, 0u);
  model.flags |= kGmModelNoNormalPass | kGmModelOutline | kGmModelTranslucentPre;
  model.matOverride[0][3] = 0.5f;
  model.flags |= kGmModelMatOverride;
  cmds = draw(&disp);
  ASSERT_EQ(cmds.size(), 1u);
  EXPECT_EQ(cmds[0].key, kGmOutlineKey);
  EXPECT_EQ(cmds[0].ctx.flagsA, 0x8A0u);
  EXPECT_EQ(cmds[0].ctx.flagsB, 22u);
  EXPECT_EQ(cmds[0].ctx.flags & kGmCtxTranslucentPre, 0u);
  model.drawFlagsB = 0;
  model.flags &= ~kGmModelNoNormalPass;
  cmds = draw(&disp);
  ASSERT_EQ(cmds.size(), 2u);
  EXPECT_NE(cmds[0].ctx.flags & kGmCtxTranslucentPre, 0u);
  EXPECT_EQ(cmds[1].ctx.flagsB, 20u);
}

TEST_F(DrawTest, ALoopingMotionWrapsAndReportsOnce) {
  ASSERT_NO_FATAL_FAILURE(build(kDrawMotionEntry));
  model.motionSpeed[0] = 50.0f;  // 2.5 lengths of 20 frames
  uint32_t disp = kGmDispLoop;
  const auto cmds = draw(&disp);
  EXPECT_FLOAT_EQ(model.motionFrame[0], 10.0f);
  EXPECT_EQ(disp & kGmDispEnded, kGmDispEnded);
  ASSERT_EQ(cmds.size(), 1u);
  EXPECT_EQ(cmds[0].type, kGmCmdModelFrame);
  EXPECT_FLOAT_EQ(cmds[0].frame, 10.0f);
  // Without the loop bit the frame is held at length - 1.
  disp = 0;
  draw(&disp);
  EXPECT_FLOAT_EQ(model.motionFrame[0], 19.0f);
  EXPECT_NE(disp & kGmDispEnded, 0u);
  // Held: nothing advances and the reported bit stays.
  model.motionFrame[0] = 3.0f;
  disp = kGmDispLoop | kGmDispHeld | kGmDispEnded;
  draw(&disp);
  EXPECT_FLOAT_EQ(model.motionFrame[0], 3.0f);
  EXPECT_NE(disp & kGmDispEnded, 0u);
}

TEST_F(DrawTest, ALoopOfLengthZeroKeepsFrameZeroAndEndsEachDraw) {
  ASSERT_NO_FATAL_FAILURE(build(kEmptyMotionEntry));
  for (int i = 0; i < 2; ++i) {
    uint32_t disp = kGmDispLoop;
    draw(&disp);
    EXPECT_EQ(model.motionFrame[0], 0.0f);
    EXPECT_NE(disp & kGmDispEnded, 0u);
  }
}

// A motion that cannot be played counts as played to its end, so a state
// waiting on display bit 0x8 moves on: a model drawn without motions, or
// with an archive that lacks the motion, reports the end at its next draw,
// looping or not; an object whose model is never drawn has it at once. A
// motion that can be played still runs its length.
TEST_F(DrawTest, AMotionThatCannotBePlayedCountsAsEndedAtTheNextDraw) {
  const struct {
    const char* name;
    int32_t bound;  // motion entry bound (-1: none)
    uint32_t motion;
    uint32_t loop;
    bool ended;
  } cases[] = {
      {"no motions", -1, 0, 0, true},
      {"no motions, looping", -1, 0, kGmDispLoop, true},
      {"a motion the archive lacks", kDrawMotionEntry, 5, 0, true},
      {"a motion of another bank", kDrawMotionEntry, 0x10000, 0, true},
      {"a motion the archive has", kDrawMotionEntry, 0, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    model = GM_MODEL{};
    ASSERT_NO_FATAL_FAILURE(build(c.bound));
    obj.model = &model;
    obj.dispFlags = kGmDispEnded;
    gmObjSetMotion(&obj, c.motion);
    obj.dispFlags |= c.loop;
    EXPECT_EQ(obj.dispFlags & kGmDispEnded, 0u);  // not before the draw
    draw(&obj.dispFlags);
    EXPECT_EQ((obj.dispFlags & kGmDispEnded) != 0, c.ended);
    draw(&obj.dispFlags);
    EXPECT_EQ((obj.dispFlags & kGmDispEnded) != 0, c.ended);
    // A motion set that can be played ends the fallback.
    if (c.bound >= 0 && c.ended) {
      gmObjSetMotion(&obj, 0);
      draw(&obj.dispFlags);
      EXPECT_EQ(obj.dispFlags & kGmDispEnded, 0u);
    }
    gmModelReleaseStart(&model);
    for (int i = 0; i < 6 && !gmModelReleaseData(&model); ++i) frame();
    gmModelReleaseAnims(&model);
  }
  model = GM_MODEL{};
  // Never drawn: no model, or one whose file never built, has the end at
  // once; an effect object reports its own end.
  GM_OBJ_WORK bare{};
  gmObjSetMotion(&bare, 3);
  EXPECT_NE(bare.dispFlags & kGmDispEnded, 0u);
  GM_MODEL unbuilt{};
  gmModelInit(&unbuilt, nullptr, 0, nullptr, nullptr, 0, 0, 0);
  ASSERT_EQ(unbuilt.neverBuilt, 1);
  bare = GM_OBJ_WORK{};
  bare.model = &unbuilt;
  gmObjSetMotion(&bare, 3);
  EXPECT_NE(bare.dispFlags & kGmDispEnded, 0u);
  bare.dispFlags = 0;
  bare.effect = reinterpret_cast<GM_EFF_INST*>(&unbuilt);  // only its presence is read
  gmObjSetMotion(&bare, 3);
  EXPECT_EQ(bare.dispFlags & kGmDispEnded, 0u);
}

// Why a motion counts as ended is said once for each missing motion of the
// archive that lacks it (by its file, or by none when the block is no kept
// file's), or once for the empty slot its motions were to come from, however
// many models and motion sets meet it.
TEST_F(DrawTest, AMissingMotionIsSaidOnceNamingWhereItWasToComeFrom) {
  ASSERT_NO_FATAL_FAILURE(build(-1));
  obj.model = &model;
  GM_RES_SLOT* empty = gmResSlot(7);
  ASSERT_NE(empty, nullptr);
  gmModelLoadMotion(nullptr, &model, 0, 1, empty, nullptr, 0, 8, 4);
  EXPECT_EQ(model.motion, nullptr);
  plDebugCaptureBegin();
  for (uint32_t m = 0; m < 3; ++m) gmObjSetMotion(&obj, m);
  std::string said = plDebugCaptureEnd();
  EXPECT_EQ(said,
            "motion: refused the motion archive of resource slot 7: it did not load; the motions of its models "
            "count as played to their end\n");

  static const char kPath[] = "G_TEST/SHORT_MTN.KYB";
  GM_MODEL shortModel{};
  gmModelInit(&shortModel, nullptr, kDrawModelEntry, archive, nullptr, 0, 0, 0);
  for (int i = 0; i < 6 && !gmModelPoll(&shortModel); ++i) frame();
  ASSERT_TRUE(gmModelPoll(&shortModel));
  gmModelLoadMotion(archive, &shortModel, 0, 1, nullptr, nullptr, kDrawMotionEntry, 8, 4);
  ASSERT_NE(shortModel.motionData[0], nullptr);
  kyFileNoteKept(shortModel.motionData[0], shortModel.motionSize[0], kPath);
  GM_OBJ_WORK other{};
  other.model = &shortModel;
  plDebugCaptureBegin();
  for (int round = 0; round < 3; ++round)
    for (uint32_t m = 4; m < 7; ++m) gmObjSetMotion(&other, m);
  said = plDebugCaptureEnd();
  kyFileNoteGone(shortModel.motionData[0]);
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 3) << said;
  for (uint32_t m = 4; m < 7; ++m)
    EXPECT_NE(said.find("motion: refused G_TEST/SHORT_MTN.KYB: it has no motion " + std::to_string(m) + " in bank 0"),
              std::string::npos)
        << said;
  // The same archive no kept file holds: a motion asked for every frame is
  // still said once.
  plDebugCaptureBegin();
  for (int round = 0; round < 3; ++round) gmObjSetMotion(&other, 7);
  said = plDebugCaptureEnd();
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  gmModelReleaseStart(&shortModel);
  for (int i = 0; i < 6 && !gmModelReleaseData(&shortModel); ++i) frame();
  gmModelReleaseAnims(&shortModel);
}

TEST_F(DrawTest, ABlendRecordsBlendedDrawsUntilSlotZeroIsAlone) {
  ASSERT_NO_FATAL_FAILURE(build(kDrawMotionEntry));
  gmModelBlendMotion(&model, 0);
  model.blendStep = 0.25f;
  const float want[] = {0.75f, 0.5f, 0.25f};
  for (float w : want) {
    uint32_t disp = kGmDispLoop;
    const auto cmds = draw(&disp);
    EXPECT_FLOAT_EQ(model.blend, w);
    ASSERT_EQ(cmds.size(), 1u);
    EXPECT_EQ(cmds[0].type, kGmCmdModelPosed);
    EXPECT_NE(cmds[0].ctx.flags & kGmCtxShadeB, 0u);
  }
  uint32_t disp = kGmDispLoop;
  const auto cmds = draw(&disp);
  EXPECT_EQ(model.blend, 0.0f);
  EXPECT_EQ(model.flags & kGmModelBlending, 0u);
  ASSERT_EQ(cmds.size(), 1u);
  EXPECT_EQ(cmds[0].type, kGmCmdModelFrame);
}

TEST_F(DrawTest, ColourSettersLastOneDrawAndAStoppedFrameRepeatsTheLast) {
  ASSERT_NO_FATAL_FAILURE(build(-1));
  model.flags |= kGmModelColor;
  const float half[4] = {0.5f, 0.5f, 0.5f, 1.0f};
  gmModelSetColor(&model, half);
  gmModelSetColor(&model, half);
  uint32_t disp = 0;
  auto cmds = draw(&disp);
  ASSERT_EQ(cmds.size(), 1u);
  EXPECT_FLOAT_EQ(cmds[0].ctx.color[0], 0.25f);
  EXPECT_NE(cmds[0].ctx.flags & kGmCtxColor, 0u);
  EXPECT_FLOAT_EQ(model.colorMul[0], 1.0f);
  EXPECT_EQ(model.flags & kGmModelColorSet, 0u);
  const float adds[2][4] = {{0.1f, 0.1f, 0.1f, 0.1f}, {0.2f, 0.2f, 0.2f, 0.2f}};
  gmModelSetMatAdd(&model, adds);
  gmModelSetMatAdd(&model, adds);
  EXPECT_FLOAT_EQ(model.matAdd[1][0], 0.4f);
  gmModelSetColor(&model, half);
  draw(&disp);
  // The stopped frame draws with what the last frame drew.
  gmObjSys.sysFlags |= kGmSysStop;
  cmds = draw(&disp);
  gmObjSys.sysFlags &= ~kGmSysStop;
  ASSERT_EQ(cmds.size(), 1u);
  EXPECT_FLOAT_EQ(cmds[0].ctx.color[0], 0.5f);
  cmds = draw(&disp);
  EXPECT_FLOAT_EQ(cmds[0].ctx.color[0], 1.0f);
}

TEST_F(DrawTest, CallbackValuesLastOneDrawAndANodeHookSeesThePose) {
  ASSERT_NO_FATAL_FAILURE(build(kDrawMotionEntry));
  static int calls;
  calls = 0;
  model.preDrawCb = [](KY_MOTION* m, QX_OBJECT* o, void* arg) {
    ++calls;
    EXPECT_NE(m, nullptr);
    EXPECT_NE(o, nullptr);
    EXPECT_EQ(arg, &calls);
  };
  model.preDrawArg = &calls;
  model.drawCbArg = &calls;
  uint32_t disp = kGmDispHidden;
  const auto cmds = draw(&disp);
  EXPECT_TRUE(cmds.empty());
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(model.drawCbArg, nullptr);
  EXPECT_NE(model.preDrawCb, nullptr);
}

TEST_F(DrawTest, TrackedNodesHoldTheirWorldMatrixAfterADraw) {
  ASSERT_NO_FATAL_FAILURE(build(kDrawMotionEntry));
  obj.model = &model;
  const int32_t heapBefore = kyHeapBlocksInUse();
  GM_SNM_SYS snm{};
  gmSnmRelease(&snm);  // never set up: nothing happens
  gmSnmInit(&snm, &obj, 2);
  EXPECT_EQ(kyHeapBlocksInUse(), heapBefore + 1);
  const KY_MATRIX* a = gmSnmNode(&snm, 1);
  EXPECT_EQ(gmSnmNode(&snm, 1), a);
  EXPECT_EQ(snm.table.count, 1);
  const KY_MATRIX* outside = gmSnmNode(&snm, 7);  // the model has fewer nodes
  EXPECT_EQ(gmSnmNode(&snm, 32), gmSnmNode(&snm, -1));  // no room left, and never negative
  EXPECT_NE(gmSnmNode(&snm, 3), outside);  // beyond the capacity: refused
  EXPECT_EQ(snm.table.count, 2);
  uint32_t disp = kGmDispLoop;
  draw(&disp);
  KY_MATRIX placement, want;
  gmModelPlacement(&placement, &pos, &model, angles, &scale, kGmDispLoop);
  qxObjectCalcNodeMatrixTRS(&want, model.modelObj, 1, model.motion->finalPose, &placement);
  expectMatrix(*a, want);
  const KY_MATRIX zero{};
  expectMatrix(*outside, zero);
  gmSnmRelease(&snm);
  EXPECT_EQ(model.preDrawCb, nullptr);
  EXPECT_EQ(kyHeapBlocksInUse(), heapBefore);
  gmSnmRelease(&snm);
  EXPECT_EQ(kyHeapBlocksInUse(), heapBefore);
}

// Models have more than 32 nodes: a node past 31 is tracked like any other.
TEST_F(DrawTest, NodeTrackerTakesNodesPastThirtyOne) {
  ASSERT_NO_FATAL_FAILURE(build(kDrawMotionEntry));
  obj.model = &model;
  GM_SNM_SYS snm{};
  gmSnmInit(&snm, &obj, 3);
  const KY_MATRIX* refused = gmSnmNode(&snm, -1);
  for (int32_t node : {34, 37, 52}) {
    SCOPED_TRACE(node);
    const KY_MATRIX* m = gmSnmNode(&snm, node);
    EXPECT_NE(m, refused);
    EXPECT_EQ(gmSnmNode(&snm, node), m);
    EXPECT_EQ(snm.table.entries[gmSnmEntry(&snm, node)].node, node);
  }
  EXPECT_EQ(snm.table.count, 3);
  gmSnmRelease(&snm);
}

TEST_F(DrawTest, ListWalksStopAtTheSentinelAndSkipEmptyTables) {
  ASSERT_NO_FATAL_FAILURE(build(kDrawMotionEntry));
  obj.model = &model;
  GM_BOSS_NODE_LIST list;
  gmBossNodeListInit(&list, &obj);
  EXPECT_EQ(model.preDrawCb, gmBossNodeListRun);
  gmBossNodeListRun(model.motion, model.modelObj, &list);  // empty: calls nothing
  GM_BOSS_NODE_TABLE empty, one;
  gmBossNodeTableInit(&empty, 0);
  gmBossNodeTableInit(&one, 1);
  gmBossNodeListAdd(&list, &empty);
  gmBossNodeListAdd(&list, &one);
  one.entries[0].node = 0;
  one.count = 1;
  uint32_t disp = 0;
  draw(&disp);
  EXPECT_NE(one.entries[0].world.m[15], 0.0f);
  gmBossNodeListRelease(&obj);
  EXPECT_EQ(model.preDrawCb, nullptr);
  EXPECT_EQ(one.next, nullptr);
  kyHeapFree(one.entries);
}

struct SeenMesh {
  uint32_t passMask, drawFlags, userValue;
};
std::vector<SeenMesh> gSeen;

int32_t seeMesh(QX_DRAW_CONTEXT* c, void*) {
  gSeen.push_back({c->passMask, c->drawFlags, c->userValue});
  return 0;
}

TEST_F(DrawTest, ExecutorsTestTheViewAndDrawWithTheirMasks) {
  ASSERT_NO_FATAL_FAILURE(build(-1));
  model.matCb = seeMesh;
  model.modelObj->flags |= kQxObjectTranslucent;
  auto run = [&](const GM_VEC3& at) {
    gSeen.clear();
    gmDrawSetCamera(0, nullptr, kKey);
    uint32_t disp = 0;
    gmModelDraw(&at, &model, nullptr, nullptr, &disp);
    kyDrawListSwap();
    kyDrawListAcquire();
    uitest::renderPassReset();
    gmDrawFrameTask();
  };
  gmDrawKeyOrderSet(0, kKey, 0);
  // Fully outside: nothing drawn and nothing sorted, unless the test is off.
  run({1.0e6f, 0.0f, 0.0f});
  EXPECT_TRUE(gSeen.empty());
  EXPECT_EQ(kyDrawSortedCount(), 0u);
  model.flags |= kGmModelNoClip;
  run({1.0e6f, 0.0f, 0.0f});
  EXPECT_FALSE(gSeen.empty());
  model.flags &= ~kGmModelNoClip;
  // In view: the direct pass with 0x305, the sorted pass later with 0x302;
  // lighting mode 4 with a second shader value draws as mode 8 (a static
  // draw carries none: the system default counts).
  model.drawFlagsB = 4;
  gmDrawState.shadeB[3] = 0.5f;
  run({0.0f, 0.0f, 0.0f});
  ASSERT_FALSE(gSeen.empty());
  EXPECT_EQ(gSeen[0].passMask & 0x305u, 0x305u);
  EXPECT_EQ(gSeen[0].userValue & 0x3FCu, 8u);
  EXPECT_EQ(kyDrawSortedCount(), 1u);
  gSeen.clear();
  kyDrawSortedFlush();
  ASSERT_FALSE(gSeen.empty());
  EXPECT_EQ(gSeen[0].passMask & 0x307u, 0x302u);
}

TEST_F(DrawTest, AModelsOwnColourOverridesApplyWhileItsFlagsAskForThem) {
  ASSERT_NO_FATAL_FAILURE(build(-1));
  model.matCb = seeMesh;
  auto run = [&] {
    gSeen.clear();
    gmDrawSetCamera(0, nullptr, kKey);
    uint32_t disp = 0;
    const GM_VEC3 at{0.0f, 0.0f, 0.0f};
    gmModelDraw(&at, &model, nullptr, nullptr, &disp);
    kyDrawListSwap();
    kyDrawListAcquire();
    uitest::renderPassReset();
    gmDrawFrameTask();
  };
  gmDrawKeyOrderSet(0, kKey, 0);
  qxOverridesReset();
  model.colorOverride[0] = GM_MODEL_OVERRIDE{2, {0.5f, 0.25f, 0.125f}};
  model.colorOverride[1] = GM_MODEL_OVERRIDE{3, {1.0f, 2.0f, 3.0f}};
  // Not asked for: the values stay the model's own.
  run();
  EXPECT_NE(qxGetOverrides().diffuse.value[1], 0.25f);
  EXPECT_NE(qxGetOverrides().ambient.value[2], 3.0f);
  // The diffuse one asked for: set for the draw, which carries the flag.
  model.drawFlagsA |= kQxDrawDiffuseOverride;
  run();
  ASSERT_FALSE(gSeen.empty());
  EXPECT_TRUE(gSeen[0].drawFlags & kQxDrawDiffuseOverride);
  EXPECT_EQ(qxGetOverrides().diffuse.mode, 2);
  EXPECT_FLOAT_EQ(qxGetOverrides().diffuse.value[1], 0.25f);
  EXPECT_NE(qxGetOverrides().ambient.value[2], 3.0f);
  model.drawFlagsA |= kQxDrawAmbientOverride;
  run();
  EXPECT_EQ(qxGetOverrides().ambient.mode, 3);
  EXPECT_FLOAT_EQ(qxGetOverrides().ambient.value[2], 3.0f);
  qxOverridesReset();
}

TEST_F(DrawTest, AFullDrawDataBufferDropsOnlyTheCommand) {
  ASSERT_NO_FATAL_FAILURE(build(kDrawMotionEntry));
  static int hooked;
  hooked = 0;
  model.preDrawCb = [](KY_MOTION*, QX_OBJECT*, void*) { ++hooked; };
  model.motionSpeed[0] = 25.0f;
  for (uint32_t n = 0x10000; n >= 16; n /= 2) {
    while (kyDrawAlloc(n)) {
    }
  }
  uint32_t disp = kGmDispLoop;
  const auto cmds = draw(&disp);
  EXPECT_TRUE(cmds.empty());
  EXPECT_EQ(hooked, 1);
  EXPECT_NE(disp & kGmDispEnded, 0u);
  EXPECT_FLOAT_EQ(model.motionFrame[0], 5.0f);
}

TEST_F(DrawTest, TheObjectTaskDrawsObjectsThroughTheFrameDrawTask) {
  ASSERT_NO_FATAL_FAILURE(build(-1));
  gmObjDrawServicesInstall();
  gmDrawKeyOrderSet(0, kKey, 1);
  GM_OBJ_WORK* o = gmObjCreate(0x2000, 4, 0, sizeof(GM_OBJ_WORK));
  ASSERT_NE(o, nullptr);
  o->flags |= kGmObjNoCull | kGmObjModelCopy;  // the fixture releases the model
  o->model = &model;
  o->draw = gmObjDraw;
  kyDrawHandlerSet(recordCmd);
  gRecorded.clear();
  frame();
  ASSERT_EQ(gRecorded.size(), 1u);
  EXPECT_EQ(gRecorded[0].type, kGmCmdModelStatic);
  EXPECT_EQ(gRecorded[0].key, kKey);
  o->model = nullptr;
  o->flags |= kGmObjKill;
  frame();
}

// Every command recorded under one key, in order: the executor's number as
// a negative, 1 for one of the program's handlers.
std::vector<int> gKeyCommands;
std::vector<int> commandsUnder(uint32_t key) {
  KY_DRAW_EXECUTOR executors[kKyDrawExecutorCount + 1] = {};
  for (int n = 1; n <= kKyDrawExecutorCount; ++n) {
    executors[n] = kyDrawExecutorGet(n);
    kyDrawExecutorSet(n, [](const KY_DRAW_CMD* c, uint32_t, uint32_t) { gKeyCommands.push_back(c->handler); });
  }
  const KY_DRAW_EXECUTOR handler = kyDrawHandler();
  kyDrawHandlerSet([](const KY_DRAW_CMD*, uint32_t, uint32_t) { gKeyCommands.push_back(1); });
  gKeyCommands.clear();
  kyDrawListSwap();
  kyDrawListAcquire();
  kyDrawExecute(key, 0, 0);
  for (int n = 1; n <= kKyDrawExecutorCount; ++n) kyDrawExecutorSet(n, executors[n]);
  kyDrawHandlerSet(handler);
  return gKeyCommands;
}

// The frame's 2D (the HUD, captions, object layouts): where the key order
// runs the 2D frame's key after the 3D (a stage), the layouts collected in
// the frame are recorded under that key, after its orthographic set-up, so
// they draw on top; elsewhere they go to a DRAW task of their own and the
// key holds the set-up alone. The layout player's mode and key are put back.
TEST_F(DrawTest, AFramesLayoutsAreRecordedUnderThe2DKeyWhenTheKeyOrderRunsIt) {
  gmObjDrawServicesInstall();
  uitest::layoutPoolsStart();
  blocks.push_back(std::make_unique<RegionBytes>(kyaWrite({.tracks = {quadAt(100, 50, 5)}})));
  ASSERT_EQ(dmLayoutRelocate(blocks.back()->data(), blocks.back()->size()), 1);
  const auto* file = blocks.back()->as<DM_LAYOUT_FILE>();
  const uint32_t keyBefore = dmLayoutCommandKey;
  dmLayoutCommandKey = 77;
  for (const bool staged : {false, true}) {
    SCOPED_TRACE(staged ? "the stage's key order" : "no 2D key in the order");
    gmDrawStateReset();
    if (staged) gmDrawKeyOrderSet(0, int32_t(kGmFrame2DKey), 1);
    DM_LAYOUT_NODE* n = dmLayoutCreate(file, 0, 0);
    ASSERT_NE(n, nullptr);
    dmLayoutAdvance(n, 1.0f);
    dmLayoutCollect(n);
    kyTaskManagerRun(kyDefaultTaskManager);  // the object system's frame
    const std::vector<int> under = commandsUnder(kGmFrame2DKey);
    ASSERT_FALSE(under.empty());
    EXPECT_EQ(under[0], 1) << "the orthographic set-up comes first";
    const auto layoutCommands = std::count_if(under.begin(), under.end(), [](int h) { return h < 0; });
    if (staged) {
      EXPECT_GT(layoutCommands, 0) << "the frame's layouts are not under the 2D key";
    } else {
      EXPECT_EQ(layoutCommands, 0) << "layouts under a key the order does not run";
    }
    EXPECT_EQ(dmLayoutCommandMode, 0);
    EXPECT_EQ(dmLayoutCommandKey, 77u);
    dmLayoutDestroy(n);
  }
  dmLayoutCommandKey = keyBefore;
  uitest::layoutPoolsStop();
}

TEST(DrawCamera, TheDefaultCameraLooksFromFiftyWithItsOrthoHeight) {
  gmObjSys.orthoHeight = 100.0f;
  GM_CAMERA_CMD c;
  gmCameraCmdBuild(&c, 1, nullptr);
  EXPECT_EQ(c.mode, 1);
  EXPECT_NEAR(c.projection.m[5], 1.0f / (100.0f / 25.6f), 1e-5f);
  EXPECT_NEAR(c.view.m[14], -50.0f, 1e-4f);
  gmCameraCmdBuild(&c, 0, nullptr);
  KY_MATRIX p;
  qxMatrixPerspective(&p, 0x1FFF, kyScreen.virtualAspect, 1.0f, 60000.0f);
  expectMatrix(c.projection, p);
  gmObjSys = {};
}

class DrawLightTest : public uitest::DeviceHarness {
 protected:
  void SetUp() override {
    DeviceHarness::SetUp();
    gmDrawStateReset();
    qxLightsReset();
  }
  void TearDown() override {
    kyDrawHandlerSet(nullptr);
    kyDrawSortedHandlerSet(nullptr);
    DeviceHarness::TearDown();
  }
};

TEST_F(DrawLightTest, LoadsHappenOnlyOnChangeOrForceAndLitColoursCap) {
  const QX_RGBA grey{0.8f, 0.8f, 0.8f, 1.0f};
  const QX_VECTOR down{0.0f, -1.0f, 0.0f};
  gmLightSetParallel(0, &grey, 1.0f, &down);
  gmLightsLoad(1, 0);
  EXPECT_EQ(qxLightSlot(0)->enabled, 1);
  EXPECT_FLOAT_EQ(qxLightSlot(0)->color.r, 0.8f);
  // The same mask again is not reloaded, unless forced.
  qxLightEnable(0, 0);
  gmLightsLoad(1, 0);
  EXPECT_EQ(qxLightSlot(0)->enabled, 0);
  gmLightsLoad(1, 1);
  EXPECT_EQ(qxLightSlot(0)->enabled, 1);
  const float twice[4] = {2.0f, 2.0f, 2.0f, 1.0f};
  gmLightsLoadLit(1, twice);
  EXPECT_FLOAT_EQ(qxLightSlot(0)->color.r, 1.0f);
  gmLightsLoad(gmLightsLoadedMask(), 1);
  EXPECT_FLOAT_EQ(qxLightSlot(0)->color.r, 0.8f);
  EXPECT_FLOAT_EQ(gmDrawState.lights[0].light.color.r, 0.8f);
}

TEST_F(DrawLightTest, TheSnapshotIsDrawnOnceUntilItsFollowUpClearsIt) {
  std::atomic<int32_t> done{0};
  GM_SNAP_CMD snap{&done, &kyMainTarget};
  kyDrawListSwap();
  kyDrawListAcquire();
  const KY_DRAW_CMD capture{0, 21, &snap};
  const KY_DRAW_CMD followUp{0, 20, &snap};
  plDeviceRecordClear(device);
  gmDrawDispatch(&capture, 0, 0);
  EXPECT_EQ(done.load(), 1);
  ASSERT_EQ(plDeviceRecord(device).draws.size(), 1u);
  EXPECT_EQ(plDeviceRecord(device).draws[0].kind, PL_DRAW_PRIMITIVE_UP);
  gmDrawDispatch(&capture, 0, 0);
  EXPECT_EQ(plDeviceRecord(device).draws.size(), 1u);
  gmDrawDispatch(&followUp, 0, 0);
  EXPECT_EQ(done.load(), 0);
}

TEST_F(DrawLightTest, LightWritesWaitForTheLightingSection) {
  // While the render side holds the section, a setter on another thread
  // cannot complete, so no half-written light is ever loaded.
  std::atomic<bool> started{false}, done{false};
  kyCsEnter(gmLightCs());
  std::thread writer([&] {
    started = true;
    const QX_RGBA red{1.0f, 0.0f, 0.0f, 1.0f};
    const QX_VECTOR down{0.0f, -1.0f, 0.0f};
    gmLightSetParallel(2, &red, 0.5f, &down);
    done = true;
  });
  while (!started) std::this_thread::yield();
  for (int i = 0; i < 1000; ++i) std::this_thread::yield();
  EXPECT_FALSE(done.load());
  EXPECT_FLOAT_EQ(gmDrawState.lights[2].light.intensity, 1.0f);
  kyCsLeave(gmLightCs());
  writer.join();
  EXPECT_TRUE(done.load());
  EXPECT_FLOAT_EQ(gmDrawState.lights[2].light.intensity, 0.5f);
  EXPECT_EQ(gmDrawState.lights[2].kind, QX_LIGHT_PARALLEL);
}

std::vector<int> gKeysRun;
const KY_DRAW_CMD kIgnoredSorted{0, 5, nullptr};  // a sorted type the dispatcher passes over

TEST_F(DrawLightTest, TheFrameTaskRunsKeysInOrderAndFlushesOnlyAfterFlaggedKeys) {
  gKeysRun.clear();
  gmDrawKeyOrderSet(0, 7, 0);
  gmDrawKeyOrderSet(1, -1, 1);
  gmDrawKeyOrderSet(2, 4, 1);
  // Each key logs itself with the sorted entries waiting, then adds one.
  auto logKey = [](void* p) {
    gKeysRun.push_back(*static_cast<int*>(p) * 10 + int(kyDrawSortedCount()));
    kyDrawSortedAdd(&kIgnoredSorted, 0, 0);
  };
  int seven = 7, four = 4;
  gmDrawPushCallback(sizeof(int), logKey, &four, 4);
  gmDrawPushCallback(sizeof(int), logKey, &seven, 7);
  kyDrawListSwap();
  kyDrawListAcquire();
  uitest::renderPassReset();
  gmDrawFrameTask();
  EXPECT_EQ(gKeysRun, (std::vector<int>{70, 41}));
  EXPECT_EQ(kyDrawSortedCount(), 0u);
}

}  // namespace
}  // namespace gmtest
