// What the game-side script services share.
#pragma once
#include <cstdint>

namespace gm::script {

// The service flag bit the script manager's first step of ending a script
// sets (StartRelease): every command then answers 1 without running.
inline constexpr uint32_t kGameServiceReleasing = 0x10;

}  // namespace gm::script
