/*
 * Runs the title scene as a chain of small states, each of which returns its successor from Step.
 * The usual path is preload, fade in, music delay, logo intro, two holds and the wait for a start
 * press; a press leads through user setup to the exit animation, and a time-out fades to white and
 * releases everything. An invitation watcher runs beside the chain and can end the scene from any
 * point. The states share the screen and the pad watch through file globals, which the preload
 * steps at the end also create and delete, so most uses test for null first.
 */
#include "frontend/boot/dmTitle.h"

#include "framework/gsSnd.h"
#include "framework/kyMalloc.h"
#include "framework/kyPad.h"
#include "frontend/boot/dmTitleSound.h"
#include "frontend/dmScreenState.h"
#include "game/manager/demos/gmTitleBackdrop.h"
#include "game/objects/gmRand.h"
#include "shell/aoPad.h"
#include "shell/gsSeq.h"
#include "shell/gsSysSettings.h"
#include "shell/gsUserSetup.h"
#include "ui/dmFade.h"
#include "ui/dmKitHooks.h"
#include "ui/dmMenuInput.h"
#include "ui/dmPreload.h"
#include "ui/dmSoundBank.h"

namespace {

constexpr uint16_t kTitlePriority = 0x3000;
constexpr uint16_t kInviteWatchPriority = 0;
constexpr int kTitlePreloadSet = 0;
constexpr uint16_t kStartButton = 0x0010;
constexpr int kFadeInFromWhite = 2, kFadeOutToWhite = 3, kFadeOutToBlack = 1;
constexpr float kFadeFrames = 60.0f, kInviteFadeFrames = 30.0f;
constexpr int kInviteFadePriority = 0xffff;
constexpr int32_t kMusicStopFrames = 15;
constexpr int32_t kTwinkleAgain = 120;
constexpr float kTwinkleChance = 0.01f;

// Indexed by the language number; dmTitleLanguageArchive falls back to index 1 for a number
// outside 0 to 5.
const char* const kLanguageArchives[6] = {
    "DEMO/TITLE/D_TITLE_CMN_JP.KYB", "DEMO/TITLE/D_TITLE_CMN_US.KYB", "DEMO/TITLE/D_TITLE_CMN_FR.KYB",
    "DEMO/TITLE/D_TITLE_CMN_IT.KYB", "DEMO/TITLE/D_TITLE_CMN_GE.KYB", "DEMO/TITLE/D_TITLE_CMN_SP.KYB",
};

gmBackdrop* defaultMake() {
  return gmTitleBackdropCreate();
}
void defaultDestroy(gmBackdrop* b) {
  gmTitleBackdropDelete(static_cast<gmTitleBackdrop*>(b));
}
// The two pointers form a pair: defaultDestroy casts to gmTitleBackdrop, so it must only receive
// what defaultMake made.
gmBackdrop* (*gMake)() = defaultMake;
void (*gDestroy)(gmBackdrop*) = defaultDestroy;

dmTitleScreen* gScreen = nullptr;
DM_TITLE_PAD_WATCH* gWatch = nullptr;
dmChainProgram* gChain = nullptr;

class dmTitleInviteWatch;
dmTitleInviteWatch* gInvite = nullptr;

void watchMake() {
  if (gWatch) return;
  void* p = kyNew(sizeof(DM_TITLE_PAD_WATCH));
  if (p) gWatch = new (p) DM_TITLE_PAD_WATCH{1, -1};
}
void watchDelete() {
  if (gWatch) kyDelete(gWatch);
  gWatch = nullptr;
}
void screenMake() {
  if (!gScreen) gScreen = new (kTitlePriority) dmTitleScreen();
}
void chainDelete() {
  dmChainProgramDelete(gChain);
  gChain = nullptr;
}

// Both players without a pad, their records reset into their copies and
// their save flags cleared.
void resetPlayers() {
  gsMainPadIndex = -1;
  gsSubPadIndex = -1;
  gsUserResetAll();
}

void showSlot(dmClipHolder& picture, int slot) {
  picture.Enable(slot) = 1;
  dmClipAdvance(picture.Clip(slot), 0);
}
void hideSlot(dmClipHolder& picture, int slot) {
  picture.Enable(slot) = 0;
  // Rewound on hiding, so the next showSlot plays the clip from its start.
  dmClipRewind(picture.Clip(slot));
}
// The backdrop once prepared; null while it is not, or when it failed and
// the title goes on without it.
gmBackdrop* live() {
  return gScreen && gScreen->backdrop && gScreen->backdrop->IsPrepared() ? gScreen->backdrop : nullptr;
}

void showLogo(dmTitleScreen* s) {
  for (int slot : kDmTitleLogoSlots) showSlot(s->common, slot);
}

// --- states ---------------------------------------------------------------------------

class dmTitleState : public dmScreenState {
 protected:
  // The screen's update while the pad watch is active.
  static void screenUpdate() {
    if (gWatch && gWatch->active && gScreen) gScreen->ScreenUpdate();
  }
};

// Counts `frames` frames of the screen's update, then hands over to Next.
template <class Next, int32_t Frames>
class dmTitleCount : public dmTitleState {
 public:
  void Frame() override { screenUpdate(); }
  // Hands over on the call where the count reaches Frames. Steps are counted even while the pad
  // watch is inactive, unlike in dmTitleMusicDelay.
  dmSubProgram* Step() override { return ++count_ >= Frames ? static_cast<dmSubProgram*>(new Next()) : this; }

 private:
  int32_t count_ = 0;
};

class dmTitleReleaseAllState final : public dmTitleState {
 public:
  void Enter() override {
    if (dmPreloadIface* p = dmPreloaderFind()) p->ReleaseAll();
  }
  dmSubProgram* Step() override { return dmTitleReleaseDone() ? nullptr : this; }
};

class dmTitleTimeOut final : public dmTitleState {
 public:
  void Enter() override {
    dmFadeStart(kFadeOutToWhite, 0, kFadeFrames);
    if (!gScreen) return;
    // The screen is kept visible so that the fade has a picture to cover; Leave hides it once the
    // fade is done.
    gScreen->visible = 1;
    if (gmBackdrop* b = live()) b->Show();
  }
  dmSubProgram* Step() override {
    if (!dmFadeIsDone()) return this;
    dmPreloadClipListEnable(0);
    return new dmTitleReleaseAllState();
  }
  void Leave() override {
    if (gmBackdrop* b = live()) b->Hide();
    if (gScreen) gScreen->visible = 0;
    dmTitleMusicStop(kMusicStopFrames);
  }
};

class dmTitleExitAnim final : public dmTitleState {
 public:
  void Enter() override {
    dmTitleStartExit();
    // dmTitleStartExit returns before setting this flag when the backdrop has already started, and
    // dmTitleExitDone would then never answer 1.
    if (gScreen) gScreen->exiting = 1;
  }
  void Frame() override { screenUpdate(); }
  dmSubProgram* Step() override { return dmTitleExitDone() ? nullptr : this; }
  void Leave() override {
    // Stops the screen's updates and makes dmTitleFindStart answer -1 until dmTitle sets the watch
    // active again.
    if (gWatch) gWatch->active = 0;
    dmTitleMusicStop(kMusicStopFrames);
  }
};

class dmTitleHandover final : public dmTitleState {
 public:
  dmSubProgram* Step() override { return new dmTitleExitAnim(); }
};

class dmTitlePressStart;

class dmTitleUserSetup final : public dmTitleState {
 public:
  void Enter() override {
    // Comes before the setup is created, because Step judges the setup by whether gsMainPadIndex
    // has left -1.
    resetPlayers();
    int pad = -1;
    if (gWatch && gWatch->active) {
      if (gWatch->pad >= 0) {
        pad = gWatch->pad;
        // The stored pad is used up here, so a return to the press-start state begins with none
        // recorded.
        gWatch->pad = -1;
      } else {
        pad = gWatch->pad = dmTitleFindStart();
      }
    }
    gsUserSetupCreate(pad, 0);
  }
  dmSubProgram* Step() override;
};

class dmTitleStartPressed final : public dmTitleState {
 public:
  void Enter() override {
    if (!gScreen) return;
    hideSlot(gScreen->language, 0);
    showSlot(gScreen->language, 1);
  }
  void Frame() override { screenUpdate(); }
  dmSubProgram* Step() override {
    if (++count_ >= kDmTitleStartPressed) return new dmTitleUserSetup();
    return this;
  }

 private:
  int32_t count_ = 0;
};

class dmTitlePressStart final : public dmTitleState {
 public:
  // Entered after the intro, from the main menu or after a setup without a pad, so it puts every
  // clip into a known state and assumes nothing about what was showing.
  void Enter() override {
    resetPlayers();
    if (gScreen) {
      dmTitleScreen* s = gScreen;
      showSlot(s->language, 0);
      hideSlot(s->language, 1);
      showLogo(s);
      for (int slot : kDmTitleLogoSlots) dmClipSetTime(s->common.Clip(slot), kDmTitleLogoRestTime);
      for (int i = 0; i < 2; ++i) dmClipSetTime(s->common.Clip(kDmTitleTwinkleSlot0 + i), 0);
    }
    dmSoundBank* holder = dmTitleSoundHolder();
    // After the intro the music is normally still running; the test keeps it from starting over.
    if (dmTitleSoundLoaded() && !holder->IsPlaying()) dmTitleMusicPlay();
  }
  // dmTitleTwinkle updates the screen itself. Calling screenUpdate here too would advance the
  // clips twice per frame.
  void Frame() override { dmTitleTwinkle(pause_); }
  dmSubProgram* Step() override {
    const int pad = dmTitleFindStart();
    // A pad already recorded is kept; only -1 is overwritten.
    if (gWatch && gWatch->pad == -1) gWatch->pad = pad;
    if (pad >= 0) {
      dmTitleSoundPlay("Ok");
      // Set at the press, before the setup has succeeded. If the setup fails and the title later
      // times out, the exit code 1 given there replaces this one.
      gsSeqExit(0);
      return new dmTitleStartPressed();
    }
    // The press is tested first, so one on the last frame still wins over the time-out.
    if (--timeOut_ > 0) return this;
    gsSeqExit(1);
    return new dmTitleTimeOut();
  }

 private:
  int32_t timeOut_ = kDmTitleTimeOut;
  int32_t pause_[2] = {kDmTitleTwinklePause[0], kDmTitleTwinklePause[1]};
};

// Waits for the setup object to go away. Pads 0 to 3 go on to the exit; anything else returns to a
// new press-start state with a full time-out.
dmSubProgram* dmTitleUserSetup::Step() {
  if (gsUserSetupObject[0]) return this;
  // An unsigned test: -1 fails as well.
  if (static_cast<uint32_t>(gsMainPadIndex) > 3u) return new dmTitlePressStart();
  return new dmTitleHandover();
}

using dmTitleHold160 = dmTitleCount<dmTitlePressStart, kDmTitleHold160>;
using dmTitleHold30 = dmTitleCount<dmTitleHold160, kDmTitleHold30>;

class dmTitleLogoIntro final : public dmTitleCount<dmTitleHold30, kDmTitleLogoIntro> {
 public:
  void Enter() override {
    if (gScreen) showLogo(gScreen);
  }
};

class dmTitleMusicDelay final : public dmTitleState {
 public:
  void Enter() override { dmTitleMusicPlay(); }
  void Frame() override { screenUpdate(); }
  dmSubProgram* Step() override {
    // Time stands still here while the pad watch is missing or inactive.
    if (gWatch && gWatch->active) ++count_;
    if (count_ >= kDmTitleMusicDelay) return new dmTitleLogoIntro();
    return this;
  }

 private:
  int32_t count_ = 0;
};

class dmTitleFadeIn final : public dmTitleState {
 public:
  void Enter() override {
    // The scene may have been left in its exit animation, so the backdrop is stopped and the exit
    // flag cleared before anything is shown.
    if (gmBackdrop* b = live()) b->Stop();
    if (gScreen) gScreen->exiting = 0;
    dmFadeStart(kFadeInFromWhite, 0, kFadeFrames);
    if (!gScreen) return;
    gScreen->visible = 1;
    if (gmBackdrop* b = live()) b->Show();
  }
  dmSubProgram* Step() override {
    if (dmFadeIsDone()) return new dmTitleMusicDelay();
    return this;
  }
  void Leave() override { dmFadeRetire(); }
};

class dmTitleWaitPreload final : public dmTitleState {
 public:
  void Enter() override {
    if (dmPreloadIface* p = dmPreloaderGet()) p->StartSet(kTitlePreloadSet);
  }
  dmSubProgram* Step() override {
    dmPreloadIface* p = dmPreloaderFind();
    if (p && p->IsSetReady(kTitlePreloadSet)) return new dmTitleFadeIn();
    return this;
  }
};

// --- the chain's end and the invitation watcher ------------------------------------------

void dmTitleEnd();

// Goes through three steps: wait for an invitation, wait for the fade, wait for the release. It
// then switches the scene itself, because it has deleted the chain whose end would normally do so.
class dmTitleInviteWatch final : public dmStateProgram<dmTitleInviteWatch> {
 public:
  dmTitleInviteWatch() { state.Set(&dmTitleInviteWatch::WaitInvite); }
  ~dmTitleInviteWatch() override {
    if (gInvite == this) gInvite = nullptr;
  }

 private:
  void WaitInvite() {
    if (!dmKitHooks().invitePending || !dmKitHooks().invitePending()) return;
    // A fade already under way is not replaced; the next step simply waits for that one to end.
    if (!dmFadeTask()) dmFadeStartEx(kFadeOutToBlack, kInviteFadePriority, 1, kInviteFadeFrames);
    state.Set(&dmTitleInviteWatch::WaitFade);
  }
  void WaitFade() {
    if (!dmFadeIsDone()) return;
    // Deletes the chain and the pad watch first, so no title state runs on while its resources are
    // being released.
    dmTitleReleaseAll();
    state.Set(&dmTitleInviteWatch::WaitReleased);
  }
  void WaitReleased() {
    if (!dmTitleReleaseDone()) return;
    gsSeqSetNext(kGsSceneSessionEnd);
    gsSeqSwitch();
    // Must stay the last statement, since the members are gone after it. The destructor clears
    // gInvite.
    delete this;
  }
};

void inviteDelete() {
  delete gInvite;
  gInvite = nullptr;
}

// Removes the watcher too, so it cannot switch the scene a second time. The screen is left alone;
// it belongs to the preload's release step.
void dmTitleEnd() {
  chainDelete();
  watchDelete();
  inviteDelete();
  // The pending scene is the last exit code's (main menu for 0, maker logo
  // for 1), else the entry's first successor.
  gsSeqSwitch();
}

}  // namespace

const char* dmTitleLanguageArchive(int language) {
  return kLanguageArchives[(language >= 0 && language < 6) ? language : 1];
}

// --- the pictures and the screen ----------------------------------------------------------------

void dmTitleCommonPicture::Advance() {
  dmPicture::Advance();
  for (int slot = kDmTitleTwinkleSlot0; slot < kDmTitleTwinkleSlot0 + 2; ++slot) {
    // A finished twinkle hides and rewinds itself, so dmTitleTwinkle only ever has to show it.
    if (enable[slot] && dmClipFinished(&clips[slot])) hideSlot(*this, slot);
  }
}

dmTitleScreen::dmTitleScreen() {
  backdrop = gMake ? gMake() : nullptr;
}

dmTitleScreen::~dmTitleScreen() {
  if (backdrop && gDestroy) gDestroy(backdrop);
  if (gScreen == this) gScreen = nullptr;
}

// A failed backdrop counts as settled, but there has to be one: without a backdrop object this
// stays 0.
int dmTitleScreen::IsReady() {
  const bool backdropSettled = backdrop && (backdrop->IsPrepared() || backdrop->IsFailed());
  return backdropSettled && language.Settled() && common.Settled() ? 1 : 0;
}

int dmTitleScreen::IsReleased() {
  return (!backdrop || backdrop->IsReleased()) && language.IsReleased() && common.IsReleased() ? 1 : 0;
}

void dmTitleScreen::Load() {
  if (!IsReady()) state.Set(&dmTitleScreen::LoadingStep);
}

void dmTitleScreen::ScreenUpdate() {
  if (!IsReady()) return;
  // No null test is needed, because IsReady has just proved that the backdrop exists. It may have
  // failed, though, hence the second check.
  if (backdrop->IsPrepared()) backdrop->Update();
  // During the exit only the backdrop goes on moving; the two pictures stop here and are no longer
  // collected in RunningStep.
  if (exiting) return;
  language.Advance();
  common.Advance();
}

void dmTitleScreen::LoadingStep() {
  if (backdrop) backdrop->Prepare();
  language.LoadStep(dmTitleLanguageArchive(gsLanguage));
  common.LoadStep(kDmTitleCommonArchive);
  if (IsReady()) state.Set(&dmTitleScreen::RunningStep);
}

void dmTitleScreen::RunningStep() {
  // The backdrop draws through its own tasks; the pictures go into the
  // front end's clip batch.
  if (!visible || exiting) return;
  if (DM_CLIP_LIST* list = dmPreloadClipList()) {
    language.Collect(list);
    common.Collect(list);
  }
}

// Polled: each pass asks all three parts to release, and the first pass that finds them gone
// clears the state.
void dmTitleScreen::ReleasingStep() {
  if (IsReleased()) {
    state.Set(nullptr);
    return;
  }
  if (backdrop) backdrop->Release();
  language.ReleaseStep();
  common.ReleaseStep();
}

// --- entry ------------------------------------------------------------------------------------------

void dmTitle(void*) {
  watchMake();
  // An existing watch is kept by watchMake and may have been switched off by the last exit, so it
  // is turned on in any case.
  if (gWatch) gWatch->active = 1;
  screenMake();
  if (!gChain) gChain = dmChainProgramNew(0, 0, dmTitleEnd);
  dmSubProgram* first = nullptr;
  // Coming back from the main menu skips the preload, the fade and the intro and goes straight to
  // the press-start state.
  if (gsSeqState.previousNo == kGsSceneMainMenu) {
    dmTitleResume();
    first = new dmTitlePressStart();
  } else {
    first = new dmTitleWaitPreload();
  }
  if (gChain) {
    dmChainProgramStart(gChain, first);
  } else {
    // With no chain to take it over, the first state has to be deleted here.
    delete static_cast<dmScreenState*>(first);
  }
  const float volume = gsSndMute ? 0.0f : 1.0f;
  gsSndMusicVolume = volume;
  gsSndEffectsVolume = volume;
  if (!gInvite) gInvite = new (kInviteWatchPriority) dmTitleInviteWatch();
}

void dmTitleShutdown() {
  gScreen = nullptr;
  gWatch = nullptr;
  gChain = nullptr;
  gInvite = nullptr;
}

dmTitleScreen* dmTitleScreenGet() {
  return gScreen;
}
DM_TITLE_PAD_WATCH* dmTitlePadWatch() {
  return gWatch;
}
dmChainProgram* dmTitleChain() {
  return gChain;
}
int dmTitleInviteWatching() {
  return gInvite ? 1 : 0;
}

// --- kind 6 ------------------------------------------------------------------------------------------

void dmTitleScreenLoad() {
  watchMake();
  screenMake();
  if (gScreen && !gScreen->IsReady()) gScreen->Load();
}

// A positive answer also has an effect: it makes the screen and the prepared backdrop visible.
int dmTitleScreenReady() {
  if (!gWatch || !gScreen || !gScreen->IsReady()) return 0;
  gScreen->visible = 1;
  if (gmBackdrop* b = live()) b->Show();
  return 1;
}

void dmTitleScreenRelease() {
  watchDelete();
  if (!gScreen) return;
  gScreen->Release();
  // The destructor clears gScreen, which is what dmTitleScreenGone looks for. Until then the step
  // has to be called again.
  if (gScreen->IsReleased()) delete gScreen;
}

int dmTitleScreenGone() {
  return !gWatch && !gScreen ? 1 : 0;
}

void dmTitleScreenPreloadOps(DM_PRELOAD_KIND* kind) {
  *kind = DM_PRELOAD_KIND{dmTitleScreenLoad, dmTitleScreenReady, dmTitleScreenRelease, dmTitleScreenGone};
}

// --- the rest ------------------------------------------------------------------------------------------

int dmTitleFindStart() {
  if (!gWatch || !gWatch->active) return -1;
  return aoPadFindPressed(kStartButton);
}

void dmTitleTwinkle(int32_t pause[2]) {
  if (gWatch && gWatch->active && gScreen) gScreen->ScreenUpdate();
  for (int i = 0; i < 2; ++i) {
    if (pause[i] > 0) {
      --pause[i];
      continue;
    }
    // Only draws of 0 to 655 fall below 0.01, about one frame in a hundred. After a hit the slot
    // rests for 120 frames, during which no random number is drawn for it.
    const float draw = static_cast<float>(gmRand()) / 65535.0f;
    if (draw >= kTwinkleChance) continue;
    if (gScreen) showSlot(gScreen->common, kDmTitleTwinkleSlot0 + i);
    pause[i] = kTwinkleAgain;
  }
}

void dmTitleStartExit() {
  if (!gScreen) return;
  gmBackdrop* b = live();
  if (b && b->IsStarted()) return;
  // Without its scenery the backdrop has no exit animation to play.
  if (b) b->Start();
  gScreen->exiting = 1;
}

void dmTitleResume() {
  if (gmBackdrop* b = live()) b->Stop();
  if (gScreen) gScreen->exiting = 0;
}

int dmTitleExitDone() {
  if (!gScreen || !gScreen->exiting) return 0;
  gmBackdrop* b = live();
  // With no usable backdrop the exit is over at once; otherwise it lasts until the backdrop
  // reports itself started.
  return !b || b->IsStarted() ? 1 : 0;
}

void dmTitleReleaseAll() {
  chainDelete();
  watchDelete();
  if (dmPreloadIface* p = dmPreloaderFind()) p->ReleaseAll();
}

int dmTitleReleaseDone() {
  dmPreloadIface* p = dmPreloaderFind();
  // No preloader means nothing is left to release, so that counts as done.
  return !p || p->Finish() ? 1 : 0;
}

// A null make restores both defaults and ignores destroy. Call it before the screen is made: an
// existing backdrop would otherwise go to a destroy function that does not match its maker.
void dmTitleBackdropMakerSet(gmBackdrop* (*make)(), void (*destroy)(gmBackdrop*)) {
  gMake = make ? make : defaultMake;
  gDestroy = make ? destroy : defaultDestroy;
}
