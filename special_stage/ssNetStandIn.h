// Stand-in for the special stage's online lockstep object, as much of it as
// the play-input queries use: made on first use, with an embedded online
// query that answers whether this peer hosts the session. The special stage
// built later replaces this file.
#pragma once
#include <cstdint>

#include "shell/gsPlayInput.h"

struct GS_SYS_HOOKS;

namespace ss {

class CNetLockstep {
 public:
  class CQuery final : public gs::CNetQuery {
   public:
    int IsHost() const override { return host; }
    int32_t host = 0;  // 1 when this peer hosts the session
  };
  CQuery query;
};

}  // namespace ss

// The special stage's lockstep object, made on first use.
ss::CNetLockstep* ssNetGetInstance();
// 1 while the object exists.
int ssNetInstanceExists();
// Deletes the object when it exists (the end of a special stage, and tests).
void ssNetInstanceDelete();

// Fills the special stage's slots of the shell's system hooks.
void ssSysHooksFill(GS_SYS_HOOKS* hooks);

// The special stage's resource build as the fixed loading screen sees it:
// its start parameters (stage index 0-6, 1 when the play mode is 1, player
// mode), written before the build starts, and its state (two pending
// counters and a ready flag).
struct SS_READY_STATE {
  int32_t pending[2];
  int32_t ready;
};
extern int32_t ssStartParams[3];
extern SS_READY_STATE ssReadyState;
// Starts the build list. The stand-in has nothing to build: the state
// reports ready at once (a call-log line "ssReadyStart(index,flag,mode)").
void ssReadyStart();

struct GM_GAME_HOOKS;
// Fills the special stage's slots of the game manager's hooks: its set-up,
// its players (plain objects until the special stage is built) and the
// course controller's start and release, each written to the call log.
void ssGameHooksFill(GM_GAME_HOOKS* hooks);

struct DM_KIT_HOOKS;
// Fills the special stage's slots of the layout kit's hooks.
void ssKitHooksFill(DM_KIT_HOOKS* hooks);
