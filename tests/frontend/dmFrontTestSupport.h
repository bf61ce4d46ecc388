// The front end's screens on the kit frame: the menu kit's archives, a fake
// backdrop the title drives, the title's archives and sound files, the
// sequencer standing in scene 3, and the preloader with the front end's
// kinds through the kit's hooks. Whatever the preloader still holds is
// released frame by frame before the frame goes.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "framework/gsSnd.h"
#include "framework/kyPad.h"
#include "frontend/boot/dmTitle.h"
#include "frontend/boot/dmTitleSound.h"
#include "game/manager/demos/gmTitleBackdrop.h"
#include "platform/plAudio.h"
#include "platform/plCallLog.h"
#include "platform/plDebug.h"
#include "platform/plSaveFile.h"
#include "shell/aoStorage.h"
#include "shell/gsSeq.h"
#include "shell/gsSysSettings.h"
#include "shell/gsUserSetup.h"
#include "tests/support/writers/stages/clipArchiveWriter.h"
#include "tests/support/writers/media/cpkWriter.h"
#include "tests/support/writers/media/csbWriter.h"
#include "tests/ui/dmKitTestSupport.h"
#include "ui/dmFade.h"
#include "ui/dmMenuCommon.h"
#include "ui/dmPreload.h"

namespace fetest {

// A backdrop that prepares after `prepareSteps` steps, takes `exitFrames`
// updates for its exit animation and releases after `releaseSteps` steps;
// it counts what the title asked of it.
class FakeBackdrop final : public gmBackdrop {
 public:
  void Prepare() override { ++prepares; }
  void Release() override { ++releases; }
  int IsPrepared() const override { return !fails && prepares >= prepareSteps ? 1 : 0; }
  int IsFailed() const override { return fails && prepares > 0 ? 1 : 0; }
  int IsReleased() const override { return releases >= releaseSteps || prepares == 0 ? 1 : 0; }
  void Update() override {
    ++updates;
    if (started && exitLeft > 0) --exitLeft;
  }
  void Start() override {
    ++starts;
    started = 1;
    exitLeft = exitFrames;
  }
  int IsStarted() const override { return started && exitLeft == 0 ? 1 : 0; }
  void Stop() override {
    ++stops;
    started = 0;
  }
  void Show() override { ++shows; }
  void Hide() override { ++hides; }

  int prepareSteps = 3, releaseSteps = 2, exitFrames = 5;
  bool fails = false;  // its files are missing: failed from the first step
  static inline bool nextFails = false;
  int prepares = 0, releases = 0, updates = 0, starts = 0, stops = 0, shows = 0, hides = 0;
  int started = 0, exitLeft = 0;
};

inline FakeBackdrop* gFake = nullptr;
inline int gFakesMade = 0;
inline int gInvite = 0;

inline constexpr uint32_t kTitleClipLength = 40;

class FrontFrame : public uitest::KitFrame {
 protected:
  void SetUp() override {
    KitFrame::SetUp();
    gsLanguage = 1;
    gsSndMute = 0;
    dmSoundEffectsOn = 1;
    dmTitleMusicFlag = 0;
    gFake = nullptr;
    gFakesMade = 0;
    gInvite = 0;
    FakeBackdrop::nextFails = false;
    dmTitleBackdropMakerSet(
        [] {
          ++gFakesMade;
          gFake = new FakeBackdrop();
          gFake->fails = FakeBackdrop::nextFails;
          return static_cast<gmBackdrop*>(gFake);
        },
        [](gmBackdrop* b) {
          if (b == gFake) gFake = nullptr;
          delete static_cast<FakeBackdrop*>(b);
        });
    DM_KIT_HOOKS hooks{};
    hooks.titleSoundLoad = dmTitleSoundLoad;
    hooks.titleSoundReady = dmTitleSoundReady;
    hooks.titleSoundRelease = dmTitleSoundRelease;
    hooks.titleSoundGone = dmTitleSoundGone;
    hooks.preloadDescribe = [](int kind, DM_PRELOAD_KIND* out) {
      if (kind != kDmKindTitle) return 0;
      dmTitleScreenPreloadOps(out);
      return 1;
    };
    hooks.invitePending = [] { return gInvite; };
    dmKitSetHooks(hooks);
    // The title is the current scene, come from the product logo.
    gsSeqResetCreates();
    gsSeqState.table = gsSeqTable;
    gsSeqState.current = &gsSeqTable[3];
    gsSeqState.currentNo = 3;
    gsSeqState.previousNo = 9;
    gsSeqState.pending = nullptr;
    gsSeqState.pendingNo = -1;
    gsSeqState.armed = 0;
    gsSeqState.lastExit = 0;
    // The user set-up reads and writes the save file next to the program.
    plExecutablePathOverride((cwd.path() + "/ky_game").c_str());
    aoStorage::Init();
    plDebugCaptureBegin();
  }
  void TearDown() override {
    releaseEverything();
    plDebugCaptureEnd();
    aoStorage::Term();
    plExecutablePathOverride(nullptr);
    dmTitleBackdropMakerSet(nullptr, nullptr);
    dmPreloadResetDescribe();
    gsSeqState = GS_SEQ_STATE{};
    gsSeqState.pendingNo = -1;
    gsSndMute = 0;
    KitFrame::TearDown();
  }

  // The invitation's way out ends every object of the title and the
  // preloader; the fade and the music go as well.
  void releaseEverything() {
    for (GsUserSetup*& s : gsUserSetupObject) {
      delete s;
      s = nullptr;
    }
    // A watcher still waiting leaves by the invitation's way.
    if (dmTitleInviteWatching()) {
      gInvite = 1;
      frameUntil([] { return !dmTitleInviteWatching(); });
    }
    dmTitleReleaseAll();
    // Kinds loaded without the preloader.
    if (!dmTitleScreenGone() || !dmTitleSoundGone()) dmPreloaderGet()->ReleaseAll();
    frameUntil([] { return dmTitleReleaseDone() && dmTitleScreenGone() && dmTitleSoundGone(); });
    dmFadeEnd();
    gInvite = 0;
  }

  void writeKit() {
    const ClipArchiveDesc kit{.objects = kDmMenuKitClips, .length = 10};
    writeFile(kDmMenuKitArchive, clipArchiveWrite(kit));
    writeFile(dmMenuKitTextArchive(1), clipArchiveWrite(kit));
  }
  void writeTitleArchives() {
    writeFile(kDmTitleCommonArchive,
              clipArchiveWrite({.objects = kDmTitleCommonClips, .length = kTitleClipLength, .name = "D_TITLE_CMN"}));
    writeFile(dmTitleLanguageArchive(1),
              clipArchiveWrite({.objects = kDmTitleLanguageClips, .length = kTitleClipLength, .name = "D_TITLE_US"}));
  }
  void writeSounds() {
    writeFile(kDmTitleEffectSheet, csbWrite({}));
    writeFile(kDmTitleMusicSheet, csbWrite({}));
    writeFile(kDmTitleMusicPackage, cpkWrite({}));
    for (const char* cue : {kDmTitleMusicCue, "Ok", "Cancel", "Cursol"}) plAudioScriptCue(cue, {kPlPlayerPlaying});
  }
  void writeAll() {
    writeKit();
    writeTitleArchives();
    writeSounds();
  }

  // Frames with the buttons pressed (and repeating) in the first of them.
  void tap(uint16_t buttons, int frames = 1) {
    press(0, buttons);
    frame();
    releaseAll();
    for (int i = 1; i < frames; ++i) frame();
  }
  // The button held: repeating, not freshly pressed.
  void hold(uint16_t buttons) {
    kyPads[0].held = kyPads[0].repeat = buttons;
    kyPads[0].pressed = 0;
    frame();
    releaseAll();
  }
  // How many times a cue was started since recording began.
  static int started(const std::string& cue) {
    int n = 0;
    for (const std::string& c : cuesPlayed()) n += c == cue ? 1 : 0;
    return n;
  }
  // The title runs; frames until the press-start state shows its logo
  // (language slot 0 on).
  bool reachPressStart(int limit = 800) {
    return frameUntil(
        [] {
          dmTitleScreen* s = dmTitleScreenGet();
          return s && s->language.Enable(0) == 1;
        },
        limit);
  }
};

}  // namespace fetest
