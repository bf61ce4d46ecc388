// The outline pass's material callback: a shaded double-sided material is
// set up culled for the outline and keeps its flags.
#include <gtest/gtest.h>

#include "game/manager/effects/gmDrawHooks.h"
#include "graphics/qxMaterialCallback.h"
#include "graphics/qxMeshSetup.h"
#include "tests/graphics/qxTestDevice.h"
#include "tests/support/writers/graphics/modelRecordWriter.h"

namespace {

class DrawHooksTest : public QxDeviceTest {
 protected:
  void SetUp() override {
    QxDeviceTest::SetUp();
    qxMaterialResetCache();
    qxSetMaterialCallback(nullptr);
  }
  QX_DRAW_CONTEXT context(const ModelRecordBlock& f, int material) {
    const QX_OBJECT* o = f.object();
    QX_DRAW_CONTEXT c{};
    c.object = o;
    c.material = material;
    c.prevMaterial = material;  // the same material as the mesh before
    c.materialEntry = o->materials.get() + material;
    return c;
  }
};

TEST_F(DrawHooksTest, TheOutlineCallbackCullsADoubleSidedShadedMaterialAndPutsItsFlagBack) {
  RecordObjectDesc d;
  d.nodes = {{.matrix = 0}};
  d.materials = {{.headerFlags = kQxMatDoubleSided}, {.entryFlags = 0, .headerFlags = kQxMatDoubleSided}};
  d.vertexLists = {{}};
  d.primLists = {{}};
  d.subobjects = {{.passBits = 0x201}};
  ModelRecordBlock f(d);
  QX_DRAW_CONTEXT c = context(f, 0);
  c.prevMaterial = -1;
  EXPECT_EQ(qxMaterialCallbackDefault(&c), 1);
  EXPECT_EQ(mirror().renderState[PL_RS_CULLMODE], uint32_t(PL_CULL_NONE));
  // The same material again: the callback forces the set-up, without the
  // double-sided bit.
  c = context(f, 0);
  EXPECT_EQ(gmRtDrawCallback(&c, nullptr), 1);
  EXPECT_EQ(mirror().renderState[PL_RS_CULLMODE], uint32_t(PL_CULL_CW));
  EXPECT_EQ(c.materialEntry->header.get()->flags & kQxMatDoubleSided, uint32_t(kQxMatDoubleSided));
  EXPECT_EQ(c.force, 0u);
  // A material neither shaded nor profiled is handed to the default as it is.
  QX_DRAW_CONTEXT plain = context(f, 1);
  EXPECT_EQ(gmRtDrawCallback(&plain, nullptr), 1);
  EXPECT_EQ(plain.materialEntry->header.get()->flags, uint32_t(kQxMatDoubleSided));
}

}  // namespace
