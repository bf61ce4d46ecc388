// The framework's motion objects on the library's hooks: banks, play slots
// and their blend, the material-animation copy, and the posed-model draws
// through executors -9, -11 and -12 on the recording device.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/kyArchive.h"
#include "framework/kyDraw.h"
#include "framework/kyMalloc.h"
#include "framework/kyMatrixStack.h"
#include "framework/kyMotion.h"
#include "framework/kyRender.h"
#include "framework/kyRenderRequest.h"
#include "framework/kyRenderState.h"
#include "framework/kyThread.h"
#include "graphics/qxMaterialMotion.h"
#include "graphics/qxMotion.h"
#include "graphics/qxMotionKey.h"
#include "graphics/qxObject.h"
#include "graphics/qxRenderBackend.h"
#include "platform/plThread.h"
#include "qxTestDevice.h"
#include "tests/support/writers/common/kybWriter.h"
#include "tests/support/writers/graphics/modelRecordWriter.h"
#include "tests/support/writers/graphics/motionWriter.h"
#include "tests/support/writers/common/regionBytes.h"

namespace {

// Two nodes, the mesh on node 1; two materials, the second with a texture.
RecordObjectDesc twoNodes() {
  RecordObjectDesc d;
  d.radius = 2;
  d.nodes = {{.matrix = 0}, {.matrix = 1, .parent = 0}};
  QX_TEXTURE_ENTRY tex{};
  tex.kind = 0x2;
  d.materials = {{}, {.textures = {tex}}};
  d.vertexLists = {{.count = 3}};
  d.primLists = {{.strips = {3}, .indices = {0, 1, 2}}};
  d.subobjects = {{.passBits = 0x101, .meshes = {{.node = 1}}}};
  return d;
}

// Tracks clamp into frames 0 to 100.
MotionTrackDesc motionTrack(uint32_t target, int32_t index, KeyArray keys, uint32_t kind = kQxKeyLinear) {
  return {.target = target, .kind = QX_PLAY_CLAMP | kind, .index = index, .play = {0, 100}, .keys = std::move(keys)};
}

// A node motion moving node 1 along x from `from` at frame 0 to `to` at 10.
MotionDesc slide(float from, float to) {
  MotionDesc d{.flags = QX_MOTION_NODE | QX_PLAY_CLAMP, .start = 0, .end = 10};
  d.tracks = {motionTrack(QX_TARGET_TX, 1, writeKeys<FloatKey>({{0, from}, {10, to}}))};
  return d;
}

// A material motion fading material 0's diffuse red to 0 over ten frames;
// with both, material 1's texture offset too.
MotionDesc fade(bool both) {
  MotionDesc d{.flags = QX_MOTION_MATERIAL | QX_PLAY_CLAMP, .start = 0, .end = 10};
  d.tracks = {motionTrack(0x200, 0, writeKeys<FloatKey>({{0, 1}, {10, 0}}))};
  if (both) d.tracks.push_back(motionTrack(QX_MTARGET_TEXOFFSET, 1, writeKeys<PairKey>({{0, 0.5f, 0.25f}})));
  return d;
}

std::vector<uint8_t> fileOf(const std::vector<MotionDesc>& motions) {
  ModelFileDesc f;
  for (const MotionDesc& m : motions) f.chunks.push_back(motionChunk(m));
  return modelWrite(f);
}

struct File {
  explicit File(const std::vector<MotionDesc>& motions) : bytes(fileOf(motions)) {}
  RegionBytes bytes;
  void* data() const { return bytes.data(); }
  uint32_t size() const { return bytes.size(); }
};

// An archive of motion files in the data region, relocated.
struct Archive {
  explicit Archive(const std::vector<std::vector<MotionDesc>>& files) : bytes(write(files)) {
    EXPECT_EQ(kyArchiveRelocate(get(), bytes.size()), 1);
  }
  static std::vector<uint8_t> write(const std::vector<std::vector<MotionDesc>>& files) {
    KybArchive a;
    for (size_t i = 0; i < files.size(); ++i)
      a.members.push_back({.name = "M" + std::to_string(i), .data = fileOf(files[i])});
    return kybWrite(a);
  }
  KY_ARCHIVE* get() const { return bytes.as<KY_ARCHIVE>(); }
  RegionBytes bytes;
};

const QX_NODE_TRS* pose(const QX_NODE_TRS* p, int node) { return p + node; }

class MotionObject : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(kyHeapInit(0x400000), 1);
    qxRenderBackendInstall();
  }
  void TearDown() override {
    kyRenderThreadIdSet(0);
    kyMotionHooksSet(KY_MOTION_HOOKS{});
    kyDrawBackendSet(KY_DRAW_BACKEND{});
    kyRenderRequestHooksSet({nullptr, kyRenderRequestHooks().shaderArchiveLookup, nullptr});
    kyHeapTerm();
  }
  ModelRecordBlock model{twoNodes()};
};

TEST_F(MotionObject, BanksBoundLaterFollowAndCapacitiesRefuseWhatDoesNotFit) {
  KY_MOTION* m = kyMotionCreate(model.object(), 5, 1, 0);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->chunkCapacity, 8);
  EXPECT_EQ(m->materialCapacity, 4);
  File two({slide(0, 1), slide(0, 2)}), one({slide(0, 3)}), four({slide(0, 4), slide(0, 4), slide(0, 4), slide(0, 4)});

  EXPECT_EQ(kyMotionBindFile(m, 2, two.data(), two.size()), 2);
  EXPECT_EQ(kyMotionBindFile(m, 0, one.data(), one.size()), 1);
  EXPECT_EQ(m->banks[2].first, 0);
  EXPECT_EQ(m->banks[0].first, 2);  // behind bank 2's entries
  EXPECT_EQ(kyMotionLastFrame(m, kyMotionId(0, 0)), 10.0f);
  EXPECT_EQ(kyMotionRecord(m, kyMotionId(0, 0)), m->chunks[2]);
  EXPECT_EQ(kyMotionRecord(m, kyMotionId(0, 1)), nullptr);
  // Binding bank 2 again appends.
  EXPECT_EQ(kyMotionBindFile(m, 2, two.data(), two.size()), 2);
  EXPECT_EQ(m->banks[2].first, 3);
  EXPECT_EQ(kyMotionCount(m), 5);

  // Four more do not fit into the three entries left: refused whole.
  const KY_MOTION_BANK before = m->banks[1];
  EXPECT_EQ(kyMotionBindFile(m, 1, four.data(), four.size()), -1);
  EXPECT_EQ(kyMotionCount(m), 5);
  EXPECT_EQ(m->banks[1].count, before.count);
  EXPECT_EQ(kyMotionBindFile(m, 4, one.data(), one.size()), -1);  // no such bank

  // An archive binds its members in order until one does not fit.
  Archive archive({{slide(0, 5)}, {slide(0, 6), slide(0, 6)}, {slide(0, 7)}});
  EXPECT_EQ(kyMotionBindFiles(m, 3, archive.get()), 3);
  EXPECT_EQ(kyMotionCount(m), 8);
  EXPECT_EQ(kyMotionBindFiles(m, 1, archive.get()), 0);
  kyMotionDestroy(m);
}

TEST_F(MotionObject, AnUnsoundMotionFileIsRefused) {
  KY_MOTION* m = kyMotionCreateDefault(model.object(), 0);
  MotionDesc bad = slide(0, 1);
  bad.tracks[0].keyCount = 100000;  // keys run past the file
  File file({slide(0, 1), bad});
  EXPECT_EQ(kyMotionBindFile(m, 0, file.data(), file.size()), -1);
  EXPECT_EQ(kyMotionCount(m), 0);
  EXPECT_EQ(kyMatAnimSet(m, 0, file.data(), file.size()), -1);
  kyMotionDestroy(m);
}

TEST_F(MotionObject, PlaySlotsBlendIntoTheFinalPose) {
  File file({slide(0, 10), slide(20, 20)});
  KY_MOTION* m = kyMotionCreateDefault(model.object(), kKyMotionTwoSlots);
  KY_MOTION* single = kyMotionCreateDefault(model.object(), 0);
  ASSERT_EQ(kyMotionBindFile(m, 0, file.data(), file.size()), 2);
  ASSERT_EQ(kyMotionBindFile(single, 0, file.data(), file.size()), 2);
  for (KY_MOTION* k : {m, single}) {
    EXPECT_NE(kyMotionSet(k, 0, kyMotionId(0, 0)), nullptr);
    EXPECT_NE(kyMotionSet(k, 1, kyMotionId(0, 1)), nullptr);
    EXPECT_EQ(kyMotionSet(k, 2, kyMotionId(0, 1)), nullptr);
    kyMotionSetFrame(k, 0, 2);  // slot 0 at x = 2, slot 1 at x = 20
  }
  struct Step {
    float ratio, weight, x;
  } steps[] = {
      {0.5f, 1, 11},  // the half-way pose
      {0.5f, 0, 11},  // weight 0 changes nothing
      {1, 1, 20},
      {0, 0.5f, 11},  // halfway from 20 towards slot 0's 2
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.ratio);
    kyMotionUpdate(m, s.ratio, s.weight);
    EXPECT_FLOAT_EQ(pose(m->finalPose, 1)->translation.x, s.x);
  }
  // Without the second slot, slot 0 is the source for every ratio.
  for (float ratio : {0.0f, 0.5f, 1.0f}) {
    kyMotionUpdate(single, ratio, 1);
    EXPECT_FLOAT_EQ(pose(single->finalPose, 1)->translation.x, 2.0f);
  }
  kyMotionDestroy(m);
  kyMotionDestroy(single);
}

TEST_F(MotionObject, TheMaterialCopyFitsTheLargestAnimationAndIsEvaluatedOnTheRenderThreadOnly) {
  KY_MOTION* m = kyMotionCreate(model.object(), 4, 4, 0);
  Archive list({{fade(false)}, {fade(true)}});
  ASSERT_EQ(kyMatAnimSetList(m, 0, list.get()), 2);
  EXPECT_EQ(m->materialCopySize, qxObjectCloneSize(model.object(), kyMatAnimRecordAt(m, 1)));
  EXPECT_GT(m->materialCopySize, qxObjectCloneSize(model.object(), kyMatAnimRecordAt(m, 0)));
  EXPECT_EQ(kyMatAnimRecord(m), kyMatAnimRecordAt(m, 0));
  EXPECT_EQ(kyMatAnimSelect(m, 1), 1);
  kyMatAnimSetFrame(m, 5);
  const QX_COLOR_BLOCK* colors = m->materialCopy->materials.get()[0].header->colors.get();

  kyMatAnimEvaluate(m);  // the game thread
  EXPECT_EQ(colors->diffuse[0], 1.0f);
  kyRenderThreadIdSet(plCurrentThreadId());
  kyMatAnimEvaluate(m);
  EXPECT_FLOAT_EQ(colors->diffuse[0], 0.5f);
  EXPECT_EQ(m->materialCopy->materials.get()[1].header->textures->offset[0], 0.5f);

  // Past the table's end: the member that does not fit is refused.
  EXPECT_EQ(kyMatAnimSetList(m, 3, list.get()), 1);
  EXPECT_EQ(kyMatAnimSelect(m, 4), 0);
  File one({fade(false)});
  EXPECT_EQ(kyMatAnimSet(m, 4, one.data(), one.size()), -1);
  EXPECT_EQ(kyMatAnimCount(m), 4);
  kyMotionDestroy(m);
}

// ---- the executors ---------------------------------------------------------

std::vector<QX_MATRIX> palettes;
std::vector<float> diffuseRed;

class MotionDraw : public QxDeviceTest {
 protected:
  void SetUp() override {
    QxDeviceTest::SetUp();
    ASSERT_EQ(kyHeapInit(0x400000), 1);
    ASSERT_EQ(kyMatrixStacksInit(), 1);
    ASSERT_EQ(kyDrawMemInit(0x10000, 0x10000, 0x40000), 1);
    kyDrawRingReset();
    kyRenderExecutorsInstall();
    qxRenderBackendInstall();
    kyRenderFrameReset();
    qxMatrixIdentity(&kyViewMatrix);
    palettes.clear();
    diffuseRed.clear();
    QX_MESH_HOOKS h{};
    h.materialCallback = [](QX_DRAW_CONTEXT* c) {
      palettes.push_back(c->palette[1]);
      diffuseRed.push_back(c->materialEntry->header->colors->diffuse[0]);
      return 0;
    };
    qxMeshHooksSet(h);
  }
  void TearDown() override {
    qxMeshHooksSet(QX_MESH_HOOKS{});
    kyDrawBackendSet(KY_DRAW_BACKEND{});
    kyRenderRequestHooksSet({nullptr, kyRenderRequestHooks().shaderArchiveLookup, nullptr});
    kyMotionHooksSet(KY_MOTION_HOOKS{});
    kyDrawMemTerm();
    kyMatrixStacksTerm();
    kyHeapTerm();
    QxDeviceTest::TearDown();
  }
  void run(const KY_DRAW_CMD* cmd) { kyDrawExecutorGet(-cmd->handler)(cmd, 0, 0); }
  ModelRecordBlock model{twoNodes()};
};

TEST_F(MotionDraw, PosedDrawsCarryThePoseAndTheMaterialAnimation) {
  File nodes({slide(0, 10)});
  Archive anims({{fade(false)}});
  KY_MOTION* m = kyMotionCreateDefault(model.object(), 0);
  ASSERT_EQ(kyMotionBindFile(m, 0, nodes.data(), nodes.size()), 1);
  kyMotionSet(m, 0, 0);
  kyMotionSetFrame(m, 0, 4);
  kyMotionUpdate(m, 0, 1);

  // Without a material animation the material draw is the plain posed draw.
  // A push returns the list's next write position, behind the command.
  const KY_DRAW_CMD* plain = kyDrawMotionModelMat(7, m, nullptr, 0, 0, nullptr) - 1;
  EXPECT_EQ(plain->handler, -KY_EXEC_MODEL_POSE);
  ASSERT_EQ(kyMatAnimSetList(m, 0, anims.get()), 1);
  kyMatAnimSetFrame(m, 8);
  const KY_DRAW_CMD* mat = kyDrawMotionModelMat(7, m, nullptr, 0, 0, nullptr) - 1;
  EXPECT_EQ(mat->handler, -KY_EXEC_MODEL_POSE_MAT);
  // The recorded pose is a copy: later changes do not reach it.
  kyMotionSetFrame(m, 0, 9);
  kyMotionUpdate(m, 0, 1);

  run(plain);
  run(mat);
  ASSERT_EQ(palettes.size(), 2u);
  EXPECT_FLOAT_EQ(palettes[0].m[12], 4);
  EXPECT_FLOAT_EQ(palettes[1].m[12], 4);
  EXPECT_FLOAT_EQ(diffuseRed[0], 1.0f);
  EXPECT_FLOAT_EQ(diffuseRed[1], 0.2f);  // the clone, animated at frame 8
  EXPECT_EQ(model.object()->materials.get()[0].header->colors->diffuse[0], 1.0f);

  // The immediate forms draw the object's pose as it is now, on the render thread only.
  kyDrawMotionModelMatNow(m, nullptr, 0, 0, nullptr);
  EXPECT_EQ(palettes.size(), 2u);
  kyRenderThreadIdSet(plCurrentThreadId());
  kyDrawMotionModelNow(m, nullptr, 0, 0, nullptr);
  kyDrawMotionModelMatNow(m, nullptr, 0, 0, nullptr);
  kyRenderThreadIdSet(0);
  ASSERT_EQ(palettes.size(), 4u);
  EXPECT_FLOAT_EQ(palettes[2].m[12], 9);
  EXPECT_FLOAT_EQ(diffuseRed[2], 1.0f);
  EXPECT_FLOAT_EQ(diffuseRed[3], 0.2f);
  kyMotionDestroy(m);
}

TEST_F(MotionDraw, AMotionAtAFrameHidesTheNodesItsVisibilityTrackHides) {
  MotionDesc d = slide(0, 10);
  d.tracks.push_back(motionTrack(QX_TARGET_HIDE, 1, writeKeys<IntKey>({{0, 0}, {5, 1}}), kQxKeyStep));
  File file({d});
  const QX_MOTION* record = nullptr;
  ASSERT_EQ(kyMotionParseChunks(&record, 1, file.data(), file.size()), 1);
  for (float frame : {3.0f, 6.0f}) {
    SCOPED_TRACE(frame);
    palettes.clear();
    KY_MODEL_DRAW block{};
    block.object = model.object();
    block.motion.motion = record;
    block.motion.frame = frame;
    const KY_DRAW_CMD cmd = {0, -KY_EXEC_MODEL_MOTION, &block};
    run(&cmd);
    if (frame < 5) {
      ASSERT_EQ(palettes.size(), 1u);
      EXPECT_FLOAT_EQ(palettes[0].m[12], 3);
    } else {
      EXPECT_TRUE(palettes.empty());
    }
    kyRenderFrameReset();
  }
}

}  // namespace
