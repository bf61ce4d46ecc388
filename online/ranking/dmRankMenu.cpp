/*
 * Runs the ranking as a step machine that loads, builds and starts the mode select, the stage
 * select and the board in turn, and moves the shared frame, arrows, pager and scroll between them.
 * Outside callers may load and open the screens ahead; a start notes how far that got, so that
 * leaving undoes only what the ranking itself did. Each step does its one-time work when
 * FramesBefore() is 0 and polls afterwards. A cancel is a flag that the steps pick up, never an
 * immediate stop.
 */
#include "online/ranking/dmRankMenu.h"

#include <iterator>

#include "framework/kyTrace.h"
#include "framework/kyMalloc.h"
#include "frontend/dmFrontHooks.h"
#include "game/manager/base/gmGameHooks.h"
#include "online/net/aoContext.h"
#include "online/net/aoInviteListener.h"
#include "online/ranking/dmRankBoard.h"
#include "online/ranking/dmRankModeSelect.h"
#include "online/ranking/dmRankPanel.h"
#include "online/ranking/dmRankStageSelect.h"
#include "online/ranking/dmRankSys.h"
#include "special_stage/online/ssHooks.h"
#include "ui/dmMenuCommon.h"
#include "ui/dmPreload.h"

namespace {

// Set by dmRankMenuGet and cleared by the destructor, so it also goes back to null when the
// controller deletes itself in Update.
dmRankMenu* gRankMenu = nullptr;

// The preload set the ranking screens need loaded (the menu kit among it).
constexpr int kRankPreloadSet = 8;
// Where the frame part stands for each screen, and when it leaves.
constexpr float kFrameModeSelect = 130.0f;
constexpr float kFrameStageSelect = 240.0f;
constexpr float kFrameBoard = 300.0f;
constexpr float kFrameAway = 0.0f;

// The flag counts only while the ranking bookkeeping exists; before StepStart creates it and after
// it closes, this is false.
bool notSignedIn() { return dmRankSysGet() && aoCtx().rankNotSignedIn != 0; }

// The page picture of the pager: the record kind on the stage boards, none
// on the special stages (they have one record).
int32_t dmRankSelectPage() {
  const dmRankSelect* sel = dmRankSelectGet();
  if (sel->stage >= 18) return -1;
  // A selector above 2 falls back to page 0.
  return int32_t(sel->kindSelector <= 2 ? sel->kindSelector : 0);
}

int32_t timeBoard() { return dmRankSelectGet()->scoreFlag == 0 ? 1 : 0; }

// The three screens in the order the requests reach them (made when absent,
// each only when its turn comes).
using RankScreenGet = dmRankScreen* (*)();
constexpr RankScreenGet kRankScreens[] = {
    [] { return static_cast<dmRankScreen*>(dmRankModeSelectGet()); },
    [] { return static_cast<dmRankScreen*>(dmRankStageSelectGet()); },
    [] { return static_cast<dmRankScreen*>(dmRankBoardGet()); },
};

// Runs the request on the mode select first and the board last, making a screen that does not
// exist yet.
void eachRankScreen(void (dmRankScreen::*request)()) {
  for (RankScreenGet get : kRankScreens) (get()->*request)();
}

// 1 once every screen meets `is`, asked in order up to the first that does not.
int allRankScreens(bool (dmRankScreen::*is)() const) {
  for (RankScreenGet get : kRankScreens)
    if (!(get()->*is)()) return 0;
  return 1;
}

// A request is over: the controller has left its step and every screen has
// got there.
int rankRequestDone(void (dmRankMenu::*request)(), int (*all)()) {
  // dmRankMenuGet makes the controller if there is none, so even asking whether a request is done
  // can create it and its screens.
  dmRankMenu* m = dmRankMenuGet();
  return m && m->CurrentStep() != gm::CStepTask::StepOf(request) && all() ? 1 : 0;
}

// The controller is made first because dmRankMenuReleaseAll makes absent screens through their
// getters, and it is the controller's destructor that deletes them. Without it, dmRankMenuDelete
// would delete null and leave those screens behind.
void rankReleaseAndDelete() {
  dmRankMenuGet();
  dmRankMenuReleaseAll();
  dmRankMenuDelete();
}

}  // namespace

// Being noexcept, a null from kyNew makes the new expression yield null without running the
// constructor, which is why the requests below test what dmRankMenuGet returns.
void* dmRankMenu::operator new(size_t size) noexcept { return kyNew(size); }
void dmRankMenu::operator delete(void* p) { kyDelete(p); }

// gRankMenu is still null until this returns, so nothing called from here may go through
// dmRankMenuGet, or it would start a second controller.
dmRankMenu::dmRankMenu() {
  dmRankPanelGet();
  dmRankSelectGet();
  dmRankModeSelectGet();
  dmRankStageSelectGet();
  dmRankBoardGet();
  SetStep(&dmRankMenu::StepNop);
  Bind("RankMenuMain", 0);
}

dmRankMenu::~dmRankMenu() {
  dmRankBoardDelete();
  dmRankStageSelectDelete();
  dmRankModeSelectDelete();
  dmRankSelectDelete();
  dmRankPanelDelete();
  if (gRankMenu == this) gRankMenu = nullptr;
  Unbind();
}

int dmRankMenu::Update(int) {
  // Deletion waits for the update after the one that cleared the step, so no step method is still
  // running on the object. Nothing may touch a member after the delete.
  if (!CurrentStep()) {
    delete this;
    return 1;
  }
  StepUpdate();
  // Checked after the step has run, so a lost sign-in or a pending invite takes effect in the next
  // frame's step. Loading, opening and closing are not busy and are not cancelled from here.
  if (IsBusy()) {
    if (notSignedIn()) cancel = true;
    if (aoInvitePending()) cancel = true;
  }
  return 0;
}

bool dmRankMenu::Direct() const { return dmRankPanelGet()->direct != 0; }

// Busy means between Start and the end of StepFinish. The idle step and the three outside requests
// do not count, nor does a controller whose step is null and which is about to be deleted.
int dmRankMenu::IsBusy() const {
  const Step s = CurrentStep();
  return s && s != StepOf(&dmRankMenu::StepNop) && s != StepOf(&dmRankMenu::StepLoad) &&
                 s != StepOf(&dmRankMenu::StepOpen) && s != StepOf(&dmRankMenu::StepClose)
             ? 1
             : 0;
}

void dmRankMenu::Start(int32_t pad, int32_t direct) {
  dmRankPanelGet()->direct = uint32_t(direct);
  player = pad;
  cancel = false;
  kyTrace("ranking opens");
  // Records what the caller had prepared, for StepLeave and StepFinish. An open still in progress
  // counts only as loaded, even if the last screen has just opened, so leaving then releases the
  // screens but keeps their files.
  if (CurrentStep() != StepOf(&dmRankMenu::StepOpen) && dmRankMenuAllOpened()) {
    loadedBefore = openedBefore = true;
  } else if (CurrentStep() != StepOf(&dmRankMenu::StepLoad) && dmRankMenuAllLoaded()) {
    loadedBefore = true;
    openedBefore = false;
  } else {
    loadedBefore = openedBefore = false;
  }
  SetStep(&dmRankMenu::StepStart);
}

void dmRankMenu::RefreshPager() { dmRankPagerSet(dmRankSelectPage(), timeBoard()); }

// The arrows and the pager leave; the frame and the scroll go with a direct
// start (the caller's screen comes back), else they stay for the main menu.
void dmRankMenu::HideParts() {
  dmRankPanel* panel = dmRankPanelGet();
  // arrowFlag tells which place arrow 1 was shown at: 0 on the two selects, 4 on the board. The
  // hide and the later rest test must name the same place.
  dmRankArrow1Hide(panel->arrowFlag ? 0 : 4);
  dmRankArrow2Hide();
  RefreshPager();
  dmRankPagerShow(0);
  if (Direct()) {
    dmRankFrameMove(kFrameAway, kFrameAway);
    dmRankScrollShow(0);
  } else {
    dmRankScrollShow(1);
  }
}

// The counterpart of HideParts: it tests the same arrow place and the same scroll state, so
// arrowFlag and the direct flag must not change between the two.
bool dmRankMenu::PartsRest() const {
  const dmRankPanel* panel = dmRankPanelGet();
  return dmRankFrameRests() && dmRankArrow1Rests(panel->arrowFlag ? 0 : 4, 0) && dmRankArrow2Rests(0) &&
         dmRankPagerRests(0) && dmRankScrollRests(Direct() ? 0 : 1);
}

// --- the outside requests -----------------------------------------------------------

void dmRankMenu::StepLoad() {
  if (FramesBefore() == 0) eachRankScreen(&dmRankScreen::SetLoad);
  // A cancelled load drops the files of all three screens, including those already loaded, and
  // idles them so that none goes on loading.
  if (cancel) {
    for (RankScreenGet get : kRankScreens) {
      dmRankScreen* s = get();
      s->ReleaseFiles();
      s->SetStep(&dmRankScreen::StepIdle);
    }
    SetStep(&dmRankMenu::StepNop);
    return;
  }
  if (dmRankMenuAllLoaded()) SetStep(&dmRankMenu::StepNop);
}

void dmRankMenu::StepOpen() {
  if (FramesBefore() == 0) eachRankScreen(&dmRankScreen::SetBuild);
  if (dmRankMenuAllOpened()) SetStep(&dmRankMenu::StepNop);
}

void dmRankMenu::StepClose() {
  if (FramesBefore() == 0) eachRankScreen(&dmRankScreen::SetRelease);
  if (dmRankMenuAllClosed()) SetStep(&dmRankMenu::StepNop);
}

// --- the ranking -------------------------------------------------------------------

void dmRankMenu::StepStart() {
  if (FramesBefore() == 0) dmRankSysCreate(player);
  // Goes straight to StepFinish, past StepLeave, because no part has been shown and no screen
  // started yet.
  if (notSignedIn() || cancel) return SetStep(&dmRankMenu::StepFinish);
  const dmRankSys* sys = dmRankSysGet();
  if (sys && sys->state != dmRankSys::kStarting) SetStep(&dmRankMenu::StepModeSelect);
}

void dmRankMenu::StepFinish() {
  // The close is requested once; the step then waits until the bookkeeping is gone before the
  // controller idles or ends.
  if (FramesBefore() == 0 && dmRankSysGet()) dmRankSysRequestClose();
  if (dmRankSysGet()) return;
  kyTrace("ranking closed");
  if (!loadedBefore && !openedBefore) {
    // Started cold: nothing stays; the next update deletes the controller
    // and with it the screens.
    SetStep(nullptr);
    return;
  }
  SetStep(&dmRankMenu::StepNop);
}

// The parts of the two selects: the frame at `frame`, arrow 1 alone, no
// pager; the sub-step back to 0.
void dmRankMenu::ShowSelectParts(float frame) {
  dmRankPanel* panel = dmRankPanelGet();
  dmRankFrameMove(frame, frame);
  dmRankArrow2Hide();
  if (!panel->arrowFlag) dmRankArrow1Hide(4);
  RefreshPager();
  dmRankPagerShow(0);
  panel->arrowFlag = true;
  dmRankArrow1Show(0);
  dmRankScrollShow(1);
  SetSubStep(0);
}

// While the screen runs, a cancel is passed on to it; false once it is done.
bool dmRankMenu::ScreenRuns(dmRankScreen* screen) {
  // The cancel is only handed over; the controller keeps waiting until the screen itself drops
  // busy, so the screen can finish its own closing.
  if (!screen->busy) return false;
  if (cancel) screen->cancel = true;
  return true;
}

void dmRankMenu::StepModeSelect() {
  dmRankModeSelect* screen = dmRankModeSelectGet();
  if (FramesBefore() == 0) ShowSelectParts(kFrameModeSelect);
  RefreshPager();
  dmPreloadIface* preload = dmPreloaderGet();
  // Sub-steps 0 and 1 get the preload set ready, 2 and 3 belong to ScreenUp. Without a preloader
  // the wait is skipped.
  switch (SubStep()) {
    case 0:
      if (preload && !preload->IsSetReady(kRankPreloadSet)) {
        preload->StartSet(kRankPreloadSet);
        SetSubStep(1);
        return;
      }
      SetSubStep(2);
      return;
    case 1:
      if (preload && !preload->IsSetReady(kRankPreloadSet)) return;
      SetSubStep(2);
      return;
    default:
      if (ScreenUp(screen, 2)) SetStep(&dmRankMenu::StepModeSelectRun);
  }
}

void dmRankMenu::StepModeSelectRun() {
  dmRankModeSelect* screen = dmRankModeSelectGet();
  RefreshPager();
  // The sub-steps run 0, 2, 1: wait for the frame, start the screen, watch it. Only a direct start
  // waits for the frame to come to rest.
  if (FramesBefore() == 0) SetSubStep(Direct() ? 0 : 2);
  if (SubStep() == 0) {
    if (!dmRankFrameRests()) return;
    SetSubStep(2);
  }
  if (SubStep() == 2) {
    screen->Start(player);
    SetSubStep(1);
    return;
  }
  if (ScreenRuns(screen)) return;
  SetStep(cancel ? &dmRankMenu::StepCancel : &dmRankMenu::StepLeave);
}

void dmRankMenu::StepLeave() {
  if (FramesBefore() == 0) {
    // A choice made in the mode select passes through here to the stage select. After a cancel the
    // result is ignored, even if one was set.
    if (!cancel && dmRankModeSelectGet()->result) {
      SetStep(&dmRankMenu::StepStageSelect);
      return;
    }
    HideParts();
    SetSubStep(0);
  }
  // The order matters: the screens are released, then their files, then the parts come to rest,
  // and on a direct start the preloader goes last.
  switch (SubStep()) {
    case 0: {
      if (openedBefore) {
        SetSubStep(2);
        return;
      }
      if (dmRankMenuAllClosed()) {
        SetSubStep(1);
        return;
      }
      // Repeated each frame until all are closed; the test keeps a release already under way from
      // being requested again.
      for (RankScreenGet get : kRankScreens) {
        dmRankScreen* s = get();
        if (!s->IsReleasing() && !s->IsClosed()) s->SetRelease();
      }
      return;
    }
    case 1:
      if (!loadedBefore) dmRankMenuReleaseAll();
      SetSubStep(2);
      return;
    case 2:
      if (!PartsRest()) return;
      if (Direct()) {
        if (dmPreloadIface* p = dmPreloaderFind()) p->ReleaseAll();
        SetSubStep(3);
        return;
      }
      SetSubStep(4);
      return;
    case 3:
      // The preloader deletes itself once everything is released.
      if (dmPreloaderFind()) return;
      SetSubStep(4);
      return;
    default:
      SetStep(&dmRankMenu::StepFinish);
  }
}

void dmRankMenu::StepStageSelect() {
  dmRankStageSelect* screen = dmRankStageSelectGet();
  if (FramesBefore() == 0) ShowSelectParts(kFrameStageSelect);
  RefreshPager();
  if (ScreenUp(screen, 0)) SetStep(&dmRankMenu::StepStageSelectRun);
}

// Takes two sub-steps, `first` to load and `first` + 1 to build, and returns true once the screen
// is open. Each request is made only if it is not already running, so it can be called every
// frame, and a screen opened beforehand passes through quickly.
bool dmRankMenu::ScreenUp(dmRankScreen* screen, int32_t first) {
  if (SubStep() == first) {
    if (!screen->IsLoaded()) {
      if (screen->CurrentStep() != StepOf(&dmRankScreen::StepLoad)) screen->SetLoad();
    } else {
      SetSubStep(first + 1);
    }
    return false;
  }
  if (screen->IsOpened()) return true;
  if (!screen->IsBuilding()) screen->SetBuild();
  return false;
}

void dmRankMenu::StepStageSelectRun() {
  dmRankStageSelect* screen = dmRankStageSelectGet();
  RefreshPager();
  if (FramesBefore() == 0) SetSubStep(0);
  if (SubStep() == 0) {
    if (!dmRankFrameRests()) return;
    screen->Start(player);
    SetSubStep(1);
    return;
  }
  if (ScreenRuns(screen)) return;
  if (cancel) return SetStep(&dmRankMenu::StepCancel);
  // Without a result the player goes back one screen, to the mode select.
  SetStep(screen->result ? &dmRankMenu::StepBoard : &dmRankMenu::StepModeSelect);
}

void dmRankMenu::StepBoard() {
  dmRankPanel* panel = dmRankPanelGet();
  dmRankBoard* screen = dmRankBoardGet();
  if (FramesBefore() == 0) {
    dmRankFrameMove(kFrameBoard, kFrameBoard);
    // Arrow 1 changes from place 0 to place 4, and the flag is cleared only after the hide, which
    // depends on its old value.
    if (panel->arrowFlag) dmRankArrow1Hide(0);
    dmRankScrollShow(1);
    dmRankArrow2Show();
    dmRankArrow1Show(4);
    panel->arrowFlag = false;
    RefreshPager();
    dmRankPagerShow(1);
    SetSubStep(0);
  }
  RefreshPager();
  if (ScreenUp(screen, 0)) SetStep(&dmRankMenu::StepBoardRun);
}

void dmRankMenu::StepBoardRun() {
  dmRankBoard* screen = dmRankBoardGet();
  // ScreenRuns is asked in this same frame, so Start must already have marked the board busy, or
  // the step would leave at once.
  if (FramesBefore() == 0) screen->Start(player);
  RefreshPager();
  if (ScreenRuns(screen)) return;
  SetStep(cancel ? &dmRankMenu::StepCancel : &dmRankMenu::StepStageSelect);
}

void dmRankMenu::StepCancel() {
  if (FramesBefore() == 0) {
    HideParts();
    dmRankPanelClose();
  }
  if (!PartsRest()) return;
  if (!dmRankPanelCloseDone()) return;
  // cancel stays set, so StepLeave takes its leaving path and hides the parts again before
  // releasing.
  SetStep(&dmRankMenu::StepLeave);
}

// --- operations ------------------------------------------------------------------------

dmRankMenu* dmRankMenuFind() { return gRankMenu; }

dmRankMenu* dmRankMenuGet() {
  if (!gRankMenu) gRankMenu = new dmRankMenu();
  return gRankMenu;
}

void dmRankMenuDelete() { delete gRankMenu; }

void dmRankMenuLoad() {
  if (dmRankMenu* m = dmRankMenuGet()) {
    // A cancel left over from earlier would make StepLoad throw the files away on its first frame.
    m->cancel = false;
    m->SetSubStep(0);
    m->SetStep(&dmRankMenu::StepLoad);
  }
}

int dmRankMenuIsLoaded() { return rankRequestDone(&dmRankMenu::StepLoad, dmRankMenuAllLoaded); }

void dmRankMenuOpen() {
  if (dmRankMenu* m = dmRankMenuGet()) m->SetStep(&dmRankMenu::StepOpen);
}

int dmRankMenuIsOpened() { return rankRequestDone(&dmRankMenu::StepOpen, dmRankMenuAllOpened); }

void dmRankMenuClose() {
  if (dmRankMenu* m = dmRankMenuGet()) m->SetStep(&dmRankMenu::StepClose);
}

int dmRankMenuIsClosed() { return rankRequestDone(&dmRankMenu::StepClose, dmRankMenuAllClosed); }

void dmRankMenuStart(int32_t player, int32_t direct) {
  if (dmRankMenu* m = dmRankMenuGet()) m->Start(player, direct);
}

void dmRankMenuStartFromMenu() { dmRankMenuStart(0, 0); }

// Neither this nor dmRankMenuIsBusy makes a controller; with none, the ranking counts as idle.
int dmRankMenuIsIdle() { return !gRankMenu || !gRankMenu->IsBusy() ? 1 : 0; }

int dmRankMenuIsBusy() { return gRankMenu && gRankMenu->IsBusy() ? 1 : 0; }

void dmRankMenuCancel() {
  // Only StepLoad and the steps of a running ranking react to the flag; an open or a close runs to
  // its end. Start and dmRankMenuLoad clear it.
  if (gRankMenu) gRankMenu->cancel = true;
}

void dmRankMenuReleaseAll() {
  // The board first, the mode select last.
  for (auto get = std::rbegin(kRankScreens); get != std::rend(kRankScreens); ++get) (*get)()->ReleaseFiles();
}

int dmRankMenuAllLoaded() { return allRankScreens(&dmRankScreen::IsLoaded); }

int dmRankMenuAllOpened() { return allRankScreens(&dmRankScreen::IsOpened); }

int dmRankMenuAllClosed() { return allRankScreens(&dmRankScreen::IsClosed); }

// --- the hook slots --------------------------------------------------------------------

void dmRankMenuGameHooksFill(GM_GAME_HOOKS* h) {
  // The pause starts the ranking for player 0; its mode is the direct flag.
  h->rankMenuStart = [](int32_t mode) { dmRankMenuStart(0, mode); };
  h->rankMenuIsBusy = dmRankMenuIsBusy;
  h->rankMenuQuit = dmRankMenuCancel;
}

// The expected order is load, open, close, release all; the last also deletes the controller and
// the screens, not just their files.
void dmRankMenuSsHooksFill(SS_HOOKS* h) {
  h->rankMenuBuild1 = dmRankMenuLoad;
  h->rankMenuIsBuilt1 = dmRankMenuIsLoaded;
  h->rankMenuBuild2 = dmRankMenuOpen;
  h->rankMenuIsBuilt2 = dmRankMenuIsOpened;
  h->rankMenuRelease = dmRankMenuClose;
  h->rankMenuIsReleased = dmRankMenuIsClosed;
  h->rankMenuReleaseAll = rankReleaseAndDelete;
}

void dmRankMenuFrontHooksFill(DM_FRONT_HOOKS* h) {
  h->rankMenuLoad = dmRankMenuLoad;
  h->rankMenuIsLoaded = dmRankMenuIsLoaded;
  h->rankMenuOpen = dmRankMenuOpen;
  h->rankMenuIsOpened = dmRankMenuIsOpened;
  h->rankMenuClose = dmRankMenuClose;
  h->rankMenuIsClosed = dmRankMenuIsClosed;
  h->rankMenuStart = dmRankMenuStart;
  h->rankMenuIsBusy = dmRankMenuIsBusy;
  h->rankMenuStartFromMenu = dmRankMenuStartFromMenu;
  h->rankMenuIsIdle = dmRankMenuIsIdle;
  h->rankMenuCancel = dmRankMenuCancel;
  h->rankMenuReleaseAll = rankReleaseAndDelete;
}
