// Stand-in for the stage's online lockstep object, as much of it as the
// play-input queries use: it exists or not, and it answers whether this
// peer hosts the session; and for the two exchanged co-op progress records,
// as much of them as the stage start reads. Online play built later replaces
// this file; the lockstep then also fills the play-input records each frame,
// and the progress records are built from the save records and exchanged.
#pragma once
#include <cstdint>

#include "game/manager/gmGameHooks.h"
#include "shell/gsPlayInput.h"

// One player's progress as the two co-op peers exchange it (24 bytes on the
// wire).
struct GM_NET_PROGRESS {
  uint32_t openMask;     // bit n: stage n open
  uint32_t clearedMask;  // bit n: stage n cleared
  uint32_t markedMask;
  uint8_t entryStage[7];  // per special stage, the stage it is entered from (36 none)
  uint8_t specialCleared;  // bit k: special stage 18 + k cleared
  uint32_t flags;          // the save record's event flags 0 to 27
};
static_assert(sizeof(GM_NET_PROGRESS) == 24);

// Slot 0 the own record, slot 1 the peer's (offline both hold the main
// player's). gmNetProgressReset gives both the start contents: stage 0 open,
// nothing cleared, no entries.
extern GM_NET_PROGRESS gmNetProgress[2];
void gmNetProgressReset();
// 1 when both records show all seven special stages cleared.
int gmNetAllSpecialClear();
// 1 when save flag n (0 to 31) is set in both records' flag words; 0 for
// any other n.
int gmNetFlagBoth(int n);
// Sets save flag n (0 to 31) in both records' flag words; nothing for any
// other n.
void gmNetFlagSetBoth(int n);

namespace gm {

// The stage lockstep. Until the peer-to-peer layer exists it is an
// in-process pair whose other peer mirrors this one: an exchange completes
// at once with the peer offering what this side offered, each frame both
// peers' inputs are this side's input, and the merged result values are
// this side's own.
class CNetLockstep final : public gs::CNetQuery {
 public:
  int IsHost() const override { return host; }
  int32_t host = 0;  // 1 when this peer hosts the session
  GM_NET_LINK link{};
};

}  // namespace gm

// The stage's lockstep object; null while there is none.
extern gm::CNetLockstep* gmNetLockstep;
// Makes the lockstep object when there is none; returns it.
gm::CNetLockstep* gmNetEnsure();
// Deletes it when it exists (the end of an online stage, and tests).
void gmNetLockstepDelete();
// The first special stage (18 to 24) whose clear bit is missing from at
// least one of the two progress records; 18 when both hold all seven.
int32_t gmNetNextSpecialStage();
// One frame of the pair: the input given for sending is delivered to both
// peers (the stage's lockstep task does this at its priority).
void gmNetPairStep();

// Fills online play's slots of the game manager's hooks.
void aoGameHooksFill(GM_GAME_HOOKS* hooks);
