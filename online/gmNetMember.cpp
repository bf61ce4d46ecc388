#include "online/gmNetMember.h"

#include <algorithm>
#include <cstring>

#include "framework/kyPad.h"
#include "game/manager/base/gmGameGlobals.h"
#include "online/net/aoLobbySession.h"
#include "online/net/aoSession.h"
#include "shell/gsSaveData.h"

GM_NET_MEMBER gmNetMembers[2] = {};
GM_NET_SHARED gmNetShared = {};

namespace {
constexpr uint32_t kNetRingsMax = 999;
constexpr uint32_t kNetTimeMax = 36000;  // the time-over result
}  // namespace

GM_NET_MEMBER* gmNetMemberRecord(int32_t player) {
  if (player < 0 || player > 1 || !gmNetMembers[player].present) return nullptr;
  return &gmNetMembers[player];
}

void gmNetMembersClear() {
  for (GM_NET_MEMBER& m : gmNetMembers) m = GM_NET_MEMBER{};
}

void gmNetMembersFromSession(int32_t ownIndex) {
  const aoLobbySession* s = aoSessionGet();
  if (!s || !aoSessionInGame() || s->MemberCount() != 2 || ownIndex < 0 || ownIndex > 1) {
    gmNetMembersClear();
    return;
  }
  for (int32_t player = 0; player < 2; ++player) {
    // The slot this machine's pad plays is the own member's, the other the
    // peer's: the host may play either slot.
    const int16_t pad = gmStartValue[player];
    const bool local = pad >= 0 && pad < kKyPadCount;
    const AO_LOBBY_MEMBER& m = s->Member(local ? ownIndex : 1 - ownIndex);
    GM_NET_MEMBER& out = gmNetMembers[player];
    out.present = 1;
    std::memcpy(out.name, m.name, kGmNetNameChars);
  }
}

void gmNetSharedSet(uint32_t time, uint32_t rings, uint32_t score) {
  gmNetShared.time = static_cast<int32_t>(std::min(time, kNetTimeMax));
  gmNetShared.rings = static_cast<int32_t>(std::min(rings, kNetRingsMax));
  gmNetShared.score = std::min(score, kGsScoreMax);
}

void gmNetMemberGameHooksFill(GM_GAME_HOOKS* hooks) {
  // A player without a member (no session in game) reads "ERROR", as the
  // plates show it; the HUD asks only in online play.
  hooks->netMemberName = [](int32_t player) -> const char* {
    const GM_NET_MEMBER* m = gmNetMemberRecord(player);
    return m ? m->name : kGmNetNoMember;
  };
  hooks->netShared = []() -> const GM_NET_SHARED* { return &gmNetShared; };
}
