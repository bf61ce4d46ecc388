// The zone bosses' effects and rumble (zone 1 and zone 3): effects of the
// extended rows on a part that end when a status bit of the part turns,
// optionally pinned to a node of it, and the rumble of both pads.
#pragma once
#include <cstdint>

struct GM_EFF_WORK;
struct GM_OBJ_WORK;

// Effect id of the extended rows on parent at the offset (x, y, z); null
// when none was made.
GM_EFF_WORK* gmBossZoneEffect(int32_t id, GM_OBJ_WORK* parent, float x, float y, float z);
// The effect watches its parent's status word: once the bits of mask are
// all set (whenSet) or all clear (!whenSet), or the parent is gone, it
// stops emitting and ends after its motion. A node-table entry node >= 0 of
// the parent keeps it pinned there (with the node's rotation and a quarter
// turn back about x). Nothing for a null effect.
void gmBossZoneEffectUntil(GM_EFF_WORK* eff, uint32_t mask, int whenSet, int32_t node = -1);
// The effect's per-frame watch.
void gmBossZoneEffectWatch(GM_OBJ_WORK* eff);
// Both pads at strength for frames (where vibration is allowed and no
// stronger rumble runs).
void gmBossZoneRumble(uint16_t strength, float frames);
