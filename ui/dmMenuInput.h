// Small routines every front-end menu uses: reading the menu buttons of
// whichever player drives the menu, a program that runs a chain of
// sub-programs and calls a function when the chain ends, and operations on
// clip sets (three layout clips played together).
//
// Game thread only.
#pragma once
#include <cstdint>

#include "ui/dmTexHolder.h"

struct DM_LAYOUT_CLIP;
struct DM_CLIP_LIST;

// --- menu input -------------------------------------------------------------------

// What a menu hands to the pad queries: while active is 0 the menu ignores
// input. Menus embed one and switch it.
struct DM_MENU_INPUT {
  int32_t active;
};

// 0 when the input is null or inactive; else the pressed buttons of the main
// player's pad when there is a main player and something is pressed there;
// else those of the sub player's pad (0 without a sub player).
uint16_t dmMenuPadPressed(const DM_MENU_INPUT* input);
// The same choice of player on the auto-repeat buttons ORed with the
// auto-repeat stick directions.
uint16_t dmMenuPadRepeat(const DM_MENU_INPUT* input);

// --- clip sets ----------------------------------------------------------------------

// Three clips played together (any may be null): menus keep one set per
// animation of an element (enter, leave, back, forward, ...).
struct DM_CLIP_SET {
  DM_LAYOUT_CLIP* clip[3];
};

// All three null.
void dmClipSetInit(DM_CLIP_SET* set);
// The three clips; each non-null one gets releaseWhenDone.
void dmClipSetBind(DM_CLIP_SET* set, DM_LAYOUT_CLIP* a, DM_LAYOUT_CLIP* b, DM_LAYOUT_CLIP* c, int releaseWhenDone);
// Advances each non-null clip by dt.
void dmClipSetAdvance(DM_CLIP_SET* set, float dt);
// Each non-null clip: time 0 and its instance destroyed; the clips stay active.
void dmClipSetRelease(DM_CLIP_SET* set);
// Appends each clip of the set that is non-null, active and not in the list
// yet (also when two sets share a clip).
void dmClipSetCollect(DM_CLIP_LIST* list, const DM_CLIP_SET* set);
// 1 when each clip of the set has finished playing; a null clip counts as
// finished.
int dmClipTrioDone(const DM_CLIP_SET* set);

// --- chain program --------------------------------------------------------------------

class dmChainProgram;

inline constexpr uint16_t kDmChainProgramPriority = 8192;

// An idle chain program (task priority 8192) with an empty slot, the two
// caller words (kept, not interpreted) and the completion function (may be
// null). Null when it cannot be made.
dmChainProgram* dmChainProgramNew(uint32_t word1, uint32_t word2, void (*onDone)());
// Starts the chain: the sub-program the slot held is deleted, first is held
// and entered. Each frame the held sub-program gets its frame operation and
// its step; when the slot is empty afterwards the program idles and calls
// onDone once. It can be started again.
void dmChainProgramStart(dmChainProgram* program, dmSubProgram* first);
// The sub-program held now (null: none).
dmSubProgram* dmChainProgramHeld(const dmChainProgram* program);
// 1 while a chain runs.
int dmChainProgramRunning(const dmChainProgram* program);
// The two caller words (which 0 or 1).
uint32_t dmChainProgramWord(const dmChainProgram* program, int which);
// Deletes the held sub-program, ends the task and frees the program.
void dmChainProgramDelete(dmChainProgram* program);
