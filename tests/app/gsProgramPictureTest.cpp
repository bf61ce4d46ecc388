// What the program shows: the program's own wiring and start-up (as main
// runs them, no hand set-up of the device or the graphics library) in a
// window on a private Xvfb server (Mesa's software OpenGL), on a data tree
// the fixture writers make. Scripted pads take it from the title through
// the main menu into stage 0 and open the pause; on the title, the main
// menu, 12 frames into the fade that leaves it, in the stage and in its
// pause (the stage's screen capture behind the pause menu) the window's
// picture is read back from the X server and compared with the expected
// picture kept in tests/app/pictures/.
//
// The stage's course has a wall behind the playfield that fills every pixel
// the floor, the player and the rings leave (the back grid), and bloom on,
// as a real stage has it: the cockpit must show on top of that picture, not
// through gaps in it. The stage is seen through camera 0's stage lens (the
// run notes it and the test checks it).
//
// A second run starts the stage straight from the boot (--stage=0: no
// title, menu or loading screen draws a layout before it) and shows the same
// stage picture: what order the stage's 2D takes must not hang on what the
// screens before it drew.
//
// The comparison is at the window's full size, 640 x 360: a pixel differs
// when one channel differs by more than kPicChannelTolerance (20); a picture
// matches when at most kPicDifferingShare (0.0002, 46 of the 230400 pixels)
// differ. The pictures come out the same from run to run; the tolerance
// absorbs small rounding drift in the drawn colours, and the share stays
// far below the smallest loss that matters: one ring gone changes some
// hundreds of pixels of the stage, one cockpit part about a thousand, a
// letter of a text picture some tens. A picture of one flat colour fails whatever is
// expected.
//
// The expected pictures are made again (after a change to what the program
// draws, checked by eye) by the one command
//   KY_PICTURE_UPDATE=1 ASAN_OPTIONS=detect_leaks=0 build/check/tests/test_app --gtest_filter='ProgramPicture.*'
// which writes the pictures it read into tests/app/pictures/ instead of
// comparing.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "app/gsGameWiring.h"
#include "framework/kyDevice.h"
#include "framework/kyFrame.h"
#include "framework/kyRender.h"
#include "framework/kyRenderTarget.h"
#include "framework/kyTask.h"
#include "frontend/boot/dmMainMenu.h"
#include "frontend/boot/dmTitle.h"
#include "game/manager/play/gmGameCamera.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/screens/gmPause.h"
#include "game/manager/flow/gmStageStart.h"
#include "game/objects/gmCamera.h"
#include "game/objects/gmObjSys.h"
#include "platform/plDeviceGl.h"
#include "platform/plInput.h"
#include "platform/plRegion.h"
#include "platform/plSaveFile.h"
#include "shell/gsApp.h"
#include "shell/gsMain.h"
#include "shell/gsSeq.h"
#include "tests/app/gsPictureData.h"
#include "tests/app/gsWindowPicture.h"
#include "tests/shell/gsRuntimeDirScope.h"
#include "tests/support/writers/system/userConfigWriter.h"
#include "tests/support/harness/wallWait.h"
#include "tests/support/harness/xvfbServer.h"
#include "ui/dmFade.h"
#include "ui/dmScreenCapture.h"

namespace {

constexpr int kPicWindowWidth = 640, kPicWindowHeight = 360;
constexpr int kPicWidth = kPicWindowWidth, kPicHeight = kPicWindowHeight;
// The pause's backdrop is only looked at for more than one colour: it is
// sampled this small.
constexpr int kPicBackdropWidth = 160, kPicBackdropHeight = 90;
constexpr int kPicChannelTolerance = 20;
constexpr double kPicDifferingShare = 0.0002;
constexpr double kPicSettledShare = 0.01;
// How long a screen holds still before it is captured, in frames of the
// game. The run is unpaced and repeats frame for frame, so a stillness
// counted in frames is the same moment of the game whatever the load; one
// counted in wall time is not: on a busy machine a second is a handful of
// frames, and the stage's camera rests that long while the player still
// drops to the floor at the start.
constexpr uint32_t kPicSettleFrames = 30;
constexpr uint32_t kPicCameraRestFrames = 60;

// An RGB picture (kPicWidth x kPicHeight unless said otherwise).
using Picture = std::vector<uint8_t>;

std::string picExpectedPath(const std::string& name) {
  return std::string(KY_SOURCE_ROOT) + "/tests/app/pictures/" + name + ".ppm";
}

bool pictureRead(const std::string& path, Picture* out, int width = kPicWidth, int height = kPicHeight) {
  std::ifstream f(path, std::ios::binary);
  std::string magic;
  int w = 0, h = 0, max = 0;
  f >> magic >> w >> h >> max;
  f.get();
  if (!f || magic != "P6" || w != width || h != height || max != 255) return false;
  out->assign(size_t(width) * size_t(height) * 3, 0);
  f.read(reinterpret_cast<char*>(out->data()), std::streamsize(out->size()));
  return bool(f);
}

void pictureWrite(const std::string& path, const Picture& p, int width = kPicWidth, int height = kPicHeight) {
  std::ofstream f(path, std::ios::binary);
  f << "P6\n" << width << ' ' << height << "\n255\n";
  f.write(reinterpret_cast<const char*>(p.data()), std::streamsize(p.size()));
}

// The share of pixels of a and b that differ (1 when they cannot be
// compared).
double pictureDiffering(const Picture& a, const Picture& b) {
  if (a.size() != b.size() || a.empty()) return 1.0;
  size_t differing = 0;
  for (size_t i = 0; i < a.size(); i += 3) {
    for (size_t c = 0; c < 3; ++c) {
      if (std::abs(int(a[i + c]) - int(b[i + c])) > kPicChannelTolerance) {
        ++differing;
        break;
      }
    }
  }
  return double(differing) / double(a.size() / 3);
}

bool pictureFlat(const Picture& p) {
  for (size_t i = 3; i < p.size(); ++i)
    if (std::abs(int(p[i]) - int(p[i % 3])) > 4) return false;
  return true;
}

// The game's window read back from the X server at full size; empty when it
// cannot be read.
Picture windowPicture() {
  Picture out;
  if (!windowPictureRead(kPicWindowWidth, kPicWindowHeight, &out)) out.clear();
  return out;
}

// ---- the run, in the child ------------------------------------------------------

std::string gPicOut;  // the folder the child writes its pictures and lines to
bool gPicStraightIn = false;  // the run started the stage with --stage and ends once it is captured
int gPicScene = 0;
bool gPicStageStarted = false;
std::chrono::steady_clock::time_point gPicStageAt;  // when the stage started

void picNote(const std::string& line) { std::ofstream(gPicOut + "/run.txt", std::ios::app) << line << '\n'; }

// The window's picture once the render side shows the frame the game
// thread is on: the game thread holds (this runs in its task), so the
// render thread draws the last finished list again and again.
Picture picHeld() {
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  return windowPicture();
}

// The pause's backdrop as the snapshot left it: the screen capture's image,
// read on the render thread (a DRAW task) and sampled at kPicBackdropWidth x
// kPicBackdropHeight.
std::atomic<bool> gPicBackdropRead{false};
Picture gPicBackdrop;

int picBackdropReadTask(KY_TCB*) {
  const KY_RENDER_TARGET* t = dmScreenCaptureGet()->capture.texture.Target();
  std::vector<uint32_t> px;
  uint32_t w = 0, h = 0;
  if (t->surface[0] && plDeviceGlReadPixels(kyDevice(), t->surface[0], &px, &w, &h) && w >= kPicBackdropWidth &&
      h >= kPicBackdropHeight) {
    gPicBackdrop.assign(size_t(kPicBackdropWidth) * kPicBackdropHeight * 3, 0);
    for (int y = 0; y < kPicBackdropHeight; ++y)
      for (int x = 0; x < kPicBackdropWidth; ++x) {
        const uint32_t argb = px[size_t(y) * h / kPicBackdropHeight * w + size_t(x) * w / kPicBackdropWidth];
        for (int c = 0; c < 3; ++c)
          gPicBackdrop[(size_t(y) * kPicBackdropWidth + size_t(x)) * 3 + size_t(c)] = uint8_t(argb >> (16 - 8 * c));
      }
  }
  gPicBackdropRead = true;
  return 0;
}

void picCapture(const std::string& name) {
  const Picture p = picHeld();
  if (!p.empty()) pictureWrite(gPicOut + "/" + name + ".ppm", p);
  picNote("captured " + name + (p.empty() ? " (unreadable)" : ""));
}

// The picture the settling of a screen is measured against, and the frame
// it was taken at.
struct PicSettle {
  Picture last;
  uint32_t frame = 0;
};

// Whether the screen has settled (loaded, faded in, its opening played):
// this picture, taken kPicSettleFrames frames or more after the one before
// (never a span of the clock, which would make the moment depend on the
// machine's speed), differs from it in at most kPicSettledShare of its
// pixels (what still moves once a screen has settled, the rings' turn,
// stays well below it).
bool picSettled(PicSettle* s, uint32_t frame) {
  if (frame - s->frame < kPicSettleFrames) return false;
  Picture p = picHeld();
  const bool same = !p.empty() && pictureDiffering(p, s->last) <= kPicSettledShare;
  s->last = std::move(p);
  s->frame = frame;
  return same;
}

// Whether the stage has come to rest after its opening: the start demo has
// let the players go (the stage clock runs), the main player stands on the
// ground, the screen has faded in, and the camera's eye has not moved for
// kPicCameraRestFrames frames (the camera follows a landing only after a
// few frames).
bool picStageAtRest(uint32_t frame) {
  static GM_VEC3 eye{};
  static uint32_t movedAt = 0;
  const GM_CAMERA* c = gmCameraGet(gmObjSys.camIndex);
  if (!c) return false;
  if (c->eye.x != eye.x || c->eye.y != eye.y || c->eye.z != eye.z) {
    eye = c->eye;
    movedAt = frame;
  }
  const GM_OBJ_WORK* player = gmMainState.players[0];
  return (gmMainStatus & kGmStActTimer) && player && (player->moveFlags & kGmMoveGround) && dmFadeIsDone() &&
         frame - movedAt >= kPicCameraRestFrames;
}

// Camera 0's lens as a line of the run.
std::string picLens(int32_t fov, float zoomScale) {
  char line[96];
  std::snprintf(line, sizeof line, "camera 0 lens: field of view %d, zoom scale %.8g", int(fov), double(zoomScale));
  return line;
}

void picPads(uint16_t buttons) {
  PlPadState pad{};
  pad.buttons = buttons;
  plInputHeadlessSetPad(0, &pad);
}

// The in-process form of an input script: the pads, frame by frame, from
// the game thread, in steps that wait for what the screen shows.
int gPicStep = 0;
constexpr int kPicStepStage = 4, kPicStepDone = 8;
uint32_t gPicStepFrame = 0;
PicSettle gPicSettle;

int picDriverMain(KY_TCB*) {
  const uint32_t now = kyFrameCount();
  const uint32_t since = now - gPicStepFrame;
  auto next = [&] {
    picNote("step " + std::to_string(gPicStep + 1) + " at frame " + std::to_string(now));
    ++gPicStep;
    gPicStepFrame = now;
    gPicSettle = {.frame = now};
  };
  picPads(0);
  switch (gPicStep) {
    case 0:  // the title, once it waits for Start (its logo at rest, the press-start line shown) and has settled
      if (gPicScene == 3 && dmTitleScreenGet() && dmTitleScreenGet()->visible && dmTitleScreenGet()->language.Enable(0) &&
          dmFadeIsDone() && picSettled(&gPicSettle, now)) {
        picCapture("title");
        next();
      }
      break;
    case 1:  // Start, until the main menu comes
      if (gPicScene == 4) {
        next();
      } else if (since % 2 == 0) {
        picPads(kPlPadStart);
      }
      break;
    case 2:  // the main menu, once it takes input and has settled
      if (dmMainMenuScreenGet() && dmMainMenuScreenGet()->accepting && dmFadeIsDone() &&
          picSettled(&gPicSettle, now)) {
        picCapture("mainmenu");
        picPads(kPlPadA);
        next();
      }
      break;
    case 3:  // the fade out of the main menu, a fixed number of frames after A
      if (since == 12) {
        picCapture("fade");
        next();
      }
      break;
    case kPicStepStage:  // the stage, once it has come to rest, shows more than one colour and has settled
      if (gPicStageStarted) {
        // A stage that shows nothing or never comes to rest for a minute is
        // captured as it is (and fails as one flat colour or as different).
        const bool late = std::chrono::steady_clock::now() - gPicStageAt > std::chrono::seconds(60);
        const bool rest = picStageAtRest(now);
        if ((rest && picSettled(&gPicSettle, now) && !pictureFlat(gPicSettle.last)) || late) {
          if (const GM_CAMERA* c = gmCameraGet(0)) picNote(picLens(c->fov, c->orthoScale));
          picCapture("stage");
          next();
          // A run that started in the stage ends with its picture.
          if (gPicStraightIn) {
            gPicStep = kPicStepDone;
            gsAppCloseRequest();
          }
        }
      }
      break;
    case 5:  // Back every 30 frames until the pause runs
      if (gmPauseTask()) {
        next();
      } else if (since % 30 == 0) {
        picPads(kPlPadBack);
      }
      break;
    case 6:  // the paused stage with what the pause shows, once its menu waits for a choice and has settled
      if ((gmPauseStep() == kGmPauseStepWatch || gmPauseStep() == kGmPauseStepResult) &&
          picSettled(&gPicSettle, now)) {
        picCapture("pause");
        kyDrawTaskPush2(picBackdropReadTask, 0x7FFF, nullptr);
        next();
      }
      break;
    case 7:  // the backdrop read back
      if (gPicBackdropRead) {
        if (!gPicBackdrop.empty())
          pictureWrite(gPicOut + "/backdrop.ppm", gPicBackdrop, kPicBackdropWidth, kPicBackdropHeight);
        next();
        gsAppCloseRequest();
      }
      break;
    default:
      break;
  }
  return 0;
}

void picOnScene(int, int to, int) {
  gPicScene = to;
  picNote("scene " + std::to_string(to));
  if (to == 1) {
    plInputPadsScripted(true);
    picPads(0);
    kyTaskCreate(kyDefaultTaskManager, picDriverMain, nullptr, 1, 0, 0, "TEST_PICTURE_DRIVER");
  }
}

// ---- the test -------------------------------------------------------------------

// The picture read matches the expected picture of that name; the picture
// read is kept beside the test program as prefix + name.
void picExpectAsStored(const Picture& got, const std::string& name, const std::string& prefix) {
  Picture want;
  ASSERT_TRUE(pictureRead(picExpectedPath(name), &want)) << picExpectedPath(name) << " is missing";
  const double share = pictureDiffering(got, want);
  EXPECT_LE(share, kPicDifferingShare) << name << ": " << share * 100 << " % of the pixels differ; the picture read is "
                                       << prefix << name << ".ppm beside the test program";
}

class ProgramPicture : public ::testing::Test {
 protected:
  void SetUp() override {
    if (XvfbServer::program().empty() || !windowPictureSupported()) GTEST_SKIP() << "no Xvfb or no X library";
    ASSERT_TRUE(server.start());
    setenv("DISPLAY", server.display().c_str(), 1);
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("KY_HEADLESS");
  }

  XvfbServer server;
  const std::filesystem::path startDir = std::filesystem::current_path();
  ScopedTempCwd cwd;
};

// Runs the program (its own wiring and gsMain) in a child on the written
// data tree: from the boot, or straight into stage startStage. Returns the
// child's end (false when it did not end in time) with its status and the
// run's lines; the pictures read stay beside the test program, each name
// given the prefix.
bool picRun(const std::string& dir, const std::filesystem::path& startDir, int32_t startStage,
            const std::string& prefix, int* status, std::string* run) {
  const pid_t child = fork();
  if (child == 0) {
    int code = 1;
    if (plRegionInit()) {
      RuntimeDirScope runtimeDir(dir);
      plExecutablePathOverride((dir + "/ky_game").c_str());
      GS_RUN_OPTIONS options;
      options.noPacing = true;
      options.instanceLock = "gs_program_picture_test";
      options.gameArgs = {"/window"};
      options.startStage = startStage;
      gsGameWire(options);
      gPicOut = dir;
      gPicStraightIn = startStage >= 0;
      if (gPicStraightIn) gPicStep = kPicStepStage;
      gsSeqSetObserver(picOnScene);
      gmStageStartObserver = [](int) {
        gPicStageStarted = true;
        gPicStageAt = std::chrono::steady_clock::now();
      };
      code = gsMain(options);
    }
    _exit(code);
  }
  const bool ended = testwait::childEnded(child, status, testwait::kRunLimit, "the program's run");
  std::ifstream runFile(dir + "/run.txt");
  run->assign((std::istreambuf_iterator<char>(runFile)), std::istreambuf_iterator<char>());
  // The pictures read and the run's lines (the frame of each step) stay for
  // a look: copied beside the test program.
  for (const char* name : {"title.ppm", "mainmenu.ppm", "fade.ppm", "stage.ppm", "pause.ppm", "backdrop.ppm", "run.txt"}) {
    std::error_code ec;
    std::filesystem::copy_file(dir + "/" + name, startDir / (prefix + name),
                               std::filesystem::copy_options::overwrite_existing, ec);
  }
  return ended;
}

TEST_F(ProgramPicture, TitleMainMenuFadeStageAndPauseLookAsExpected) {
  pictureDataWrite(cwd.path());
  writeUserConfig({.width = std::to_string(kPicWindowWidth), .height = std::to_string(kPicWindowHeight)});
  int status = 0;
  std::string run;
  const bool ended = picRun(cwd.path(), startDir, -1, "picture_", &status, &run);
  ASSERT_TRUE(ended) << run;
  // The snapshot left the stage's frame in the pause's backdrop.
  Picture backdrop;
  EXPECT_TRUE(pictureRead(cwd.path() + "/backdrop.ppm", &backdrop, kPicBackdropWidth, kPicBackdropHeight))
      << "the backdrop was not read\n" << run;
  EXPECT_FALSE(pictureFlat(backdrop)) << "the pause's backdrop is one flat colour";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << run;
  // The stage is seen through the stage camera's own lens.
  EXPECT_NE(run.find(picLens(3599, kGmCameraZoomScale)), std::string::npos) << run;

  const bool update = std::getenv("KY_PICTURE_UPDATE") != nullptr;
  for (const char* name : {"title", "mainmenu", "fade", "stage", "pause"}) {
    SCOPED_TRACE(name);
    Picture got;
    ASSERT_TRUE(pictureRead(cwd.path() + "/" + name + ".ppm", &got)) << "no picture of " << name << "\n" << run;
    EXPECT_FALSE(pictureFlat(got)) << name << " is one flat colour";
    if (update) {
      pictureWrite(picExpectedPath(name), got);
      continue;
    }
    picExpectAsStored(got, name, "picture_");
  }
}

// No screen before the stage drew a layout (the title's and the menus'
// pictures leave their own draw order behind them): the cockpit still shows
// on top of the stage's picture, which is the stage reached through the
// menus (the same expected picture).
TEST_F(ProgramPicture, StageStartedStraightFromTheBootShowsTheCockpitOnTop) {
  pictureDataWrite(cwd.path());
  writeUserConfig({.width = std::to_string(kPicWindowWidth), .height = std::to_string(kPicWindowHeight)});
  int status = 0;
  std::string run;
  ASSERT_TRUE(picRun(cwd.path(), startDir, 0, "picture_straight_", &status, &run)) << run;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << run;
  EXPECT_NE(run.find(picLens(3599, kGmCameraZoomScale)), std::string::npos) << run;
  Picture got;
  ASSERT_TRUE(pictureRead(cwd.path() + "/stage.ppm", &got)) << "no picture of the stage\n" << run;
  picExpectAsStored(got, "stage", "picture_straight_");
}

}  // namespace
