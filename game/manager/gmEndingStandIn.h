// The least of the ending control task that the players read: the ring
// count it keeps for the result, which becomes the result ring count once
// the ending's flight lands. 0 until the ending control is built; tests set
// it.
#pragma once
#include <cstdint>

extern int32_t gmEndingKeptRings;
