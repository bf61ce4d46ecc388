#include "online/gmResultNetStandIn.h"

#include <cstring>

#include "game/manager/gmGameHooks.h"
#include "online/gmNetStandIn.h"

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
  if (dmSelWinScript.frames < 0 || ++frames_ < dmSelWinScript.frames) return;
  selected_ = dmSelWinScript.stage;
  cancelled_ = dmSelWinScript.cancel;
  open_ = false;
}

void dmSelWin::Release() { open_ = false; }

namespace {

bool playerStage(int32_t player, int32_t stage) { return player >= 0 && player <= 1 && stage >= 0 && stage < 32; }

bool isBossStage(int32_t s) { return s == 3 || s == 7 || s == 11 || s == 15; }

bool listsEntry(const GM_NET_PROGRESS& p, int32_t stage) {
  for (uint8_t e : p.entryStage) {
    if (e == stage) return true;
  }
  return false;
}

int countBits(uint32_t v) {
  int n = 0;
  for (; v; v &= v - 1) ++n;
  return n;
}

}  // namespace

int gmNetProgressIsOpen(int32_t player, int32_t stage) {
  return playerStage(player, stage) && (gmNetProgress[player].openMask >> stage & 1) ? 1 : 0;
}

int gmNetProgressIsCleared(int32_t player, int32_t stage) {
  return playerStage(player, stage) && (gmNetProgress[player].clearedMask >> stage & 1) ? 1 : 0;
}

int gmNetPeerSpecialChance(int32_t stage) {
  if (stage < 0 || stage > 15 || isBossStage(stage)) return 0;
  const GM_NET_PROGRESS& own = gmNetProgress[0];
  const GM_NET_PROGRESS& peer = gmNetProgress[1];
  if (countBits(own.specialCleared & 0x7Fu) >= 7) return 0;
  return listsEntry(peer, stage) && !listsEntry(own, stage) ? 1 : 0;
}

void aoResultGameHooksFill(GM_GAME_HOOKS* h) {
  h->netResultQuery = []() -> gm::CResultNetQuery* {
    if (!gmNetLockstep) return nullptr;
    return &gmResultNetPair.Side(gmNetLockstep->host != 0);
  };
  h->selWinNew = []() -> gm::CResultSelWin* { return new dmSelWin(); };
  h->netProgressIsOpen = gmNetProgressIsOpen;
  h->netProgressIsCleared = gmNetProgressIsCleared;
  h->netPeerSpecialChance = gmNetPeerSpecialChance;
}
