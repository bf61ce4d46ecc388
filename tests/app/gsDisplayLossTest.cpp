// The display goes away under a playing stage: the built program plays
// stage 0 of the picture test's data in a window on a private Xvfb server,
// and the server is stopped under it, as a session that ends or a server
// that dies would. The program ends by itself, says so once, and leaves its
// save whole and its instance lock and online store let go.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "platform/plInstanceLock.h"
#include "tests/app/gsGameRunFixture.h"
#include "tests/app/gsPictureData.h"
#include "tests/app/gsWindowPicture.h"
#include "tests/shell/gsRuntimeDirScope.h"
#include "tests/support/harness/wallWait.h"
#include "tests/support/harness/xvfbServer.h"
#include "tests/support/writers/system/saveFileWriter.h"
#include "tests/support/writers/system/userConfigWriter.h"

namespace {

constexpr int kLossWinWidth = 640, kLossWinHeight = 360;
constexpr const char* kLossLock = "gs_display_loss_test";

std::string lossFileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

size_t lossCount(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(ProgramDisplay, LostUnderAPlayingStageEndsTheProgramWhichLetsGoOfWhatItHolds) {
  if (XvfbServer::program().empty() || !windowPictureSupported()) GTEST_SKIP() << "no Xvfb or no X library";
  XvfbServer server;
  ASSERT_TRUE(server.start());
  // The test looks for the window on the same server.
  setenv("DISPLAY", server.display().c_str(), 1);
  unsetenv("WAYLAND_DISPLAY");
  unsetenv("KY_HEADLESS");
  ScopedTempCwd cwd;
  pictureDataWrite(cwd.path());
  writeUserConfig({.width = std::to_string(kLossWinWidth), .height = std::to_string(kLossWinHeight)});
  const std::string program = placeProgram(cwd.path());
  const std::string save = cwd.path() + "/ky_game_save.dat";
  saveFileStore(save, saveFileWrite(saveFilePattern()));
  const std::string out = cwd.path() + "/out.txt";

  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0 || dup2(fd, 1) < 0 || dup2(fd, 2) < 0) _exit(120);
    setenv("XDG_RUNTIME_DIR", cwd.path().c_str(), 1);
    const std::string lock = std::string("--instance-lock=") + kLossLock;
    execl(program.c_str(), program.c_str(), "--stage=0", "--trace", lock.c_str(), "/window", nullptr);
    _exit(121);
  }
  // The stage plays in the window.
  int x = 0, y = 0;
  const bool playing = testwait::sleepUntil([&] {
    return lossFileText(out).find("stage 0 start") != std::string::npos &&
           windowPicturePlace(kLossWinWidth, kLossWinHeight, &x, &y);
  }, testwait::kRunLimit);
  if (playing) std::this_thread::sleep_for(std::chrono::seconds(1));
  const std::string display = server.display();
  server.stop();
  int status = 0;
  const bool ended = testwait::childEnded(child, &status, testwait::kAsyncLimit, "the program without its display");
  const std::string said = lossFileText(out);
  ASSERT_TRUE(playing) << "the stage never showed in the window\n" << said;
  ASSERT_TRUE(ended) << said;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << "status " << status << "\n" << said;
  EXPECT_EQ(lossCount(said, "The display " + display + " was lost (its connection closed); the game closes.\n"),
            1u)
      << said;
  EXPECT_EQ(said.find("Sanitizer"), std::string::npos) << said;
  EXPECT_NE(said.find("stage 0 end (the program closes)"), std::string::npos) << said;

  // The save is whole, the instance lock free, the store closed (its log
  // and the log's index folded back and gone).
  EXPECT_EQ(saveFileLoad(save).size(), 1420u);
  EXPECT_FALSE(std::filesystem::exists(save + ".tmp"));
  EXPECT_TRUE(std::filesystem::exists(cwd.path() + "/ky_game_online.db"));
  EXPECT_FALSE(std::filesystem::exists(cwd.path() + "/ky_game_online.db-wal"));
  EXPECT_FALSE(std::filesystem::exists(cwd.path() + "/ky_game_online.db-shm"));
  RuntimeDirScope runtimeDir(cwd.path());
  PlInstanceLock* lock = nullptr;
  EXPECT_EQ(plInstanceLockAcquire(kLossLock, &lock), PlInstanceLockResult::Acquired);
  plInstanceLockRelease(lock);
}

}  // namespace
