/*
 * Assembles a water archive from generated models, motions and small images, with the members
 * added in entry order before kybWrite packs them.
 */
#include "tests/support/writers/stages/waterArchiveWriter.h"

#include <string>

#include "tests/support/writers/media/ddsWriter.h"
#include "tests/support/writers/common/kybWriter.h"
#include "tests/support/writers/graphics/modelWriter.h"
#include "tests/support/writers/graphics/motionWriter.h"

std::vector<uint8_t> waterArchiveWrite(const WaterArchiveDesc& desc) {
  KybArchive a;
  ModelFileDesc mesh = desc.mesh ? *desc.mesh : modelSampleDesc();
  // Only the built-in sample loses its textures; a mesh given by the caller is written as it is.
  if (!desc.mesh) mesh.textures.reset();
  for (int32_t k = 0; k < 2; ++k) {
    // A mesh left out still takes its entry, with no data: meshes = 1 empties entry 1 and the
    // motions stay at 2 and 3.
    a.members.push_back({.name = kybMemberName("MESH", k, ".QZ"),
                         .data = k < desc.meshes ? modelWrite(mesh) : std::vector<uint8_t>{}});
  }
  for (int32_t k = 0; k < 2; ++k) {
    a.members.push_back({.name = kybMemberName("MOTION", k, ".QZ"),
                         .data = modelWrite({.chunks = {motionChunk(MotionDesc{.start = 0, .end = desc.motionLength})}})});
  }
  if (desc.textures) {
    a.members.push_back({.name = "DISTORT.DDS", .data = ddsWrite({.width = 4, .height = 4})});
    a.members.push_back({.name = "GRADIENT.DDS", .data = ddsWrite({.width = 1, .height = 4, .seed = 9})});
  }
  return kybWrite(a);
}
