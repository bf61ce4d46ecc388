/*
 * Runs the help and options visit as two linked machines: logic states in the visit's chain, and
 * visual states in the screen's visual slot. The chain comes in from the shared load and opening
 * states through InputState, then loops from menu to decide, sub-screen, return and back to the
 * menu, until Cancel leads to the closing state and, outside stage play, to the save. A logic
 * state starts a visual and goes on once that has ended and the owner's active flag is set. The
 * same flag turns this menu's input off while a sub-screen is up. A force close bypasses the chain
 * and leaves a small program behind to finish the job.
 */
#include "frontend/options/dmHelpOpt.h"

#include "framework/kyMalloc.h"
#include "framework/kyScreen.h"
#include "framework/kyTrace.h"
#include "frontend/boot/dmTitleSound.h"
#include "frontend/options/dmControls.h"
#include "frontend/options/dmManual.h"
#include "frontend/options/dmSetting.h"
#include "frontend/options/dmStaffRoll.h"
#include "game/manager/base/gmGameHooks.h"
#include "special_stage/online/ssHooks.h"
#include "shell/gsSeq.h"
#include "shell/gsSysSettings.h"
#include "ui/aoSaveData.h"
#include "ui/dmLayout.h"
#include "ui/dmPreload.h"

namespace {

const char* const kHelpOptLanguages[6] = {
    "DEMO/HELPOPT/D_HELPOPT_JP.KYB", "DEMO/HELPOPT/D_HELPOPT_US.KYB", "DEMO/HELPOPT/D_HELPOPT_FR.KYB",
    "DEMO/HELPOPT/D_HELPOPT_IT.KYB", "DEMO/HELPOPT/D_HELPOPT_GE.KYB", "DEMO/HELPOPT/D_HELPOPT_SP.KYB",
};

// With ownerGate at 1 the shared opening state waits for the owner's active flag as well as for
// the visual before it hands over to InputState.
const DM_OPTION_SCREEN_DESC kHelpOptDesc = {.preloadSet = 2,
                                            .cursorSize = 181.0f,
                                            .cursorScroll = 1,
                                            .cursorArrow2 = -1,
                                            .cursorArrow1 = -1,
                                            .ownerGate = 1,
                                            .clearOnClose = 0};

DM_OPTION_SCREEN_GLOBALS gHelpOpt{};

dmOptionScreen* helpOptMake() {
  return new (kDmScreenPriority) dmHelpOpt();
}

dmHelpOpt* helpOptScreen(dmOptionScreen* s) {
  return static_cast<dmHelpOpt*>(s);
}

// Stage play, the special-stage entry, the cut-scene mode and the special
// stage: leaving there saves nothing.
bool inStagePlay() {
  // Read when the closing visual has ended, so the entry that counts is the one current at that
  // moment.
  const int entry = gsSeqState.currentNo;
  return entry == 6 || entry == 7 || entry == 13 || entry == 15;
}

// --- visual states -------------------------------------------------------------------------

// Decide: the chosen row plays its decide set; once every row has finished
// the rows play their leave sets; the state ends when those have finished.
class dmHelpOptDecideVisual final : public dmScreenState {
 public:
  explicit dmHelpOptDecideVisual(dmHelpOpt* s) : screen_(s) {}
  void Enter() override {
    dmTitleSoundPlay("Ok");
    // Only the chosen row changes set here; the others go on with the set they have until phase 0
    // ends.
    dmMenuRowSetState(screen_->Row(screen_->current), kDmHelpOptSetDecide);
  }
  void Frame() override {
    // The phase test comes first, so the rows are not advanced again after the end. AdvanceRows
    // both moves the rows by one frame and reports whether all of them are done: phase 0 becomes 1
    // when the decide set is through, and 1 becomes 2 when the leave sets are.
    if (phase_ >= 2 || !screen_->AdvanceRows(1)) return;
    if (phase_ == 0)
      for (int i = 0; i < kDmHelpOptRows; ++i)
        dmMenuRowSetState(screen_->Row(i), i == screen_->current ? kDmHelpOptSetLeaveSelected : kDmHelpOptSetLeaveOther);
    ++phase_;
  }
  dmSubProgram* Step() override { return phase_ >= 2 ? nullptr : this; }

 private:
  dmHelpOpt* screen_;
  int32_t phase_ = 0;
};

// Close: "Cancel", then the common close.
dmSubProgram* closeVisualNew(dmOptionScreen* screen) {
  dmTitleSoundPlay("Cancel");
  return dmOptionCloseVisualNew(screen);
}

// --- logic states ---------------------------------------------------------------------------

class dmHelpOptState : public dmOptionState {
 public:
  using dmOptionState::dmOptionState;

 protected:
  // The visual slot is empty and the owner lets the screen go on.
  bool visualDone() const { return owner->active && screen->VisualIdle(); }
};

class dmHelpOptMenu;

// Save: the save-data runner writes the record when it changed.
class dmHelpOptSave final : public dmHelpOptState {
 public:
  using dmHelpOptState::dmHelpOptState;
  // The chain stays alive while the runner works, so dmHelpOptIsClosed keeps answering 0 until the
  // save is over.
  void Enter() override { aoSaveDataHolderStart(); }
  dmSubProgram* Step() override { return aoSaveDataHolderRunning() ? this : nullptr; }
};

class dmHelpOptClosing final : public dmHelpOptState {
 public:
  using dmHelpOptState::dmHelpOptState;
  void Enter() override { screen->SetVisual(closeVisualNew(screen)); }
  dmSubProgram* Step() override {
    if (!visualDone()) return this;
    // Null ends the chain here, so the save state is never entered from stage play.
    if (inStagePlay()) return nullptr;
    return new dmHelpOptSave(screen, owner);
  }
  // RunStep collects nothing for drawing while active is 0, so the rows are already gone from the
  // screen during the save.
  void Leave() override { screen->active = 0; }
};

class dmHelpOptReturn final : public dmHelpOptState {
 public:
  using dmHelpOptState::dmHelpOptState;
  // The 1 asks for a reopen: the cursor is shown again on the binding it still holds instead of
  // having it pushed a second time.
  void Enter() override { screen->SetVisual(dmOptionOpenVisualNew(screen, 1)); }
  dmSubProgram* Step() override;
};

// Lends the screen to the sub-screen of the decided row. It keeps its own copy of the open and
// closed functions and polls the closed test in each step.
class dmHelpOptSubScreen final : public dmHelpOptState {
 public:
  dmHelpOptSubScreen(dmOptionScreen* s, DM_MENU_INPUT* o, const DM_SUB_SCREEN& sub)
      : dmHelpOptState(s, o), sub_(sub) {}
  void Enter() override {
    // The flag goes down before the sub-screen opens, so that this menu does not react to the same
    // pad. The sub-screens built on dmOptionScreen read an owner of their own.
    owner->active = 0;
    sub_.open();
  }
  dmSubProgram* Step() override {
    if (!sub_.isClosed()) return this;
    return new dmHelpOptReturn(screen, owner);
  }
  // A force close keeps the input off until the visit ends.
  void Leave() override {
    // dmHelpOptReturn needs the flag back, since visualDone stays false without it.
    if (!dmHelpOptForceClosing()) owner->active = 1;
  }

 private:
  DM_SUB_SCREEN sub_;
};

class dmHelpOptDeciding final : public dmHelpOptState {
 public:
  using dmHelpOptState::dmHelpOptState;
  void Enter() override { screen->SetVisual(new dmHelpOptDecideVisual(helpOptScreen(screen))); }
  dmSubProgram* Step() override {
    if (!visualDone()) return this;
    // The deciding state never moves the cursor, so current is still the row that was decided on.
    return new dmHelpOptSubScreen(screen, owner, dmHelpOptSubScreens[screen->current]);
  }
};

class dmHelpOptMenu final : public dmHelpOptState {
 public:
  using dmHelpOptState::dmHelpOptState;
  void Enter() override {
    screen->SetVisual(dmOptionIdleVisualNew(screen));
    screen->accepting = 1;
    kyTrace("help and options takes input");
  }
  // The counterpart of Enter: accepting is 1 only while this state is in charge.
  void Leave() override { screen->accepting = 0; }
  void Frame() override {
    if (owner->active) screen->MoveCursor(owner);
    dmHelpOptState::Frame();
  }
  dmSubProgram* Step() override {
    if (!owner->active) return this;
    const uint16_t pressed = dmMenuPadPressed(owner);
    // Decide is tested before Cancel, so a frame with both buttons pressed opens the row.
    if (pressed & gsButtonDecide) return new dmHelpOptDeciding(screen, owner);
    if (pressed & gsButtonCancel) return new dmHelpOptClosing(screen, owner);
    return this;
  }
};

// Defined down here because new needs dmHelpOptMenu as a complete type, while the menu itself
// leads back to this state through deciding and the sub-screen.
dmSubProgram* dmHelpOptReturn::Step() {
  if (!visualDone()) return this;
  return new dmHelpOptMenu(screen, owner);
}

// --- force close ------------------------------------------------------------------------------

// Ends one screen's visit at once: chain and owner go, the screen stops
// drawing; the program stays for its preload kind.
void endVisit(DM_OPTION_SCREEN_GLOBALS* g) {
  // The flag is cleared even when no visit runs. The test below then skips the end call if there
  // is neither a chain nor an owner.
  if (g->program) g->program->active = 0;
  if (g->chain || g->owner) dmOptionScreenEnd(g);
}

// Outlives the call that asked for the force close: it runs Wait until the sub-screens are gone,
// then ends the visit and deletes itself. gCloser points to it meanwhile and serves as the sign
// that a force close is under way.
class dmHelpOptCloser final : public dmStateProgram<dmHelpOptCloser> {
 public:
  dmHelpOptCloser() { state.Set(&dmHelpOptCloser::Wait); }

 private:
  void Wait() {
    if (dmSettingGlobals()->chain || dmManualGlobals()->chain || dmControlsGlobals()->chain) return;
    if (!dmStaffRollMenuGone()) return;
    // The visit ends before the release because its states hold pointers to the screen program,
    // which the release of its kind deletes.
    endVisit(&gHelpOpt);
    if (dmPreloadIface* p = dmPreloaderFind()) p->ReleaseAll();
    state.Set(nullptr);
    // Cleared before the delete, so that dmHelpOptForceClosing answers 0 and a later force close
    // can start. No member may be touched after the delete.
    gCloser = nullptr;
    delete this;
  }

 public:
  static inline dmHelpOptCloser* gCloser = nullptr;
};

}  // namespace

// --- the screen --------------------------------------------------------------------------------

const DM_SUB_SCREEN dmHelpOptSubScreens[kDmHelpOptRows] = {
    {dmManualOpen, dmManualIsClosed},
    {dmControlsOpen, dmControlsIsClosed},
    {dmSettingOpen, dmSettingIsClosed},
    {dmStaffRollMenuCreate, dmStaffRollMenuGone},
};

const char* dmHelpOptLanguageArchive(int language) {
  return dmLanguagePath(kHelpOptLanguages, language);
}

dmHelpOpt::dmHelpOpt() : dmOptionScreen(kHelpOptDesc) {
  // Clips 50 to 53 belong to the cursor and lie beyond the rows, whose last clip is 12 * 3 + 11 =
  // 47.
  for (int i = 0; i < 4; ++i)
    dmClipSetBind(&binding.sets[i], common.Clip(50 + i), language.Clip(50 + i), nullptr, 0);
  // Each picture's clips of row r start at 12r.
  for (int r = 0; r < kDmHelpOptRows; ++r)
    for (int k = 0; k < kDmHelpOptSets; ++k) {
      const int clip = 12 * r + k;
      // These are the closing sets (4 selected, 10 other) and the leaving sets (5 selected, 11
      // other). Row 2's selected leave set, for example, is clip 12 * 2 + 5 = 29.
      const int oneShot = k == 4 || k == 5 || k == 10 || k == 11;
      dmClipSetBind(&rows[r].sets[k], common.Clip(clip), language.Clip(clip), picture.Clip(clip), oneShot);
    }
}

dmPicture* dmHelpOpt::Picture(int i) {
  return i == 0 ? &common : i == 1 ? static_cast<dmPicture*>(&language) : &picture;
}

// gsLanguage is read anew at each call, and LoadStep asks for the path in each step.
const char* dmHelpOpt::PicturePath(int i) {
  if (i == 0) return kDmHelpOptCommonArchive;
  return i == 1 ? dmHelpOptLanguageArchive(gsLanguage) : kDmHelpOptPictureArchive;
}

int32_t dmHelpOpt::RowSet(int i, DM_ROW_SET which) {
  return dmOptionRowSet(i == current, which);
}

// Rows are 60 apart, and those above and below the selected one move 12.5 away from it. With h =
// 480 row 0 starts from 240 - 120 + 30 = 150; with s = 1 the rows stand at 137.5, 210, 282.5 and
// 342.5, so the gaps beside row 1 are 72.5.
float dmHelpOptRowY(int s, int r, float h) {
  float y = (h * 0.5f - 120.0f + 30.0f) + 60.0f * static_cast<float>(r);
  if (s < r) y += 12.5f;
  if (s > r) y -= 12.5f;
  return y;
}

// AdvanceRows calls this for each row. The offset is added on a pushed level, so the pop keeps it
// from reaching the next row.
void dmHelpOpt::AdvanceRow(int i, float dt) {
  DM_LAYOUT_LEVEL* level = dmLayoutPushMatrix();
  level->y += dmHelpOptRowY(current, i, kyScreen.virtualHeight);
  dmMenuRowAdvance(Row(i), dt);
  dmLayoutPopMatrix();
}

// Called by the shared opening state; putting the menu here in place of the default input state is
// what brings in the states above.
dmSubProgram* dmHelpOpt::InputState(DM_MENU_INPUT* owner) {
  return new dmHelpOptMenu(this, owner);
}

// --- open, close, force close and kind 8 --------------------------------------------------------

void dmHelpOptOpen() {
  // dmHelpOptEnd goes along as the chain's end function; it drops the chain and the owner but
  // leaves the screen program loaded.
  dmOptionScreenOpen(&gHelpOpt, helpOptMake, dmHelpOptEnd);
}

int dmHelpOptIsClosed() {
  return dmOptionScreenIsClosed(&gHelpOpt);
}

int dmHelpOptCanOpen() {
  if (gHelpOpt.chain) return 0;
  dmPreloadIface* p = dmPreloaderFind();
  // Without a preloader there is nothing to finish and the answer is 1; otherwise Finish decides.
  return !p || p->Finish() ? 1 : 0;
}

dmChainProgram* dmHelpOptChain() {
  return gHelpOpt.chain;
}

void dmHelpOptEnd() {
  dmOptionScreenEnd(&gHelpOpt);
}

void dmHelpOptForceClose() {
  // A second call during a force close must not start another closer, because gCloser can hold
  // only one.
  if (!gHelpOpt.chain || !gHelpOpt.owner || dmHelpOptCloser::gCloser) return;
  // Input goes off first, since the visit may live on for some frames while the closer waits.
  gHelpOpt.owner->active = 0;
  // These three visits end within this call and their chains are null afterwards, whereas the
  // staff roll is only told to go to its end and may need more frames.
  endVisit(dmSettingGlobals());
  endVisit(dmManualGlobals());
  endVisit(dmControlsGlobals());
  if (!dmStaffRollMenuGone()) dmStaffRollResetStage();
  dmHelpOptCloser::gCloser = new (kDmHelpOptForceClosePriority) dmHelpOptCloser();
  // Without a program the visit ends here.
  if (!dmHelpOptCloser::gCloser) {
    endVisit(&gHelpOpt);
    if (dmPreloadIface* p = dmPreloaderFind()) p->ReleaseAll();
  }
}

// dmHelpOptSubScreen reads this in Leave to decide whether the menu gets its input back.
int dmHelpOptForceClosing() {
  return dmHelpOptCloser::gCloser ? 1 : 0;
}

DM_OPTION_SCREEN_GLOBALS* dmHelpOptGlobals() {
  return &gHelpOpt;
}

void dmHelpOptPreloadOps(DM_PRELOAD_KIND* kind) {
  dmOptionScreenPreloadOps<&gHelpOpt, helpOptMake>(kind);
}

void dmHelpOptGameHooksFill(GM_GAME_HOOKS* h) {
  h->helpOptOpen = dmHelpOptOpen;
  h->helpOptProgramNew = dmHelpOptForceClose;
  // The slot asks for "open", so the closed test is turned round. The save step still counts as
  // open.
  h->helpOptIsOpen = [] { return dmHelpOptIsClosed() ? 0 : 1; };
}

void dmHelpOptSsHooksFill(SS_HOOKS* h) {
  h->helpOptCanOpen = dmHelpOptCanOpen;
  h->helpOptChain = []() -> const void* { return dmHelpOptChain(); };
}
