/*
 * Keeps one in-memory entry for each player; the counter calls reach it by pad index, the
 * cleared-kinds calls by player index.
 */
#include "shell/gsUserStandIn.h"

#include <algorithm>

#include "framework/kyPad.h"
#include "platform/plCallLog.h"

namespace {

struct UserStandIn {
  int counter;
  uint16_t clearedKinds;
};
UserStandIn gUsers[2];

// The main pad is compared first, so when both indices are -1 the main player's entry answers for
// pad -1.
UserStandIn* userOfPad(int pad) {
  if (pad == gsMainPadIndex) return &gUsers[0];
  if (pad == gsSubPadIndex) return &gUsers[1];
  return nullptr;
}

}  // namespace

void gsUserResetAll() {
  plCallLog("gsUserResetAll");
  gUsers[0] = {};
  gUsers[1] = {};
}

int gsUserCounter(int pad) {
  const UserStandIn* u = userOfPad(pad);
  return u ? u->counter : 0;
}

void gsUserSetCounter(int pad, int n) {
  if (UserStandIn* u = userOfPad(pad)) u->counter = std::clamp(n, 0, kGsUserCounterMax);
}

uint16_t gsUserClearedKinds(int player) {
  return player == 0 || player == 1 ? gUsers[player].clearedKinds : 0;
}

void gsUserSetClearedKinds(int player, uint16_t mask) {
  if (player == 0 || player == 1) gUsers[player].clearedKinds = mask;
}
