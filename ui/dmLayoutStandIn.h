// Stand-in for the layout player's pools and its "KYA" relocation, which
// system initialisation and the system teardown use. The 2D layout player
// built later replaces this file; until then the pools are only a mark and
// every call writes to the call log.
#pragma once
#include <cstdint>

// Clears the player's two per-run globals.
void dmLayoutClearGlobals();
// Makes the pools (nothing while they exist).
void dmLayoutPoolsCreate(int items, int nodes, int pairs, int levels);
// Frees the pools (nothing when there are none).
void dmLayoutPoolsFree();
bool dmLayoutPoolsExist();
// "KYA" relocation. Until the layout player exists no layout file can be
// used: blocks are refused (-1), so they stay unmarked and nothing takes an
// unrelocated layout for a relocated one.
int dmLayoutRelocate(void* block, uint32_t size);
