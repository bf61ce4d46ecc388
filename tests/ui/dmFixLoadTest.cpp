// The fixed loading screen: its picture loaded once (object 0 of its
// archive), a missing or unusable archive that settles the load instead of
// holding start-up, and the screen itself: the special stage's start
// parameters, two 32-frame white fades around the wait for the special
// stage's build, the picture drawn throughout, then entry 15.
#include <gtest/gtest.h>

#include "framework/gsTask.h"
#include "platform/plDebug.h"
#include "shell/gsSeq.h"
#include "shell/gsStageStart.h"
#include "shell/gsSysHooks.h"
#include "tests/support/writers/stages/clipArchiveWriter.h"
#include "tests/support/writers/common/kybWriter.h"
#include "tests/ui/dmKitTestSupport.h"
#include "ui/dmClipHolder.h"
#include "ui/dmFade.h"
#include "ui/dmFixLoad.h"

namespace {

struct BuildFake {
  int started = 0;
  int32_t params[3] = {-9, -9, -9};
  int ready = 0;
};
BuildFake gBuild;
int gStage = 0;
uint32_t gFlags = 0;
int32_t gPlayMode = 0, gOnline = 0;

class FixLoad : public uitest::KitFrame {
 protected:
  void SetUp() override {
    KitFrame::SetUp();
    gsPauseLevel = -1;
    gBuild = BuildFake{};
    DM_KIT_HOOKS kit{};
    kit.stageGlobalsGet = [](GS_STAGE_GLOBALS* g) {
      g->playMode = gPlayMode;
      g->onlinePlay = gOnline;
    };
    kit.ssReadyStart = [](int32_t index, int32_t playModeOne, int32_t playerMode) {
      ++gBuild.started;
      gBuild.params[0] = index, gBuild.params[1] = playModeOne, gBuild.params[2] = playerMode;
    };
    kit.ssReadyIsReady = [] { return gBuild.ready; };
    dmKitSetHooks(kit);
    GS_SYS_HOOKS sys{};
    sys.stageNo = [] { return gStage; };
    sys.gameFlags = [] { return gFlags; };
    gsSysSetHooks(sys);
    // The sequencer sits in the special-stage entry, whose successor is 15.
    gsSeqState.current = &gsSeqTable[7];
    gsSeqState.currentNo = 7;
    gsSeqState.pending = nullptr;
    gsSeqState.pendingNo = -1;
    gsSeqState.armed = 0;
    plDebugCaptureBegin();
  }
  void TearDown() override {
    debug = plDebugCaptureEnd();
    if (DM_FIXLOAD_RES* res = dmFixLoadResource()) {
      frameUntil([&] {
        res->ReleaseStep();
        return res->IsReleased() != 0;
      });
    }
    dmFixLoadFree();
    dmFadeEnd();
    kyTaskManagerRun(kyDefaultTaskManager);  // the ended fade task goes back to the pool
    gsSysSetHooks(GS_SYS_HOOKS{});
    KitFrame::TearDown();
  }

  // Start-up's part: make the resource, step it until it settles.
  DM_FIXLOAD_RES* loadResource() {
    DM_FIXLOAD_RES* res = dmFixLoadCreate();
    EXPECT_NE(res, nullptr);
    EXPECT_TRUE(frameUntil([&] {
      if (dmFixLoadIsSettled(res)) return true;
      dmFixLoadLoadStep();
      return false;
    }));
    return res;
  }

  std::string debug;
};

// The textures come from the archive's entry 1, or from the archive itself
// when it keeps the bundle beside the layout.
TEST_F(FixLoad, ThePictureIsObjectZeroOfItsArchiveLoadedOnce) {
  for (const bool atTop : {false, true}) {
    SCOPED_TRACE(atTop ? "bundle in the layout archive" : "bundle in entry 1");
    writeFile(kDmFixLoadArchivePath, clipArchiveWrite({.objects = 2, .name = "D_FIXLOAD", .bundleAtTop = atTop}));
    DM_FIXLOAD_RES* res = loadResource();
    ASSERT_EQ(dmFixLoadIsReady(res), 1);
    EXPECT_EQ(res->Count(), 1);
    const DM_LAYOUT_CLIP* clip = res->Clip(0);
    EXPECT_EQ(clip->file, res->Layout());
    EXPECT_EQ(clip->index, 0);
    EXPECT_EQ(clip->object, 1);
    EXPECT_NE(clip->texList, nullptr);
    const void* textures = res->Textures().list.archive;
    EXPECT_EQ(textures, atTop ? res->Archive() : kyArchiveEntry(res->Archive(), 1, nullptr));
    EXPECT_EQ(res->Enable(0), 0);  // shown only while the screen runs
    EXPECT_EQ(dmFixLoadCreate(), res);  // made once
    frameUntil([&] {
      res->ReleaseStep();
      return res->IsReleased() != 0;
    });
    dmFixLoadFree();
  }
}

TEST_F(FixLoad, AMissingOrUnusableArchiveSettlesTheLoadWithoutThePicture) {
  struct Case {
    const char* what;
    std::vector<uint8_t> file;  // empty: no file
    const char* message;
  };
  std::vector<uint8_t> junk = kybWrite({.members = {{.name = "A", .data = {1}}}});
  junk[16] = 0xFF;  // entry count far past the file
  const Case cases[] = {
      {"missing", {}, "is missing."},
      {"corrupt", junk, "is not a usable archive."},
      {"no bundle", clipArchiveWrite({.bundle = false}), "has no usable texture bundle"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(std::filesystem::path(cwd.path()) / kDmFixLoadArchivePath);
    if (!c.file.empty()) writeFile(kDmFixLoadArchivePath, c.file);
    DM_FIXLOAD_RES* res = loadResource();
    EXPECT_EQ(dmFixLoadIsSettled(res), 1);
    EXPECT_EQ(dmFixLoadIsReady(res), 0);
    EXPECT_EQ(res->Archive(), nullptr);
    EXPECT_EQ(res->IsReleased(), 1);  // nothing held
    const std::string text = plDebugCaptureEnd();
    plDebugCaptureBegin();
    EXPECT_NE(text.find(std::string(kDmFixLoadArchivePath) + " " + c.message), std::string::npos) << text;
    dmFixLoadFree();
  }
}

TEST_F(FixLoad, StartSetsTheSpecialStagesParametersFromTheStageAndPlayGlobals) {
  struct Case {
    int stage;
    int32_t playMode, online;
    uint32_t flags;
    int32_t index, playModeOne, playerMode;
  } cases[] = {
      {18, 0, 0, 0, 0, 0, 0},          // offline
      {24, 1, 0, 0x800, 6, 1, 0},      // offline: the co-op bit means nothing
      {20, 1, 1, 0x800, 2, 1, 2},      // online co-op
      {21, 2, 1, 0, 3, 0, 1},          // other online play
      {5, 0, 0, 0, 0, 0, 0},           // not a special stage: index 0
  };
  for (const Case& c : cases) {
    gStage = c.stage, gPlayMode = c.playMode, gOnline = c.online, gFlags = c.flags;
    gBuild = BuildFake{};
    dmFixLoadProgram* p = dmFixLoadStart();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(dmFixLoadProgramGet(), p);
    EXPECT_EQ(gBuild.started, 1);
    EXPECT_EQ(gBuild.params[0], c.index) << c.stage;
    EXPECT_EQ(gBuild.params[1], c.playModeOne) << c.stage;
    EXPECT_EQ(gBuild.params[2], c.playerMode) << c.stage;
    gBuild.ready = 1;
    ASSERT_TRUE(frameUntil([] { return dmFixLoadProgramGet() == nullptr; }));
  }
}

TEST_F(FixLoad, AStageReadyAtOnceStillShowsThePictureThroughTwoWhiteFadesThenEntry15) {
  writeFile(kDmFixLoadArchivePath, clipArchiveWrite({.objects = 1, .length = 200, .name = "D_FIXLOAD"}));
  DM_FIXLOAD_RES* res = loadResource();
  ASSERT_EQ(dmFixLoadIsReady(res), 1);
  gBuild.ready = 1;

  ASSERT_NE(dmFixLoadStart(), nullptr);
  EXPECT_EQ(res->Enable(0), 1);
  const DM_FADE* fade = dmFadeRecord();
  ASSERT_NE(fade, nullptr);
  // In from opaque white.
  EXPECT_EQ(fade->length, 32.0f);
  EXPECT_EQ(fade->start[0], 255.0f);
  EXPECT_EQ(fade->start[3], 255.0f);
  EXPECT_EQ(fade->end[3], 0.0f);

  int frameCount = 0, drawn = 0;
  bool fadedOut = false;
  while (dmFixLoadProgramGet() && frameCount < 200) {
    frame();
    ++frameCount;
    // The picture's quad reaches the render thread every frame.
    bool quad = false;
    for (const uitest::PrimDraw& d : uitest::gDraws) quad |= d.is3D;
    drawn += quad ? 1 : 0;
    if (fade->end[3] == 255.0f) fadedOut = true;
    if (dmFixLoadProgramGet()) {
      EXPECT_EQ(gsSeqState.armed, 0) << "frame " << frameCount;
    }
  }
  ASSERT_EQ(dmFixLoadProgramGet(), nullptr);
  EXPECT_TRUE(fadedOut);
  EXPECT_GE(frameCount, 64);
  EXPECT_LE(frameCount, 68);
  EXPECT_GE(drawn, 64);
  // Out to white, held white at the end.
  EXPECT_EQ(fade->end[0], 255.0f);
  EXPECT_EQ(fade->end[3], 255.0f);
  EXPECT_EQ(dmFadeIsDone(), 1);
  // The picture is put away and the special stage follows.
  EXPECT_EQ(res->Enable(0), 0);
  EXPECT_EQ(res->Clip(0)->instance, nullptr);
  EXPECT_EQ(res->Clip(0)->time, 0.0f);
  EXPECT_EQ(gsSeqState.pendingNo, 15);
  EXPECT_EQ(gsSeqState.armed, 1);
}

TEST_F(FixLoad, TheScreenWaitsForTheBuildAndRunsWithoutAPicture) {
  // No archive: the screen runs its fades and its wait all the same.
  loadResource();
  ASSERT_NE(dmFixLoadStart(), nullptr);
  for (int i = 0; i < 100; ++i) frame();
  EXPECT_NE(dmFixLoadProgramGet(), nullptr);
  EXPECT_EQ(gsSeqState.armed, 0);
  gBuild.ready = 1;
  int more = 0;
  while (dmFixLoadProgramGet() && more < 100) frame(), ++more;
  EXPECT_GE(more, 32);
  EXPECT_LE(more, 35);
  EXPECT_EQ(gsSeqState.pendingNo, 15);
  EXPECT_EQ(gsSeqState.armed, 1);
}

}  // namespace
