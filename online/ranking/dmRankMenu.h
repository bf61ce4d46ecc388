// The ranking menu controller: the one object the rest of the program talks
// to about the online ranking. It keeps the mode select, the stage select
// and the board as singletons, loads and opens them ahead of time on
// request, chains them when the ranking is started, and tears down only what
// it built itself: a ranking started cold deletes the controller and its
// screens when it ends; one started after the load and open requests stays
// resident with the screens' archives.
//
// Callers: the act-clear results, the world map and the pause menus start it
// with the direct flag set; the main menu through dmRankMenuStartFromMenu.
// The world map and the special stage use the load, open and close requests
// while they prepare and end, and at their teardown release everything
// (dmRankMenuReleaseAll) and delete the controller.
//
// Game thread only (task "RankMenuMain").
#pragma once
#include <cstdint>

#include "shell/gmStepTask.h"

class dmRankScreen;

struct GM_GAME_HOOKS;
struct SS_HOOKS;
struct DM_FRONT_HOOKS;

class dmRankMenu : public gm::CStepTaskOwner {
 public:
  static void* operator new(size_t size) noexcept;
  static void operator delete(void* p);
  dmRankMenu();
  // Deletes the board, the stage select, the mode select, the selection and
  // the shared panel, in this order; then the controller's global is nulled.
  ~dmRankMenu() override;

  int Update(int index) override;
  void Start(int32_t pad, int32_t direct);
  int IsBusy() const;

  int32_t player = 0;
  bool cancel = false;
  bool loadedBefore = false;
  bool openedBefore = false;

  void StepNop() {}
  void StepLoad();
  void StepOpen();
  void StepClose();
  void StepStart();
  void StepFinish();
  void StepModeSelect();
  void StepModeSelectRun();
  void StepLeave();
  void StepStageSelect();
  void StepStageSelectRun();
  void StepBoard();
  void StepBoardRun();
  void StepCancel();

 private:
  bool Direct() const;
  // Loads, then builds a screen, one sub-step each from sub-step `first`;
  // true once it is open.
  bool ScreenUp(dmRankScreen* screen, int32_t first);
  void RefreshPager();
  void ShowSelectParts(float frame);
  bool ScreenRuns(dmRankScreen* screen);
  void HideParts();
  bool PartsRest() const;
};

// Creates the controller when missing (null when it cannot be made).
dmRankMenu* dmRankMenuGet();
// The controller when it exists; never makes one.
dmRankMenu* dmRankMenuFind();
// Deletes the controller (and with it the screens) and nulls its global.
void dmRankMenuDelete();

void dmRankMenuLoad();
int dmRankMenuIsLoaded();
void dmRankMenuOpen();
int dmRankMenuIsOpened();
void dmRankMenuClose();
int dmRankMenuIsClosed();
// Starts the ranking for the pad of `player`; `direct` when a screen other
// than the main menu starts it (the frame part then leaves with it).
void dmRankMenuStart(int32_t player, int32_t direct);
void dmRankMenuStartFromMenu();
// 1 when there is no controller or it is not busy.
int dmRankMenuIsIdle();
// 1 while the ranking runs (not during the load, open and close requests).
int dmRankMenuIsBusy();
// Sets the cancel flag: a running ranking closes its screen and returns.
void dmRankMenuCancel();
// Releases the archives of the board, the stage select and the mode select.
void dmRankMenuReleaseAll();
int dmRankMenuAllLoaded();
int dmRankMenuAllOpened();
int dmRankMenuAllClosed();

// The slots through which the game manager, the special stage and the front
// end reach the controller.
void dmRankMenuGameHooksFill(GM_GAME_HOOKS* hooks);
void dmRankMenuSsHooksFill(SS_HOOKS* hooks);
void dmRankMenuFrontHooksFill(DM_FRONT_HOOKS* hooks);
