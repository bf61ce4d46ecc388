// The built program at the edges of the machine it runs on: files in its
// place that are no files (they would hold an open for ever), a lock file
// that is some other file, stop signals, a file-size limit and a folder
// deeper than the system names.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/app/gsGameRunFixture.h"
#include "tests/support/harness/wallWait.h"
#include "tests/support/writers/system/userConfigWriter.h"

namespace {

constexpr const char* kEdgeLock = "--instance-lock=host_edges_test";

std::string edgeFileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A named pipe in place of a file the program opens as it starts, under its
// folder: refused in one line naming it, never waited on; the run goes on.
TEST(HostEdges, ANamedPipeInPlaceOfAFileOfTheUsersIsRefusedNotWaitedOn) {
  const struct {
    const char* file;
    const char* said;  // after the folder
    bool stays;        // else a new file of the program's takes its place
  } cases[] = {
      {"/ky_game_save.dat",
       "/ky_game_save.dat is not a regular file (a named pipe, folder or device); it is left alone and the game "
       "plays without saving.\n",
       true},
      {"/ky_game_online_account.claims", "/ky_game_online_account.claims: not a regular file; taken as none", false},
      {"/ky_game_online.db-wal",
       "/ky_game_online.db-wal is not a regular file; the service goes on with an empty store in memory.\n", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    ScopedTempCwd cwd;
    ASSERT_EQ(mkfifo((cwd.path() + c.file).c_str(), 0600), 0);
    const GameOutput r = runGame(cwd.path(), std::string("--headless --trace --no-pacing --stage=0 --frames=60 ") +
                                                 kEdgeLock, "", placeProgram(cwd.path()));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find(cwd.path() + c.said), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("scene 6 gmGameStart"), std::string::npos) << r.output;
    EXPECT_EQ(std::filesystem::is_fifo(cwd.path() + c.file), c.stays);
  }
}

// An input script that is a folder is a script that cannot be read.
TEST(HostEdges, AnInputScriptThatIsAFolderEndsTheProgramInOneLine) {
  ScopedTempCwd cwd;
  std::filesystem::create_directory(cwd.path() + "/script");
  const GameOutput r = runGame(cwd.path(), std::string("--input=script ") + kEdgeLock);
  EXPECT_EQ(r.exitCode, 2) << r.output;
  EXPECT_EQ(r.output, "script: the input script cannot be read (not a regular file)\n");
}

// What lies at the lock's path is taken only when it is the user's own lock
// file: a hard link there to another file is not written through, and each
// refusal is one plain line.
TEST(HostEdges, ALockFileThatIsSomeOtherFileIsRefusedPlainlyAndLeftAlone) {
  const std::string longName(300, 'n');
  const struct {
    const char* what;
    const char* lock;
    bool hardLink;  // else a symbolic link, or nothing
    const char* problem;
  } cases[] = {
      {"a hard link", "host_edges_link", true, "it has other names as well (a hard link), so it is some other file"},
      {"a symbolic link", "host_edges_link", false, "a symbolic link"},
      {"a name of 300 bytes", longName.c_str(), false, "its name is longer than 200 bytes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedTempCwd cwd;
    const std::string victim = cwd.path() + "/notes.txt";
    std::ofstream(victim) << "the user's own words\n";
    const std::string path = cwd.path() + "/" + c.lock;
    if (std::string(c.lock).size() <= 200) {
      if (c.hardLink) {
        std::filesystem::create_hard_link(victim, path);
      } else {
        std::filesystem::create_symlink(victim, path);
      }
    }
    const GameOutput r =
        runGame(cwd.path(), std::string("--headless --frames=3 --instance-lock=") + c.lock, "", placeProgram(cwd.path()));
    EXPECT_EQ(r.exitCode, 1) << r.output;
    const std::string named = std::string(c.lock).size() <= 200 ? path : c.lock;
    EXPECT_EQ(r.output, "The single-instance lock " + named + " could not be taken (" + c.problem +
                            "); the game ends.\n");
    EXPECT_EQ(edgeFileText(victim), "the user's own words\n");
  }
}

// The program started in a folder of its own, its output in a file there.
pid_t edgeStart(const std::string& dir, const std::string& program, const std::vector<std::string>& args) {
  const pid_t child = fork();
  if (child != 0) return child;
  const int fd = open((dir + "/out.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd < 0 || dup2(fd, 1) < 0 || dup2(fd, 2) < 0 || chdir(dir.c_str()) != 0) _exit(120);
  setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
  std::vector<char*> argv = {const_cast<char*>(program.c_str())};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  execv(program.c_str(), argv.data());
  _exit(121);
}

// A closed terminal (SIGHUP) closes the program as SIGINT and SIGTERM do:
// its online store closed (its log and the log's index folded back and
// gone), exit code 0.
TEST(HostEdges, EachStopSignalClosesTheProgramWithItsStoreClosed) {
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(sig);
    ScopedTempCwd cwd;
    const pid_t game = edgeStart(cwd.path(), placeProgram(cwd.path()), {"--headless", "--trace", "--stage=0", kEdgeLock});
    ASSERT_GT(game, 0);
    const std::string out = cwd.path() + "/out.txt";
    const bool playing = testwait::sleepUntil(
        [&] { return edgeFileText(out).find("scene 6 gmGameStart") != std::string::npos; }, testwait::kRunLimit);
    kill(game, sig);
    int status = 0;
    const bool ended = testwait::childEnded(game, &status, testwait::kAsyncLimit, "the program after the signal");
    const std::string said = edgeFileText(out);
    ASSERT_TRUE(playing) << said;
    ASSERT_TRUE(ended) << said;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status << "\n" << said;
    EXPECT_TRUE(std::filesystem::exists(cwd.path() + "/ky_game_online.db"));
    EXPECT_FALSE(std::filesystem::exists(cwd.path() + "/ky_game_online.db-wal"));
    EXPECT_FALSE(std::filesystem::exists(cwd.path() + "/ky_game_online.db-shm"));
  }
}

// Under a file-size limit too small for the store, the program is not ended
// by the signal a write past the limit sends: the store's write fails and
// says so, as on a full disk, and the run plays on.
TEST(HostEdges, AFileSizeLimitMakesFailedWritesNotTheEnd) {
  ScopedTempCwd cwd;
  const GameOutput r = runGame(cwd.path(), std::string("--headless --trace --no-pacing --stage=0 --frames=60 ") +
                                               kEdgeLock, "ulimit -f 2;", placeProgram(cwd.path()));
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_NE(r.output.find("online store " + cwd.path() + "/ky_game_online.db: "), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("the service goes on with an empty store in memory"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("scene 6 gmGameStart"), std::string::npos) << r.output;
}

// A folder whose path is longer than the system names (a game unpacked deep
// in a tree): the program started there as ./ky_game still finds its own
// file, its save beside it and its configuration under it.
TEST(HostEdges, AFolderDeeperThanTheSystemNamesStillHoldsTheGamesFiles) {
  ScopedTempCwd cwd;
  const std::string part(200, 'd');
  int depth = 0;
  for (; depth < 25; ++depth) {  // 25 x 201 bytes: past the system's 4096
    ASSERT_EQ(mkdir(part.c_str(), 0777), 0);
    ASSERT_EQ(chdir(part.c_str()), 0);
  }
  ASSERT_EQ(link(KY_GAME_BINARY, "ky_game"), 0);
  writeUserConfig({.width = "800", .height = "600"});
  std::string output;
  FILE* p = popen((std::string("XDG_RUNTIME_DIR=") + cwd.path() + " timeout -k 10 " + std::to_string(kGameRunSeconds) +
                   " ./ky_game --headless --trace --no-pacing --stage=0 --frames=60 " + kEdgeLock + " 2>&1")
                      .c_str(),
                  "r");
  ASSERT_NE(p, nullptr);
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) output.append(buf, n);
  const int status = pclose(p);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
  EXPECT_NE(output.find("Succeed to load the user config file!"), std::string::npos) << output;
  EXPECT_EQ(output.find("path is unknown"), std::string::npos) << output;
  EXPECT_EQ(output.find("could not be written"), std::string::npos) << output;
  EXPECT_NE(output.find("scene 6 gmGameStart"), std::string::npos) << output;
  // The save was made beside the program. (The online store cannot be:
  // the store's library takes no path longer than 512 bytes, and says so.)
  struct stat st{};
  EXPECT_EQ(stat("ky_game_save.dat", &st), 0) << output;
  EXPECT_EQ(st.st_size, 1420) << output;
  // Back up and remove the chain by relative names (too long to name whole).
  std::filesystem::remove_all("Config");
  for (const char* made : {"ky_game", "ky_game_save.dat", "ky_game_online.db", "ky_game_online_account.key",
                           "ky_game_online_account.claims"})
    std::remove(made);
  for (int i = 0; i < depth; ++i) {
    ASSERT_EQ(chdir(".."), 0);
    ASSERT_EQ(rmdir(part.c_str()), 0) << "left in the folder: a file the run made";
  }
}

}  // namespace
