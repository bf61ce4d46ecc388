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

struct DM_KIT_HOOKS;
// Fills the special stage's slots of the layout kit's hooks.
void ssKitHooksFill(DM_KIT_HOOKS* hooks);
