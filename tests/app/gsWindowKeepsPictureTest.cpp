// The window keeps showing the stage while the screen is read from outside:
// the program (its wiring and main, paced as a player runs it) plays stage 0
// of the picture test's data in a window on a private Xvfb server, and once
// the stage shows, the test reads the whole screen with `xwd -root` every
// half second for 20 s, as a screen recorder would. Every read must show
// the stage in the window's place: the picture first seen there (not one
// flat colour), give or take what moves.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <bit>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "app/gsGameWiring.h"
#include "framework/kyTask.h"
#include "game/manager/flow/gmStageStart.h"
#include "platform/plInput.h"
#include "platform/plRegion.h"
#include "shell/gsApp.h"
#include "shell/gsMain.h"
#include "shell/gsSeq.h"
#include "tests/app/gsPictureData.h"
#include "tests/app/gsWindowPicture.h"
#include "tests/shell/gsRuntimeDirScope.h"
#include "tests/support/writers/system/userConfigWriter.h"
#include "tests/support/harness/wallWait.h"
#include "tests/support/harness/xvfbServer.h"

namespace {

constexpr int kWinWidth = 640, kWinHeight = 360;
constexpr auto kReadEvery = std::chrono::milliseconds(500);
constexpr auto kReadFor = std::chrono::seconds(20);
// A read shows the stage when at most this share of its pixels differs from
// the first picture that showed it.
constexpr double kChangedShare = 0.1;
// How long the program plays on after the test's last look at the screen
// before it closes itself, should the test not close it: counted from the
// end of the reads, so that however long the picture takes to settle on a
// busy machine, the reads never run into the close.
constexpr auto kStageLimit = std::chrono::seconds(90);

// The xwd program on PATH, "" when it is not installed.
std::string xwdProgram() {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  while (start <= dirs.size()) {
    const size_t end = dirs.find(':', start);
    const std::string dir = dirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!dir.empty() && access((dir + "/xwd").c_str(), X_OK) == 0) return dir + "/xwd";
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return "";
}

uint32_t be32(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | uint32_t(b[at + 3]);
}

// The root window as `xwd -root` dumps it, the region (x, y, w, h) taken out
// as RGB bytes; empty when the dump cannot be read (only 4-byte pixels, as
// Xvfb's depth 24 gives, are taken).
std::vector<uint8_t> xwdRegion(const std::string& xwd, int x, int y, int w, int h) {
  std::vector<uint8_t> dump, rgb;
  FILE* p = popen(("'" + xwd + "' -root -silent").c_str(), "r");
  if (!p) return rgb;
  uint8_t buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) dump.insert(dump.end(), buf, buf + n);
  if (pclose(p) != 0 || dump.size() < 100) return rgb;
  const uint32_t headerSize = be32(dump, 0), width = be32(dump, 16), height = be32(dump, 20);
  const uint32_t byteOrder = be32(dump, 28), bitsPerPixel = be32(dump, 44), bytesPerLine = be32(dump, 48);
  const uint32_t masks[3] = {be32(dump, 56), be32(dump, 60), be32(dump, 64)};
  const uint32_t colours = be32(dump, 76);
  const uint64_t data = uint64_t(headerSize) + uint64_t(colours) * 12;
  // Pixels of 3 or 4 bytes (Xvfb's depth 24 comes as either), in the
  // dump's byte order.
  const uint32_t pixelBytes = bitsPerPixel / 8;
  if ((pixelBytes != 3 && pixelBytes != 4) || x < 0 || y < 0 || uint32_t(x + w) > width ||
      uint32_t(y + h) > height || uint64_t(x + w) * pixelBytes > bytesPerLine ||
      data + uint64_t(bytesPerLine) * height > dump.size())
    return rgb;
  for (int row = y; row < y + h; ++row) {
    for (int col = x; col < x + w; ++col) {
      const size_t at = size_t(data) + size_t(row) * bytesPerLine + size_t(col) * pixelBytes;
      uint32_t px = 0;
      for (uint32_t i = 0; i < pixelBytes; ++i)
        px |= uint32_t(dump[at + i]) << (8 * (byteOrder == 0 ? i : pixelBytes - 1 - i));
      for (uint32_t m : masks) rgb.push_back(m ? uint8_t((px & m) >> std::countr_zero(m)) : 0);
    }
  }
  return rgb;
}

// The share of pixels of a and b (same size) with a channel more than 20
// apart.
double differing(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  if (a.size() != b.size() || a.empty()) return 1.0;
  size_t n = 0;
  for (size_t i = 0; i < a.size(); i += 3)
    for (size_t c = 0; c < 3; ++c)
      if (std::abs(int(a[i + c]) - int(b[i + c])) > 20) {
        ++n;
        break;
      }
  return double(n) / double(a.size() / 3);
}

bool flat(const std::vector<uint8_t>& rgb) {
  for (size_t i = 3; i < rgb.size(); ++i)
    if (std::abs(int(rgb[i]) - int(rgb[i % 3])) > 4) return false;
  return true;
}

// ---- the run, in the child ------------------------------------------------------

std::string gWinOut;
std::filesystem::file_time_type gWinStartAt;

// Closes the program once the test has read enough (its file "close.txt"),
// or kStageLimit after the test last looked at the screen (it touches
// "looked.txt" at each look; the program's start counts until the first).
int winCloseTask(KY_TCB*) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::path(gWinOut).parent_path();
  std::error_code e;
  fs::file_time_type looked = fs::last_write_time(dir / "looked.txt", e);
  if (e) looked = gWinStartAt;
  if (fs::exists(dir / "close.txt") || fs::file_time_type::clock::now() - looked > kStageLimit) gsAppCloseRequest();
  return 0;
}

// ---- the test -------------------------------------------------------------------

TEST(ProgramWindow, KeepsShowingTheStageWhileTheScreenIsReadEveryHalfSecond) {
  const std::string xwd = xwdProgram();
  if (XvfbServer::program().empty() || !windowPictureSupported() || xwd.empty())
    GTEST_SKIP() << "no Xvfb, no X library or no xwd";
  XvfbServer server;
  ASSERT_TRUE(server.start());
  setenv("DISPLAY", server.display().c_str(), 1);
  unsetenv("WAYLAND_DISPLAY");
  unsetenv("KY_HEADLESS");
  ScopedTempCwd cwd;
  pictureDataWrite(cwd.path());
  writeUserConfig({.width = std::to_string(kWinWidth), .height = std::to_string(kWinHeight)});
  const std::string started = cwd.path() + "/started.txt";
  const std::string looked = cwd.path() + "/looked.txt";
  auto look = [&] { std::ofstream(looked) << "looked\n"; };
  const pid_t child = fork();
  if (child == 0) {
    int code = 1;
    if (plRegionInit()) {
      RuntimeDirScope runtimeDir(cwd.path());
      plExecutablePathOverride((cwd.path() + "/ky_game").c_str());
      GS_RUN_OPTIONS options;
      options.startStage = 0;
      options.instanceLock = "gs_window_keeps_picture_test";
      options.gameArgs = {"/window"};
      gsGameWire(options);
      gWinOut = started;
      gWinStartAt = std::filesystem::file_time_type::clock::now();
      gmStageStartObserver = [](int) { std::ofstream(gWinOut) << "stage\n"; };
      gsSeqSetObserver([](int, int to, int) {
        if (to != 1) return;
        plInputPadsScripted(true);
        PlPadState idle{};
        plInputHeadlessSetPad(0, &idle);
        kyTaskCreate(kyDefaultTaskManager, winCloseTask, nullptr, 1, 0, 0, "TEST_WINDOW_CLOSE");
      });
      code = gsMain(options);
    }
    _exit(code);
  }
  // The stage has started and its picture shows and has settled (it fades
  // in from black, the player drops to the floor): two reads a second apart
  // differ in at most 1 % of the pixels.
  int x = 0, y = 0;
  std::vector<uint8_t> shown, last;
  const bool showing = testwait::stepUntil(
      [&] {
        look();
        if (!std::filesystem::exists(started) || !windowPicturePlace(kWinWidth, kWinHeight, &x, &y)) return false;
        shown = xwdRegion(xwd, x, y, kWinWidth, kWinHeight);
        const bool settled = !shown.empty() && !flat(shown) && differing(shown, last) <= 0.01;
        last = shown;
        return settled;
      },
      [] { std::this_thread::sleep_for(std::chrono::seconds(1)); }, testwait::kRunLimit);
  std::string reads;
  if (showing) {
    const auto end = std::chrono::steady_clock::now() + kReadFor;
    int n = 0;
    for (auto next = std::chrono::steady_clock::now(); next < end; next += kReadEvery) {
      std::this_thread::sleep_until(next);
      const std::vector<uint8_t> rgb = xwdRegion(xwd, x, y, kWinWidth, kWinHeight);
      look();
      ++n;
      // The player stands still and the camera rests: what moves (the
      // rings' turn) stays well below a tenth of the picture.
      const double share = differing(rgb, shown);
      if (rgb.empty() || share > kChangedShare)
        reads += "read " + std::to_string(n) + ": " +
                 (rgb.empty() ? std::string("unreadable") : std::to_string(share * 100) + " % changed") + "\n";
    }
  }
  std::ofstream(cwd.path() + "/close.txt") << "close\n";
  int status = 0;
  EXPECT_TRUE(testwait::childEnded(child, &status, testwait::kRunLimit, "the program's run"));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ASSERT_TRUE(showing) << "the stage never showed in the window";
  EXPECT_EQ(reads, "") << "reads of the screen that did not show the stage";
}

}  // namespace
