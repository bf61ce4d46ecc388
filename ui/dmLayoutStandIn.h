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
// used, so blocks are left as they are and reported as not relocated (0).
int dmLayoutRelocate(void* block, uint32_t size);
