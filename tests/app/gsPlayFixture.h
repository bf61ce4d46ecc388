// The data the whole-game tests play on, written by the fixture writers
// under a data root: a stage's load lists, the title's backdrop, special
// stage 18 with its result screen, and a save.
#pragma once
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "game/manager/screens/gmPauseMenuObj.h"
#include "game/manager/demos/gmStartDemo.h"
#include "game/manager/demos/gmTitleBackdrop.h"
#include "game/objects/gmStageLoad.h"
#include "special_stage/course/ssCourseObject.h"
#include "special_stage/draw/ssEffect.h"
#include "special_stage/base/ssFileSet.h"
#include "ui/dmMsgText.h"
#include "tests/support/writers/media/msgFileWriter.h"
#include "tests/support/writers/stages/resultArchiveWriter.h"
#include "tests/support/writers/system/saveFileWriter.h"
#include "tests/support/writers/special_stage/ssCourseWriter.h"
#include "tests/support/writers/special_stage/ssHudKitWriter.h"
#include "tests/support/writers/special_stage/ssKitWriter.h"
#include "tests/support/writers/stages/stageFixture.h"

// The title's backdrop (the title needs its three files).
inline void playWriteTitle(const std::string& dir) {
  stageFixtureWrite(dir, {kGmTitleEnvPath, kGmTitleFarPath, kGmTitleSettingsPath});
}

// The message box's files and every message kind's text in English (the
// boxes the pause menu and the world map ask their questions with).
inline void playWriteMessageBox(const std::string& dir) {
  for (const MsgFixtureFile& f : msgBoxFixtureFiles()) msgFixtureStore(dir, f);
  for (const char* name : dmMsgKindNames) {
    if (name && *name) msgFixtureStore(dir, {msgFilePath(name, 1), msgFileWrite({})});
  }
}

// The input list's files of a player on the keys (the stage loads them when
// the menus show key prompts), added to a stage's paths.
inline void playAddKeyboardFiles(int stage, std::vector<std::string>& paths) {
  const GM_LOAD_LIST keys = gmLoadInputList(stage, true);
  for (int32_t i = 0; i < keys.count; ++i) {
    if (std::find(paths.begin(), paths.end(), keys.desc[i].path) == paths.end()) paths.emplace_back(keys.desc[i].path);
  }
}

// The files of a stage's load lists (lead 0, partner 1), on a course when
// one is given; the other options as given.
inline void playWriteStage(const std::string& dir, int stage, std::optional<StageCourseDesc> course = std::nullopt,
                           StageFixtureOptions options = {}) {
  const uint16_t chars[2] = {0, 1};
  GM_LOAD_LIST parts[kGmLoadParts];
  gmLoadListOrder(stage, chars, 1, false, parts);
  std::vector<std::string> paths;
  for (const GM_LOAD_LIST& l : parts)
    for (int32_t i = 0; i < l.count; ++i) paths.push_back(l.desc[i].path);
  playAddKeyboardFiles(stage, paths);
  // The start demo's and the pause menu's archives, loaded as the stage starts.
  for (int32_t f = 0; f < 3; ++f) {
    if (const char* p = gmStartDemoPath(gmStartDemoVariantOf(stage), f)) paths.emplace_back(p);
  }
  paths.emplace_back(gmPauseMenuObjPath(0));
  paths.emplace_back("G_COM/MENU/G_PAUSE_US.KYB");
  options.course = course;
  stageFixtureWrite(dir, paths, options);
}

// The act-clear result screen's archives (English), with the writer's bonus
// table, and clips of 10 frames.
inline void playWriteResultScreen(const std::string& dir) {
  for (const std::string& p : resultArchivePaths(1)) {
    const std::filesystem::path file = std::filesystem::path(dir) / p;
    std::filesystem::create_directories(file.parent_path());
    const std::vector<uint8_t> bytes = resultArchiveFile(p, {.length = 10});
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
}

// The files of special stage 18 (its kit, its course, the result screen's
// archives) and a save whose player has seen the stage's explanation. The
// start sequence alone carries the players past entry 8; rings lie in
// entries 12 to 16, `ringHeight` above the floor (at 12 the players reach
// them only by jumping), and the emerald, behind a gate that needs
// `gateRings` of them, in entry 20.
inline void playWriteSpecialStage(const std::string& dir, int32_t gateRings = 5, uint16_t ringHeight = 0) {
  SsCourseDesc course = ssCourseFromKinds({std::vector<uint32_t>(24, 0)});
  for (int32_t e = 12; e <= 16; ++e)
    course.paths[0].entries[size_t(e)].objects.push_back({.type = 0, .distance = 250, .height = ringHeight});
  course.paths[0].entries[20].objects.push_back({.type = uint16_t(kSsTypeEmerald), .distance = 250});
  course.paths[0].entries[20].objects.push_back({.type = 19, .distance = 100, .param1 = gateRings});
  SsKitOptions kit;
  kit.raw[kSsFileCourse] = ssCourseFile(ssCourseWrite(course));
  kit.members[kSsFileEffect] = ssEffectFileMembers();
  ssKitWrite(dir, 0, 1, kit);
  playWriteResultScreen(dir);
  // Both players (one, offline) have seen the stage's explanation (event flag 18).
  SaveFileFixture save;
  save.state = 3;
  save.eventFlags = 1u << 18;
  saveFileStore(dir + "/ky_game_save.dat", saveFileWrite(save));
}
