// Stand-in for the stage's online lockstep object, as much of it as the
// play-input queries use: it exists or not, and it answers whether this
// peer hosts the session; and for the two exchanged co-op progress records,
// as much of them as the stage start reads. Online play built later replaces
// this file; the lockstep then also fills the play-input records each frame,
// and the progress records are built from the save records and exchanged.
#pragma once
#include <cstdint>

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

class CNetLockstep final : public gs::CNetQuery {
 public:
  int IsHost() const override { return host; }
  int32_t host = 0;  // 1 when this peer hosts the session
};

}  // namespace gm

// The stage's lockstep object; null while there is none.
extern gm::CNetLockstep* gmNetLockstep;
// Makes the lockstep object when there is none; returns it.
gm::CNetLockstep* gmNetEnsure();
// Deletes it when it exists (the end of an online stage, and tests).
void gmNetLockstepDelete();
