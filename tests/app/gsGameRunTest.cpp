// The built program, run headless: without data through the boot scenes to
// the title; with --stage straight into each kind of stage; and driven by an
// input script from the title into a stage.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/app/gsBossStageFixture.h"
#include "tests/app/gsGameRunFixture.h"
#include "tests/app/gsPlayFixture.h"
#include "tests/support/worlds/gmBossZone1Fixture.h"
#include "tests/support/writers/special_stage/ssCourseWriter.h"
#include "tests/support/writers/special_stage/ssKitWriter.h"
#include "tests/support/writers/system/userConfigWriter.h"

namespace {

TEST(GameRun, BootsThroughTheBootPathAndEndsOnTheTitle) {
  ScopedTempCwd cwd;
  // Closed half a second into the title. System initialisation takes the
  // frames its loads need, more on a busy machine, so no count of frames
  // from the boot bounds the run: the wall-time bound does.
  std::ofstream(cwd.path() + "/input.txt") << "scene 3\n30 quit\n";
  GameOutput r = runGame(cwd.path(), "--headless --trace --no-pacing --input=input.txt --instance-lock=game_run_test /window");
  ASSERT_EQ(r.exitCode, 0) << r.output;
  expectCleanClose(r.output);
  std::vector<std::string> trace = traceLines(r.output);
  // The logos run their timings without their pictures. Nobody presses
  // Start, and the run ends long before the title's minute without input is
  // up.
  const char* path[] = {"frame 1 scene 1 gsSysInitScene (from 0, exit code 0)",
                        "scene 2 dmMakerLogo (from 1, exit code 0)", "scene 9 dmProductLogo (from 2, exit code 0)",
                        "scene 3 dmTitle (from 9, exit code 0)"};
  constexpr int kPath = sizeof path / sizeof path[0];
  ASSERT_EQ(trace.size(), size_t{kPath}) << r.output;
  int lastFrame = 0;
  for (int i = 0; i < kPath; ++i) {
    const std::string& line = trace[i];
    int frame = 0;
    ASSERT_EQ(std::sscanf(line.c_str(), "trace: frame %d ", &frame), 1) << line;
    EXPECT_GT(frame, lastFrame) << line;
    EXPECT_NE(line.find(path[i]), std::string::npos) << line;
    lastFrame = frame;
  }
  // Without data it says what it did not find, and where it looked.
  EXPECT_NE(r.output.find("17 of 17 data folders were not found in " + cwd.path()), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("QXSTDSHADER"), std::string::npos);
  EXPECT_NE(r.output.find("going on without shaders"), std::string::npos);
  // A first run: the configuration folder is named once, and the missing
  // configuration file is no failure.
  const std::string dir = cwd.path() + "/Config/";
  const auto count = [&](const std::string& what) {
    size_t n = 0;
    for (size_t at = r.output.find(what); at != std::string::npos; at = r.output.find(what, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("The user dir is :" + dir + "\n"), 1u) << r.output;
  EXPECT_EQ(count("The user dir is"), 1u) << r.output;
  EXPECT_EQ(count(dir + "UserConfig.cfg does not exist yet; the default settings are used.\n"), 1u) << r.output;
  EXPECT_EQ(count("Failure to load the user config file!"), 0u) << r.output;
}

// A data folder that does not exist, or a file given as one, is said as
// such in one line; the program goes on to the title without data.
TEST(GameRun, ADataFolderThatIsNoneIsSaidAsSuch) {
  ScopedTempCwd cwd;
  std::ofstream(cwd.path() + "/plain.txt") << "not a folder\n";
  const struct {
    std::string data;
    std::string said;
  } cases[] = {
      {cwd.path() + "/nonexistent/dir", "does not exist"},
      {cwd.path() + "/plain.txt", "is not a folder"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.data);
    GameOutput r = runGame(cwd.path(), "--headless --frames=30 --no-pacing --instance-lock=game_run_test --data=" +
                                           c.data + " /window");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("Game data: " + c.data + " " + c.said +
                            ". The game goes on without its data; scenes that need it will find nothing to load. "
                            "Start the game in the folder that holds the data, or name it with --data=DIR.\n"),
              std::string::npos)
        << r.output;
    EXPECT_EQ(r.output.find("data folders were not found"), std::string::npos) << r.output;
  }
}

TEST(GameRun, RefusesUnknownOptions) {
  ScopedTempCwd cwd;
  GameOutput r = runGame(cwd.path(), "--frames=abc");
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.output.find("--frames"), std::string::npos) << r.output;
  for (const char* bad : {"--stage=36", "--stage=-1", "--stage=x", "--stage="}) {
    r = runGame(cwd.path(), bad);
    EXPECT_EQ(r.exitCode, 2) << bad;
    EXPECT_NE(r.output.find("--stage needs a stage number from 0 to 35"), std::string::npos) << r.output;
  }
}

// The files of stage N (special stage 18 with its save) under dir.
void writeStageData(const std::string& dir, int stage) {
  if (stage == 18) {
    playWriteSpecialStage(dir);
  } else {
    playWriteStage(dir, stage);
  }
}

// --stage=N goes from system initialisation straight into the stage with the
// save's player 1: a main-zone stage, one of the earlier campaign, a boss
// stage, and a special stage through its loading screen (closed there, and
// once it runs).
TEST(GameRun, StageOptionGoesStraightIntoEachKindOfStage) {
  const struct {
    int stage;
    const char* script;
    std::vector<std::string> trace;
  } cases[] = {
      {4, "stage\n0 quit\n",
       {"scene 6 gmGameStart (from 1, exit code 5)", "stage 4 start", "stage 4 end (the program closes)"}},
      {28, "stage\n0 quit\n",
       {"scene 6 gmGameStart (from 1, exit code 5)", "stage 28 start", "stage 28 end (the program closes)"}},
      {3, "stage\n0 quit\n",
       {"scene 6 gmGameStart (from 1, exit code 5)", "stage 3 start", "stage 3 end (the program closes)"}},
      {18, "scene 7\n1 quit\n", {"scene 7 gmSpecialStageEnter (from 1, exit code 6)"}},
      {18, "scene 15\n60 quit\n",
       {"scene 7 gmSpecialStageEnter (from 1, exit code 6)", "scene 15 ssMainScene (from 7, exit code 6)",
        "special stage 18 state start sequence"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "stage " << c.stage << ": " << c.script);
    ScopedTempCwd cwd;
    writeStageData(cwd.path(), c.stage);
    // Pad 0, player 1's, is plugged in and idle throughout.
    GameOutput r = runScript(cwd.path(), std::string("0 0 -\n") + c.script, "--stage=" + std::to_string(c.stage));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    expectCleanClose(r.output);
    std::vector<std::string> expected = {"scene 1 gsSysInitScene (from 0, exit code 0)"};
    expected.insert(expected.end(), c.trace.begin(), c.trace.end());
    EXPECT_EQ(traceEvents(r.output), expected) << r.output;
  }
}

// Zone 1's boss act: a flat floor, the arena and the capsule, the boss's
// own archive.
void writeZoneOneBossAct(const std::string& dir) {
  bossStageWrite(dir, 3, zone1Map(), bosstest::zone1Archive(46.0f), bosstest::zone1StageFiles());
}

// What --trace shows of short scripted runs, as a table: the events each run
// must show in their order (other lines may come between), one line each.
// A stage with --trace=objects counts its live objects once a second; a
// special stage names its states from the start sequence into play; the
// zone 1 boss's controller its states as the lead walks into the arena.
TEST(GameRun, TraceLinesOfShortRuns) {
  const struct {
    int stage;
    const char* args;
    const char* script;
    std::vector<std::string> events;  // in order, each a prefix of one event
    void (*write)(const std::string& dir) = nullptr;  // the stage's data (none: its plain files)
  } cases[] = {
      {28, "--trace=objects", "stage\n200 quit\n",
       {"stage 28 start", "objects ", "objects ", "objects "}},
      {18, "--trace", "scene 15\n600 quit\n",
       {"scene 15 ssMainScene", "special stage 18 state start sequence", "special stage 18 state play"}},
      {3, "--trace", "stage\n0+ 0 right\non zone 1 boss state 9 ->\n0 quit\n",
       {"stage 3 start", "zone 1 boss state 0 -> 1", "boss part of type ", "zone 1 boss state 9 -> "},
       writeZoneOneBossAct},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "stage " << c.stage << ": " << c.script);
    ScopedTempCwd cwd;
    if (c.write) {
      c.write(cwd.path());
    } else {
      writeStageData(cwd.path(), c.stage);
    }
    std::ofstream(cwd.path() + "/input.txt") << "0 0 -\n" << c.script;
    GameOutput r = runGame(cwd.path(),
                           std::string(c.args) + " --no-pacing --instance-lock=game_run_test "
                           "--input=input.txt --stage=" + std::to_string(c.stage) + " /window",
                           "", placeProgram(cwd.path()));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const std::vector<std::string> events = traceEvents(r.output);
    EXPECT_EQ(traceMissing(events, c.events), "") << r.output;
    // One line per event: no line comes twice in a row.
    for (size_t i = 1; i < events.size(); ++i) {
      if (events[i].rfind("objects ", 0) != 0) {
        EXPECT_NE(events[i], events[i - 1]) << r.output;
      }
    }
  }
}

// --trace=objects names each kind: on the zone 1 boss's act, once the lead
// has walked into the arena, the count shows the player, the boss's parts by
// their types' names and the rings, and no object goes unnamed.
TEST(GameRun, TheObjectCountNamesEachKind) {
  ScopedTempCwd cwd;
  writeZoneOneBossAct(cwd.path());
  std::ofstream(cwd.path() + "/input.txt") << "0 0 -\nstage\n0+ 0 right\non zone 1 boss state 9 ->\n120 quit\n";
  GameOutput r = runGame(cwd.path(),
                         "--trace=objects --no-pacing --instance-lock=game_run_test --input=input.txt --stage=3 /window",
                         "", placeProgram(cwd.path()));
  ASSERT_EQ(r.exitCode, 0) << r.output;
  std::string last;  // the last count, taken in the arena
  for (const std::string& e : traceEvents(r.output))
    if (e.rfind("objects ", 0) == 0) last = e;
  ASSERT_FALSE(last.empty()) << r.output;
  EXPECT_NE(last.find(", player 2,"), std::string::npos) << last;  // the lead and the partner
  EXPECT_NE(last.find(", boss Zone1Core 1"), std::string::npos) << last;
  EXPECT_NE(last.find(", boss Zone1Arena 1"), std::string::npos) << last;
  EXPECT_NE(last.find("; rings "), std::string::npos) << last;
  EXPECT_EQ(r.output.find("unnamed"), std::string::npos) << r.output;
}

// A player's way in, played from a script: Start on the title (pad 0
// becomes player 1's), A on the main menu's start row, a new game through
// the opening cut-scene into stage 0.
TEST(GameRun, AnInputScriptPlaysFromTheTitleIntoStageZero) {
  ScopedTempCwd cwd;
  playWriteTitle(cwd.path());
  playWriteStage(cwd.path(), 0);
  GameOutput r = runScript(cwd.path(), std::string(kPlayScriptIntoStageZero) + "stage\n0 quit\n", "");
  ASSERT_EQ(r.exitCode, 0) << r.output;
  expectCleanClose(r.output);
  // Closed inside the stage: the trace still ends it.
  EXPECT_EQ(traceEvents(r.output), traceThen(kPlayTraceIntoStageZero, {"stage 0 end (the program closes)"}))
      << r.output;
  // The title's Start made pad 0 player 1's and wrote a fresh save beside
  // the program.
  EXPECT_TRUE(std::filesystem::exists(cwd.path() + "/ky_game_save.dat"));
}

// A script that cannot be read ends the program at once with one line.
TEST(GameRun, RefusesABadInputScript) {
  ScopedTempCwd cwd;
  std::ofstream(cwd.path() + "/input.txt") << "0 0 start\n0 0 jump\n";
  GameOutput r = runGame(cwd.path(), "--input=input.txt --instance-lock=game_run_test");
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.output, "input.txt: line 2: unknown button \"jump\"\n");
}

}  // namespace

namespace {

// The pause menu's end row, played from a script on a stage of the earlier
// campaign: Back pauses, down four times to the end row, A, left to "yes"
// and A; a player who has opened no stage yet is taken from the stage back
// to the main menu.
TEST(GameRun, ThePauseMenuEndsTheStage) {
  ScopedTempCwd cwd;
  playWriteStage(cwd.path(), 28);
  GameOutput r = runScript(cwd.path(),
                           "stage\n120 0 back\n"
                           "on pause menu takes input\n2 0 down\n4 0 down\n6 0 down\n8 0 down\n10 0 a\n"
                           "80 0 left\n84 0 a\n"
                           "on main menu takes input\n0 quit\n",
                           "--stage=28");
  ASSERT_EQ(r.exitCode, 0) << r.output;
  expectCleanClose(r.output);
  const std::vector<std::string> path = {"scene 1 gsSysInitScene (from 0, exit code 0)",
                                         "scene 6 gmGameStart (from 1, exit code 5)", "stage 28 start",
                                         "pause menu takes input",
                                         "pause menu asks whether to end (the answer starts on no)",
                                         "pause menu answer: yes", "pause menu closed: end",
                                         "stage 28 end (exit code 4)", "scene 4 dmMainMenu (from 6, exit code 4)",
                                         "main menu takes input"};
  EXPECT_EQ(traceEvents(r.output), path) << r.output;
}

}  // namespace

namespace {

// The save scene on data that has neither the message box's nor the world
// map's files, reached the three ways a player reaches it: a game over (the
// lead, with one life in reserve, runs into a pit twice), a special stage
// that ends at once because its course is refused, and the main menu's start
// row with a save that has stage 1 open. Each time the scene ends with the
// save written (the special stage that was never played leaves nothing new
// to write, and the file is kept as it was) and the world map takes input;
// the script closes the program there.
TEST(GameRun, TheSaveSceneWithoutMessageBoxOrMapFilesWritesTheSaveAndGoesOn) {
  const struct {
    const char* name;
    int stage;  // --stage, or -1 for the boot
    std::vector<std::string> events;  // in order, each the start of one event
    bool changesTheSave;
  } cases[] = {
      {"game over",
       -1,
       {"stage 0 start", "player 1 died at", "stage 0 end (exit code 1)", "stage 0 start", "player 1 died at",
        "game over on stage 0", "stage 0 end (exit code 0)", "scene 5 dmSaveScene (from 6, exit code 0)",
        "world map takes input"},
       true},
      {"special stage with its course refused",
       18,
       {"scene 15 ssMainScene (from 7, exit code 6)", "scene 5 dmSaveScene (from 15, exit code 2)",
        "world map takes input"},
       false},
      {"main menu with stage 1 open",
       -1,
       {"scene 4 dmMainMenu (from 3, exit code 0)", "scene 5 dmSaveScene (from 4, exit code 4)",
        "world map takes input"},
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempCwd cwd;
    const std::string savePath = cwd.path() + "/ky_game_save.dat";
    SaveFileFixture save;
    std::string script;
    if (c.stage == 18) {
      playWriteSpecialStage(cwd.path());
      SsKitOptions kit;
      kit.raw[kSsFileCourse] = ssCourseFile({1, 2, 3, 4});
      kit.members[kSsFileEffect] = ssEffectFileMembers();
      ssKitWrite(cwd.path(), 0, 1, kit);
      save = {.state = 3, .eventFlags = 1u << 18};
      script = "0+ 0 -\n";
    } else {
      playWriteTitle(cwd.path());
      script = "scene 3\n0-3000 0 start pulse\nscene 4\n0-3000 0 a pulse\n";
      if (c.events.front() == "stage 0 start") {
        // The floor breaks off after 20 blocks, 4 blocks before the goal.
        playWriteStage(cwd.path(), 0, StageCourseDesc{.pitX = 20, .pitW = 4});
        save.state = 1;  // one life in reserve
        script += "stage\n0+ 0 right\n";
      } else {
        save = {.state = 3, .progress = 1};
      }
    }
    saveFileStore(savePath, saveFileWrite(save));
    const std::vector<uint8_t> before = saveFileLoad(savePath);
    GameOutput r = runScript(cwd.path(), script + "on world map takes input\n0 quit\n",
                             c.stage >= 0 ? "--stage=" + std::to_string(c.stage) : "");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    expectCleanClose(r.output);
    EXPECT_EQ(traceMissing(traceEvents(r.output), c.events), "") << r.output;
    for (const char* missing : {"DEMO/MSGBOX/D_MSG_BOX.KYA", "DEMO/WORLDMAP/D_WORLDMAP.KYB"})
      EXPECT_NE(r.output.find(missing), std::string::npos) << missing << "\n" << r.output;
    const std::vector<uint8_t> after = saveFileLoad(savePath);
    ASSERT_EQ(after.size(), 1420u);
    EXPECT_EQ(after != before, c.changesTheSave);
    // The game over handed the player two lives for the next try.
    if (c.events.front() == "stage 0 start") {
      EXPECT_EQ(after[0] | (after[1] & 0x3) << 8, 2);
    }
  }
}

// Started for a window with no display to show it on, the program runs
// without one and says so once; asked to run headless, it says nothing of it.
TEST(GameRun, NoDisplayIsSaidOnceAndTheRunGoesOnWithoutAWindow) {
  const struct {
    const char* args;
    size_t said;
  } cases[] = {{"", 1}, {"--headless", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    ScopedTempCwd cwd;
    GameOutput r = runGame(cwd.path(), std::string(c.args) + " --trace --no-pacing --frames=3 --instance-lock=game_run_test",
                           "env -u DISPLAY -u WAYLAND_DISPLAY -u KY_HEADLESS");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    size_t said = 0;
    for (size_t at = r.output.find("no display"); at != std::string::npos; at = r.output.find("no display", at + 1))
      ++said;
    EXPECT_EQ(said, c.said) << r.output;
    if (c.said) EXPECT_NE(r.output.find("no display: running without a window\n"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("scene 1 gsSysInitScene"), std::string::npos) << r.output;
  }
}

// A named pipe in place of a file the program reads at start-up would hold
// the open until someone wrote to it: each is refused in one line naming it,
// and the run goes on with the defaults.
TEST(GameRun, ANamedPipeInPlaceOfAStartUpFileIsRefusedAndTheDefaultsUsed) {
  const struct {
    const char* file;  // under the run's folder
    const char* said;  // after the folder
  } cases[] = {
      {"/Config/UserConfig.cfg", "/Config/UserConfig.cfg is not a regular file; the default settings are used.\n"},
      {"/Config/Keyboard.cfg", "/Config/Keyboard.cfg: not a regular file; player 1 plays on pad 0 or the keyboard"},
      {"/ky_game_online_account.key",
       "/ky_game_online_account.key: not a regular file; signing in with a new one for this run.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    ScopedTempCwd cwd;
    std::filesystem::create_directories(cwd.path() + "/Config");
    ASSERT_EQ(mkfifo((cwd.path() + c.file).c_str(), 0600), 0);
    GameOutput r = runGame(cwd.path(), "--headless --trace --no-pacing --frames=3 --instance-lock=game_run_test", "",
                           placeProgram(cwd.path()));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const std::string said = cwd.path() + c.said;
    const size_t at = r.output.find(said);
    EXPECT_NE(at, std::string::npos) << r.output;
    EXPECT_EQ(r.output.find(said, at + 1), std::string::npos) << "said twice: " << r.output;
    EXPECT_NE(r.output.find("scene 1 gsSysInitScene"), std::string::npos) << r.output;
  }
}

}  // namespace
