// The title screen, scene 3 of the sequence: the live title backdrop of the
// game manager with two pictures on top (the title logo of the language and
// a common picture of twelve clips), the title music, a logo intro, then a
// wait for Start on any pad. The pad that presses Start becomes player 1's
// and the scene ends with exit code 0 (main menu); after 3600 frames
// without Start it fades to white, releases everything the preloader holds
// and ends with exit code 1 (maker logo). A lobby invitation fades it out
// and makes scene 18 pending.
//
// The title screen object is preloader kind 6 and the title sound holder
// kind 3 (frontend/boot/dmTitleSound.h); the main menu keeps both loaded,
// so the title can come back from it without loading.
//
// Game thread only.
#pragma once
#include <cstdint>

#include "frontend/dmPicture.h"
#include "ui/dmMenuInput.h"
#include "ui/dmProgram.h"

class gmBackdrop;
struct DM_PRELOAD_KIND;

inline constexpr int kDmTitleCommonClips = 12;
inline constexpr int kDmTitleLanguageClips = 2;
inline constexpr const char* kDmTitleCommonArchive = "DEMO/TITLE/D_TITLE_CMN.KYB";
// The language picture's archive for a language 0 to 5 (English for any other).
const char* dmTitleLanguageArchive(int language);

// Frames of the states that count.
inline constexpr int32_t kDmTitleMusicDelay = 15;
inline constexpr int32_t kDmTitleLogoIntro = 30;
inline constexpr int32_t kDmTitleHold30 = 30;
inline constexpr int32_t kDmTitleHold160 = 160;
inline constexpr int32_t kDmTitleTimeOut = 3600;
inline constexpr int32_t kDmTitleStartPressed = 10;
// The common picture's logo slots, and the time they stand at when the
// title comes back from the main menu.
inline constexpr int kDmTitleLogoSlots[7] = {1, 3, 5, 7, 6, 8, 9};
inline constexpr float kDmTitleLogoRestTime = 235.0f;
// The two one-shot clips and the frames before each first tries.
inline constexpr int kDmTitleTwinkleSlot0 = 10;
inline constexpr int32_t kDmTitleTwinklePause[2] = {60, 120};

// The common picture: its Advance also retires the one-shot slots 10 and 11
// once their clip has no instance or has finished.
class dmTitleCommonPicture final : public dmPictureN<kDmTitleCommonClips> {
 public:
  dmTitleCommonPicture() : dmPictureN(0) {}
  void Advance() override;
};

class dmTitleScreen final : public dmStateProgram<dmTitleScreen> {
 public:
  dmTitleScreen();
  ~dmTitleScreen() override;

  // Backdrop prepared and both pictures ready (or given up).
  int IsReady();
  int IsReleased();
  // Unless ready: the loading step.
  void Load();
  void Release() { state.Set(&dmTitleScreen::ReleasingStep); }
  // Once ready: the backdrop's update and, unless exiting, both pictures'.
  void ScreenUpdate();

  gmBackdrop* backdrop = nullptr;
  dmPictureN<kDmTitleLanguageClips> language{0};
  dmTitleCommonPicture common;
  uint32_t exiting = 0;  // the backdrop's exit animation was started
  uint32_t visible = 0;  // the running step collects the pictures

 private:
  void LoadingStep();
  void RunningStep();
  void ReleasingStep();
};

// Which pad pressed Start while the title runs.
struct DM_TITLE_PAD_WATCH {
  uint32_t active;  // 1 while the title runs
  int32_t pad;      // -1: none
};

// The create function of sequence entry 3.
void dmTitle(void* args);

// The shut-down's part: the title's objects went with the task pool and the
// heap, so they are forgotten (a later start-up in the same process makes
// them anew).
void dmTitleShutdown();

// The objects of the screen (null when absent).
dmTitleScreen* dmTitleScreenGet();
DM_TITLE_PAD_WATCH* dmTitlePadWatch();
dmChainProgram* dmTitleChain();
// 1 while the invitation watcher runs.
int dmTitleInviteWatching();

// Kind 6.
void dmTitleScreenLoad();
int dmTitleScreenReady();
void dmTitleScreenRelease();
int dmTitleScreenGone();
void dmTitleScreenPreloadOps(DM_PRELOAD_KIND* kind);

// The first pad 0 to 3 that pressed Start while the watch is active; -1 none.
int dmTitleFindStart();
// One frame of the press-start state's random clips over the two pause
// counters (see kDmTitleTwinklePause): the screen's update, then each
// counter counts down; at 0 a draw of gmRand below 1% plays its clip and
// sets the counter to 120.
void dmTitleTwinkle(int32_t pause[2]);

// The main menu's leave: the backdrop's exit animation (unless it already
// finished), and whether it has finished.
void dmTitleStartExit();
int dmTitleExitDone();
// The main menu come back from elsewhere than the title: the backdrop
// resumes (its capture dropped) and the exit animation may play again.
void dmTitleResume();
// The invitation's way out: the chain and the pad watch go and the
// preloader releases everything; done once the preloader is gone.
void dmTitleReleaseAll();
int dmTitleReleaseDone();

// The backdrop the screen makes (tests give a fake; null: the title backdrop
// of the game manager).
void dmTitleBackdropMakerSet(gmBackdrop* (*make)(), void (*destroy)(gmBackdrop*));
