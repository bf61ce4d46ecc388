#include "online/gmNetMember.h"

GM_NET_MEMBER gmNetMembers[2] = {};
GM_NET_SHARED gmNetShared = {};

GM_NET_MEMBER* gmNetMemberRecord(int32_t player) {
  if (player < 0 || player > 1 || !gmNetMembers[player].present) return nullptr;
  return &gmNetMembers[player];
}

void gmNetMemberGameHooksFill(GM_GAME_HOOKS* hooks) {
  hooks->netMemberName = [](int32_t player) -> const char* {
    const GM_NET_MEMBER* m = gmNetMemberRecord(player);
    return m ? m->name : nullptr;
  };
  hooks->netShared = []() -> const GM_NET_SHARED* { return &gmNetShared; };
}
