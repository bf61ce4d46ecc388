// The display goes away while a thread draws into an OpenGL window through
// the device (as the render thread does): the driver meets the closed
// connection inside a clear or a present. The call is cut short, the thread
// goes on drawing nothing, and it ends when asked; the process is not ended
// under it. Each case runs in a child process of its own, on its own X
// server: the window system is spent once its display is gone.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/plDevice.h"
#include "platform/plDeviceGl.h"
#include "platform/plDisplayLoss.h"
#include "platform/plThread.h"
#include "platform/plWindow.h"
#include "tests/support/harness/glDisplay.h"
#include "tests/support/harness/wallWait.h"
#include "tests/support/harness/xvfbServer.h"

namespace {

constexpr int32_t kLossWidth = 64, kLossHeight = 48;

// What the child reports.
enum LossOutcome : int {
  kLossClean = 0,
  kLossNoGl = 77,            // no OpenGL window on this server: skipped
  kLossNoServer = 10,
  kLossNeverDrew = 11,
  kLossNotNoticed = 12,
  kLossDrawerStopped = 13,   // the drawing thread did not come back from the loss
  kLossDrawerRunsOn = 14,    // it did not end when asked
};

struct Drawer {
  PlDevice* device = nullptr;
  std::atomic<uint64_t> frames{0};
  std::atomic<bool> stop{false};
};

void drawUntilStopped(void* p) {
  auto* d = static_cast<Drawer*>(p);
  plDeviceSetOwnerThread(d->device, plCurrentThreadId());
  while (!d->stop.load()) {
    plDeviceClear(d->device, 0, nullptr, PL_CLEAR_TARGET | PL_CLEAR_ZBUFFER, 0xFF204080u, 1.0f, 0);
    plDevicePresent(d->device);
    d->frames.fetch_add(1);
  }
  plDeviceSetOwnerThread(d->device, 0);
}

int loseTheDisplayUnderADrawingThread() {
  XvfbServer server;
  if (!server.start()) return kLossNoServer;
  setenv("DISPLAY", server.display().c_str(), 1);
  unsetenv("WAYLAND_DISPLAY");
  unsetenv("KY_HEADLESS");
  if (!plWindowSystemInit(PlWindowBackend::Sdl)) return kLossNoGl;
  const PlWindowHandle window = glTestWindow("display loss test", kLossWidth, kLossHeight);
  if (!window) return kLossNoGl;
  PlPresentParams params = glTestPresentParams(window, kLossWidth, kLossHeight);
  Drawer drawer;
  if (plFailed(plDeviceCreate(0, PL_DEVTYPE_HAL, 0, &params, &drawer.device)) || !plDeviceIsOpenGl(drawer.device))
    return kLossNoGl;
  plDeviceSetOwnerThread(drawer.device, 0);
  PlThread* thread = plThreadCreate("DRAWER", drawUntilStopped, &drawer, 0, 0);
  if (!thread || !testwait::sleepUntil([&] { return drawer.frames.load() >= 5; })) return kLossNeverDrew;

  server.stop();
  if (!testwait::sleepUntil([] { return plDisplayLost(); })) return kLossNotNoticed;
  const uint64_t atLoss = drawer.frames.load();
  if (!testwait::sleepUntil([&] { return drawer.frames.load() > atLoss + 3; })) return kLossDrawerStopped;
  drawer.stop.store(true);
  if (!testwait::sleepUntil([&] { return plThreadHasEnded(thread); })) return kLossDrawerRunsOn;
  plThreadDestroy(thread);

  // What the program does on its way out speaks to the display no more.
  plDeviceSetOwnerThread(drawer.device, plCurrentThreadId());
  plDeviceRelease(drawer.device);
  plWindowDestroy(window);
  plWindowSystemTerm();
  return kLossClean;
}

std::string lossText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(DisplayLoss, MetInsideADrawOnAnotherThreadCutsTheCallShortAndTheThreadGoesOn) {
  if (XvfbServer::program().empty()) GTEST_SKIP() << "no Xvfb";
  const std::string said = (std::filesystem::temp_directory_path() /
                            ("pl_display_loss_" + std::to_string(::getpid()) + ".txt"))
                               .string();
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const int fd = ::open(said.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0 || ::dup2(fd, 2) < 0) ::_exit(120);
    ::_exit(loseTheDisplayUnderADrawingThread());
  }
  int status = 0;
  const bool ended = testwait::childEnded(child, &status, testwait::kRunLimit, "the drawing child");
  const std::string text = lossText(said);
  std::filesystem::remove(said);
  ASSERT_TRUE(ended) << text;
  ASSERT_TRUE(WIFEXITED(status)) << "status " << status << "\n" << text;
  if (WEXITSTATUS(status) == kLossNoGl) GTEST_SKIP() << "no OpenGL window on Xvfb";
  // 1: the loss ended the process under the thread.
  EXPECT_EQ(WEXITSTATUS(status), kLossClean) << text;
  size_t lines = 0;
  for (size_t at = text.find("was lost (its connection closed)"); at != std::string::npos;
       at = text.find("was lost (its connection closed)", at + 1))
    ++lines;
  EXPECT_EQ(lines, 1u) << text;
}

}  // namespace
