// Stand-ins for the lobby program's matching and online-side flags, which
// the lobby program built later replaces.
#pragma once
#include <cstdint>

// Non-zero while the multiplayer lobby's matching system runs.
extern int32_t aoMatchingActive;
// Set when an online stage is started from the lobby.
extern int32_t aoOnlineSide;
