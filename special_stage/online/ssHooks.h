// What the special stage needs of the folders above it (online play), in one
// table: online play fills its slots (aoSsHooksFill) and the program installs
// the table with ssHooksSet. A null slot answers as offline play would.
//
// Calls that an existing table already reaches go there instead: the join
// request (DM_KIT_HOOKS::invitePending), the popup's create, open and tests
// (GM_STAGE_HOOKS::netPopup...), its message and the lobby leave
// (GM_GAME_HOOKS::netPopup..., netLobbyLeave); the logged-on query is the
// platform's (plOnlineLoggedOn).
#pragma once
#include <cstdint>

namespace ss {
class CNetLockstep;
}

struct SS_HOOKS {
  // --- the online session ---
  // The online mode word: 3 at start, 0 after a broken session, 1 after a
  // session was given up; 2 or more allow online play. Null: 3.
  int32_t (*onlineMode)();
  // Writes the online mode word. Null: nothing.
  void (*onlineModeSet)(int32_t mode);
  // 1 while a lobby session is up. Null: 0.
  int (*sessionActive)();
  // The lockstep's resting channel after a lost session: every channel
  // dropped, a message channel of 32 bytes with a side capacity of 32
  // opened. Null: nothing.
  void (*syncRestartChannel)();
  // Makes the working lockstep object of the current session (it is lost
  // from the start without a two-member session in game). Null: the base
  // object, lost from the start.
  ss::CNetLockstep* (*netLockstepCreate)();
  // The name of session member n: null below online mode 2 or without a
  // session in game; "ERROR" for a member the session does not have. Null: null.
  const char* (*netMemberName)(int32_t member);

  // --- the online popup ---
  // 1 while the popup exists and runs its two-choice message state with its
  // plain message record. Null: 0.
  int (*popupInMessage)();
  // Sets the popup's close-request byte (its message state then closes the
  // box). Null: nothing.
  void (*popupCloseRequestSet)();
  // The popup's leave-chosen byte: 1 when its box finished on the leave
  // choice. Null: 0.
  int (*popupLeaveChosen)();

  // --- the ranking menu ---
  // The menu's two build steps and their polls (left the step and its
  // resource set ready), its release step and poll. Null: nothing / done.
  void (*rankMenuBuild1)();
  int (*rankMenuIsBuilt1)();
  void (*rankMenuBuild2)();
  int (*rankMenuIsBuilt2)();
  void (*rankMenuRelease)();
  int (*rankMenuIsReleased)();
  // dmRankMenuReleaseAll: the menu fetched (made when absent), every
  // resource released and the menu deleted. Null: nothing.
  void (*rankMenuReleaseAll)();

  // --- help and options, opened from the pause ---
  // dmHelpOptCanOpen: 1 when no help-and-options visit runs and the
  // preloader holds nothing. Null: 1.
  int (*helpOptCanOpen)();
  // dmHelpOptChain: the visit's chain program, null while none runs. Null:
  // none runs.
  const void* (*helpOptChain)();
};

// Copies the table; null slots keep their defaults.
void ssHooksSet(const SS_HOOKS& hooks);
// The installed table (all null before ssHooksSet).
const SS_HOOKS& ssHooks();

// The slots with their defaults applied.
int32_t ssOnlineMode();
int ssSessionActive();
