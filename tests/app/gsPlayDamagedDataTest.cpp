// The built program on damaged data trees, driven by input scripts: a stage
// whose map is missing or refused, the world map and its stage window
// without their files, and a special stage whose motion file is no archive.
// Whatever is damaged, the program goes on: nobody waits on what is not
// there.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "game/objects/gmStageLoad.h"
#include "special_stage/base/ssFileSet.h"
#include "tests/app/gsGameRunFixture.h"
#include "tests/app/gsPlayFixture.h"
#include "tests/support/writers/special_stage/ssKitWriter.h"

namespace {

// The stage's layout and collision archives (the map list's rows that the
// map is made from).
std::vector<std::string> mapFiles(int stage) {
  std::vector<std::string> paths;
  const GM_LOAD_LIST& list = gmStageLists(stage).map;
  for (int32_t i = 0; i < list.count; ++i) {
    const GM_LOAD_DESC& d = list.desc[i];
    if (d.onLoaded == gmLoadOnMap && (d.param == 0 || d.param == 3)) paths.emplace_back(d.path);
  }
  return paths;
}

// A stage without its map, or with it refused, ends at once with one line
// naming its map files, and the program goes on as after the pause menu's
// end row: with stage 1 open or a partner beside the lead to the save step
// and the world map, else (the earlier campaign's stage played alone by a
// new player) to the main menu. The save is kept. (Such a stage used to
// play black, the players standing with no floor until time ran out, three
// times over.)
TEST(PlayDamagedData, AStageWithoutItsMapEndsAtOnceAndThePlayerGoesOn) {
  const struct {
    const char* name;
    int stage;
    bool removed;  // the files are gone (else the layout archive is corrupt)
    uint32_t progress;
    std::vector<std::string> then;
  } cases[] = {
      {"stage 4, map files missing", 4, true, 1,
       {"stage 4 end (exit code 0)", "scene 5 dmSaveScene (from 6, exit code 0)", "world map takes input"}},
      {"stage 4, layout archive refused", 4, false, 0,
       {"stage 4 end (exit code 0)", "scene 5 dmSaveScene (from 6, exit code 0)", "world map takes input"}},
      {"stage 28, map files missing, a new player", 28, true, 0,
       {"stage 28 end (exit code 4)", "scene 4 dmMainMenu (from 6, exit code 4)"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::string> maps = mapFiles(c.stage);
    ASSERT_EQ(maps.size(), 2u);
    ScopedTempCwd cwd;
    playWriteStage(cwd.path(), c.stage);
    if (c.removed) {
      for (const std::string& p : maps) std::filesystem::remove(cwd.path() + "/" + p);
    } else {
      stageFixtureWrite(cwd.path(), {maps[0]}, {.corrupt = maps[0]});
    }
    const std::string savePath = cwd.path() + "/ky_game_save.dat";
    saveFileStore(savePath, saveFileWrite({.state = 2, .progress = c.progress}));
    const bool toMap = c.then.back() == "world map takes input";
    GameOutput r = runScript(cwd.path(), std::string("0+ 0 -\n") + (toMap ? "on world map takes input\n0 quit\n"
                                                                           : "scene 4\n0 quit\n"),
                             "--stage=" + std::to_string(c.stage));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    expectCleanClose(r.output);
    const std::vector<std::string> events = traceEvents(r.output);
    const std::string start = "stage " + std::to_string(c.stage) + " start";
    EXPECT_EQ(traceMissing(events, traceThen({start}, c.then)), "") << r.output;
    // No death and no time over came first.
    for (const std::string& e : events) EXPECT_EQ(e.find("died"), std::string::npos) << r.output;
    const std::string line = "stage " + std::to_string(c.stage) + " cannot be played without its map: " + maps[0] +
                             " could not be read";
    EXPECT_NE(r.output.find(line), std::string::npos) << r.output;
    EXPECT_EQ(saveFileLoad(savePath).size(), 1420u);
  }
}

// A layout whose object layer 1 (the player start's) is refused leaves the
// players nowhere to start: the stage ends at once, as one without its map,
// with the same line naming the layout archive, and goes on to the save
// step and the world map. (It used to play ten minutes a life with the
// players at the map's corner.)
TEST(PlayDamagedData, AStageWhoseObjectLayerOneIsRefusedEndsAtOnce) {
  const std::vector<std::string> maps = mapFiles(4);
  ASSERT_EQ(maps.size(), 2u);
  ScopedTempCwd cwd;
  playWriteStage(cwd.path(), 4, StageCourseDesc{.objectLayerCut = true});
  const std::string savePath = cwd.path() + "/ky_game_save.dat";
  saveFileStore(savePath, saveFileWrite({.state = 2, .progress = 1}));
  GameOutput r = runScript(cwd.path(), "0+ 0 -\non world map takes input\n0 quit\n", "--stage=4");
  ASSERT_EQ(r.exitCode, 0) << r.output;
  expectCleanClose(r.output);
  const std::vector<std::string> events = traceEvents(r.output);
  EXPECT_EQ(traceMissing(events, {"stage 4 start", "stage 4 end (exit code 0)",
                                  "scene 5 dmSaveScene (from 6, exit code 0)", "world map takes input"}),
            "")
      << r.output;
  for (const std::string& e : events) EXPECT_EQ(e.find("died"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("object layer 1 is refused"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("stage 4 cannot be played without its map: " + maps[0] +
                          " was read, but its object layer 1 was refused; the stage ends"),
            std::string::npos)
      << r.output;
  EXPECT_EQ(saveFileLoad(savePath).size(), 1420u);
}

// A layout that places no player start leaves the players nowhere to start
// either: whether it ends before its placement layers, or its object layer 1
// holds no start, the stage ends at once with the line of a stage without
// its map, naming the layout archive, and goes on to the save step and the
// world map. (Such a stage used to play ten minutes a life with the players
// at the map's corner.)
TEST(PlayDamagedData, AStageWhoseLayoutPlacesNoPlayerStartEndsAtOnce) {
  const std::vector<std::string> maps = mapFiles(4);
  ASSERT_EQ(maps.size(), 2u);
  const struct {
    const char* name;
    StageCourseDesc course;
    const char* why;
  } cases[] = {
      {"no placement layers", StageCourseDesc{.noPlacementLayers = true}, "its object layer 1 is empty or missing"},
      {"no start in object layer 1", StageCourseDesc{.noStart = true}, "it places no player start"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempCwd cwd;
    playWriteStage(cwd.path(), 4, c.course);
    const std::string savePath = cwd.path() + "/ky_game_save.dat";
    saveFileStore(savePath, saveFileWrite({.state = 2, .progress = 1}));
    GameOutput r = runScript(cwd.path(), "0+ 0 -\non world map takes input\n0 quit\n", "--stage=4");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    expectCleanClose(r.output);
    const std::vector<std::string> events = traceEvents(r.output);
    EXPECT_EQ(traceMissing(events, {"stage 4 start", "stage 4 end (exit code 0)",
                                    "scene 5 dmSaveScene (from 6, exit code 0)", "world map takes input"}),
              "")
        << r.output;
    for (const std::string& e : events) EXPECT_EQ(e.find("died"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("stage 4 cannot be played without its map: " + maps[0] + " was read, but " + c.why +
                            "; the stage ends"),
              std::string::npos)
        << r.output;
    EXPECT_EQ(saveFileLoad(savePath).size(), 1420u);
  }
}

// The world map without its own files and the menus' common files, reached
// from the main menu with stage 1 open, and from a special stage's result:
// on the stage window A starts a stage, whether the message box's files are
// there (its hint shows) or not (the hint cannot show and reads as its
// "yes", never as a "no" that sends the player back to the window).
TEST(PlayDamagedData, TheWorldMapWithoutItsFilesStillStartsAStage) {
  const struct {
    const char* name;
    bool messageBox;
    bool special;
  } cases[] = {
      {"from the main menu, message box files present", true, false},
      {"from the main menu, no message box files", false, false},
      {"after a special stage, no message box files", false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempCwd cwd;
    std::string script;
    if (c.special) {
      // The special stage ends at once: its course is refused.
      playWriteSpecialStage(cwd.path());
      SsKitOptions kit;
      kit.raw[kSsFileCourse] = ssCourseFile({1, 2, 3, 4});
      ssKitWrite(cwd.path(), 0, 1, kit);
      saveFileStore(cwd.path() + "/ky_game_save.dat",
                    saveFileWrite({.state = 3, .eventFlags = 1u << 18, .progress = 1}));
      script = "0+ 0 -\n";
    } else {
      playWriteTitle(cwd.path());
      saveFileStore(cwd.path() + "/ky_game_save.dat", saveFileWrite({.state = 3, .progress = 1}));
      script = "scene 3\n0-3000 0 start pulse\nscene 4\n0-3000 0 a pulse\n";
    }
    if (c.messageBox) playWriteMessageBox(cwd.path());
    for (const char* folder : {"DEMO/WORLDMAP", "DEMO/MENU_CMN"}) std::filesystem::remove_all(cwd.path() + "/" + folder);
    // A on the stage window, and on whatever hint shows.
    GameOutput r = runScript(cwd.path(),
                             script + "on world map takes input: the stage window\n10-3000 0 a pulse\n"
                                      "scene 6\n0 quit\n",
                             c.special ? "--stage=18" : "");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    expectCleanClose(r.output);
    const std::vector<std::string> events = traceEvents(r.output);
    EXPECT_EQ(traceMissing(events, {"world map takes input: the stage window", "scene 6 gmGameStart"}), "")
        << r.output;
  }
}

// A special stage whose lead's motion file is 23 bytes that are no archive
// (relocation knows no kind of theirs, and as an archive their count would
// read 1 230 655 744) loads without it and plays, with one line naming it.
TEST(PlayDamagedData, ASpecialStageWhoseMotionFileIsNoArchiveLoadsAndPlays) {
  ScopedTempCwd cwd;
  playWriteSpecialStage(cwd.path());
  SsKitOptions kit;
  kit.raw[2] = ssNotAnArchive();
  kit.members[kSsFileEffect] = ssEffectFileMembers();
  SsCourseDesc course = ssCourseFromKinds({std::vector<uint32_t>(24, 0)});
  kit.raw[kSsFileCourse] = ssCourseFile(ssCourseWrite(course));
  ssKitWrite(cwd.path(), 0, 1, kit);
  GameOutput r = runScript(cwd.path(), "0 0 -\nscene 15\non special stage 18 state play\n0 quit\n", "--stage=18");
  ASSERT_EQ(r.exitCode, 0) << r.output;
  expectCleanClose(r.output);
  EXPECT_EQ(traceMissing(traceEvents(r.output), {"scene 15 ssMainScene", "special stage 18 state play"}), "")
      << r.output;
  EXPECT_NE(r.output.find("G_SS/PLY/SS_ZEP_MTN.KYB is not an archive; slot 2 stays empty"), std::string::npos)
      << r.output;
}

}  // namespace
