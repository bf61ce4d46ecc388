// What online play gives the HUD: the session members' names and the values
// both peers share. The session layer built later fills these; until then
// the records hold what a test or the stand-in session writes.
#pragma once
#include <cstdint>

#include "game/manager/gmGameHooks.h"

inline constexpr int kGmNetNameChars = 16;

// A session member as the HUD reads it: the name (16 characters, ended by a
// 0 only when shorter) and whether the member exists.
struct GM_NET_MEMBER {
  int32_t present;
  char name[kGmNetNameChars];
};
extern GM_NET_MEMBER gmNetMembers[2];
extern GM_NET_SHARED gmNetShared;

// The member record of player 0 or 1, null when there is none.
GM_NET_MEMBER* gmNetMemberRecord(int32_t player);
// The member-name and shared-value slots of the game manager's hooks.
void gmNetMemberGameHooksFill(GM_GAME_HOOKS* hooks);
