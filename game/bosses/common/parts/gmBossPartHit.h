// Hits on zone-boss parts (gmBossPart.h) and what the parts do to players:
// the defence and attack callbacks that count hits and raise the event bits,
// the attack box, the part's damage flash, and the knock-back that pushes a
// player away from a point.
#pragma once
#include <cstdint>

struct GM_HIT_BOX;
struct GM_OBJ_WORK;
struct GM_PLY_WORK;
struct GM_VEC3;

using GM_HIT_FUNC = void (*)(GM_HIT_BOX* self, GM_HIT_BOX* other);

// Defence callback: unless the no-damage timer runs, one hit more (at most
// 65535) and the damage event.
void gmBossPartOnDamage(GM_HIT_BOX* box, GM_HIT_BOX* other);
// Attack callback: the contact event, nothing else.
void gmBossPartOnContact(GM_HIT_BOX* box, GM_HIT_BOX* other);
// The attack box (the second box): active, the bounds, one callback per
// contact, onAttack, strength 4 when strong else 3; both players' sides.
void gmBossPartSetAttackBox(GM_OBJ_WORK* obj, int16_t x1, int16_t x2, int16_t y1, int16_t y2, int16_t z1, int16_t z2,
                            GM_HIT_FUNC onAttack, int strong);
// The damage flash of a part: two grey (0.8) pulses of 31 frames.
void gmBossPartStartFlash(GM_OBJ_WORK* obj, float strength);

// Pushes the player away from point at speed for `frames` frames of
// knock-back (player flag 0x20 until they run out): a rebound, the fall
// callback (unless the player's motion or state keeps its own), then the
// velocity along the player's offset from the point in x and y. A player
// level with or above the point whose offset is steeper than 45 degrees
// leans out to 45 unless it is straight above. A player exactly on the
// point gets no velocity. Nothing for a carried player, an object that is
// not a player or a player in the co-op hold.
void gmBossKnockBackPlayer(GM_PLY_WORK* player, const GM_VEC3* point, float speed, float frames);
