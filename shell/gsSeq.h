// The scene sequencer: everything outside stage play is a chain of scenes.
//
// A fixed table says, for each scene, which function creates it and which
// scene follows for each exit code. A scene that ends picks its successor
// (gsSeqExit or gsSeqSetNext) and arms the switch (gsSeqSwitch); the next run
// of the never-paused task "SY_EVT_SYS" runs the old scene's leave hooks,
// makes the new scene current and calls its create function.
#pragma once
#include <cstdint>

#include "framework/gsTask.h"

using GS_SEQ_CREATE = void (*)(void* args);  // args: the 8-byte argument block, or null
using GS_SEQ_HOOK = void (*)();

constexpr int kGsSeqEntryCount = 20;

// The table's entries, by number: installers, successor lists and the scenes
// that pick their successor name them. The numbers are fixed (traces print
// them); 0 is the empty entry, current before the first switch, and 17 is
// unused.
enum GS_SEQ_SCENE : int16_t {
  kGsSceneNone = 0,
  kGsSceneSysInit = 1,         // system initialisation
  kGsSceneMakerLogo = 2,
  kGsSceneTitle = 3,
  kGsSceneMainMenu = 4,
  kGsSceneSave = 5,            // the save step before the world map
  kGsSceneGame = 6,
  kGsSceneSpecialEnter = 7,    // the special stage's entry
  kGsSceneMainMenu2 = 8,       // the main menu's second form
  kGsSceneProductLogo = 9,
  kGsSceneRatingLogo = 10,
  kGsSceneLanguageNotice = 11,
  kGsSceneBootNotice = 12,
  kGsSceneScriptMode = 13,     // cut-scene mode
  kGsSceneNextStage = 14,
  kGsSceneSpecialStage = 15,
  kGsSceneSessionStart = 16,   // online session start
  kGsSceneSessionEnd = 18,     // forced end of an online session
  kGsSceneLegalWarning = 19,
};
constexpr int kGsSeqExitCodes = 12;
// gsSeqSetNext searches only this many slots: no list in the table is longer.
constexpr int kGsSeqSearchSlots = 9;

struct GS_SEQ_ENTRY {
  GS_SEQ_CREATE create;
  GS_SEQ_HOOK leave;
  void* unused;
  GS_SEQ_HOOK enter;
  GS_SEQ_HOOK leave2;
  int16_t next[kGsSeqExitCodes];  // entry number by exit code; 0 = empty slot
};

struct GS_SEQ_STATE {
  GS_SEQ_ENTRY* table;
  int32_t count;
  GS_SEQ_ENTRY* current;
  int16_t currentNo;
  int16_t previousNo;  // where the current scene came from
  GS_SEQ_ENTRY* pending;
  int16_t pendingNo;   // -1: none
  int16_t lastExit;
  int32_t armed;       // 1: switch at the next run of "SY_EVT_SYS"
  int32_t argFlag;     // 1: hand args to the next create function
  uint8_t args[8];
};

extern GS_SEQ_STATE gsSeqState;
extern GS_SEQ_ENTRY gsSeqTable[kGsSeqEntryCount];

// The name of an entry's create function ("gsSysInitScene", "dmTitle", ...),
// "" for the empty entries 0 and 17 and for numbers outside the table.
const char* gsSeqEntryName(int entry);

// Installs the create function of one entry. Scenes live in higher
// subsystems, which install theirs at start-up; an entry nobody installed
// keeps its placeholder, which says once that the scene is not installed and
// ends with exit code 0.
void gsSeqSetCreate(int entry, GS_SEQ_CREATE create);
// Puts every create function back to its placeholder (for tests).
void gsSeqResetCreates();

// Observer of every switch (for the run trace): the entry left, the entry
// entered and the last exit code. Null removes it.
using GS_SEQ_OBSERVER = void (*)(int fromEntry, int toEntry, int exitCode);
void gsSeqSetObserver(GS_SEQ_OBSERVER observer);

// Creates "SY_EVT_SYS" (priority 0x100, group 14, never paused) and arms the
// first switch, to system initialisation. Returns its head, null when the
// task pool is full.
GS_TASK_HEAD* gsSeqTaskCreate();
void gsSeqExit(int code);
void gsSeqSetNext(int entry);
void gsSeqSwitch();
void gsSeqMain(GS_TASK_HEAD* head);
// Switches made since the program began (a scene entered anew counts too).
uint32_t gsSeqSwitchCount();
// The program closes: the current scene stays and no further scene starts
// (an armed switch waits for ever), so the game's unload cannot begin a new
// scene behind it. gsSeqTaskCreate opens the sequencer again, and so does
// gsSeqReopen.
void gsSeqClose();
void gsSeqReopen();
