// The touch box of the gimmicks that players only touch (switches, springs,
// launchers, dash panels, the capsule): a defence box that every player's
// boxes meet (defence mask 0xFFFE), with no strength and no attack.
#pragma once
#include <cstdint>

#include "game/objects/gmHitBox.h"

// Active (plus extraFlags, such as once-per-contact), bookkeeping bits
// cleared, attack mask 0, strength 0, the given resistance and callbacks.
void gmGmkTouchBox(GM_HIT_BOX* box, uint32_t extraFlags, int16_t resistance, GM_HIT_FUNC onDefence,
                   GM_HIT_ACCEPT accept = nullptr);
