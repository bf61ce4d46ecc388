// The bosses' shared control word. Cut-scene scripts set and clear bit 0x1
// around their scenes; the bosses that honour it read it here.
#pragma once
#include <cstdint>

inline constexpr uint32_t kGmBossCtrlScriptHold = 0x1;

extern uint32_t gmBossCtrlFlags;
