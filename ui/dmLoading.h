// The loading screen: while a special stage, or a game in play mode 2 or 3,
// loads, the pausable task "LOADING_MAIN" plays eight tracks of the loading
// layout, fades in, loops until the stage loader reports that loading has
// finished (at least 62 frames), slides the screen out, fades to white and
// ends. The game's load-wait task waits for it to be gone before the stage
// starts.
//
// The screen's resource lives here too: the loading layout (the first "KYA"
// member of kDmLoadingArchivePath) and its texture list (entry 1's, as every
// layout archive's: dmLayoutTexArchive), loaded by the stage loader before
// dmLoadingStart through dmLoadingResLoad, and the variable in which the
// running screen publishes its task record. Once the resource is
// ready, dmLoadingSlot designates that variable; freeing the resource clears
// the slot again. With no slot the screen still runs (its own task ends it)
// and the load-wait task does not wait for it.
//
// Game thread only.
#pragma once
#include <cstdint>

#include "framework/gsTask.h"

struct DM_LAYOUT_FILE;
struct DM_LAYOUT_NODE;
struct QX_TEXLIST;

inline constexpr const char* kDmLoadingTaskName = "LOADING_MAIN";
inline constexpr const char* kDmLoadingArchivePath = "DEMO/LOADING/D_LOADING.KYB";
inline constexpr uint16_t kDmLoadingPriority = 8192;
inline constexpr int kDmLoadingGroup = 10;  // user word 1024
inline constexpr uint16_t kDmLoadingPauseLevel = 0x7fff;
inline constexpr uint16_t kDmLoadingDrawPriority = 0x2000;
inline constexpr uint16_t kDmLoadingCommandPriority = 0x8000;
inline constexpr int kDmLoadingInstances = 8;
// The layout's tracks the eight instances show, in order.
inline constexpr int32_t kDmLoadingTracks[kDmLoadingInstances] = {0, 1, 2, 3, 5, 6, 7, 8};

struct DM_LOADING;
using DM_LOADING_FUNC = void (*)(DM_LOADING* screen);

// The task's extra block.
struct DM_LOADING {
  DM_LAYOUT_NODE* instance[kDmLoadingInstances];
  DM_LOADING_FUNC step;  // null: none
  DM_LOADING_FUNC draw;  // null: none
  float counter;         // frames spent in the current step
  int32_t done;          // 1 once the instances are gone
  float animFrame;       // 0 to 12
  float xOffset;
  int32_t fadeMode;      // 1 when started in sequence entry 6, 7 or 13
  int32_t commandMode;   // dmLayoutCommandMode at creation
  int32_t language;      // gsLanguage at creation
  uint32_t commandKey;   // dmLayoutCommandKey when commandMode was set
};

// The slot: the address of the variable in which the running screen
// publishes its task record (null while no screen runs). Null: no slot.
extern GS_TASK_HEAD** dmLoadingSlot;

// Creates the task, publishes it through the slot (when there is one),
// copies the command mode (and key), picks the fade mode from the current
// sequence entry, clears the game's load-finished flag and installs the
// first step. Null when the task cannot be made.
GS_TASK_HEAD* dmLoadingStart();
// The screen's block of a task.
inline DM_LOADING* dmLoadingOf(GS_TASK_HEAD* head) {
  return static_cast<DM_LOADING*>(head->extra);
}

// --- the resource ---------------------------------------------------------------------

// One load step of the loading layout's archive and texture list (call each
// frame until dmLoadingResIsReady). When ready, dmLoadingSlot designates the
// screen's published variable. A missing or unusable archive ends the load
// without a layout: the screen then shows nothing but its fades.
void dmLoadingResLoad();
int dmLoadingResIsReady();
// Frees the archive and queues the texture list's release; the slot is
// cleared. Call each frame until dmLoadingResIsReleased.
void dmLoadingResRelease();
int dmLoadingResIsReleased();
// The layout (null without one) and its texture list (null until loaded).
const DM_LAYOUT_FILE* dmLoadingLayout();
QX_TEXLIST* dmLoadingTexList();
// Tests: a layout and texture list of the caller's in place of the archive
// (null, null: none); the slot designates the published variable.
void dmLoadingResUse(const DM_LAYOUT_FILE* layout, QX_TEXLIST* texList);
// The published variable the resource owns.
GS_TASK_HEAD** dmLoadingPublished();
