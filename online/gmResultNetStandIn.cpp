/*
 * Passes the continue vote's values between a host view and a guest view in memory, and plays a
 * selection window whose outcome comes from dmSelWinScript. The hooks pick the view by the
 * lockstep's host flag and make a new window on request.
 */
#include "online/gmResultNetStandIn.h"

#include <cstring>

#include "game/manager/gmGameHooks.h"
#include "online/gmNetLockstep.h"
#include "online/gmNetProgress.h"

gm::CResultNetPair gmResultNetPair;
DM_SEL_WIN_SCRIPT dmSelWinScript{-1, 36, 0};

namespace gm {

CResultNetPair::CResultNetPair() {
  host_.pair_ = guest_.pair_ = this;
  host_.host_ = true;
}

void CResultNetPair::CSide::ResetResultValues() {
  guestSet = finalSet = false;
  ++resets;
}

void CResultNetPair::CSide::SetGuestValue(const uint8_t value[8]) {
  for (CSide* s : {&pair_->host_, &pair_->guest_}) {
    // A view keeps its value until its own reset. If only the host side resets, the next value
    // reaches the host's view and the guest's keeps the old one.
    if (s->guestSet) continue;  // once
    std::memcpy(s->guest, value, 8);
    s->guestSet = true;
  }
}

void CResultNetPair::CSide::SetFinalValue(const uint8_t value[8]) {
  for (CSide* s : {&pair_->host_, &pair_->guest_}) {
    if (s->finalSet) continue;  // once
    std::memcpy(s->final, value, 8);
    s->finalSet = true;
  }
}

bool CResultNetPair::CSide::AnyDeclined() {
  // A nonzero first byte declines. The set flags are tested first because a reset leaves the old
  // bytes in the buffers.
  return (guestSet && guest[0]) || (finalSet && final[0]);
}

}  // namespace gm

void dmSelWin::Open(const GM_SEL_WIN_SETTINGS& settings) {
  settings_ = settings;
  open_ = true;
  frames_ = 0;
  selected_ = 36;
  cancelled_ = 0;
}

void dmSelWin::Update() {
  if (!open_) return;
  // With frames at 3 the third Update closes the window; 0 closes it on the first, and a negative
  // value leaves it open.
  if (dmSelWinScript.frames < 0 || ++frames_ < dmSelWinScript.frames) return;
  selected_ = dmSelWinScript.stage;
  cancelled_ = dmSelWinScript.cancel;
  open_ = false;
}

void dmSelWin::Release() { open_ = false; }

void aoResultGameHooksFill(GM_GAME_HOOKS* h) {
  h->netResultQuery = []() -> gm::CResultNetQuery* {
    gmNetLockstep* l = gmNetGet();
    return l ? &gmResultNetPair.Side(l->host != 0) : nullptr;
  };
  h->selWinNew = []() -> gm::CResultSelWin* { return new dmSelWin(); };
  h->netProgressIsOpen = gmNetProgressIsOpen;
  h->netProgressIsCleared = gmNetProgressIsCleared;
  h->netPeerSpecialChance = gmNetStageSelectable;
}
