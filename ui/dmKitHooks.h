// What the 2D layout, menu and scene-object kit needs of the subsystems above
// it: the game manager's globals that the small scenes of the sequence read
// and write, the front end's world map, title sound and played-stage flags,
// the cut-scene scripting's manager, online play's lobby flags and exchanged
// progress records, and the special stage's build.
// Those subsystems fill their slots of one table at start-up
// (gmKitHooksFill, ssKitHooksFill, erKitHooksFill, dmFrontKitHooksFill,
// aoKitHooksFill) and the program installs it with dmKitSetHooks. A null
// slot does nothing (or answers as noted), so the kit runs on its own in
// tests. What the shell already reaches through GS_SYS_HOOKS (the game flag
// word, the stage number, the open-stage masks) is read from there.
#pragma once
#include <cstdint>

struct GS_STAGE_GLOBALS;  // shell/gsStageStart.h

struct DM_KIT_HOOKS {
  // --- the game manager ---
  // The small scenes between stages (announce, save, next stage):
  // The stage globals the last stage start stored (gsApplyStageStart) as they
  // are now: act number (-1 none), play mode and value, the two player
  // values, the online-play flag; stage number and flag word too, though the
  // kit reads those through GS_SYS_HOOKS. Null: the out record is left as is.
  void (*stageGlobalsGet)(GS_STAGE_GLOBALS* out);
  // Writes gmStageNo. Null: nothing.
  void (*stageNoSet)(int stage);
  // Writes the whole game flag word gmGameFlags. Null: nothing.
  void (*gameFlagsSet)(uint32_t flags);
  // gmGameFlagsReset: the flag word and per-game counters for a new game. Null: nothing.
  void (*gameFlagsReset)();
  // gmNextStageWord, the 16-bit next stage chosen at the online co-op
  // result screen. Null: 0xFFFF (none).
  uint16_t (*nextStageWord)();

  // --- the special stage ---

  // --- cut-scene scripting ---
  // The next-stage scene (cut-scene exits):
  // gmScriptManagerGet: makes the script manager when there is none. Null: nothing.
  void (*scriptManagerGet)();
  // Writes gmCutsceneNo, the cut-scene the cut-scene mode plays. Null: nothing.
  void (*cutsceneNoSet)(int32_t number);

  // --- the front end ---
  // The save scene and the next-stage scene:
  // dmWorldMapStart: the world map after the save scene (online play:
  // sequence entry 16 instead). Null: nothing.
  void (*worldMapStart)();
  // gmPlayedStages: the played flag of a stage number; the getter answers 0
  // for a stage outside the table, the setter ignores it. Null: 0 / nothing.
  int (*playedStage)(int stage);
  void (*playedStageSet)(int stage);

  // --- online play ---
  // The announce and the next-stage scene:
  // aoMatchingActive: non-zero while the lobby's matching system runs. Null: 0.
  int (*matchingActive)();
  // The pending flag of aoInviteListener: non-zero while a lobby join
  // request waits (0 without a listener). Null: 0.
  int (*invitePending)();
  // aoOnlineSide: set when an online stage was started from the lobby. Null: 0.
  int (*onlineSide)();
  // gmNetFlagBoth: 1 when save flag n is set in both exchanged progress
  // records. Null: 0.
  int (*netFlagBoth)(int n);
  // Sets save flag n in both exchanged progress records' flag words. Null: nothing.
  void (*netFlagSet)(int n);
  // The cleared-stage mask (bit n: stage n cleared) of exchanged progress
  // record 0 (own) or 1 (peer). Null: 0 (nothing cleared).
  uint32_t (*netClearedMask)(int slot);
};

// Copies the table; null slots keep their defaults.
void dmKitSetHooks(const DM_KIT_HOOKS& hooks);
// The installed table (all null before dmKitSetHooks).
const DM_KIT_HOOKS& dmKitHooks();
