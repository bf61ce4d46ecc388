// The in-stage sequences on the gimmick test world: the real stage start on
// the synthetic stage with its players (their own step off: the sequences
// steer them), camera, HUD and map, the manual clock and headless pads;
// scripting's slots of the game hooks and the ending's gimmick hooks are
// the program's own.
#pragma once
#include <gtest/gtest.h>

#include "game/gimmicks/common/gmGmkHooks.h"
#include "game/manager/play/gmEndingRings.h"
#include "game/manager/base/gmGameHooks.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/base/gmSequenceRecords.h"
#include "game/manager/base/gmGameGlobals.h"
#include "script/erEndingCtrl.h"
#include "script/erGameHooks.h"
#include "script/game/gmCutscene.h"
#include "tests/support/worlds/gmGmkWorld.h"
#include "ui/dmFade.h"

namespace seqtest {

class SequenceWorld : public gmktest::GmkWorld {
 protected:
  void SetUp() override {
    GmkWorld::SetUp();
    GM_GAME_HOOKS h = gmGameHooks();
    GM_GAME_HOOKS ours{};
    erGameHooksFill(&ours);
    h.endingCtrlCreate = ours.endingCtrlCreate;
    h.cutsceneCreate = ours.cutsceneCreate;
    h.cutsceneTasksEnd = ours.cutsceneTasksEnd;
    gmGameHooksSet(h);
    GM_GMK_HOOKS g{};
    erGmkHooksFill(&g);
    gmGmkHooksSet(g);
    gmRingThreshold = 0;
    gmPendingScene = GM_PENDING_SCENE{};
    gmEndingKeptRings = 0;
  }
  void TearDown() override {
    GmkWorld::TearDown();
    gmGmkHooksSet(GM_GMK_HOOKS{});
    gmGameFlags &= ~0x20u;
    gmRingThreshold = 0;
    gmPendingScene = GM_PENDING_SCENE{};
    gmEndingKeptRings = 0;
  }
  // One frame with the skip button newly pressed on pad `pad` (0 to 3): the
  // pads are not read again in that frame, so even the idle records 2 and 3
  // can carry it.
  void skipFrame(int pad) {
    kyInputUpdate();
    kyPads[pad].pressed |= 0x10;
    flowFrame();
  }
};

}  // namespace seqtest
