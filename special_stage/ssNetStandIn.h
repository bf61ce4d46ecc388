// Stand-ins for the special stage's online lockstep object, as much of it as
// the play-input queries and the build list use: made on first use, with an
// embedded online query that answers whether this peer hosts the session,
// and a scripted start-value exchange and step barrier; and for the in-game
// special stage's slots of the game manager's hooks. The lockstep and the
// in-game special stage built later replace this file.
#pragma once
#include <cstdint>

#include "shell/gsPlayInput.h"
#include "special_stage/ssInput.h"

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

// The lockstep's start-value exchange and step barrier as the build list
// uses them, scripted until the lockstep is built: the start phase runs for
// ssNetScript.startFrames polls, then agrees on the scripted values (or, when
// none are scripted, on the values handed in); the step barrier is reached
// after ssNetScript.stepFrames polls.
struct SS_NET_SCRIPT {
  int32_t startFrames = 1;
  int32_t useAgreed = 0;  // 1: agreed = the values below
  int32_t agreed[4] = {};
  int32_t lost = 0;       // 1: the net query reports the session lost
  int32_t stepFrames = 1;
  // What the build list did, for tests.
  int32_t begun[4] = {};
  int32_t begins = 0;
  int32_t stepsSent = 0;
  // The game loop's side: the round-trip phase runs for rttFrames polls;
  // each frame the peer's confirmed element is `peer` (unless inputWait:
  // no confirmed input this frame); the lockstep is ending, has seen the
  // session's end, or has agreed on the result values as scripted.
  int32_t rttFrames = 1;
  int32_t inputWait = 0;
  SS_NET_INPUT peer{};
  int32_t ending = 0;
  int32_t sawEnd = 0;
  int32_t valuesAgreed = 0;
  // What the loop did, for tests.
  int32_t rttStarts = 0;
  int32_t inputRestarts = 0;
  int32_t endPhases = 0;
  int32_t inputsPut = 0;
  SS_NET_INPUT lastPut{};
};
extern SS_NET_SCRIPT ssNetScript;

// Makes sure the lockstep exists and starts the exchange of four start
// values: stage index, play-mode flag, first-player flag, seed.
void ssNetBeginStartValues(const int32_t values[4]);
// 1 while the start phase runs.
int ssNetStartRunning();
// The agreed values.
void ssNetStartValuesGet(int32_t out[4]);
// 1 when the net query reports the session lost.
int ssNetSessionLost();
// 1 when this peer hosts the session.
int ssNetIsHost();
// Advances the step tag; 1 once every member has reached it.
void ssNetSendStep();
int ssNetAllAtStep();

// The game loop's calls, scripted until the lockstep is built: the
// round-trip phase (started; 1 while it runs), the input restart after it,
// the end phase; whether the lockstep is ending or has seen the session's
// end; whether the result values were agreed (flag set, neither merged count
// -1); whether both confirmed elements of this frame are there; the own
// element handed in and the confirmed one of a member (0 own, 1 peer).
void ssNetPhaseRtt();
int ssNetRttRunning();
void ssNetRestartInput();
void ssNetStartEndPhase();
int ssNetEnding();
int ssNetSawEnd();
int ssNetValuesAgreed();
int ssNetInputReady();
void ssNetInputPut(const SS_NET_INPUT& own);
SS_NET_INPUT ssNetInputConfirmed(int32_t member);

struct GM_GAME_HOOKS;
// Fills the special stage's slots of the game manager's hooks: its set-up,
// its players (plain objects until the special stage is built) and the
// course controller's start and release, each written to the call log.
void ssGameHooksFill(GM_GAME_HOOKS* hooks);
