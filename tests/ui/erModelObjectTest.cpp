// The model object: its life through the render requests, Build refused
// while held, the motion steps and frame wrapping, node lookups, drawing on
// both threads through the material callback dispatcher, and the material
// override variant.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "graphics/qxDevice.h"
#include "graphics/qxMotion.h"
#include "graphics/qxMotionKey.h"
#include "graphics/qxObject.h"
#include "tests/support/writers/common/kybWriter.h"
#include "tests/support/writers/media/ddsWriter.h"
#include "tests/support/writers/graphics/modelWriter.h"
#include "tests/support/writers/graphics/motionWriter.h"
#include "tests/ui/erSceneTestSupport.h"
#include "ui/erModelObject.h"
#include "ui/erModelOverrideObject.h"

using er::script::CModelObject;
using er::script::CModelOverrideObject;
using namespace er::script;

namespace {

// A model object that records what its material callback saw.
class RecordingModel : public CModelObject {
 public:
  bool MaterialCallback(QX_DRAW_CONTEXT* c) override {
    rootAt.push_back({c->palette[0].m[12], c->palette[0].m[13], c->palette[0].m[14]});
    armX.push_back(c->palette[1].m[12]);
    // A draw started from inside the callback finds the list empty.
    anchorInside = rootNode()->runtimeAnchor;
    nestedResult = MaterialDispatch(c);
    return CModelObject::MaterialCallback(c);
  }
  QX_NODE* rootNode() const { return DeviceRecord()->nodes.get(); }
  std::vector<std::array<float, 3>> rootAt;
  std::vector<float> armX;  // node 1's palette translation x
  uint32_t anchorInside = 99;
  int32_t nestedResult = -1;
};

class ModelObject : public ertest::SceneHarness {
 protected:
  // The sample model, kept in the data region.
  RegionBytes& sampleFile(const ModelFileDesc& d = modelSampleDesc()) { return keep(modelWrite(d)); }
  // A motion file of one node motion over frames start to end.
  RegionBytes& motionFile(float start, float end) {
    MotionDesc m{.start = start, .end = end};
    return keep(modelWrite({.chunks = {motionChunk(m)}}));
  }
  void load(CModelObject& o, RegionBytes& file) {
    o.source.image = file.data();
    o.source.imageSize = file.size();
    ASSERT_TRUE(o.Build());
    frame();
    o.Update();
    ASSERT_TRUE(o.IsReady());
  }
  void unload(CModelObject& o) {
    o.Release();
    for (int i = 0; i < 4 && !o.IsReleased(); ++i) {
      frame();
      o.Update();
    }
    ASSERT_TRUE(o.IsReleased());
  }
};

TEST_F(ModelObject, LoadsDrawsAndGivesEverythingBack) {
  RegionBytes& archive = keepRelocated(kybWrite({.members = {{.name = "TEX_A.GBX", .data = ddsWrite({})},
                                                             {.name = "TEX_B.DDS", .data = ddsWrite({})}}}));
  RegionBytes& file = sampleFile();
  const uint32_t buffersBefore = plDeviceLiveCount(device, PL_RTYPE_VERTEXBUFFER);
  const uint32_t texturesBefore = plDeviceLiveCount(device, PL_RTYPE_TEXTURE);
  const int heapBefore = kyHeapBlocksInUse();

  CModelObject o;
  EXPECT_TRUE(o.IsReleased());
  o.source.image = file.data();
  o.source.imageSize = file.size();
  o.source.texArchive = archive.as<KY_ARCHIVE>();
  o.SetStateBits(kErPaused);
  ASSERT_TRUE(o.Build());
  // Loading: held, not ready, until the render thread has made the record.
  EXPECT_FALSE(o.IsReleased());
  EXPECT_FALSE(o.IsReady());
  o.Update();
  EXPECT_FALSE(o.IsReady());
  frame();
  o.Update();
  ASSERT_TRUE(o.IsReady());
  EXPECT_EQ(o.State() & kErPaused, kErPaused);  // owner bits survive
  EXPECT_EQ(plDeviceLiveCount(device, PL_RTYPE_TEXTURE), texturesBefore + 2);
  EXPECT_GT(plDeviceLiveCount(device, PL_RTYPE_VERTEXBUFFER), buffersBefore);

  // Release: ready goes at once, held once the device objects are given back.
  o.Release();
  EXPECT_FALSE(o.IsReady());
  EXPECT_FALSE(o.IsReleased());
  frame();
  o.Update();
  EXPECT_TRUE(o.IsReleased());
  EXPECT_EQ(o.DeviceRecord(), nullptr);
  EXPECT_EQ(plDeviceLiveCount(device, PL_RTYPE_TEXTURE), texturesBefore);
  EXPECT_EQ(plDeviceLiveCount(device, PL_RTYPE_VERTEXBUFFER), buffersBefore);
  EXPECT_EQ(kyHeapBlocksInUse(), heapBefore);
}

TEST_F(ModelObject, BuildIsRefusedWhileHeldAndWithoutAModel) {
  CModelObject o;
  EXPECT_FALSE(o.Build());  // no image
  ModelFileDesc broken = modelSampleDesc();
  broken.object->nodes[2].sibling = 1;  // a cycle: the reader refuses the file
  RegionBytes& bad = keep(modelWrite(broken));
  o.source.image = bad.data();
  o.source.imageSize = bad.size();
  EXPECT_FALSE(o.Build());
  EXPECT_TRUE(o.IsReleased());

  RegionBytes& file = sampleFile();
  o.source.image = file.data();
  o.source.imageSize = file.size();
  ASSERT_TRUE(o.Build());
  QX_OBJECT* record = o.DeviceRecord();
  // Loading and ready: a second Build would lose the record.
  EXPECT_FALSE(o.Build());
  EXPECT_EQ(o.DeviceRecord(), record);
  frame();
  o.Update();
  ASSERT_TRUE(o.IsReady());
  EXPECT_FALSE(o.Build());
  EXPECT_EQ(o.DeviceRecord(), record);
  EXPECT_TRUE(o.IsReady());
  unload(o);
  // Released: it builds again.
  EXPECT_TRUE(o.Build());
  frame();
  o.Update();
  unload(o);
}

TEST_F(ModelObject, MotionStepsWrapOrHoldAtTheEnd) {
  RegionBytes& file = sampleFile();
  RegionBytes& motion = motionFile(2, 10);
  CModelObject o;
  EXPECT_TRUE(o.IsMotionDone());  // not ready
  o.source.nodeMotion = motion.data();
  o.source.nodeMotionSize = motion.size();
  load(o, file);
  ASSERT_NE(o.Motion(), nullptr);
  EXPECT_EQ(o.NodePlay().frame, 2.0f);
  EXPECT_EQ(o.NodePlay().loopStart, 2.0f);
  EXPECT_EQ(o.NodePlay().end, 10.0f);
  EXPECT_FALSE(o.IsMotionDone());

  // Without hold: frame 9 + 1 reaches the end and wraps by end − loop start.
  o.NodePlay().frame = 9.0f;
  o.Update();
  EXPECT_EQ(o.NodePlay().frame, 2.0f);
  // Paused: nothing moves.
  o.SetStateBits(kErPaused);
  o.Update();
  EXPECT_EQ(o.NodePlay().frame, 2.0f);
  o.ClearStateBits(kErPaused);
  // Held at the end: the motion is done.
  o.SetStateBits(kErModelHoldEnd);
  o.NodePlay().frame = 9.5f;
  o.Update();
  EXPECT_EQ(o.NodePlay().frame, 10.0f);
  EXPECT_TRUE(o.IsMotionDone());

  // SetFrame steps down by end − loop shift.
  struct Case {
    float end, shift, f, want;
  } cases[] = {
      {10, 0, 25, 5},   // 25 → 15 → 5
      {10, 0, 10, 10},  // at the end: kept
      {10, 4, 25, 7},   // steps of 6: 25 → 19 → 13 → 7
      {10, 10, 25, 25}, // no step: kept instead of looping for ever
      {10, 0, INFINITY, INFINITY},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.f);
    o.NodePlay().end = c.end;
    o.NodePlay().loopShift = c.shift;
    o.SetFrame(c.f);
    EXPECT_EQ(o.NodePlay().frame, c.want);
  }
  unload(o);
}

TEST_F(ModelObject, WithoutAMotionThereIsNoMotionObject) {
  RegionBytes& file = sampleFile();
  CModelObject o;
  load(o, file);
  EXPECT_EQ(o.Motion(), nullptr);
  EXPECT_TRUE(o.IsMotionDone());
  o.SetFrame(5);  // nothing to wrap
  EXPECT_EQ(o.NodePlay().frame, 0.0f);
  unload(o);
}

TEST_F(ModelObject, FindNodeComparesNamesExactly) {
  ModelFileDesc d = modelSampleDesc();
  d.nodeNames->push_back({7, "Ghost"});  // names a node the model does not have
  RegionBytes& file = sampleFile(d);
  CModelObject o;
  o.source.image = file.data();
  o.source.imageSize = file.size();
  ASSERT_TRUE(o.Build());
  EXPECT_EQ(o.FindNode("Arm"), -1);  // not ready
  frame();
  o.Update();
  ASSERT_TRUE(o.IsReady());
  EXPECT_EQ(o.FindNode("Root"), 0);
  EXPECT_EQ(o.FindNode("Arm"), 1);
  EXPECT_EQ(o.FindNode("Leg"), 2);
  EXPECT_EQ(o.FindNode("arm"), -1);
  EXPECT_EQ(o.FindNode("Ar"), -1);
  EXPECT_EQ(o.FindNode("Ghost"), -1);
  EXPECT_EQ(o.FindNode(""), -1);
  unload(o);
}

TEST_F(ModelObject, NodeQueriesAndAZeroScale) {
  ModelFileDesc d = modelSampleDesc();
  d.object->nodes[2].scale[0] = 0.0f;  // node 2: scale (0, 2, 2)
  RegionBytes& file = sampleFile(d);
  CModelObject o;
  const ErNodeTransform none = o.NodeTransform(0);
  EXPECT_EQ(none.scale[0], 1.0f);
  EXPECT_EQ(none.rotation.w, 1.0f);
  load(o, file);

  const QX_VECTOR t = o.NodeTranslation(1);
  EXPECT_EQ(t.x, 1.0f);
  const QX_QUATERNION r = o.NodeRotation(1);  // a quarter turn about y
  EXPECT_NEAR(r.y, std::sqrt(0.5f), 1e-6f);
  EXPECT_NEAR(r.w, std::sqrt(0.5f), 1e-6f);
  EXPECT_EQ(o.NodeScale(2).y, 2.0f);
  EXPECT_EQ(o.NodeScale(3).x, 0.0f);  // no node 3
  EXPECT_EQ(o.NodeRotation(-1).w, 1.0f);

  // Node 1 sits at root (0, 1, 0) + (1, 0, 0).
  const ErNodeTransform n1 = o.NodeTransform(1);
  EXPECT_FLOAT_EQ(n1.translation[0], 1.0f);
  EXPECT_FLOAT_EQ(n1.translation[1], 1.0f);
  EXPECT_FLOAT_EQ(n1.scale[0], 1.0f);
  // Node 2 has a zero scale: its scale reads 0 and nothing turns into NaN.
  const ErNodeTransform n2 = o.NodeTransform(2);
  EXPECT_EQ(n2.scale[0], 0.0f);
  EXPECT_FLOAT_EQ(n2.scale[1], 2.0f);
  for (float v : {n2.rotation.x, n2.rotation.y, n2.rotation.z, n2.rotation.w}) EXPECT_FALSE(std::isnan(v));
  unload(o);
}

TEST_F(ModelObject, DrawsOnEitherThreadThroughTheDispatcher) {
  RegionBytes& file = sampleFile();
  RecordingModel o;
  o.source.flagsA = QX_DRAW_NORMALS;  // vector lines: drawn without permutation shaders
  load(o, file);
  o.translation = {5.0f, 0.0f, 0.0f};
  o.Update();  // composes the world matrix
  const std::array<float, 3> expected{5.0f, 1.0f, 0.0f};

  // Game thread: a DRAW task draws with the matrix of the moment.
  o.Draw();
  o.translation = {-7.0f, 0.0f, 0.0f};
  o.Update();
  plDeviceRecordClear(device);
  frame();
  ASSERT_FALSE(o.rootAt.empty());
  EXPECT_EQ(o.rootAt.front(), expected);
  EXPECT_FALSE(draws().empty());
  EXPECT_EQ(draws().front().primType, PL_PT_LINELIST);
  // Inside the callback the list was empty and a nested draw got 1; after
  // it the object is back at the head.
  EXPECT_EQ(o.anchorInside, 0u);
  EXPECT_EQ(o.nestedResult, 1);
  EXPECT_NE(o.rootNode()->runtimeAnchor, 0u);

  // Game thread, recording at once: commands under the draw key.
  o.rootAt.clear();
  o.SetStateBits(kErModelRecordAtOnce);
  o.drawKey = kKyDrawKeyFirst;
  o.Draw();
  frame();
  ASSERT_FALSE(o.rootAt.empty());
  EXPECT_EQ(o.rootAt.front()[0], -7.0f);

  // Render thread: at once.
  o.rootAt.clear();
  renderBegin();
  o.Draw();
  actAsRenderThread(false);
  ASSERT_FALSE(o.rootAt.empty());
  EXPECT_EQ(o.rootAt.front()[0], -7.0f);

  // Hidden: nothing.
  o.rootAt.clear();
  o.SetStateBits(kErHidden);
  o.ClearStateBits(kErModelRecordAtOnce);
  o.Draw();
  frame();
  EXPECT_TRUE(o.rootAt.empty());
  unload(o);
}

TEST_F(ModelObject, MotionModelsDrawTheirPoseAndMaterialFrame) {
  // Node 1 slides along x from 0 at frame 0 to 10 at frame 10.
  MotionDesc slide{.flags = QX_MOTION_NODE | QX_PLAY_CLAMP, .start = 0, .end = 10};
  slide.tracks = {{.target = QX_TARGET_TX,
                   .kind = QX_PLAY_CLAMP | kQxKeyLinear,
                   .index = 1,
                   .play = {0, 100},
                   .keys = writeKeys<FloatKey>({{0, 0}, {10, 10}})}};
  RegionBytes& node = keep(modelWrite({.chunks = {motionChunk(slide)}}));
  // Material 0's diffuse red from 1 to 0 over frames 0 to 20.
  MotionDesc fade{.flags = QX_MOTION_MATERIAL | QX_PLAY_CLAMP, .start = 0, .end = 20};
  fade.tracks = {{.target = 0x200,
                  .kind = QX_PLAY_CLAMP | kQxKeyLinear,
                  .index = 0,
                  .play = {0, 100},
                  .keys = writeKeys<FloatKey>({{0, 1}, {20, 0}})}};
  RegionBytes& material = keep(modelWrite({.chunks = {motionChunk(fade)}}));
  RegionBytes& file = sampleFile();

  RecordingModel o;
  o.source.flagsA = QX_DRAW_NORMALS;
  o.source.nodeMotion = node.data();
  o.source.nodeMotionSize = node.size();
  o.source.materialMotion = material.data();
  o.source.materialMotionSize = material.size();
  load(o, file);
  EXPECT_EQ(o.NodePlay().end, 10.0f);
  EXPECT_EQ(o.MaterialPlay().end, 20.0f);
  o.SetFrame(5);
  o.Update();  // sets frame 5 on the motion, then steps to 6
  EXPECT_EQ(o.NodePlay().frame, 6.0f);
  EXPECT_EQ(o.MaterialPlay().frame, 6.0f);
  o.Draw();
  plDeviceRecordClear(device);
  frame();
  ASSERT_FALSE(o.armX.empty());
  EXPECT_FLOAT_EQ(o.armX.front(), 5.0f);
  EXPECT_FALSE(draws().empty());
  EXPECT_FLOAT_EQ(o.NodeTranslation(1).x, 5.0f);  // the pose the draw evaluated
  unload(o);
}

TEST_F(ModelObject, OverridesComeFromTheBlockOfTheDraw) {
  RegionBytes& file = sampleFile();
  CModelOverrideObject o;
  ASSERT_TRUE(o.BuildWith(file.data(), file.size(), nullptr, nullptr, 0, nullptr, 0, QX_DRAW_NORMALS, 0));
  EXPECT_EQ(o.source.flagsA, QX_DRAW_NORMALS | 0xF00000u);
  EXPECT_EQ(o.pending.diffuseMode, 0);
  frame();
  o.Update();
  ASSERT_TRUE(o.IsReady());

  // The first mesh of the first pass only marks its node.
  o.pending.diffuseMode = 1;
  o.pending.diffuse[0] = 0.25f;
  o.Draw();
  frame();

  // The next pass sets them from the block copied when Draw was called.
  o.pending.alphaMode = 3;
  o.pending.alpha = 0.5f;
  o.Draw();
  o.pending.diffuse[0] = 0.75f;  // the next frame's value, not this draw's
  frame();
  const QX_OVERRIDES& ov = qxGetOverrides();
  EXPECT_EQ(ov.diffuse.mode, 1);
  EXPECT_EQ(ov.diffuse.value[0], 0.25f);
  EXPECT_EQ(ov.alpha.mode, 3);
  EXPECT_EQ(ov.alpha.value, 0.5f);
  EXPECT_EQ(ov.ambient.mode, 0);
  EXPECT_EQ(o.Current().diffuse[0], 0.25f);
  unload(o);
}

}  // namespace
