// The stage camera's lens as the program's own start-up leaves it: the
// program (its wiring and main, headless) goes straight into a stage with
// --stage, and one frame after the stage start camera 0's field of view,
// zoom scale, near and far planes are read. Each kind of stage that starts
// through gmStageStart: a course act, a boss act, the zone 2 chase, the final
// zone and the earlier campaign's stage. (The special stage's own scene
// places its own cameras; its start never touched camera 0's lens after
// gmCameraInit.)
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "app/gsGameWiring.h"
#include "framework/kyFrame.h"
#include "framework/kyTask.h"
#include "game/manager/play/gmGameCamera.h"
#include "game/manager/flow/gmStageStart.h"
#include "game/objects/gmCamera.h"
#include "platform/plInput.h"
#include "platform/plRegion.h"
#include "shell/gsApp.h"
#include "shell/gsMain.h"
#include "shell/gsSeq.h"
#include "tests/app/gsPlayFixture.h"
#include "tests/shell/gsRuntimeDirScope.h"
#include "tests/support/harness/wallWait.h"

namespace {

std::string gLensFile;
bool gLensStarted = false;
uint32_t gLensStartFrame = 0;

int lensReadTask(KY_TCB*) {
  if (!gLensStarted || kyFrameCount() - gLensStartFrame < 1) return 0;
  const GM_CAMERA* c = gmCameraGet(0);
  std::ofstream f(gLensFile);
  if (c) f << c->fov << ' ' << c->orthoScale << ' ' << c->nearZ << ' ' << c->farZ << '\n';
  gLensStarted = false;
  gsAppCloseRequest();
  return 0;
}

struct Lens {
  int fov = -1;
  float scale = 0, nearZ = 0, farZ = 0;
};

// Camera 0's lens one frame after stage N started (fov -1 when the stage
// never started or had no camera 0).
Lens lensAfterStart(int stage) {
  ScopedTempCwd cwd;
  playWriteStage(cwd.path(), stage);
  const std::string file = cwd.path() + "/lens.txt";
  const pid_t child = fork();
  if (child == 0) {
    int code = 1;
    if (plRegionInit()) {
      RuntimeDirScope runtimeDir(cwd.path());
      GS_RUN_OPTIONS options;
      options.headless = true;
      options.noPacing = true;
      options.startStage = stage;
      options.instanceLock = "gs_stage_lens_test";
      options.gameArgs = {"/window"};
      gsGameWire(options);
      gLensFile = file;
      gmStageStartObserver = [](int) {
        gLensStarted = true;
        gLensStartFrame = kyFrameCount();
      };
      gsSeqSetObserver([](int, int to, int) {
        if (to != 1) return;
        // Pad 0, player 1's, is plugged in and idle throughout.
        plInputPadsScripted(true);
        PlPadState idle{};
        plInputHeadlessSetPad(0, &idle);
        kyTaskCreate(kyDefaultTaskManager, lensReadTask, nullptr, 1, 0, 0, "TEST_LENS_READ");
      });
      code = gsMain(options);
    }
    _exit(code);
  }
  int status = 0;
  EXPECT_TRUE(testwait::childEnded(child, &status, testwait::kRunLimit, "the program's run"));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  Lens lens;
  std::ifstream(file) >> lens.fov >> lens.scale >> lens.nearZ >> lens.farZ;
  return lens;
}

TEST(StageLens, CameraZeroKeepsTheStageLensAfterEachKindOfStageStart) {
  const struct {
    int stage;
    const char* kind;
    int fov;
  } cases[] = {
      {0, "course act", 3599},   {3, "boss act", 3599},          {7, "zone 2 chase", 3599},
      {16, "final zone", 3599},  {28, "earlier campaign", 8191},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "stage " << c.stage << " (" << c.kind << ")");
    const Lens lens = lensAfterStart(c.stage);
    EXPECT_EQ(lens.fov, c.fov);
    EXPECT_FLOAT_EQ(lens.scale, kGmCameraZoomScale);
    EXPECT_FLOAT_EQ(lens.nearZ, 1.0f);
    EXPECT_FLOAT_EQ(lens.farZ, 60000.0f);
  }
}

}  // namespace
