// Stand-in: the window frame's textures are opaque white 4 x 4 images.
// The small "#KYB" archive built into the program: the window frame's
// texture bundle "WIN_B.TXB" and its four textures "WIN_A_00.DDS",
// "WIN_A_00_SIDE.DDS", "WIN_A_00_UPDWN.DDS" and "WIN_A_00_MID.DDS". The
// members are our own placeholders of the right kinds: the bundle names the
// four textures, each texture a 4 x 4 DXT5 image of opaque white. System
// initialisation copies the bytes into the data region and relocates them
// once.
#pragma once
#include <cstdint>
#include <vector>

inline constexpr int kGsBuiltinMemberCount = 5;
// Member names in archive order.
extern const char* const kGsBuiltinMemberNames[kGsBuiltinMemberCount];

// The archive's bytes as stored (not relocated).
const std::vector<uint8_t>& gsBuiltinArchiveBytes();
