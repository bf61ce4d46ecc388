// The framework's rest-pose model executors on the library's draw backend:
// the palette from the rest walk under the view and current matrices, the
// direct passes at once and the translucent passes through a sort entry.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/kyDraw.h"
#include "framework/kyMatrixStack.h"
#include "framework/kyRender.h"
#include "framework/kyRenderState.h"
#include "graphics/qxObject.h"
#include "graphics/qxRenderBackend.h"
#include "qxTestDevice.h"
#include "tests/support/writers/graphics/modelRecordWriter.h"

namespace {

// The material callback appends to both vectors in one call, so entry i of each describes the same
// mesh. They are namespace-wide because the hook is a captureless lambda.
std::vector<std::string> seen;
std::vector<QX_MATRIX> execPalettes;

class QxObjectExec : public QxDeviceTest {
 protected:
  void SetUp() override {
    QxDeviceTest::SetUp();
    ASSERT_EQ(kyMatrixStacksInit(), 1);
    ASSERT_EQ(kyDrawMemInit(0x10000, 0x10000, 0x40000), 1);
    kyRenderExecutorsInstall();
    qxRenderBackendInstall();
    kyRenderFrameReset();
    qxMatrixIdentity(&kyViewMatrix);
    seen.clear();
    execPalettes.clear();
    QX_MESH_HOOKS h{};
    h.materialCallback = [](QX_DRAW_CONTEXT* c) {
      seen.push_back("s" + std::to_string(c->subobject) + " mask " + std::to_string(c->passMask));
      // Slot 1 is the matrix of node 1, which both meshes of the model use. The vector keeps a
      // copy, so it can be checked after the draw has returned.
      execPalettes.push_back(c->palette[1]);
      // Returning 0 skips the draw, so the test sees the routing and the palette without needing
      // real vertex data.
      return 0;
    };
    qxMeshHooksSet(h);
  }
  void TearDown() override {
    qxMeshHooksSet(QX_MESH_HOOKS{});
    kyDrawBackendSet(KY_DRAW_BACKEND{});
    kyDrawMemTerm();
    kyMatrixStacksTerm();
    QxDeviceTest::TearDown();
  }
};

RecordObjectDesc twoPassModel(uint32_t flags) {
  RecordObjectDesc d;
  d.flags = flags;
  d.radius = 2;
  d.nodes = {{.matrix = 0}, {.matrix = 1, .parent = 0, .t = {1, 0, 0}}};
  d.materials = {{}};
  d.vertexLists = {{.count = 3}};
  d.primLists = {{.strips = {3}, .indices = {0, 1, 2}}};
  // Mask 0x305 takes the first subobject and 0x302 the second. The shared bit 0x100 is not enough:
  // 0x305 & 0x102 leaves 0x100, yet that mesh is not drawn.
  d.subobjects = {{.passBits = 0x101, .meshes = {{.node = 1}}}, {.passBits = 0x102, .meshes = {{.node = 1}}}};
  return d;
}

TEST_F(QxObjectExec, TranslucentObjectsDrawTheirSortedPassLater) {
  for (uint32_t flags : {0u, kQxObjectTranslucent}) {
    SCOPED_TRACE(flags);
    seen.clear();
    execPalettes.clear();
    ModelRecordBlock m(twoPassModel(flags));
    KY_MODEL_DRAW block{};
    block.object = m.object();
    block.rest.depthFactor = 1;
    const KY_DRAW_CMD cmd = {0, -KY_EXEC_MODEL, &block};
    // The view puts the object 30 in front of the camera; the current
    // matrix moves it 2 up.
    qxMatrixTranslation(&kyViewMatrix, 0, 0, -30);
    QX_MATRIX up;
    qxMatrixTranslation(&up, 0, 2, 0);
    kyMatrixPush(&up);
    kyExecModel(&cmd, 0, 0);
    EXPECT_EQ(seen, (std::vector<std::string>{"s0 mask " + std::to_string(0x305)}));
    ASSERT_EQ(execPalettes.size(), 1u);
    // Each axis shows one source: x = 1 from node 1, y = 2 from the pushed matrix, z = -30 from
    // the view.
    EXPECT_FLOAT_EQ(execPalettes[0].m[12], 1);
    EXPECT_FLOAT_EQ(execPalettes[0].m[13], 2);
    EXPECT_FLOAT_EQ(execPalettes[0].m[14], -30);
    EXPECT_EQ(kyDrawSortedCount(), flags ? 1u : 0u);
    kyDrawSortedFlush();
    if (flags) {
      EXPECT_EQ(seen.back(), "s1 mask " + std::to_string(0x302));
      EXPECT_FLOAT_EQ(execPalettes.back().m[14], -30);
    } else {
      // Without the flag nothing was queued, so the flush adds no call and the 0x102 subobject is
      // never visited.
      EXPECT_EQ(seen.size(), 1u);
    }
    // Balances this round's push, after the flush, so both flag values start from the same stack.
    kyMatrixPop();
    kyRenderFrameReset();
  }
}

}  // namespace
