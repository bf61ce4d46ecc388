// Stand-in for the stage's online lockstep object, as much of it as the
// play-input queries use: it exists or not, and it answers whether this
// peer hosts the session. Online play built later replaces this file; the
// lockstep then also fills the play-input records each frame.
#pragma once
#include <cstdint>

#include "shell/gsPlayInput.h"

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
