// The sound system and front end up on the headless audio kit, with a task
// pool, the file loader over a temporary data folder and the manual clock.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "framework/gsSnd.h"
#include "framework/gsTask.h"
#include "framework/kyFile.h"
#include "framework/kySound.h"
#include "framework/kyTask.h"
#include "platform/plAudio.h"
#include "platform/plClock.h"
#include "platform/plDebug.h"
#include "platform/plFile.h"
#include "platform/plRegion.h"
#include "tests/support/writers/media/cpkWriter.h"
#include "tests/support/writers/media/csbWriter.h"

class SoundTest : public ::testing::Test {
 protected:
  std::filesystem::path root;

  void SetUp() override {
    ASSERT_TRUE(plRegionInit());
    char tmpl[] = "/tmp/kySoundTestXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root = tmpl;
    plDataRootSet(root.c_str());
    plClockSetManual(true);
    plAudioSetBackend(PlAudioBackend::Headless);
    plDebugCaptureBegin();
    kyFileSysInit(0, 128, 128, 4);
    ASSERT_NE(kyTaskManagerCreate(512, 64), nullptr);
    gsPauseLevel = -1;
    gsSndMute = 0;
    kySoundInit(nullptr);
    gsSndInit();
  }

  void TearDown() override {
    gsSndShutdown();
    kyTaskManagerDestroy(kyDefaultTaskManager);
    kyDefaultTaskManager = nullptr;
    kySoundTerm();
    kyFileSysTerm();
    plAudioRecordEnd();
    plAudioScriptClear();
    plAudioSetBackend(PlAudioBackend::Auto);
    plDebugCaptureEnd();
    plClockSetManual(false);
    plDataRootSet(nullptr);
    std::filesystem::remove_all(root);
  }

  // A cue sheet (".CSB": one holding no cues) or package (".CPK": one
  // holding no files) the kit accepts; any other file is `size` bytes of text.
  void write(const std::string& rel, size_t size = 64) {
    const std::string ext = rel.size() > 4 ? rel.substr(rel.size() - 4) : "";
    if (ext == ".CSB") writeBytes(rel, csbWrite({}));
    else if (ext == ".CPK") writeBytes(rel, cpkWrite({}));
    else writeBytes(rel, std::vector<uint8_t>(size, 's'));
  }
  // A cue sheet whose cues loop short tones.
  void writeSheet(const std::string& rel, const std::vector<std::string>& cues) { writeBytes(rel, csbToneSheet(cues)); }
  void writeBytes(const std::string& rel, const std::vector<uint8_t>& bytes) {
    std::filesystem::create_directories((root / rel).parent_path());
    std::ofstream(root / rel, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }

  // One frame as the frame step runs it: the file loader's step (with the
  // sound system's step in it), then the task pool.
  static void frame(int n = 1) {
    for (int i = 0; i < n; ++i) {
      kyFileUpdate();
      kyTaskManagerRun(kyDefaultTaskManager);
    }
  }

  static KY_TCB* findTask(const char* name) {
    for (KY_TCB* t = kyDefaultTaskManager->head.next; t && t != &kyDefaultTaskManager->tail; t = t->next) {
      if (t->main != kyTaskEndedMain() && std::string(t->name) == name) return t;
    }
    return nullptr;
  }

  // Loads the music: its cue sheet into slot 2, then its package.
  static void loadMusic(const char* sheet = "SOUND/SNG01.CSB", const char* package = "SOUND/SNG01.CPK") {
    kySoundCueSheetLoad(sheet, kKySoundMusicSlot, 0x100);
    kySoundCueSheetLoadBound(package, 0x100);
  }
};
