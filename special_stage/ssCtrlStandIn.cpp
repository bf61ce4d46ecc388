/*
 * Keeps one control record whose state the result screens switch; each switch goes through the
 * same helper, which restarts the frame counter and logs the new state.
 */
#include "special_stage/ssCtrlStandIn.h"

#include <string>

#include "game/manager/gmGameHooks.h"
#include "platform/plCallLog.h"

SS_CTRL ssCtrl{kSsCtrlNormal, -1, 0, 1};

namespace {

void ssCtrlEnter(int32_t state) {
  ssCtrl.state = state;
  ssCtrl.frame = -1;
  plCallLog("ssCtrl " + std::to_string(state));
}

}  // namespace

void ssCtrlResultPause() { ssCtrlEnter(kSsCtrlResultPause); }

void ssCtrlRetry() {
  ssCtrlEnter(kSsCtrlRetry);
  ssCtrl.retryDone = 1;
}

void ssCtrlNormal() {
  ssCtrlEnter(kSsCtrlNormal);
  ssCtrl.retryDone = 0;
}

// The done byte counts only in the retry state: a result pause entered after a retry leaves it at
// 1, yet the answer is 0.
int ssCtrlRetryDone() { return ssCtrl.state == kSsCtrlRetry && ssCtrl.retryDone ? 1 : 0; }

void ssCtrlGameHooksFill(GM_GAME_HOOKS* h) {
  h->ssCtrlResultPause = ssCtrlResultPause;
  h->ssCtrlRetry = ssCtrlRetry;
  h->ssCtrlNormal = ssCtrlNormal;
  h->ssCtrlRetryDone = ssCtrlRetryDone;
}
