// The engine-side model service: models made from file handles through the
// real file service, their freeze requests, node queries and motions, and
// the script camera a camera model drives, applied on the render thread in
// draw order.
#include <gtest/gtest.h>

#include "framework/kyRenderState.h"
#include "framework/kyScreen.h"
#include "framework/kyThread.h"
#include "graphics/qxCamera.h"
#include "graphics/qxPrim.h"
#include "script/engine/erScriptCamera.h"
#include "script/engine/erServiceModel.h"
#include "tests/script/erGameServiceFixture.h"

namespace {

using namespace svctest;
using er::script::CServiceModel;
constexpr uint32_t kMdl = er::script::kServiceModelNumber;

class ModelServiceTest : public GameServiceTest {
 protected:
  void SetUp() override {
    GameServiceTest::SetUp();
    ASSERT_TRUE(models.Register(player.get()));
  }
  void TearDown() override {
    models.Release();
    for (int i = 0; i < 20 && !models.IsReleased(); ++i) Frame();
    EXPECT_TRUE(models.IsReleased());
    GameServiceTest::TearDown();
  }
  // A model from the camera archive (or another), with the model service
  // stepped by the player's frames; its handle once built.
  uint32_t Create(uint32_t path, uint32_t flags = 0, uint32_t motion = 0) {
    const uint32_t file = OpenFile(path);
    EXPECT_NE(file, 0u);
    const uint32_t motionFile = motion ? OpenFile(motion) : 0;
    std::vector<uint32_t> w{0, file, 0, motionFile, 0, 7, flags};
    EXPECT_EQ(Call(kMdl, 0, w), ER_VM_RETRY);
    const uint32_t handle = w[0];
    ER_VM_RESULT r = 0;
    EXPECT_GE(CallUntilDone(kMdl, 0, w, &r), 1);
    EXPECT_EQ(r, ER_VM_CONTINUE);
    return handle;
  }
  std::vector<uint32_t> Ask(uint32_t command, std::vector<uint32_t> w) {
    Call(kMdl, command, w);
    return w;
  }

  CServiceModel models;
};

TEST_F(ModelServiceTest, CreateRetriesUntilBuiltAndTheBuildFlagsGainBitOne) {
  const uint32_t h = Create(camPath, 0x10);
  CServiceModel::CEntry* e = models.Find(h);
  ASSERT_NE(e, nullptr);
  EXPECT_TRUE(e->IsReady());
  EXPECT_EQ(e->model.source.flagsA, 0x12u);
  EXPECT_EQ(e->model.source.flagsB, 7u);
  // A handle that names nothing, and a model file that is no model.
  std::vector<uint32_t> none{999};
  EXPECT_EQ(Call(kMdl, 0, none), 0);
  std::vector<uint32_t> bad{0, OpenFile(badPath)};
  EXPECT_EQ(Call(kMdl, 0, bad), ER_VM_RETRY);
  EXPECT_EQ(Call(kMdl, 0, bad), 0);
  EXPECT_NE(Debug().find("could not be built"), std::string::npos);
  std::vector<uint32_t> destroy{bad[0]};
  EXPECT_EQ(Call(kMdl, 1, destroy), ER_VM_CONTINUE);
  EXPECT_EQ(models.Find(bad[0]), nullptr);
}

TEST_F(ModelServiceTest, FreezeTakesOneMoreUpdateAndUnfreezeTheNext) {
  const uint32_t h = Create(camPath);
  CServiceModel::CEntry* e = models.Find(h);
  std::vector<uint32_t> freeze{h, 1};
  Call(kMdl, 9, freeze);
  EXPECT_EQ(Ask(8, {h})[1], 1u);  // pending counts as frozen
  EXPECT_FALSE(e->freeze.Frozen());
  Frame();
  EXPECT_TRUE(e->freeze.Frozen());
  std::vector<uint32_t> thaw{h, 0};
  Call(kMdl, 9, thaw);
  EXPECT_EQ(Ask(8, {h})[1], 0u);
  Frame();
  EXPECT_FALSE(e->freeze.Frozen());
}

TEST_F(ModelServiceTest, NodeQueriesFallBackToTheModelPosition) {
  const uint32_t h = Create(camPath);
  std::vector<uint32_t> place{h, W(5), W(6), W(7)};
  Call(kMdl, 11, place);
  struct Case {
    uint32_t name;
    int32_t index;
    float x;
  } cases[] = {{0, -1, 5}, {unknownName, 1, 5}, {cameraName, -1, 1}, {0, 2, -1}, {0, 9, 0}};
  for (const Case& c : cases) {
    std::vector<uint32_t> w{h, 0, 0, 0, c.name, static_cast<uint32_t>(c.index)};
    EXPECT_EQ(Call(kMdl, 10, w), ER_VM_CONTINUE);
    EXPECT_EQ(F(w[1]), c.x) << "name " << c.name << " index " << c.index;
  }
  // A released model takes no position and answers no node.
  models.Find(h)->Release();
  std::vector<uint32_t> moved{h, W(1), W(1), W(1)};
  Call(kMdl, 11, moved);
  EXPECT_EQ(models.Find(h)->model.translation.x, 5.0f);
  std::vector<uint32_t> w{h};
  EXPECT_EQ(Call(kMdl, 10, w), 0);
}

TEST_F(ModelServiceTest, BothMotionSlotsStartTimeAndEndTogether) {
  const uint32_t h = Create(camPath, 0, motionPath);
  const er::script::CModelObject& m = models.Find(h)->model;
  std::vector<uint32_t> play{h, 0};
  Call(kMdl, 17, play);
  EXPECT_EQ(Ask(14, {h})[1], 0u);
  std::vector<uint32_t> time{h, W(2.5f)};
  Call(kMdl, 23, time);
  EXPECT_EQ(m.NodePlay().frame, 2.5f);
  // The running step carries the motion past its end (hold at the end).
  models.Find(h)->model.SetStateBits(er::script::kModelOption);
  for (int i = 0; i < 4; ++i) Frame();
  EXPECT_EQ(Ask(14, {h})[1], 1u);
  // The option bit reads as set, the override word is the draw key.
  EXPECT_EQ(Ask(12, {h})[1], 0u);
  std::vector<uint32_t> over{h, 0x1234};
  Call(kMdl, 15, over);
  EXPECT_EQ(m.drawKey, 0x1234u);
  EXPECT_NE(m.State() & er::script::kModelOverride, 0u);
  over[1] = 0xFFFFFFFFu;
  Call(kMdl, 15, over);
  EXPECT_EQ(m.State() & er::script::kModelOverride, 0u);
}

TEST_F(ModelServiceTest, ACameraModelDrivesTheViewInDrawOrder) {
  const uint32_t h = Create(camPath);
  const KY_MATRIX before = kyViewMatrix;
  std::vector<uint32_t> cam{h};
  Call(kMdl, 3, cam);
  EXPECT_EQ(models.CameraHandle(), h);
  EXPECT_NE(models.Find(h)->freeze.flags & er::script::kModelFreezeRequest, 0u);
  // The service's step runs on the game thread: nothing is applied until the
  // render thread reaches the queued call.
  player->Update();
  EXPECT_EQ(std::memcmp(&kyViewMatrix, &before, sizeof before), 0);
  Frame();
  QX_CAMERA c{};
  c.fov = 0x293E;
  c.aspect = kyScreen.renderWidth / kyScreen.renderHeight;
  c.nearZ = 1.0f;
  c.farZ = 1000.0f;
  c.position = {1, 0, 0};
  c.target = {-1, 0, 0};
  c.up = {0, 1, 0};
  QX_MATRIX view, proj;
  qxCameraViewUp(&view, &c);
  qxMatrixPerspective(&proj, c.fov, c.aspect, c.nearZ, c.farZ);
  EXPECT_EQ(std::memcmp(&kyViewMatrix, &view, sizeof view), 0);
  EXPECT_EQ(std::memcmp(qxPrimGetMatrix(), &view, sizeof view), 0);
  EXPECT_EQ(std::memcmp(&kyRenderGetProjection()->matrix, &proj, sizeof proj), 0);
  EXPECT_EQ(kyRenderGetProjection()->ortho, 0);
  // Camera 0 gives the model its freeze back.
  ASSERT_TRUE(models.Find(h)->freeze.Frozen());
  std::vector<uint32_t> off{0};
  Call(kMdl, 3, off);
  EXPECT_EQ(models.CameraHandle(), 0u);
  Frame();
  EXPECT_FALSE(models.Find(h)->freeze.Frozen());
}

TEST_F(ModelServiceTest, ACameraModelWithoutTargetLeavesTheCamera) {
  const uint32_t h = Create(noTargetPath);
  const KY_MATRIX before = kyViewMatrix;
  std::vector<uint32_t> cam{h};
  Call(kMdl, 3, cam);
  Frame();
  Frame();
  EXPECT_EQ(std::memcmp(&kyViewMatrix, &before, sizeof before), 0);
}

TEST_F(ModelServiceTest, OnTheRenderThreadTheCameraIsSetAtOnce) {
  QX_MATRIX view, proj;
  qxMatrixIdentity(&view);
  view.m[12] = 3.0f;
  qxMatrixPerspective(&proj, 0x293E, 1.5f, 1.0f, 1000.0f);
  kyRenderThreadIdSet(plCurrentThreadId());
  erScriptSetCamera(&view, &proj);
  kyRenderThreadIdSet(0);
  EXPECT_EQ(kyViewMatrix.m[12], 3.0f);
  EXPECT_EQ(qxPrimGetMatrix()->m[12], 3.0f);
  EXPECT_EQ(std::memcmp(&kyRenderGetProjection()->matrix, &proj, sizeof proj), 0);
}

}  // namespace

namespace {

TEST_F(ModelServiceTest, DestroyAllLetsEveryModelGiveItsDeviceObjectsBack) {
  const uint32_t a = Create(camPath), b = Create(noTargetPath);
  std::vector<uint32_t> cam{a};
  Call(kMdl, 3, cam);
  std::vector<uint32_t> none;
  EXPECT_EQ(Call(kMdl, 2, none), ER_VM_CONTINUE);
  EXPECT_EQ(models.Find(a), nullptr);
  EXPECT_EQ(models.Find(b), nullptr);
  std::vector<uint32_t> w{a};
  EXPECT_EQ(Call(kMdl, 1, w), 0);
  EXPECT_GE(FramesUntil([&] { return models.EntryCount() == 0; }), 1);
  EXPECT_EQ(models.CameraHandle(), 0u);
}

// A model destroyed and then caught by destroy-all gives its files back
// once: the script's own handle of the file stays open.
TEST_F(ModelServiceTest, AModelDroppedTwiceGivesItsFilesBackOnce) {
  const uint32_t h = Create(camPath);
  const uint32_t file = models.Find(h)->files[0];
  ASSERT_NE(files.FindByHandle(file), nullptr);
  std::vector<uint32_t> w{h};
  EXPECT_EQ(Call(kMdl, 1, w), ER_VM_RETRY);
  std::vector<uint32_t> none;
  EXPECT_EQ(Call(kMdl, 2, none), ER_VM_CONTINUE);
  EXPECT_EQ(Call(kMdl, 2, none), ER_VM_CONTINUE);
  EXPECT_GE(FramesUntil([&] { return models.EntryCount() == 0; }), 1);
  EXPECT_NE(files.FindByHandle(file), nullptr);
}

}  // namespace
