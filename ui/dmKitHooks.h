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

struct DM_PRELOAD_KIND;  // ui/dmPreload.h
struct GS_STAGE_GLOBALS;  // shell/gsStageStart.h

struct DM_KIT_HOOKS {
  // --- the game manager ---
  // [loading screen] The load-finished flag the stage loader sets once the
  // stage's files are loaded (gmLoadFinished); null: 1, loading never waits.
  int (*loadFinished)();
  // [loading screen] Stores the load-finished flag; null: nothing.
  void (*loadFinishedSet)(int value);
  // [small scenes, fixed loading screen] The stage globals the last stage
  // start stored (gsApplyStageStart) as they are now: act number (-1 none),
  // play mode (gmPlayMode) and value, the two player values, the online-play
  // flag (gmOnlinePlay, 1 in online play); stage number and flag word too,
  // though the kit reads those through GS_SYS_HOOKS. Null: the out record is
  // left as is.
  void (*stageGlobalsGet)(GS_STAGE_GLOBALS* out);
  // [small scenes] Writes gmStageNo. Null: nothing.
  void (*stageNoSet)(int stage);
  // [small scenes] Writes the whole game flag word gmGameFlags. Null: nothing.
  void (*gameFlagsSet)(uint32_t flags);
  // [small scenes] gmGameFlagsReset: the flag word and per-game counters for
  // a new game. Null: nothing.
  void (*gameFlagsReset)();
  // [small scenes] gmNextStageWord, the 16-bit next stage chosen at the
  // online co-op result screen. Null: 0xFFFF (none).
  uint16_t (*nextStageWord)();

  // --- the special stage ---
  // [fixed loading screen] Stores the build's start parameters (ssStartParams:
  // stage index 0-6, 1 when the play mode is 1, player mode 0 offline, 2
  // online co-op, 1 other online play) and starts the build list
  // (ssReadyStart); null: nothing.
  void (*ssReadyStart)(int32_t stageIndex, int32_t playModeOne, int32_t playerMode);
  // [fixed loading screen] 1 when the build reports ready (neither the build
  // nor the release list exists and ssReadyBuilt is set); null: 1.
  int (*ssReadyIsReady)();

  // --- cut-scene scripting ---
  // [small scenes] gmScriptManagerGet: makes the script manager when there
  // is none. Null: nothing.
  void (*scriptManagerGet)();
  // [small scenes] Writes gmScriptEventNo, the cut-scene event the cut-scene
  // mode plays. Null: nothing.
  void (*cutsceneNoSet)(int32_t number);

  // --- the front end ---
  // [preloader] Starts loading the title sound's bank unless loaded
  // (dmTitleSoundLoad); null: nothing, and preloader kind 3 has no descriptor.
  void (*titleSoundLoad)();
  // [preloader] 1 when the title sound holder exists and reports loaded; null: 0.
  int (*titleSoundReady)();
  // [preloader] Stops the title sound holder and deletes it once it can be released; null: nothing.
  void (*titleSoundRelease)();
  // [preloader] 1 when no title sound holder exists; null: 1.
  int (*titleSoundGone)();
  // [preloader] Fills the functions of a front-end screen's kind (6 to 18)
  // and returns 1; null or 0: the kind has no descriptor.
  int (*preloadDescribe)(int kind, DM_PRELOAD_KIND* out);
  // [small scenes] dmWorldMapStart: the world map after the save scene
  // (online play: sequence entry 16 instead). Null: nothing.
  void (*worldMapStart)();
  // [small scenes] gmPlayedStages: the played flag of a stage number; the
  // getter answers 0 for a stage outside the table, the setter ignores it.
  // Null: 0 / nothing.
  int (*playedStage)(int stage);
  void (*playedStageSet)(int stage);

  // --- online play ---
  // [small scenes] aoMatchingActive: non-zero while the lobby's matching
  // system runs. Null: 0.
  int (*matchingActive)();
  // [small scenes] The pending flag of aoInviteListener: non-zero while a
  // lobby join request waits (0 without a listener). Null: 0.
  int (*invitePending)();
  // [small scenes] aoOnlineSide: set when an online stage was started from
  // the lobby. Null: 0.
  int (*onlineSide)();
  // [small scenes] gmNetFlagBoth: 1 when save flag n is set in both
  // exchanged progress records. Null: 0.
  int (*netFlagBoth)(int n);
  // [small scenes] Sets save flag n in both exchanged progress records'
  // flag words. Null: nothing.
  void (*netFlagSet)(int n);
  // [small scenes] The cleared-stage mask (bit n: stage n cleared) of
  // exchanged progress record 0 (own) or 1 (peer). Null: 0 (nothing cleared).
  uint32_t (*netClearedMask)(int slot);
};

// Copies the table; null slots keep their defaults.
void dmKitSetHooks(const DM_KIT_HOOKS& hooks);
// The installed table (all null before dmKitSetHooks).
const DM_KIT_HOOKS& dmKitHooks();
