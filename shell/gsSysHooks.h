// What system initialisation, the system teardown, the two small shell
// services, the stage start and the play-input queries need of the
// subsystems above the shell: the 2D layout kit, online play, the game and
// the special stage.
// Those subsystems fill their slots of one table at start-up
// (dmSysHooksFill, aoSysHooksFill, gmSysHooksFill, ssSysHooksFill) and the program
// installs it with gsSysSetHooks. A null slot does nothing (or answers as
// noted), so the shell runs on its own in tests.
#pragma once
#include <cstdint>

#include "framework/kyArchive.h"

namespace gs {
class CNetQuery;  // shell/gsPlayInput.h
}
struct GS_STAGE_GLOBALS;  // shell/gsStageStart.h

// Words of the game that the shell clears at fixed points. Their meaning
// belongs to the game and the front end; the shell only clears them.
enum GS_GAME_WORD : int {
  kGsWordPlayerCount,   // cleared when "gsInit" is created
  kGsWordPlayerMark0,   // player 0's pending event mark (gsCountPlayerEvent)
  kGsWordPlayerMark1,   // player 1's pending event mark
  kGsWordInitFlag,      // the game flag cleared by the first init step
  kGsWordInitStep5,     // cleared by init step 5
  kGsWordInitStep6,     // cleared by init step 6
  kGsWordTermCounter,   // the game counter the teardown clears
  kGsWordTermGlobal,    // the global the teardown clears after the save service
  kGsGameWordCount
};

struct GS_SYS_HOOKS {
  // --- 2D layout kit ---
  // Clears the layout player's two per-run globals.
  void (*layoutClearGlobals)();
  // Makes the layout player's pools (item, node, pair and level counts);
  // nothing while they exist.
  void (*layoutPoolsCreate)(int items, int nodes, int pairs, int levels);
  // Frees the pools; nothing when there are none.
  void (*layoutPoolsFree)();
  // Relocation function of "KYA" layout files; null: the tag is not registered.
  KY_DATA_RELOCATE_FN layoutRelocate;
  // Starts (or restarts) the screen fade: pause level, mode, the colour it
  // starts from and the one it ends at (0-255 each), its length in frames.
  void (*fadeSet)(int pauseLevel, int mode, int r0, int g0, int b0, int a0, int r1, int g1, int b1, int a1,
                  float frames);
  // The fixed loading screen's resource: made once (null when it cannot be
  // made), one load step per frame until its ready test holds. A null
  // fixLoadIsReady counts as ready.
  void* (*fixLoadCreate)();
  void (*fixLoadStep)(void* resource);
  int (*fixLoadIsReady)(void* resource);
  // The notice object: forgotten by system initialisation, deleted (when it
  // exists) by the teardown.
  void (*noticeForget)();
  void (*noticeDelete)();
  // The kit's part of the teardown: what it keeps for the whole run (the
  // fixed loading screen's resource, the screen fade) goes, so that a later
  // start-up in the same process makes them anew.
  void (*kitTerm)();

  // --- the front end ---
  // The front end's part of the teardown: its screens' records kept across
  // scenes (the title's and the main menu's) are forgotten; their tasks and memory go with
  // the task pool and the heap.
  void (*frontTerm)();

  // --- online play ---
  // Creates the lobby invitation listener; the teardown deletes it when it exists.
  void (*inviteListenerCreate)();
  void (*inviteListenerDelete)();
  // The achievement client: exists?, create, start (running flag, callback
  // and state words), stop and delete when it exists. Null trophyExists: none.
  int (*trophyExists)();
  void (*trophyCreate)();
  void (*trophyStart)();
  void (*trophyDelete)();
  // Deletes the online state, input and message channels; harmless when none.
  void (*syncDropChannels)();
  // Delete the sync manager and the lobby session when they exist.
  void (*syncManagerDelete)();
  void (*lobbySessionDelete)();
  // The online query of the stage's online lockstep, which is made when
  // there is none (gmNetEnsure); null slot: no lockstep, never the host.
  gs::CNetQuery* (*netEnsure)();
  // The same when the stage's lockstep exists, else null (nothing is made).
  gs::CNetQuery* (*netStageQuery)();
  // 1 when both exchanged co-op progress records show all seven special
  // stages cleared (gmNetAllSpecialClear); null: 0.
  int (*netAllSpecialClear)();
  // The open-stage mask (bit n: stage n open) of exchanged progress record
  // 0 (own) or 1 (peer); null: only stage 0 open.
  uint32_t (*netOpenMask)(int slot);

  // --- the game ---
  // Clears one of the game's words above.
  void (*clearWord)(GS_GAME_WORD word);
  // Player 0's or 1's pending event mark; null: never set.
  int (*playerEventMark)(int player);
  // The current stage number; null: -1 (no stage).
  int (*stageNo)();
  // The stage's player value (a pad index); null: -1.
  int (*stagePlayerPad)();
  // The flag word of the lead player's object; null: 0 (no player).
  uint32_t (*leadPlayerFlags)();
  // The game flag word (gmGameFlags); null: 0 (offline, no special stage).
  uint32_t (*gameFlags)();
  // Stores a stage start's globals: gmStageNo, the act number, play mode and
  // value, the two player values, the online-play flag, the whole game flag
  // word and the two campaign values. Null: nothing is stored.
  void (*stageStartStore)(const GS_STAGE_GLOBALS& globals);
  // Stores the lives a new game starts with (gmStartLives). Null: nothing.
  void (*startLivesStore)(int32_t lives);
  // Takes the main player's save into both play-progress records (opened
  // and cleared stages, event flags) as the main menu does before a game;
  // the --stage boot's start. Null: nothing.
  void (*netProgressResetLocal)();
  // How many stages have started since the program began; null: 0.
  uint32_t (*stageStartCount)();
  // One step of the game's part of closing the program, run once per frame
  // while the render thread still runs: ends what a stage has running and
  // unloads it over the frames that takes. 1 once nothing is left; null: 1.
  int (*closeStep)();

  // --- the special stage ---
  // The online query embedded in the special stage's lockstep object when
  // that object exists, else null.
  gs::CNetQuery* (*netSpecialQuery)();
};

// Copies the table; null slots keep their defaults.
void gsSysSetHooks(const GS_SYS_HOOKS& hooks);
// The installed table (all null before gsSysSetHooks).
const GS_SYS_HOOKS& gsSysHooks();
