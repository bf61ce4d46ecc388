// What online play gives the HUD: the session members' names in the players'
// order and the values both peers share. The stage lockstep fills both: the
// names from the session while it runs, the shared values when the peers'
// act results are merged.
#pragma once
#include <cstdint>

#include "game/manager/base/gmGameHooks.h"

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
// Each player slot's member by the slot's stage-start pad: a local pad is
// this machine's member (ownIndex), no local pad the peer's; without a
// session in game with two members both records are empty.
void gmNetMembersFromSession(int32_t ownIndex);
void gmNetMembersClear();
// The merged act results (time, rings, score) as the HUD shows them, in the
// bounds the act results keep.
void gmNetSharedSet(uint32_t time, uint32_t rings, uint32_t score);
// What the member-name slot gives a player without a member.
inline constexpr const char* kGmNetNoMember = "ERROR";
// The member-name and shared-value slots of the game manager's hooks.
void gmNetMemberGameHooksFill(GM_GAME_HOOKS* hooks);
