// Course stage 0 from its start, drawn on the recording device: what the
// mesh set-up hands the shader for a stage object (model-view and
// model-view-projection) keeps a cube at its size and in the view, however a
// model file writes its node steps, and whatever motion the object plays.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

#include "framework/kyDraw.h"
#include "game/objects/gmCamera.h"
#include "game/manager/scenery/gmMapPieces.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmDrawExec.h"
#include "game/objects/gmModel.h"
#include "game/objects/gmResTable.h"
#include "graphics/qxMotion.h"
#include "graphics/qxObject.h"
#include "graphics/qxShaderMatrix.h"
#include "tests/game/manager/flow/gmFlowTestFixture.h"
#include "tests/support/writers/common/kybWriter.h"
#include "tests/support/writers/graphics/modelWriter.h"
#include "tests/support/writers/graphics/motionWriter.h"
#include "tests/support/writers/common/regionBytes.h"

namespace gmtest {
namespace {

constexpr float kHalf = 12.0f;  // the cube's half size in model units

// What the shader was handed for one mesh of the watched model.
struct MeshMatrices {
  QX_MATRIX modelView;
  QX_MATRIX modelViewProjection;
};

std::mutex gSeenLock;
std::vector<MeshMatrices> gSeen;
const QX_OBJECT* gWatched = nullptr;
QX_MESH_HOOKS gKeptHooks{};

// The library's own mesh matrix step, then a copy of what it set.
void watchMeshMatrix(QX_DRAW_CONTEXT* c) {
  gKeptHooks.meshMatrix(c);
  if (c->object != gWatched) return;
  std::lock_guard<std::mutex> hold(gSeenLock);
  gSeen.push_back({qxShaderMatrices.modelView, qxShaderMatrices.modelViewProjection});
}

// The eight corners of a cube of half size h around the node's origin,
// positions only (the strip below only has to reach the draw).
std::vector<uint8_t> cubeVertices(float h) {
  std::vector<uint8_t> out;
  for (int i = 0; i < 8; ++i) {
    const float p[3] = {(i & 1) ? h : -h, (i & 2) ? h : -h, (i & 4) ? h : -h};
    const auto* b = reinterpret_cast<const uint8_t*>(p);
    out.insert(out.end(), b, b + sizeof(p));
  }
  return out;
}

// How a model file writes its one node.
struct NodeStyle {
  const char* name;
  uint32_t flags;
  float scale;
  bool zeroBind;
};

ModelFileDesc cubeModel(const NodeStyle& s) {
  ModelNodeDesc node{.flags = s.flags, .matrix = 0, .scale = {s.scale, s.scale, s.scale}, .sphere = {0, 0, 0, 21}};
  if (s.zeroBind) std::fill(std::begin(node.inverseBind), std::end(node.inverseBind), 0.0f);
  ModelObjectDesc o;
  o.sphere[3] = 21.0f;
  o.materials = {ModelMaterialDesc{}};
  o.vertexLists = {{.format = 0x1, .stride = 12, .vertices = cubeVertices(kHalf)}};
  o.primLists = {{.strips = {{0, 1, 2, 3, 6, 7, 4, 5, 0, 1, 1, 3, 5, 7}}}};
  o.nodes = {node};
  o.subobjects = {{.passBits = 0x101, .meshes = {{.node = 0, .matrixSlot = 0}}}};
  return {.object = o};
}

// A motion of 30 frames that keeps the node at the origin: one translation
// track (no scale track, so the scale is the node's own); the same record
// without the node bit is a file that forgot it.
std::vector<uint8_t> motionFile(bool nodeBit) {
  MotionDesc m{.flags = (nodeBit ? QX_MOTION_NODE : 0u) | QX_PLAY_LOOP, .start = 0, .end = 30};
  m.tracks = {{.target = 0x700, .kind = QX_PLAY_LOOP | 2, .index = 0, .play = {0, 30},
               .keys = writeKeys<VectorKey>({{0, 0, 0, 0}, {30, 0, 0, 0}})}};
  return modelWrite({.chunks = {motionChunk(m)}});
}

class StageDrawSizeTest : public FlowTest {
 protected:
  void SetUp() override {
    FlowTest::SetUp();
    // The object layer's drawing as the program wires it: the frame's model
    // DRAW task, the camera commands.
    gmObjDrawServicesInstall();
    // The mesh hooks change only between render passes, as the wiring sets
    // them before the render thread starts.
    renderSync();
    gKeptHooks = qxMeshHooks();
    QX_MESH_HOOKS h = gKeptHooks;
    h.meshMatrix = watchMeshMatrix;
    qxMeshHooksSet(h);
  }
  void TearDown() override {
    if (obj) obj->flags |= kGmObjKill;
    frames(4);
    obj = nullptr;
    if (model.modelObj) {
      gmModelReleaseStart(&model);
      testwait::stepUntil([this] { return gmModelReleaseData(&model) != 0; }, flowFrame);
    }
    renderSync();
    qxMeshHooksSet(gKeptHooks);
    gWatched = nullptr;
    FlowTest::TearDown();
    gmStageClientsReset();
    archives.clear();
  }

  KY_ARCHIVE* archiveOf(const std::vector<uint8_t>& bytes) {
    archives.push_back(std::make_unique<RegionBytes>(bytes));
    RegionBytes& r = *archives.back();
    EXPECT_TRUE(gmKybPrepare(r.as<KY_ARCHIVE>(), r.size()));
    return r.as<KY_ARCHIVE>();
  }

  // Stage 0 started, then a stage object with the cube (and the motion when
  // given) that draws as placed objects do.
  void placeCube(const NodeStyle& s, int play) {
    const int motion = play == 3 ? 1 : play - 1;  // -1 none, 0 without the node bit, 1 with
    gmStageNo = 0;
    writeStageFiles();
    gmGameStart();
    ASSERT_TRUE(runUntilStarted());
    KY_ARCHIVE* arc = archiveOf(kybWrite({.members = {{.name = "CUBE.QZ", .data = modelWrite(cubeModel(s))},
                                                      {.name = "REST.MOT", .data = motionFile(motion == 1)}}}));
    gmModelInit(&model, nullptr, 0, arc, nullptr, 0, 0, 0);
    ASSERT_TRUE(testwait::stepUntil([this] { return gmModelPoll(&model) != 0; }, flowFrame));
    obj = gmObjCreate(0x1200, 4, 0, sizeof(GM_OBJ_WORK));
    ASSERT_NE(obj, nullptr);
    obj->flags |= kGmObjNoCull;
    // Drawn where the stage's camera 0 looks this frame (the cameras are
    // placed before the draw walk), whatever earlier stages left it framing.
    obj->draw = [](GM_OBJ_WORK* o) {
      if (const GM_CAMERA* c = gmCameraGet(0)) o->pos = {c->eye.x, -c->eye.y, 0.0f};
      gmObjDraw(o);
    };
    obj->dispFlags |= kGmDispLoop;
    gmObjAttachModel(nullptr, obj, &model);
    if (motion >= 0) {
      gmModelLoadMotion(arc, obj->model, 0, 0, nullptr, nullptr, 1, 8, 4);
      ASSERT_NE(obj->model->motion, nullptr);
      gmObjSetMotion(obj, 0);
      if (play == 3) obj->model->flags |= kGmModelAlwaysBlend;
    }
    ASSERT_NO_FATAL_FAILURE(watch(model.modelObj));
  }

  // Stage 0 started on a course whose main draw grid names piece 1, the cube,
  // in every cell: the block map draws it around the camera.
  void startOnPieces(const NodeStyle& s) {
    gmStageNo = 0;
    StageCourseDesc course;
    course.mainRefs.assign(size_t(course.w) * course.h, 1);
    const std::vector<uint8_t> cube = modelWrite(cubeModel(s));
    stageFixtureWrite(data.root, stageLoadPaths(0, 0, kGmLoadNone),
                      {.files = {{"G_ZONE1/MAP/ZONE1_M.KYB",
                                  kybWrite({.members = {{.name = "P0.QZ", .data = cube}, {.name = "P1.QZ", .data = cube}}})}},
                       .course = course});
    gmMapStageClientInstall();  // the block map joins the stage as the wiring has it
    gmGameStart();
    ASSERT_TRUE(runUntilStarted());
    ASSERT_NE(gmMapPieces.models, nullptr);
    ASSERT_TRUE(testwait::stepUntil([] { return gmModelPoll(&gmMapPieces.models[1]) != 0; }, flowFrame));
    ASSERT_NO_FATAL_FAILURE(watch(gmMapPieces.models[1].modelObj));
  }
  // Captures from now on for obj, until a few meshes were drawn.
  void watch(const QX_OBJECT* obj) {
    // Render scratch that no pass wrote this frame holds bytes that are no
    // matrix, not an earlier draw's palette that happens to fit; the watched
    // object changes between passes too.
    renderSync();
    gWatched = obj;
    if (uint8_t* scratch = kyDrawScratch()) std::memset(scratch, 0xFF, kyDrawScratchSize());
    {
      std::lock_guard<std::mutex> hold(gSeenLock);
      gSeen.clear();
    }
    ASSERT_TRUE(testwait::stepUntil(
        [] {
          std::lock_guard<std::mutex> hold(gSeenLock);
          return gSeen.size() >= 3;
        },
        flowFrame));
  }
  static std::vector<MeshMatrices> seen() {
    std::lock_guard<std::mutex> hold(gSeenLock);
    return gSeen;
  }

  std::vector<std::unique_ptr<RegionBytes>> archives;
  GM_MODEL model{};
  GM_OBJ_WORK* obj = nullptr;
};

float columnLength(const QX_MATRIX& m, int c) {
  return std::sqrt(m.m[4 * c] * m.m[4 * c] + m.m[4 * c + 1] * m.m[4 * c + 1] + m.m[4 * c + 2] * m.m[4 * c + 2]);
}

// Clip-space position of model point p through m.
void project(const QX_MATRIX& m, const float p[3], float out[4]) {
  for (int r = 0; r < 4; ++r) out[r] = m.m[r] * p[0] + m.m[4 + r] * p[1] + m.m[8 + r] * p[2] + m.m[12 + r];
}

// How a model file writes its one node. Ours writes every step with neutral
// values; the formats also let a writer switch the steps off and leave their
// values (and an unused inverse bind) zero.
constexpr NodeStyle kStyles[] = {
    {"EveryStepNeutral", 0x0, 1.0f, false},
    {"NoStepsZeroValuesNoBind", 0x1 | 0x2 | 0x4 | 0x8, 0.0f, true},
    {"NoStepsZeroValuesIdentityBind", 0x1 | 0x2 | 0x4, 0.0f, false},
};
// What the object plays: nothing, a motion whose record lacks the node bit,
// a node motion drawn at its frame, the same drawn from its pose.
constexpr const char* kPlays[] = {"NoMotion", "MotionWithoutNodeBit", "NodeMotion", "NodeMotionPosed"};

class StageDrawSize : public StageDrawSizeTest, public ::testing::WithParamInterface<std::tuple<int, int>> {};

// How many of the 720 lines the cube covers when drawn with m, its origin
// in clip space; 0 when a corner lies behind the eye.
float linesSpanned(const QX_MATRIX& m, float originClip[4]) {
  float lo = 1e9f, hi = -1e9f;
  for (int i = 0; i < 8; ++i) {
    const float p[3] = {(i & 1) ? kHalf : -kHalf, (i & 2) ? kHalf : -kHalf, (i & 4) ? kHalf : -kHalf};
    float clip[4];
    project(m, p, clip);
    if (!(clip[3] > 0.0f)) return 0.0f;
    lo = std::min(lo, clip[1] / clip[3]);
    hi = std::max(hi, clip[1] / clip[3]);
  }
  const float origin[3] = {0, 0, 0};
  project(m, origin, originClip);
  return (hi - lo) * 360.0f;
}

bool insideView(const float clip[4]) {
  return clip[3] > 0.0f && std::fabs(clip[0] / clip[3]) < 1.0f && std::fabs(clip[1] / clip[3]) < 1.0f;
}

// Object scale 1 x axis scale 3.2 x view scale 1 (or a map piece's own 3.2),
// under a view that only turns: every axis of the model-view matrix is 3.2
// long.
void expectAxes(const QX_MATRIX& modelView) {
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(columnLength(modelView, c), 3.2f, 1e-3f) << "column " << c;
}

TEST_P(StageDrawSize, ACubeKeepsItsSizeAndPlace) {
  const NodeStyle& s = kStyles[std::get<0>(GetParam())];
  ASSERT_NO_FATAL_FAILURE(placeCube(s, std::get<1>(GetParam())));
  const MeshMatrices last = seen().back();
  expectAxes(last.modelView);
  // In front of the camera, inside the view, and on a 720-line screen many
  // lines high, not one.
  float origin[4];
  EXPECT_GT(linesSpanned(last.modelViewProjection, origin), 40.0f);
  EXPECT_TRUE(insideView(origin));
}

INSTANTIATE_TEST_SUITE_P(Course, StageDrawSize, ::testing::Combine(::testing::Range(0, 3), ::testing::Range(0, 4)),
                         [](const ::testing::TestParamInfo<std::tuple<int, int>>& i) {
                           return std::string(kStyles[std::get<0>(i.param)].name) + "_" + kPlays[std::get<1>(i.param)];
                         });

}  // namespace
}  // namespace gmtest

namespace gmtest {
namespace {

class StagePieceSize : public StageDrawSizeTest, public ::testing::WithParamInterface<int> {};

// The block map's pieces, the same cube in every cell of the main grid: each
// is drawn at its own 3.2, and those around the camera's aim lie in the view
// many lines high.
TEST_P(StagePieceSize, PiecesKeepTheirSizeAroundTheCamera) {
  ASSERT_NO_FATAL_FAILURE(startOnPieces(kStyles[GetParam()]));
  // The first meshes watched may all lie off the view (with the render side
  // on its own thread, which passes they come from depends on when its
  // requests were carried out): the passes go on until one lies in it.
  const auto oneInView = [] {
    for (const MeshMatrices& m : seen()) {
      float origin[4];
      const float lines = linesSpanned(m.modelViewProjection, origin);
      if (insideView(origin) && lines > 40.0f) return true;
    }
    return false;
  };
  EXPECT_TRUE(testwait::stepUntil(oneInView, flowFrame)) << "no piece drawn many lines high in the view";
  for (const MeshMatrices& m : seen()) {
    expectAxes(m.modelView);
    if (HasFailure()) break;
  }
}

INSTANTIATE_TEST_SUITE_P(Course, StagePieceSize, ::testing::Range(0, 3),
                         [](const ::testing::TestParamInfo<int>& i) { return std::string(kStyles[i.param].name); });

}  // namespace
}  // namespace gmtest
