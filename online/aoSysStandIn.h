// Stand-ins for the online objects that system initialisation creates and
// the system teardown deletes: the lobby invitation listener and the
// achievement client, and the sync channels, sync manager and lobby session
// the teardown drops. Online play built later replaces this file; until
// then the objects are small records and every call writes to the call log.
#pragma once
#include <cstdint>

struct GS_SYS_HOOKS;

// The achievement client's fields that system initialisation and the
// teardown touch.
struct AO_TROPHY {
  int32_t running;      // 1 started, 0 stopped
  void (*callback)();   // its step while running, null when stopped
  int32_t state[3];     // 0 while running; state[2] is -1 after a stop
  int32_t pending;
};

struct AO_INVITE_LISTENER {
  int32_t pending;  // non-zero while a lobby join request waits
};

extern AO_TROPHY* aoTrophy;                   // null when none exists
extern AO_INVITE_LISTENER* aoInviteListener;  // null when none exists

// Non-zero while the multiplayer lobby's matching system runs.
extern int32_t aoMatchingActive;
// Set when an online stage is started from the lobby.
extern int32_t aoOnlineSide;

void aoInviteListenerCreate();
void aoTrophyCreate();
void aoSyncDropChannels();

// Fills online play's slots of the shell's system hooks.
void aoSysHooksFill(GS_SYS_HOOKS* hooks);

struct DM_KIT_HOOKS;
// Fills online play's slots of the layout kit's hooks.
void aoKitHooksFill(DM_KIT_HOOKS* hooks);
