/*
 * Runs the world map scene as a chain of states that Update dispatches until the object deletes
 * itself. Loading goes through assets, lists and sound, menu, main map and early map; Settle then
 * chooses between a notice, the stage window and a map. The ways out meet in Leave, whose states
 * wait for the ranking menu and the fade and then release the layers before the lists and assets
 * they were given. Init replaces the global layout pools and Finish restores their sizes. The free
 * functions work on the one instance in gMap.
 */
#include "frontend/worldmap/dmWorldMap.h"

#include <cstring>
#include <new>

#include "framework/gsSnd.h"
#include "framework/kyDebug.h"
#include "framework/kyDraw.h"
#include "framework/kyEffect.h"
#include "framework/kyPad.h"
#include "framework/kyThread.h"
#include "frontend/dmFrontHooks.h"
#include "frontend/layers/dmLayerDeferred.h"
#include "frontend/worldmap/dmWorldMapNotice.h"
#include "frontend/worldmap/dmWorldMapRules.h"
#include "game/manager/flow/gmGameFlow.h"
#include "game/manager/base/gmGameHooks.h"
#include "game/manager/demos/gmStartDemo.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmStageHooks.h"
#include "platform/plCallLog.h"
#include "script/gmScriptManager.h"
#include "shell/gsFocus.h"
#include "shell/gsSeq.h"
#include "shell/gsStageStart.h"
#include "shell/gsUser.h"
#include "shell/gsUserSetup.h"
#include "ui/aoSaveData.h"
#include "ui/dmFade.h"
#include "ui/dmKitHooks.h"
#include "ui/dmLayout.h"

namespace {

dmWorldMap* gMap = nullptr;

constexpr uint16_t kDmMapPriority = 4096;
constexpr uint32_t kGameFlagCoop = 0x800;
constexpr int32_t kNoStage = 36;
constexpr uint16_t kActNone = 0xffff;
constexpr int kFadeInBlack = 0;
constexpr int kFadeOutBlack = 1;

// The 128-byte block the main menu and the next-stage scene clear too.
uint8_t gMapSharedBlock[128];

// Zones 6 to 9 belong to the early map. Stage 36, the answer when no stage is selected, gives
// false and so counts as the main side.
bool earlyZone(int32_t stage) {
  if (stage < 0 || stage >= kNoStage) return false;
  const int32_t z = gmStageZone(stage);
  return z >= 6 && z <= 9;
}

// The music slot, bound to player 1 or not.
bool bankFree(GS_SND_BANK* b) { return b && b->binding != kGsSndBindDisabled; }

}  // namespace

uint8_t* dmWorldMapSharedBlock() { return gMapSharedBlock; }

// The links tie the menu and the two map cursors together in both directions: the menu places a
// cursor, and a cursor makes the menu follow its node. The callbacks test for a released target
// because the layers are built and released at different times. They hold this, so the object must
// stay at its address.
dmWorldMap::dmWorldMap() {
  state.object = this;
  animator.Attach(&main, &early, &pass);
  DM_MENU_CURSOR_LINK link;
  link.program = this;
  link.mainCursorTo = [](void* p, int32_t row) {
    auto* m = static_cast<dmWorldMap*>(p);
    if (!m->main.IsReleased()) m->main.cursor.PlaceCursorOnStage(row);
  };
  link.placeEarlyCursor = [](void* p, int32_t node) {
    auto* m = static_cast<dmWorldMap*>(p);
    if (!m->early.IsReleased()) m->early.cursor.PlaceCursorOnStage(node);
  };
  menu.SetCursorLink(link);
  DM_MAP_CURSOR_LINK follow;
  follow.object = this;
  follow.followNode = [](void* p, int32_t node) {
    auto* m = static_cast<dmWorldMap*>(p);
    if (!m->menu.IsReleased()) m->menu.FollowNode(node);
  };
  main.cursor.SetLink(follow);
  early.cursor.SetLink(follow);
}

dmWorldMap::~dmWorldMap() {
  if (gMap == this) gMap = nullptr;
}

int dmWorldMap::Init() {
  if (!IsReleased()) return 0;
  // The sizes in use have to be read before the pools are freed; Finish rebuilds the pools from
  // them.
  const DM_LAYOUT_POOL_INFO info = dmLayoutPoolsInfo();
  poolSizes_[0] = info.items;
  poolSizes_[1] = info.nodes;
  poolSizes_[2] = info.pairs;
  poolSizes_[3] = info.levels;
  dmLayoutPoolsFree();
  dmLayoutPoolsCreate(kDmMapLayoutPools[0], kDmMapLayoutPools[1], kDmMapLayoutPools[2], kDmMapLayoutPools[3]);
  dmLayoutCommandMode = 0;
  kyEffectInit();
  dmMapVertexTablesReset();
  assets.Start();
  Enter(&dmWorldMap::StepLoadAssets);
  std::memset(gMapSharedBlock, 0, sizeof gMapSharedBlock);
  // This assignment drops all earlier flags, so the open-window flag can only be added after it.
  flags = kDmMapAlive;
  const int16_t from = gsSeqState.previousNo;
  // Coming back from a stage leads straight to the stage window, unless a zone notice is pending.
  if ((from == kGsSceneGame || from == kGsSceneSpecialStage) && !dmWorldMapZoneNoticePending()) flags |= kDmMapOpenWindow;
  return 1;
}

bool dmWorldMap::JoinPending() const {
  // Without the hook no invitation is ever pending.
  const DM_KIT_HOOKS& h = dmKitHooks();
  return h.invitePending && h.invitePending() != 0;
}

void dmWorldMap::Update(KY_TCB*) {
  if (!(flags & kDmMapSuspended)) dmStateDispatch(&state);
  // Finish sets this flag inside the dispatch above, so the scene switch and the delete follow in
  // the same call. No member may be touched after the delete.
  if (flags & kDmMapFinished) {
    gsSeqSwitch();
    delete this;
    return;
  }
  if (!(flags & kDmMapSuspended)) {
    if (!IsReleased()) {
      main.Update();
      early.Update();
      menu.Update();
    }
    if (animator.owner) animator.Step();
    kyEffectCollect();
  }
  if ((flags & kDmMapNoDraw) || !IsReady()) return;
  // StepNoticeRelease waits on this counter before it releases the box. It moves only on frames
  // that get this far, that is, while the map is ready and drawing is on.
  dmDeferredCount(&renderPasses_);
  if (kyIsRenderThread(0)) {
    DrawRender();
    return;
  }
  dmLayerCallPush(this, &dmWorldMap::DrawRender);
  main.Draw();
  early.Draw();
  menu.Draw();
}

// The order decides what the switch filter touches. The layers' scenes come before Begin, which
// may redirect drawing into the pass's texture; the maps lie between Begin and End and are
// filtered during a slide; the menu comes after End and stays unfiltered. The notice box draws
// under kDmMapBoxKey, which is executed last.
void dmWorldMap::DrawRender() {
  main.DrawScene();
  early.DrawScene();
  pass.Begin();
  dmMapLayersDraw(main, early);
  pass.End();
  menu.Draw();
  kyDrawExecute(kDmMapBoxKey, 0, 0);
}

// --- loading ---------------------------------------------------------------

void dmWorldMap::StepLoadAssets() {
  // The lists take a pointer to the assets, so they start only once those are ready.
  if (!assets.IsReady()) return;
  lists.SetAssets(&assets);
  lists.Start();
  sound.Start();
  Enter(&dmWorldMap::StepLoadSound);
}

void dmWorldMap::StepLoadSound() {
  if (!lists.IsReady() || !sound.IsReady()) return;
  // Without a bank the map goes on in silence.
  if (GS_SND_BANK* b = sound.Bank()) {
    if (bankFree(b)) b->fade.baseVolume = 1.0f;
    gsSndBankPlay(b, "vi2_sng_worldmap", 0);
    b->flags |= 0x80000000u;
  }
  // All three layers get their sets here, ahead of the Build calls in this state and the next two.
  menu.SetSets(&assets, &lists);
  main.SetSets(&assets, &lists);
  early.SetSets(&assets, &lists);
  if (menu.IsReleased()) menu.Build();
  pass.Create();
  Enter(&dmWorldMap::StepBuildMenu);
}

// The layers are built one after another, each state waiting for the layer started before it.
void dmWorldMap::StepBuildMenu() {
  if (!menu.IsReady() || !pass.IsReady()) return;
  main.Build();
  Enter(&dmWorldMap::StepBuildMainMap);
}

void dmWorldMap::StepBuildMainMap() {
  if (!main.IsReady()) return;
  early.Build();
  Enter(&dmWorldMap::StepBuildEarlyMap);
}

void dmWorldMap::StepBuildEarlyMap() {
  if (!early.IsReady() || !pass.IsReady()) return;
  Setup();
  StartRankingLoad();
}

// Puts the built layers into their opening arrangement: the start stage, the cursor, which map is
// in view and whether the stage window is already open. It must run after the last build, because
// it sets the ready flag that lets Update draw.
void dmWorldMap::Setup() {
  if (!menu.IsReleased() && !menu.Info().IsReleased()) menu.Info().SetNumber(static_cast<uint32_t>(gmPlayValue));
  menu.SetLook(gmPlayMode == 1 ? 1 : 0);
  // The start stage may differ from the one left in gmStageNo; everything below uses the corrected
  // number.
  gmStageNo = static_cast<int16_t>(dmWorldMapStartStage(gmStageNo));
  menu.FollowStage(gmStageNo);
  if (gmStageNo >= 0 && gmStageNo < kNoStage) {
    const int32_t zone = gmStageZone(gmStageNo);
    // The cursors are placed by zone, not by stage: zones 0 to 5 lie on the main map, others go to
    // the early map's cursor.
    if (zone >= 0 && zone <= 5)
      main.cursor.PlaceCursorOnStage(zone);
    else
      early.cursor.PlaceCursorOnStage(zone);
  }
  animator.owner = this;
  flags |= kDmMapReady;
  gmStartDemoVersatileGet()->Finish();
  const bool earlyView = !gmIsOnlinePlay() && gmStageNo >= 28 && gmStageNo <= 35;
  // An offset of 0 is in view; the main map waits at 1 and the early map at -1, on opposite sides.
  // Starting offline at stage 28 gives main 1 and early 0, while online play starts on the main
  // map whatever the stage.
  main.offset = earlyView ? 1.0f : 0.0f;
  early.offset = earlyView ? 0.0f : -1.0f;
  main.SetHidden(earlyView);
  early.SetHidden(!earlyView);
  if (earlyView) menu.ShowEarlySide();
  pass.blend = 0.0f;
  dmMapLayer& inView = earlyView ? early : main;
  if (!(flags & kDmMapOpenWindow)) {
    inView.cursor.SetLit(false);
  } else {
    inView.cursor.SetLit(true);
    inView.cursor.SetIdleLook();
    // The window opens now, under the fade; the stage window state's own
    // open then goes straight to its input.
    if (menu.IsReady()) {
      menu.OpenStageWindow();
      menu.flags |= kDmMenuKeepInput;
    }
  }
}

void dmWorldMap::StartRankingLoad() {
  // The fade and the ranking load run side by side; StepRankOpen waits for the fade after
  // StepRankLoad has waited for the load.
  dmFadeStart(kFadeInBlack, 0, static_cast<float>(kDmMapFadeFrames));
  const DM_FRONT_HOOKS& h = dmFrontHooks();
  if (h.rankMenuLoad) h.rankMenuLoad();
  Enter(&dmWorldMap::StepRankLoad);
}

void dmWorldMap::StepRankLoad() {
  dmDeferredClearColor(kDmMapRankClear);
  const DM_FRONT_HOOKS& h = dmFrontHooks();
  // A hook that is not set counts as done, here and in the later ranking states, so the map also
  // runs without a ranking menu.
  if (h.rankMenuIsLoaded && !h.rankMenuIsLoaded()) return;
  Enter(&dmWorldMap::StepRankOpen);
}

void dmWorldMap::StepRankOpen() {
  dmDeferredClearColor(kDmMapRankClear);
  if (!dmFadeIsDone()) return;
  const DM_FRONT_HOOKS& h = dmFrontHooks();
  if (h.rankMenuOpen) h.rankMenuOpen();
  Enter(&dmWorldMap::StepRankOpened);
}

void dmWorldMap::StepRankOpened() {
  dmDeferredClearColor(kDmMapRankClear);
  const DM_FRONT_HOOKS& h = dmFrontHooks();
  if (h.rankMenuIsOpened && !h.rankMenuIsOpened()) return;
  // Setup told the start demo to finish; it is destroyed only after it reports released.
  if (gmStartDemoVersatileFind() && !gmStartDemoVersatileFind()->IsReleased()) return;
  gmStartDemoVersatileDestroy();
  dmFadeEnd();
  Settle();
}

// --- the map ---------------------------------------------------------------

void dmWorldMap::Settle() {
  range = {0, 32, 0, 0};
  // Notices come first, one at a time. The release of each box leads back here, where the next one
  // is looked up, until the number lies past kDmWorldMapNoticeLast.
  notice = dmWorldMapFirstNotice();
  if (notice < kDmWorldMapNoticeLast + 1) {
    ShowNotice();
  } else if (flags & kDmMapOpenWindow) {
    // Used up here, so the next Settle goes to a map instead of opening the window again.
    flags &= ~kDmMapOpenWindow;
    Enter(&dmWorldMap::StepStageWindow);
  } else {
    Enter(MainInView() ? &dmWorldMap::StepMainMap : &dmWorldMap::StepEarlyMap);
  }
}

void dmWorldMap::StepMainMap() { StepMap(false); }
void dmWorldMap::StepEarlyMap() { StepMap(true); }

void dmWorldMap::StepMap(bool earlyMap) {
  dmMapLayer& view = earlyMap ? early : main;
  dmMapLayer& other = earlyMap ? main : early;
  // Frame 0 is the first step after Enter, so the cursor is started once per visit to the state.
  if (state.frame == 0) {
    menu.HideInfo();
    if (view.IsReady() && view.cursor.IsReady()) view.cursor.StartCursor();
    if (other.IsReady() && other.cursor.IsReady()) other.cursor.SetLit(false);
  }
  // A pending invitation goes before whatever the cursor is doing.
  if (JoinPending()) {
    choice = kDmMapChoiceJoin;
    LeaveWithChoice();
    return;
  }
  if (view.cursor.IsBusy()) return;
  switch (view.cursor.Result()) {
    case kDmCursorConfirm:
      // range carries the selection over to LeaveWithChoice, which takes its current value as a
      // row of the stage table.
      gmCursorWrap(dmWorldMapCursorStage(), &range);
      choice = kDmMapChoiceStage;
      Enter(&dmWorldMap::StepStageWindow);
      break;
    case kDmCursorSwitch: SwitchMap(); break;
    default:
      choice = kDmMapChoiceBack;
      LeaveWithChoice();
      break;
  }
}

void dmWorldMap::SwitchMap() {
  if (!menu.IsReleased() && !menu.Info().IsReleased()) menu.Info().flags |= kDmInfoSwitchLook;
  // Passing MainInView() makes this a toggle: with the main map in view, the request goes toward
  // the early one.
  animator.Request(MainInView());
  Enter(&dmWorldMap::StepSwitchWait);
}

void dmWorldMap::StepSwitchWait() {
  if (!animator.IsIdle()) return;
  Settle();
}

void dmWorldMap::StepStageWindow() {
  if (state.frame == 0) {
    menu.OpenStageWindow();
    dmMapLayer& away = MainInView() ? early : main;
    if (away.cursor.IsReady()) away.cursor.SetLit(true);
    away.cursor.SetIdleLook();
  }
  if (JoinPending()) {
    choice = kDmMapChoiceJoin;
    LeaveWithChoice();
    return;
  }
  const int32_t s = dmWorldMapCursorStage();
  // Runs on every frame of the state, so the picture follows the selection across campaigns while
  // the window stays open. Both the side and the slide are therefore requested again and again
  // with the same value.
  if (!earlyZone(s)) {
    menu.ShowMainSide();
    animator.Request(false);
  } else {
    menu.ShowEarlySide();
    animator.Request(true);
  }
  // The result is read only with the slide finished and the menu at rest, so the scene never
  // leaves in the middle of a switch.
  if (!animator.IsIdle() || menu.IsBusy()) return;
  switch (menu.Result()) {
    case kDmMenuResultPlay:
      gmCursorWrap(s, &range);
      choice = kDmMapChoiceStage;
      LeaveWithChoice();
      break;
    case kDmMenuResultRanking:
      choice = kDmMapChoiceRanking;
      LeaveWithChoice();
      break;
    default: Enter(MainInView() ? &dmWorldMap::StepMainMap : &dmWorldMap::StepEarlyMap); break;
  }
}

void dmWorldMap::StepRanking() {
  const DM_FRONT_HOOKS& h = dmFrontHooks();
  if (h.rankMenuIsBusy && h.rankMenuIsBusy()) return;
  ReturnFromRanking();
}

void dmWorldMap::ReturnFromRanking() {
  // Undoes the draw-off flag that LeaveWithChoice set for the ranking, and hides whichever map is
  // not in view.
  menu.flags &= ~kDmLayerDrawOff;
  main.SetHidden(!MainInView());
  early.SetHidden(MainInView());
  Enter(&dmWorldMap::StepStageWindow);
}

// --- notices and the leave question ---------------------------------------

void dmWorldMap::ShowNotice() {
  const int32_t n = notice;
  // Notices 1 to 6 are shown over the early map, 7 to 21 over the main map. With the wrong one in
  // view the maps switch first and the notice stays unmarked; StepSwitchWait then returns to
  // Settle, which looks it up again.
  if (n >= 1 && n <= 6) {
    if (MainInView()) {
      SwitchMap();
      return;
    }
    // Notices 1, 3 and 5 play openings 0, 1 and 2; the even ones play none.
    if (n == 1 || n == 3 || n == 5) early.cursor.PlayOpening((n - 1) / 2);
  } else if (n >= 7 && n <= 21) {
    if (!MainInView()) {
      SwitchMap();
      return;
    }
    const int32_t effect = n == 10 ? 0 : n == 14 ? 1 : n == 17 ? 2 : n == 20 ? 3 : -1;
    if (effect >= 0) main.cursor.PlayOpening(effect);
  }
  box.Build();
  Enter(&dmWorldMap::StepNoticeBuild);
}

void dmWorldMap::StepNoticeBuild() {
  // The box opens only after the opening on the map has played out.
  if (main.cursor.IsBusy() || early.cursor.IsBusy() || !box.IsBuilt()) return;
  box.drawKey = static_cast<int32_t>(kDmMapBoxKey);
  if (dmWorldMapOpenNotice(&box, notice)) {
    Enter(&dmWorldMap::StepNoticeShow);
    return;
  }
  // A notice that could not be opened is marked all the same; otherwise Settle could pick it again
  // without end.
  dmWorldMapMarkNotice(notice);
  Enter(&dmWorldMap::StepNoticeRelease);
}

void dmWorldMap::StepNoticeShow() {
  // An invitation only closes the box here. Leaving is left to the map or stage window state that
  // Settle reaches afterwards.
  if (JoinPending()) box.Close();
  if (box.BoxTask() && !box.IsClosing()) return;
  Enter(&dmWorldMap::StepNoticeClose);
}

void dmWorldMap::StepNoticeClose() {
  if (JoinPending() && box.BoxTask()) box.Close();
  if (box.BoxTask()) return;
  // Marked only once the box's task is gone.
  dmWorldMapMarkNotice(notice);
  Enter(&dmWorldMap::StepNoticeRelease);
}

void dmWorldMap::StepNoticeRelease() {
  if (state.frame == 0) {
    // Restarts the count, so that the release below waits for a render pass made after the box has
    // closed.
    renderPasses_.store(0);
    return;
  }
  // state.word splits this state in two: 0 waits for the render pass, 1 waits for the box to be
  // released. It is put back to 0 before moving on.
  if (state.word == 0) {
    if (renderPasses_.load() < 1) return;
    state.word = 1;
    box.Release();
  }
  if (!box.IsReleased()) return;
  state.word = 0;
  Settle();
}

void dmWorldMap::StepAskBuild() {
  if (!box.IsBuilt()) return;
  box.drawKey = static_cast<int32_t>(kDmMapBoxKey);
  Enter(&dmWorldMap::StepAsk);
}

void dmWorldMap::StepAsk() {
  // The question is opened on the first step and looked at from the second on.
  if (state.frame == 0) dmWorldMapOpenHint(&box, 2);
  if (JoinPending() && box.BoxTask()) box.Close();
  if (state.frame == 0 || box.BoxTask()) return;
  // A question that could not be shown goes on as its "yes": back leaves.
  askAnswer = JoinPending() ? 0 : box.Answer(0);
  box.Release();
  Enter(&dmWorldMap::StepAskRelease);
}

void dmWorldMap::StepAskRelease() {
  if (!box.IsReleased()) return;
  // 0 is the answer that leaves, with the exit code LeaveWithChoice set before asking. An
  // invitation during the question gives 0 as well.
  if (askAnswer != 0)
    Settle();
  else
    Leave();
}

// --- leaving ---------------------------------------------------------------

void dmWorldMap::StartStage(int32_t stage, int32_t kind) {
  gmStageNo = static_cast<int16_t>(stage);
  uint16_t act = kActNone;
  gmPlayMode = (menu.flags & kDmMenuLook1) ? 1 : 0;
  // Exit code 0 is a course and 1 a special stage; a script event below replaces it with 5.
  exitCode = kind == kDmMapKindCourse ? 0 : 1;
  // Script events belong to offline courses in play mode 0 alone.
  if (kind == kDmMapKindCourse && !gmIsOnlinePlay() && gmPlayMode == 0) {
    int32_t event = -1;
    // Event 0 comes before stage 0 has been cleared and again once stage 17 has. Stage 12 follows
    // the same pattern with event 1.
    if (stage == 0 && (!gsUserIsStageCleared(0, 0, 0) || gsUserIsStageCleared(0, 17, 0))) {
      event = 0;
    } else if (stage == 12 && (!gsUserIsStageCleared(0, 12, 0) || gsUserIsStageCleared(0, 17, 0))) {
      event = 1;
    } else if (stage >= 28 && stage <= 31 && dmStageClearedBoth(28)) {
      event = 3;
      // This event alone sets an act, and the act is the stage number itself.
      act = static_cast<uint16_t>(stage);
    } else if (stage == 31 && !dmStageClearedBoth(31)) {
      // Stage 31 fits the branch above too, which is tested first, so event 4 is reached only
      // while dmStageClearedBoth(28) is false.
      event = 4;
    }
    if (event >= 0) {
      gmScriptManagerGet();
      gmScriptEventNo = event;
      exitCode = 5;
    }
  }
  // Without an act, 0xffff becomes -1 in this 16-bit global, whereas the start block below gets
  // 36.
  gmActNo = static_cast<int16_t>(act);
  // In online play these globals keep the values they already have.
  if (!gmIsOnlinePlay()) {
    const bool campaign = stage >= 28 && stage <= 35;
    gmCampaignValue[0] = campaign ? 2 : 0;
    gmCampaignValue[1] = campaign ? -1 : 1;
    gmStartValue[0] = static_cast<int16_t>(gsMainPadIndex);
    gmStartValue[1] = static_cast<int16_t>(gsSubPadIndex);
    gmOnlinePlay = 0;
    gmGameFlags |= 0x1;
  }
  // Leave only starts the fade and enters the exit states, so the start block is still filled and
  // applied in this call, from the globals set above.
  Leave();
  GS_STAGE_START start{};
  start.stageNo = stage;
  start.actNo = act == kActNone ? kNoStage : act;
  start.playMode = gmPlayMode;
  start.playValue = gmPlayValue;
  start.onlinePlay = gmOnlinePlay == 1 ? 1 : 0;
  start.onlineCoop = 0;
  start.value1 = gmStartValue[0];
  start.value2 = gmStartValue[1];
  gsFillStageStartStatus(start.status);
  gsApplyStageStart(start);
}

void dmWorldMap::LeaveWithChoice() {
  // A value outside the table (a test or a caller setting it by hand) reads
  // as a row of no kind.
  static const DM_WORLDMAP_STAGE kNoRow{kNoStage, kDmMapKindNone, {0, 0}};
  const bool inTable = range.current >= 0 && range.current < kDmWorldMapStageRows;
  const DM_WORLDMAP_STAGE& row = inTable ? dmWorldMapStageTable[range.current] : kNoRow;
  switch (choice) {
    case kDmMapChoiceStage:
      // A row of any other kind starts nothing and leaves with code 3, as back does.
      if (row.kind == kDmMapKindCourse || row.kind == kDmMapKindSpecial) {
        StartStage(row.stage, row.kind);
      } else {
        exitCode = 3;
        Leave();
      }
      break;
    case kDmMapChoiceRanking: {
      gmStageNo = static_cast<int16_t>(row.stage);
      gmActNo = static_cast<int16_t>(kActNone);
      if (!menu.IsReleased()) {
        menu.CloseInfo();
        // The menu stays built but undrawn behind the ranking; ReturnFromRanking turns it on
        // again.
        menu.flags |= kDmLayerDrawOff;
      }
      const DM_FRONT_HOOKS& h = dmFrontHooks();
      // The player who asked: the sub player reads the boards with its own pad.
      if (h.rankMenuStart) h.rankMenuStart(menu.RankingBySub(), 1);
      Enter(&dmWorldMap::StepRanking);
      break;
    }
    case kDmMapChoiceBack:
      exitCode = 3;
      // Online, back asks first; the exit code is already set for the case that the answer is to
      // leave.
      if (gmIsOnlinePlay()) {
        box.Build();
        Enter(&dmWorldMap::StepAskBuild);
      } else {
        Leave();
      }
      break;
    case kDmMapChoiceTitle:
      exitCode = 4;
      Leave();
      break;
    // An invitation has no case of its own and leaves here with code 6.
    default:
      exitCode = 6;
      Leave();
      break;
  }
}

// Starts the fade, the closing of the ranking menu and the music's fade-out together. The two exit
// states then wait for the ranking menu and the picture in turn.
void dmWorldMap::Leave() {
  dmFadeStart(kFadeOutBlack, 0, static_cast<float>(kDmMapFadeFrames));
  const DM_FRONT_HOOKS& h = dmFrontHooks();
  if (h.rankMenuClose) h.rankMenuClose();
  if (GS_SND_BANK* b = sound.Bank()) gsSndBankStop(b, kDmMapMusicFadeOut);
  Enter(&dmWorldMap::StepExitRank);
}

void dmWorldMap::StepExitRank() {
  const DM_FRONT_HOOKS& h = dmFrontHooks();
  if (h.rankMenuIsClosed && !h.rankMenuIsClosed()) return;
  Enter(&dmWorldMap::StepExitFade);
}

void dmWorldMap::StepExitFade() {
  if (!dmFadeIsDone()) return;
  const DM_FRONT_HOOKS& h = dmFrontHooks();
  if (h.rankMenuReleaseAll) h.rankMenuReleaseAll();
  if (IsReady()) BeginRelease();
}

void dmWorldMap::BeginRelease() {
  // With the ready flag gone, Update stops drawing, and without an owner it no longer steps the
  // animator, so neither works on layers that are being released.
  flags &= ~kDmMapReady;
  animator.owner = nullptr;
  if (!early.IsReleased()) early.SetHidden(true);
  early.Release();
  if (!main.IsReleased()) main.SetHidden(true);
  main.Release();
  // A box a close left open goes with the maps.
  if (!box.IsReleased()) box.Release();
  // A normal exit starts a save that StepReleaseTexLists waits for; a forced close does not start
  // one.
  if (!(flags & kDmMapClosing)) aoSaveDataStart();
  Enter(&dmWorldMap::StepReleaseMaps);
}

// Each release state waits for the previous group to be gone: maps and box, then menu and pass,
// then the lists, then sound and assets. The order keeps the lists and assets alive for as long as
// a layer may still use them.
void dmWorldMap::StepReleaseMaps() {
  if (!main.IsReleased() || !early.IsReleased() || !box.IsReleased()) return;
  menu.Release();
  pass.Release();
  Enter(&dmWorldMap::StepReleaseMenu);
}

void dmWorldMap::StepReleaseMenu() {
  if (!menu.IsReleased() || !pass.IsReleased()) return;
  lists.Release();
  Enter(&dmWorldMap::StepReleaseTexLists);
}

void dmWorldMap::StepReleaseTexLists() {
  if (!lists.IsReleased() || !aoSaveDataPoll()) return;
  sound.Release();
  assets.Release();
  Enter(&dmWorldMap::StepReleaseSound);
}

void dmWorldMap::StepReleaseSound() {
  if (!assets.IsReleased() || !sound.IsReleased()) return;
  Finish();
}

void dmWorldMap::Finish() {
  // Update tests the finished flag right after this state returns, and deletes the map.
  flags = (flags & ~kDmMapAlive) | kDmMapFinished;
  kyEffectInit();
  dmLayoutPoolsFree();
  dmLayoutPoolsCreate(poolSizes_[0], poolSizes_[1], poolSizes_[2], poolSizes_[3]);
  // A forced close chooses no next scene.
  if (flags & kDmMapClosing) {
    Enter(nullptr);
    return;
  }
  gsSeqExit(exitCode);
  // Valid only after gsSeqExit, which turns the exit code into the pending scene.
  const int16_t next = gsSeqState.pendingNo;
  // Going back to the title or main menu from online play drops the second player: no sub pad, and
  // player 1's user data reset.
  if ((next == kGsSceneTitle || next == kGsSceneMainMenu) && gmIsOnlinePlay()) {
    gsSubPadIndex = -1;
    gsUserResetPlayer(1);
  }
  if (next == kGsSceneGame) gmGameFlagsReset();
  Enter(nullptr);
}

// Can be called again on every frame, as dmWorldMapCloseStep does. A map still building is left to
// finish, and a later call starts its Leave; once the exit runs, the test below keeps Leave from
// starting twice.
void dmWorldMap::Close() {
  flags |= kDmMapClosing;
  // A suspended map runs no state: the close needs its states to release.
  flags &= ~kDmMapSuspended;
  // Still building, or already leaving or releasing: it runs on.
  if (!IsReady() || state.Is(&dmWorldMap::StepExitRank) || state.Is(&dmWorldMap::StepExitFade)) return;
  Leave();
}

// --- music -----------------------------------------------------------------

void dmWorldMap::MusicPause() {
  GS_SND_BANK* b = sound.IsReady() ? sound.Bank() : nullptr;
  if (!b) return;
  // The hold is set even for a bank whose binding is disabled; only the pause call depends on the
  // binding. MusicResume mirrors this.
  b->hold = 0x7fffffff;
  if (bankFree(b)) gsSndBankPause(b, 0);
}

void dmWorldMap::MusicResume() {
  GS_SND_BANK* b = sound.IsReady() ? sound.Bank() : nullptr;
  if (!b) return;
  b->hold = 0;
  if (bankFree(b)) gsSndBankResume(b, 0);
}

// Looks the current state up by its member pointer. A state without an entry reads as "?", and
// "none" means no state is set.
const char* dmWorldMap::StateName() const {
  struct Name {
    State s;
    const char* name;
  };
  static const Name kNames[] = {
      {&dmWorldMap::StepLoadAssets, "LoadAssets"},       {&dmWorldMap::StepLoadSound, "LoadSound"},
      {&dmWorldMap::StepBuildMenu, "BuildMenu"},         {&dmWorldMap::StepBuildMainMap, "BuildMainMap"},
      {&dmWorldMap::StepBuildEarlyMap, "BuildEarlyMap"}, {&dmWorldMap::StepRankLoad, "RankLoad"},
      {&dmWorldMap::StepRankOpen, "RankOpen"},           {&dmWorldMap::StepRankOpened, "RankOpened"},
      {&dmWorldMap::StepMainMap, "MainMap"},             {&dmWorldMap::StepEarlyMap, "EarlyMap"},
      {&dmWorldMap::StepSwitchWait, "SwitchWait"},       {&dmWorldMap::StepStageWindow, "StageWindow"},
      {&dmWorldMap::StepRanking, "Ranking"},             {&dmWorldMap::StepNoticeBuild, "NoticeBuild"},
      {&dmWorldMap::StepNoticeShow, "NoticeShow"},       {&dmWorldMap::StepNoticeClose, "NoticeClose"},
      {&dmWorldMap::StepNoticeRelease, "NoticeRelease"}, {&dmWorldMap::StepAskBuild, "AskBuild"},
      {&dmWorldMap::StepAsk, "Ask"},                     {&dmWorldMap::StepAskRelease, "AskRelease"},
      {&dmWorldMap::StepExitRank, "ExitRank"},           {&dmWorldMap::StepExitFade, "ExitFade"},
      {&dmWorldMap::StepReleaseMaps, "ReleaseMaps"},     {&dmWorldMap::StepReleaseMenu, "ReleaseMenu"},
      {&dmWorldMap::StepReleaseTexLists, "ReleaseTexLists"}, {&dmWorldMap::StepReleaseSound, "ReleaseSound"},
  };
  for (const Name& n : kNames)
    if (state.Is(n.s)) return n.name;
  return state.fn ? "?" : "none";
}

// --- the free functions ----------------------------------------------------

dmWorldMap* dmWorldMapGet() {
  // Made on first use and again after the last one has deleted itself. Callers must allow for
  // null, as dmWorldMapStart does.
  if (!gMap) gMap = new (kDmMapPriority) dmWorldMap();
  return gMap;
}

dmWorldMap* dmWorldMapFind() { return gMap; }

// Gives 36 whenever nothing is selected: no map, no current row, a cursor outside the row or a
// released panel.
int32_t dmWorldMapCursorStage() {
  if (!gMap || gMap->IsReleased()) return kNoStage;
  dmMapZoneRow* row = gMap->menu.CurrentRow();
  const int32_t i = gMap->menu.StageCursor().current;
  if (!row || i < 0 || i >= row->PanelCount()) return kNoStage;
  const dmMapStagePanel* p = row->Panel(i);
  return p && !p->IsReleased() ? p->stage : kNoStage;
}

// Meant to be called until it returns 1. While the map closes it gives 0; the destructor then
// clears gMap, and the next call reports 1.
int dmWorldMapCloseStep() {
  if (!gMap) return 1;
  // Made but never started: it holds nothing.
  if (gMap->IsReleased() && !(gMap->flags & kDmMapFinished)) return 1;
  gMap->Close();
  return 0;
}

void dmWorldMapStart() {
  plCallLog("dmWorldMapStart");
  // A co-op game goes to the session scene and never makes a map.
  if (gmGameFlags & kGameFlagCoop) {
    gsSeqSetNext(kGsSceneSessionStart);
    gsSeqSwitch();
    return;
  }
  // The start demo runs while the map loads, except when coming from the main menu; Setup finishes
  // it.
  if (gsSeqState.previousNo != kGsSceneMainMenu) gmStartDemoVersatileGet()->Start();
  dmWorldMap* map = dmWorldMapGet();
  if (!map) {
    kyDebugPrintf("dmWorldMapStart: no room for the world map; back to the main menu\n");
    gsSeqExit(3);
    gsSeqSwitch();
    return;
  }
  map->Init();
}

// The hook table may call this while no map exists, which then does nothing.
void dmWorldMapMusicPause() {
  if (gMap) gMap->MusicPause();
}

void dmWorldMapMusicResume() {
  if (gMap) gMap->MusicResume();
}

void dmWorldMapMusicPauseHooksFill(GS_MUSIC_PAUSE_HOOKS* hooks) {
  hooks->worldMapPause = dmWorldMapMusicPause;
  hooks->worldMapResume = dmWorldMapMusicResume;
}
