// The special stage's effect file and HUD layout files for tests: the members
// of file slot 31 (effect data in entries 0 to 25, entry 1 an archive holding
// a texture bundle) and of slots 32 and 33 (a "KYA" layout in entry 0 whose
// objects 0, 1, 2, 4, 5 and 12 to 18 are the display's elements with the
// digit nodes under them, and an archive with a texture bundle in entry 1).
#pragma once
#include <cstdint>
#include <set>
#include <vector>

#include "tests/support/writers/common/kybWriter.h"

// Frames every layout segment lasts.
inline constexpr uint32_t kSsHudSegmentFrames = 400;

// Entries in `missing` are stored without data.
std::vector<KybMember> ssEffectFileMembers(const std::set<int32_t>& missing = {});
// The layout of both HUD files; objects in `missing` are left out of their
// element's tree.
std::vector<uint8_t> ssHudLayout(const std::set<uint32_t>& missing = {});
std::vector<KybMember> ssHudFileMembers(const std::set<uint32_t>& missing = {});
