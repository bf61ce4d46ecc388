// The option screens and the staff roll on the front end's frame: the kit's
// hooks with every front-end preload kind, the pictures of each screen (with
// the nodes the screens pick), the menu kit, the title sound's files, a save
// record, and the special stages' answer through the shell's hooks. The
// tear-down ends every visit and lets the preloader release everything.
#pragma once
#include <gtest/gtest.h>

#include "framework/kyInput.h"
#include "framework/kyInputConfig.h"
#include "frontend/dmFrontScenes.h"
#include "frontend/options/dmControls.h"
#include "frontend/options/dmHelpOpt.h"
#include "frontend/options/dmManual.h"
#include "frontend/options/dmSetting.h"
#include "frontend/options/dmStaffRoll.h"
#include "shell/gsSysHooks.h"
#include "shell/gsSysRecord.h"
#include "tests/frontend/dmFrontTestSupport.h"
#include "tests/support/writers/media/ysdWriter.h"
#include "ui/dmLayout.h"

namespace fetest {

inline int gAllSpecial = 0;
inline constexpr uint32_t kOptionClipLength = 6;

class OptionsFrame : public FrontFrame {
 protected:
  void SetUp() override {
    FrontFrame::SetUp();
    DM_KIT_HOOKS hooks = dmKitHooks();
    // The main menu's kind is not these screens' subject: it counts as
    // ready and released at once, as before the menu was built.
    hooks.preloadDescribe = [](int kind, DM_PRELOAD_KIND* out) {
      return kind == kDmKindMainMenu ? 0 : dmFrontPreloadDescribe(kind, out);
    };
    dmKitSetHooks(hooks);
    gAllSpecial = 0;
    GS_SYS_HOOKS sys{};
    sys.netAllSpecialClear = [] { return gAllSpecial; };
    gsSysSetHooks(sys);
    gsRegion = 1;
    gsSysRecordReset(&gsSysRecord);
    // Menus, not stage play.
    gsSeqState.currentNo = 4;
    writeAll();
  }
  void TearDown() override {
    endVisits();
    dmStaffRollResetStage();
    frameUntil([] { return dmStaffRollMenuGone() == 1; });
    dmPreloaderGet()->ReleaseAll();
    frameUntil([] { return dmPreloaderFind() == nullptr; });
    // Kinds loaded without the preloader.
    frameUntil([] {
      DM_PRELOAD_KIND k{};
      bool gone = true;
      for (int kind : {kDmKindHelpOptions, kDmKindManual, kDmKindSettings, kDmKindControls, kDmKindStaffRoll}) {
        dmFrontPreloadDescribe(kind, &k);
        if (!k.isReleased()) {
          k.release();
          gone = false;
        }
      }
      return gone;
    }, 400);
    gsSysSetHooks(GS_SYS_HOOKS{});
    gsRegion = 1;
    gsSysRecordReset(&gsSysRecord);
    playerOneOn(0);
    FrontFrame::TearDown();
  }
  // Player 1 on the keyboard (1) or pad 0.
  static void playerOneOn(int keyboard) {
    KY_INPUT_CONFIG cfg;
    KY_KEY_ROW rows[kKyKeyRowCount];
    kyInputConfigDefaults(&cfg, rows);
    cfg.padIndex[0] = keyboard ? -1 : 0;
    kyInputConfigSet(cfg, rows);
  }
  static void endVisits() {
    for (DM_OPTION_SCREEN_GLOBALS* g : {dmSettingGlobals(), dmManualGlobals(), dmControlsGlobals(), dmHelpOptGlobals()})
      if (g->chain) dmOptionScreenEnd(g);
  }

  // Roots' track ids from 80 on: the manual picks frames of nodes 64 and 73.
  static std::vector<uint8_t> picture(int objects, std::vector<std::vector<uint32_t>> nodes = {}) {
    return clipArchiveWrite({.objects = objects, .length = kOptionClipLength, .nodes = std::move(nodes), .nodeIds = 80});
  }
  void writeOptionPictures() {
    writeFile(kDmHelpOptCommonArchive, picture(kDmHelpOptClips));
    writeFile(dmHelpOptLanguageArchive(1), picture(kDmHelpOptClips));
    writeFile(kDmHelpOptPictureArchive, picture(kDmHelpOptClips));
    // The gauge's nodes on every row clip.
    std::vector<uint32_t> gauge;
    for (uint32_t id = 45; id <= 61; ++id) gauge.push_back(id);
    writeFile(kDmSettingCommonArchive, picture(kDmSettingClips, std::vector<std::vector<uint32_t>>(24, gauge)));
    writeFile(dmSettingLanguageArchive(1), picture(kDmSettingClips, std::vector<std::vector<uint32_t>>(24, gauge)));
    // The manual's number node on clips 98 and 99.
    std::vector<std::vector<uint32_t>> manual(kDmManualClips);
    manual[98] = manual[99] = {13};
    for (int keyboard : {0, 1}) {
      writeFile(dmManualCommonArchive(keyboard), picture(kDmManualClips));
      writeFile(dmManualLanguageArchive(keyboard, 1), picture(kDmManualClips, manual));
    }
    // The controls' marks on the page clips, the number node on 18 and 19.
    std::vector<std::vector<uint32_t>> controls(kDmControlsClips, std::vector<uint32_t>{18, 26, 27, 28});
    controls[18] = controls[19] = {31};
    writeFile(kDmControlsCommonArchive, picture(kDmControlsClips, controls));
    writeFile(dmControlsLanguageArchive(1), picture(kDmControlsClips, controls));
  }
  void writeAll() {
    FrontFrame::writeAll();
    writeOptionPictures();
    for (const char* cue : {"Ok", "Window", kDmStaffMenuMusic, kDmStaffEndingMusic, kDmStaffBackMusic})
      plAudioScriptCue(cue, {kPlPlayerPlaying});
  }

  // The title sound loaded (the cues play on it).
  bool soundReady() {
    return frameUntil([] {
      dmTitleSoundLoad();
      return dmTitleSoundLoaded() == 1;
    });
  }
  // The preloader's release of one kind, stepped until it holds.
  bool releaseKind(int kind) {
    return frameUntil([kind] {
      DM_PRELOAD_KIND k{};
      dmFrontPreloadDescribe(kind, &k);
      k.release();
      return k.isReleased() == 1;
    });
  }
  // Frames until the screen of g takes buttons.
  bool accepting(DM_OPTION_SCREEN_GLOBALS* g, int limit = 400) {
    return frameUntil([g] { return g->program && g->program->accepting == 1; }, limit);
  }
  static DM_LAYOUT_NODE* node(DM_LAYOUT_CLIP* clip, uint32_t id) {
    return clip && clip->instance ? dmLayoutFindNode(clip->instance, id) : nullptr;
  }
  static bool hidden(DM_LAYOUT_CLIP* clip, uint32_t id) {
    DM_LAYOUT_NODE* n = node(clip, id);
    return n && (n->flags & kDmNodeHidden);
  }
};

}  // namespace fetest
