// Stand-ins for the online objects the system teardown drops that online
// play built later replaces: the sync channels and the sync manager, and the
// lobby program's matching and online-side flags. Every call writes to the
// call log.
#pragma once
#include <cstdint>

// Non-zero while the multiplayer lobby's matching system runs.
extern int32_t aoMatchingActive;
// Set when an online stage is started from the lobby.
extern int32_t aoOnlineSide;

void aoSyncDropChannels();
void aoSyncManagerDelete();
