// The layout pause menu of the stages 28 and above (and the special stage's
// pause): nine files loaded during the stage load, five texture lists built
// and flushed by the stage's resource sequence, and the task that shows the
// menu, reads the lead pad, asks a confirmation for the ending choices and
// leaves its result.
//
// States: 6 empty -> Load (0, then 1) -> Build (2, then 3) -> Execute (4,
// back to 3 when closed) -> Flush (5, then 1) -> Free (6). Calls in any
// other state are ignored.
//
// Loading never hangs: a file that cannot be read leaves its slot empty and
// the load moves on; a texture list without data counts as built; elements
// whose layout is missing stay empty.
#pragma once
#include <cstdint>

#include "framework/kyTask.h"
#include "game/objects/gmStageHooks.h"

enum : int32_t {
  kGmPauseMenuLoading = 0,
  kGmPauseMenuLoaded = 1,
  kGmPauseMenuBuilding = 2,
  kGmPauseMenuBuilt = 3,
  kGmPauseMenuOpen = 4,
  kGmPauseMenuFlushing = 5,
  kGmPauseMenuEmpty = 6,
};

// Results (also the pause menu object's choices).
enum : int32_t {
  kGmPauseRetry = 0,
  kGmPauseHelp = 1,
  kGmPauseRanking = 2,
  kGmPauseEndA = 4,
  kGmPauseEndB = 5,
  kGmPauseContinue = 6,
  kGmPauseNoResult = 8,
};

inline constexpr int32_t kGmPauseMenuFiles = 9;
inline constexpr int32_t kGmPauseMenuElements = 35;
inline constexpr uint16_t kGmPauseMenuDrawPriority = 0x8000;

// Execute's steps.
enum : int32_t {
  kGmPmStepCreate = 0,
  kGmPmStepOpening,
  kGmPmStepChoice,
  kGmPmStepFlash,
  kGmPmStepClosing,
  kGmPmStepConfirmOpen,
  kGmPmStepConfirm,
  kGmPmStepConfirmClose,
  kGmPmStepFinish,
  kGmPmStepNone,
};

namespace gmPauseMenu {
void Load();
void Build();
void Flush();
void Execute(uint16_t priority);
}  // namespace gmPauseMenu

void gmPauseMenuFree();
// Ends an open menu (result 6).
void gmPauseMenuClose();
int32_t gmPauseMenuState();
int32_t gmPauseMenuResult();
// Which of the two end rows both pause menus show: the first (kGmPauseEndA,
// the way to the save step and the world map) in local co-op play or once
// stage 1 is open, else the second (kGmPauseEndB, back to the main menu).
int32_t gmPauseEndChoice();
int gmPauseMenuIsBuilt();
int gmPauseMenuIsIdle();
// Clears the state words the stage start resets (cursor, result, step).
void gmPauseMenuWordsClear();
// The file of load slot i ("G_COM/MENU/..." for the current language).
const char* gmPauseMenuPath(int32_t slot);
// The slot's relocated data, null when empty.
void* gmPauseMenuFile(int32_t slot);

// What the open menu shows (tests read it).
struct GM_PAUSE_MENU_VIEW {
  int32_t step;
  int32_t frame;   // of the step, 0 on its first run
  int32_t cursor;  // 0 to 4
  int32_t result;
  int32_t confirm;      // the question element (20, 21, 22), 0 when none
  int32_t selection;    // in the confirmation: 0 yes, 1 no
  bool secondEnding;    // the fifth item offers result 5
  float progress;       // of the opening and closing
};
// Null when no menu is open.
const GM_PAUSE_MENU_VIEW* gmPauseMenuView();
// The clip element e plays (-1 when empty).
int32_t gmPauseMenuClipOf(int32_t element);

// Where the open menu draws (the 960 x 720 virtual screen).
struct GM_PAUSE_PLACE {
  float x, y;
  float alpha;  // 0 to 255
  bool shown;
};
GM_PAUSE_PLACE gmPauseMenuPanelPlace(float progress);
GM_PAUSE_PLACE gmPauseMenuItemPlace(int32_t item, float progress);
// The confirmation window's size at its progress (centred at 480, 360).
void gmPauseMenuWindowSize(float progress, float* width, float* height);
// The button hint's x for a language.
float gmPauseMenuHintX(int32_t language);

// The stage client: start builds, ready is gmPauseMenuIsBuilt, release
// flushes, released is gmPauseMenuIsIdle.
GM_STAGE_CLIENT gmPauseMenuStageClient();
