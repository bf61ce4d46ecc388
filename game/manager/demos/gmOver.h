// The game-over manager "GM_OVER_MGR": after the last life (mode 0) or a
// time over (mode 1) it shows the game-over texts of the cockpit overlays,
// plays a short timed sequence, fades out and asks GM_MAIN_POST to end the
// stage (status 0x100). Its two texture lists are a stage client: loaded
// with the stage, released with it.
#pragma once
#include <cstdint>

#include "framework/gsTask.h"
#include "game/objects/gmStageHooks.h"

struct GM_FIX_ELEMENT;

inline constexpr int32_t kGmOverSlots = 12;
inline constexpr uint16_t kGmOverPriority = 18464;
// Element display bits: hidden until shown.
inline constexpr uint32_t kGmOverHidden = 0x1020;

// The stage client: member 1 of each overlay archive and its texture list
// (an overlay that is missing or has no member 1 is skipped).
void gmOverLoad();
int gmOverReady();
void gmOverRelease();
int gmOverReleasePoll();
GM_STAGE_CLIENT gmOverStageClient();
// Overlay n's member archive, null when it was skipped.
void* gmOverMember(int32_t n);

// Creates the task and its elements; mode 0 game over, 1 time over.
void gmOverStart(int32_t mode);
// Ends the task (the teardown).
void gmOverEnd();
GS_TASK_HEAD* gmOverTask();
// Slot s's element (null when the slot is not built).
GM_FIX_ELEMENT* gmOverElement(int32_t slot);
// The step (1 to 6; 0 once stopped) and its counter.
int32_t gmOverStep();
int32_t gmOverCounter();
