// The earlier campaign's water archive ("KV1_GMK_WATER_SF_MDL"): entries 0
// and 1 the two meshes (one model file each), 2 and 3 their motions, 4 the
// distortion texture and 5 the depth gradient (DDS images).
#pragma once
#include <cstdint>
#include <optional>
#include <vector>

#include "tests/support/writers/graphics/modelWriter.h"

struct WaterArchiveDesc {
  int32_t meshes = 2;          // mesh entries written (0 to 2)
  float motionLength = 30.0f;  // frames of both motions
  bool textures = true;        // entries 4 and 5 present
  // The model of both meshes; the sample model without textures by default.
  std::optional<ModelFileDesc> mesh{};
};

std::vector<uint8_t> waterArchiveWrite(const WaterArchiveDesc& desc = {});
