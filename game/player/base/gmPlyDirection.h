// The direction a script gives a player: one vector and magnitude stored
// into each of the player's direction slots.
#pragma once

struct GM_PLY_WORK;
struct GM_VEC3;

// Stores the normalised vector and the magnitude into every direction slot;
// a zero vector stores a zero vector and magnitude 0.
void gmPlySetDirection(GM_PLY_WORK* player, const GM_VEC3* vec, float magnitude);
