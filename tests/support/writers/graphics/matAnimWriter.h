// Writes an archive of material-animation files, as a gimmick's material
// slot holds them: member i is a file with one material motion of
// lengths[i] frames (material 0's diffuse red fading from 1 to 0).
//
//   place(slot, matAnimArchive({12, 12, 30}));  // entries 0-2
#pragma once
#include <string>
#include <vector>

#include "graphics/qxMaterialMotion.h"
#include "graphics/qxMotion.h"
#include "tests/support/writers/common/kybWriter.h"
#include "tests/support/writers/graphics/modelWriter.h"
#include "tests/support/writers/graphics/motionKeyWriter.h"
#include "tests/support/writers/graphics/motionWriter.h"

inline std::vector<uint8_t> matAnimArchive(const std::vector<float>& lengths) {
  KybArchive a;
  for (size_t i = 0; i < lengths.size(); ++i) {
    const float n = lengths[i];
    MotionDesc d{.flags = QX_MOTION_MATERIAL | QX_PLAY_CLAMP, .start = 0, .end = n};
    d.tracks = {{.target = 0x200,
                 .kind = QX_PLAY_CLAMP | 0x2,
                 .index = 0,
                 .play = {0, n},
                 .keys = writeKeys<FloatKey>({{0, 1}, {n, 0}})}};
    a.members.push_back({.name = kybMemberName("MAT", i), .data = modelWrite({.chunks = {motionChunk(d)}})});
  }
  return kybWrite(a);
}
