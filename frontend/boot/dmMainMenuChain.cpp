// The main menu's visit: the chain of logic states, its end, the invitation
// watcher and the teardown an invitation starts.
#include "framework/kyTrace.h"
#include "framework/kyPad.h"
#include "framework/kyMalloc.h"
#include "frontend/boot/dmMainMenu.h"
#include "frontend/boot/dmTitle.h"
#include "frontend/boot/dmTitleSound.h"
#include "frontend/dmFrontHooks.h"
#include "frontend/dmScreenState.h"
#include "frontend/options/dmHelpOpt.h"
#include "shell/gsApp.h"
#include "shell/gsMain.h"
#include "shell/gsSeq.h"
#include "shell/gsSysHooks.h"
#include "shell/gsSysSettings.h"
#include "shell/gsUserSetup.h"
#include "ui/aoSaveData.h"
#include "ui/dmFade.h"
#include "ui/dmKitHooks.h"
#include "ui/dmNotice.h"
#include "ui/dmPreload.h"

// Set to 1 by dmMainMenuQuit and cleared on each entry to dmMainMenu. While it is set, the fade
// out goes to black instead of white, dmMMLeaveScene does not arm the scene switch, and
// dmMainMenuEnd asks the program to close.
int32_t dmMainMenuQuitFlag = 0;

namespace {

constexpr uint16_t kMenuWatchPriority = 0;
constexpr uint16_t kMenuTeardownPriority = 4096;
constexpr int kMenuFadeInBlack = 0, kMenuFadeToBlack = 1, kMenuFadeToWhite = 3;
// The menu stands over the title's backdrop, which pauses the game's tasks
// while it is frozen behind its capture: the menu's fades run regardless.
constexpr uint16_t kMenuFadePauseLevel = 0xffff;
constexpr float kMenuFadeFrames = 60.0f, kMenuInviteFadeFrames = 30.0f;
constexpr int kMenuInviteFadePriority = 0xffff;
constexpr int32_t kMusicStopLeave = 60, kMusicStopCancel = 15;
constexpr int32_t kNoticeLost = 1;
constexpr uint16_t kSpecialButton = 0x8000;

DM_MENU_INPUT* gMenuInput = nullptr;
dmChainProgram* gMenuChain = nullptr;
class dmMainMenuInviteWatch;
dmMainMenuInviteWatch* gMenuWatch = nullptr;
class dmMainMenuTeardown;
dmMainMenuTeardown* gMenuTeardown = nullptr;

dmMainMenuScreen* menuScreen() {
  return dmMainMenuScreenGet();
}
// With no input source this is false, so the states that test it hold their place.
bool menuInputActive() {
  return gMenuInput && gMenuInput->active;
}
void menuSetInput(int32_t active) {
  if (gMenuInput) gMenuInput->active = active;
}
// The screen's update while the input source is active.
void menuScreenUpdate() {
  if (menuInputActive() && menuScreen()) menuScreen()->ScreenUpdate();
}
void menuTitleUpdate() {
  if (dmTitleScreen* t = dmTitleScreenGet()) t->ScreenUpdate();
}
// The title's exit animation has played (or there is no title to play it).
bool titleExitDone() {
  return !dmTitleScreenGet() || dmTitleExitDone();
}
// A missing screen counts as idle, so a state that waits for its visual to end is not held up.
bool menuVisualEmpty() {
  return !menuScreen() || menuScreen()->VisualIdle();
}
// Hands the visual over to the screen. With no screen to hold it, it is deleted here, so a caller
// may pass a fresh one without checking first. The cast requires that v derives from
// dmScreenState.
void menuSetVisual(dmSubProgram* v) {
  if (menuScreen()) menuScreen()->SetVisual(v);
  else delete static_cast<dmScreenState*>(v);
}
void menuArmSwitch() {
  gsSeqSwitch();
}
void menuInputDelete() {
  if (gMenuInput) kyDelete(gMenuInput);
  gMenuInput = nullptr;
}
// Clearing the pointer matters as much as the delete: the invitation watcher and
// dmMainMenuCloseStep test gMenuChain to learn whether the chain is still there.
void menuChainDelete() {
  dmChainProgramDelete(gMenuChain);
  gMenuChain = nullptr;
}

class dmMMMenuState : public dmScreenState {
 public:
  void Frame() override { menuScreenUpdate(); }
};

class dmMMInputState;
// States defined above dmMMInputState go back to it through this function, because the class is
// still incomplete where they need it.
dmSubProgram* menuInputNew();

class dmMMCountdown final : public dmMMMenuState {
 public:
  // Holds for one step and then ends the chain: the first call sees 1 and stays, the second sees 0
  // and returns nullptr.
  dmSubProgram* Step() override { return counter_-- > 0 ? this : nullptr; }

 private:
  int32_t counter_ = 1;
};

// Gives back the preloaded data before the scene changes. Input goes off first, which also stops
// menuScreenUpdate from touching the screen while its data is being released.
class dmMMLeaveScene final : public dmMMMenuState {
 public:
  void Enter() override {
    menuSetInput(0);
    dmPreloadClipListEnable(0);
    if (dmPreloadIface* p = dmPreloaderFind()) p->ReleaseAll();
  }
  dmSubProgram* Step() override {
    dmPreloadIface* p = dmPreloaderFind();
    // A missing preloader counts as finished.
    if (p && !p->Finish()) return this;
    return new dmMMCountdown();
  }
  void Leave() override {
    // When quitting there is no next scene to switch to; dmMainMenuEnd requests the close instead.
    if (!dmMainMenuQuitFlag) menuArmSwitch();
  }
};

class dmMMFadeOut final : public dmScreenState {
 public:
  void Enter() override {
    dmFadeRetire();
    dmFadeStartEx(dmMainMenuQuitFlag ? kMenuFadeToBlack : kMenuFadeToWhite, kMenuFadePauseLevel, 0, kMenuFadeFrames);
    dmTitleMusicStop(kMusicStopLeave);
  }
  void Frame() override {
    // Unlike menuScreenUpdate, this does not test the input source, so the menu goes on updating
    // under the fade.
    if (menuScreen()) menuScreen()->ScreenUpdate();
  }
  dmSubProgram* Step() override {
    return menuInputActive() && dmFadeIsDone() ? static_cast<dmSubProgram*>(new dmMMLeaveScene()) : this;
  }
};

// Closes the cursor, waits until that visual has ended and only then deactivates the screen, so
// the closing is still updated.
class dmMMHideRows final : public dmMMMenuState {
 public:
  void Enter() override { menuSetVisual(dmMainMenuCursorCloseVisualNew()); }
  dmSubProgram* Step() override { return menuInputActive() && menuVisualEmpty() ? static_cast<dmSubProgram*>(new dmMMFadeOut()) : this; }
  void Leave() override {
    if (menuScreen()) menuScreen()->active = 0;
  }
};

class dmMMReturn final : public dmMMMenuState {
 public:
  void Enter() override {
    if (menuScreen()) menuSetVisual(dmMainMenuReopenVisualNew(menuScreen()));
  }
  dmSubProgram* Step() override { return menuVisualEmpty() ? menuInputNew() : this; }
};

// Runs one row through its table entry: open once, poll finished each step, then let after choose
// the way out. The start row, for example, reports 1 for both and goes on to dmMMHideRows, while
// the help row reports 0 from after and comes back through dmMMReturn.
class dmMMRunRow final : public dmMMMenuState {
 public:
  explicit dmMMRunRow(int32_t key) : key_(key), ops_(dmMainMenuRowOps(key)) {}
  void Enter() override {
    // Rows without an action have a null open.
    if (ops_.open) ops_.open();
    // Input stays off while the row's own screen is up, so the menu is neither steered nor updated
    // behind it.
    menuSetInput(0);
  }
  dmSubProgram* Step() override {
    if (!ops_.finished()) return this;
    if (!ops_.after()) return new dmMMReturn();
    // A lobby that ends the scene skips the closing of the cursor and the fade, and goes straight
    // to the release.
    if (key_ == kDmMainMenuKeyLobby) return new dmMMLeaveScene();
    return new dmMMHideRows();
  }
  void Leave() override {
    // The lobby can be entered without the cursor ever standing on its row, so the cursor is put
    // on the row that ran.
    if (menuScreen()) menuScreen()->Highlight(key_);
    // The states that follow, such as dmMMHideRows, test the input source and would wait for good
    // if it stayed off.
    menuSetInput(1);
  }

 private:
  int32_t key_;
  DM_MAIN_MENU_ROW_OPS ops_;
};

class dmMMDecide final : public dmMMMenuState {
 public:
  void Enter() override {
    if (menuScreen()) menuSetVisual(dmMainMenuDecideVisualNew(menuScreen()));
  }
  dmSubProgram* Step() override {
    // The row opens only after the decide visual has played to its end.
    if (!menuInputActive() || !menuVisualEmpty()) return this;
    return new dmMMRunRow(menuScreen() ? menuScreen()->HighlightedKey() : kDmMainMenuKeyStart);
  }
};

class dmMMExitToTitle final : public dmMMMenuState {
 public:
  void Enter() override {
    dmTitleMusicStop(kMusicStopCancel);
    if (menuScreen()) menuSetVisual(dmMainMenuCancelVisualNew(menuScreen()));
  }
  // Ends the chain directly, without the preload release and the countdown of dmMMLeaveScene.
  dmSubProgram* Step() override { return menuInputActive() && menuVisualEmpty() ? nullptr : this; }
  void Leave() override {
    if (dmMainMenuScreen* s = menuScreen()) {
      s->active = 0;
      for (int i = 0; i < s->PictureCount(); ++i) dmPictureClearInstances(s->Picture(i));
    }
    // The exit itself was already picked with gsSeqExit(0) when cancel was pressed; here the
    // switch is only armed, once the rows have closed.
    menuArmSwitch();
  }
};

// The notice "LOST" (kind 1): an answer other than 0 returns to the input.
class dmMMAsk final : public dmScreenState {
 public:
  explicit dmMMAsk(bool cancel) : cancel_(cancel) {}
  void Enter() override {
    if (!dmNoticeCurrent) dmNoticeOpenDialogCurrent(kNoticeLost);
    // Cleared after the dialog is opened, so that Step cannot read an answer left by an earlier
    // notice.
    dmNoticeResult = kDmNoticeNoResult;
  }
  dmSubProgram* Step() override {
    if (dmNoticeCurrent) return this;
    if (dmNoticeResult != 0) return menuInputNew();
    // Answer 0 confirms. What it confirms depends on how the notice was reached: cancel goes back
    // to the title, the quit row goes on to be decided.
    if (cancel_) return new dmMMExitToTitle();
    return new dmMMDecide();
  }

 private:
  bool cancel_;
};

// Passes through for one step and builds a new input state, so the Enter of dmMMInputState runs
// afresh.
class dmMMSpecial final : public dmMMMenuState {
 public:
  dmSubProgram* Step() override { return menuInputNew(); }
};

// The menu at rest: Frame moves the cursor and Step turns a press into the next state. The
// screen's accepting flag is on just between Enter and Leave.
class dmMMInputState final : public dmScreenState {
 public:
  void Enter() override {
    if (dmFrontHooks().netProgressResetLocal) dmFrontHooks().netProgressResetLocal();
    kyTrace("main menu takes input");
    if (!menuScreen()) return;
    menuSetVisual(dmOptionIdleVisualNew(menuScreen()));
    menuScreen()->accepting = 1;
  }
  void Leave() override {
    if (menuScreen()) menuScreen()->accepting = 0;
  }
  void Frame() override {
    if (menuInputActive()) {
      if (dmMainMenuScreen* s = menuScreen()) {
        const int old = s->current;
        const int next = dmMenuRowMove(gMenuInput, old, s->rowCount);
        // The sound and the row changes happen only on a real move. The row being left gets state
        // 8, the row being entered state 1.
        if (next != old) {
          dmTitleSoundPlay("Cursol");
          s->current = next;
          dmMenuRowSetState(s->Row(old), 8);
          dmMenuRowSetState(s->Row(next), 1);
        }
      }
    }
    // Updated after the move, so the new selection counts in the same frame.
    menuScreenUpdate();
  }
  dmSubProgram* Step() override {
    if (!menuInputActive()) return this;
    const uint16_t pressed = dmMenuPadPressed(gMenuInput);
    // Without a save in use, cancel and the quit row first go through the notice; with one, both
    // go ahead at once. The special button works only with a save in use.
    const bool saveInUse = dmMainMenuSaveInUse();
    // Decide is tested before cancel, so it wins when both are pressed in one frame.
    if (pressed & gsButtonDecide) {
      if (!saveInUse && menuScreen() && menuScreen()->HighlightedKey() == kDmMainMenuKeyQuit) return new dmMMAsk(false);
      return new dmMMDecide();
    }
    if (pressed & gsButtonCancel) {
      gsSeqExit(0);
      if (!saveInUse) return new dmMMAsk(true);
      return new dmMMExitToTitle();
    }
    if (saveInUse && (pressed & kSpecialButton)) return new dmMMSpecial();
    return this;
  }
};

dmSubProgram* menuInputNew() {
  return new dmMMInputState();
}

class dmMMOpen final : public dmScreenState {
 public:
  explicit dmMMOpen(int toLobby) : toLobby_(toLobby) {}
  void Enter() override {
    dmTitleStartExit();
    if (menuScreen()) menuSetVisual(dmMainMenuOpenVisualNew(menuScreen(), toLobby_));
    if (dmTitleSoundLoaded()) dmTitleMusicPlayCue(kDmMainMenuMusicCue);
  }
  void Frame() override {
    menuTitleUpdate();
    menuScreenUpdate();
  }
  dmSubProgram* Step() override {
    // Three things must be over: the wait for input, the title's exit and the opening visual. For
    // the lobby entry that visual ends at once.
    if (!menuInputActive() || !titleExitDone() || !menuVisualEmpty()) return this;
    if (toLobby_) return new dmMMRunRow(kDmMainMenuKeyLobby);
    return menuInputNew();
  }

 private:
  int toLobby_;
};

class dmMMTitleExit final : public dmScreenState {
 public:
  void Enter() override { dmTitleStartExit(); }
  void Frame() override { menuTitleUpdate(); }
  dmSubProgram* Step() override {
    if (!menuInputActive() || !titleExitDone()) return this;
    const int entry = dmMainMenuLobbyEntry();
    // Lobby states 1 and 2 lead straight into the lobby row; any other value, including the 0
    // given when the hook is absent, opens the normal menu.
    return new dmMMOpen(entry == 1 || entry == 2 ? 1 : 0);
  }
};

class dmMMFadeIn final : public dmScreenState {
 public:
  void Enter() override {
    dmTitleResume();
    dmFadeStartEx(kMenuFadeInBlack, kMenuFadePauseLevel, 0, kMenuFadeFrames);
  }
  dmSubProgram* Step() override { return menuInputActive() && dmFadeIsDone() ? static_cast<dmSubProgram*>(new dmMMTitleExit()) : this; }
  void Leave() override { dmFadeRetire(); }
};

class dmMMSaveData final : public dmMMMenuState {
 public:
  void Enter() override { aoSaveDataHolderStart(); }
  dmSubProgram* Step() override {
    if (aoSaveDataHolderRunning()) return this;
    // Coming from the title scene needs no fade in. From any other scene the title is first
    // resumed under a fade from black.
    if (gsSeqState.previousNo == kGsSceneTitle) return new dmMMTitleExit();
    return new dmMMFadeIn();
  }
};

class dmMMWaitPreload final : public dmMMMenuState {
 public:
  void Enter() override {
    if (dmPreloadIface* p = dmPreloaderGet()) p->StartSet(kDmMainMenuPreloadSet);
    gsSubPadIndex = -1;
    gsUserResetPlayer(1);
  }
  dmSubProgram* Step() override {
    dmPreloadIface* p = dmPreloaderFind();
    // Here a missing preloader means waiting, unlike in dmMMLeaveScene, where it counts as done.
    return p && p->IsSetReady(kDmMainMenuPreloadSet) ? static_cast<dmSubProgram*>(new dmMMSaveData()) : this;
  }
  // Rows are built on leaving because BuildRows binds them to clips of the pictures, which are
  // ready only now.
  void Leave() override {
    dmMainMenuScreen* s = menuScreen();
    if (!s) return;
    s->active = 1;
    s->BuildRows(kDmMainMenuKeys, 5, kDmMainMenuKeyStart);
  }
};

// --- the end, the invitation watcher and the teardown ------------------------------------------

void menuWatchDelete();

// Given to the chain as its end function. The watcher goes too, so an invitation arriving later
// cannot start a teardown for a menu that is over.
void dmMainMenuEnd() {
  menuChainDelete();
  menuInputDelete();
  menuWatchDelete();
  // The program's own close: the sequencer closes, the game's close step
  // runs and the window's destroy stops the render thread.
  if (dmMainMenuQuitFlag) gsAppCloseRequest();
}

// An absent hook counts as not busy here and as gone in menuLobbyGone, so the teardown never waits
// for a screen that does not exist.
int menuRankBusy() {
  return dmFrontHooks().rankMenuIsBusy && dmFrontHooks().rankMenuIsBusy() ? 1 : 0;
}
int menuLobbyGone() {
  return !dmFrontHooks().lobbyIsGone || dmFrontHooks().lobbyIsGone() ? 1 : 0;
}

// Takes the menu down in the middle of its run. The constructor removes the chain and input first,
// so no state can open anything more, then asks the help, ranking and lobby screens to close. The
// steps wait for those screens and then for the preloader. Its destructor clears gMenuTeardown,
// which is the sign of completion others wait for.
class dmMainMenuTeardown final : public dmStateProgram<dmMainMenuTeardown> {
 public:
  dmMainMenuTeardown() {
    menuSetInput(0);
    menuChainDelete();
    menuInputDelete();
    dmHelpOptForceClose();
    if (menuRankBusy() && dmFrontHooks().rankMenuCancel) dmFrontHooks().rankMenuCancel();
    if (!menuLobbyGone() && dmFrontHooks().lobbyRelease) dmFrontHooks().lobbyRelease();
    state.Set(&dmMainMenuTeardown::WaitScreens);
  }
  ~dmMainMenuTeardown() override {
    if (gMenuTeardown == this) gMenuTeardown = nullptr;
  }

 private:
  void WaitScreens() {
    // The preloaded data is released only after these screens are gone.
    if (dmHelpOptChain() || menuRankBusy() || !menuLobbyGone()) return;
    if (dmPreloadIface* p = dmPreloaderFind()) p->ReleaseAll();
    state.Set(&dmMainMenuTeardown::WaitReleased);
  }
  void WaitReleased() {
    dmPreloadIface* p = dmPreloaderFind();
    if (p && !p->Finish()) return;
    delete this;
  }
};

class dmMainMenuInviteWatch final : public dmStateProgram<dmMainMenuInviteWatch> {
 public:
  dmMainMenuInviteWatch() { state.Set(&dmMainMenuInviteWatch::WaitInvite); }
  ~dmMainMenuInviteWatch() override {
    if (gMenuWatch == this) gMenuWatch = nullptr;
  }

 private:
  void WaitInvite() {
    if (!dmKitHooks().invitePending || !dmKitHooks().invitePending()) return;
    // A fade that is already running is waited for rather than replaced.
    if (!dmFadeTask()) dmFadeStartEx(kMenuFadeToBlack, kMenuInviteFadePriority, 1, kMenuInviteFadeFrames);
    state.Set(&dmMainMenuInviteWatch::WaitFade);
  }
  void WaitFade() {
    if (!dmFadeIsDone()) return;
    // dmMainMenuCloseStep may have started the teardown already, and there must be only one.
    if (!gMenuTeardown) gMenuTeardown = new (kMenuTeardownPriority) dmMainMenuTeardown();
    state.Set(&dmMainMenuInviteWatch::WaitReleased);
  }
  void WaitReleased() {
    // The next scene is set only when chain, teardown and preloader are all done.
    if (gMenuChain || gMenuTeardown) return;
    dmPreloadIface* p = dmPreloaderFind();
    if (p && !p->Finish()) return;
    gsSeqSetNext(kGsSceneSessionEnd);
    gsSeqSwitch();
    delete this;
  }
};

void menuWatchDelete() {
  delete gMenuWatch;
  gMenuWatch = nullptr;
}

}  // namespace

// Entry of the scene. Each object is made only if it does not exist yet, and the chain starts at
// dmMMWaitPreload.
void dmMainMenu(void*) {
  dmMainMenuQuitFlag = 0;
  if (!dmMainMenuScreenGet()) dmMainMenuLoad();
  if (!gMenuInput) {
    void* p = kyNew(sizeof(DM_MENU_INPUT));
    if (p) gMenuInput = new (p) DM_MENU_INPUT{1};
  }
  menuSetInput(1);
  if (!gMenuChain) gMenuChain = dmChainProgramNew(0, 0, dmMainMenuEnd);
  if (gMenuChain) dmChainProgramStart(gMenuChain, new dmMMWaitPreload());
  if (!gMenuWatch) gMenuWatch = new (kMenuWatchPriority) dmMainMenuInviteWatch();
}

DM_MENU_INPUT* dmMainMenuInput() {
  return gMenuInput;
}
dmChainProgram* dmMainMenuChain() {
  return gMenuChain;
}
int dmMainMenuInviteWatching() {
  return gMenuWatch ? 1 : 0;
}
int dmMainMenuTeardownRunning() {
  return gMenuTeardown ? 1 : 0;
}

// Meant to be called until it returns 1. With a live chain the first call creates the teardown and
// returns 0; later calls return 0 until the teardown has deleted itself.
int dmMainMenuCloseStep() {
  if (!gMenuChain && !gMenuTeardown) return 1;
  if (!gMenuTeardown) gMenuTeardown = new (kMenuTeardownPriority) dmMainMenuTeardown();
  return 0;
}

// Only forgets the pointers; no destructor runs from here.
void dmMainMenuShutdown() {
  gMenuInput = nullptr;
  gMenuChain = nullptr;
  gMenuWatch = nullptr;
  gMenuTeardown = nullptr;
}

void dmMainMenuSysHooksFill(GS_SYS_HOOKS* hooks) {
  // The screens whose records outlive a scene: the title's and the main menu's.
  hooks->frontTerm = [] {
    dmTitleShutdown();
    dmMainMenuShutdown();
  };
}
