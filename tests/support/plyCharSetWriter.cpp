/*
 * Builds the five archives of a character set in memory: both looks share the same model and
 * texture bytes, and each clip length becomes a file holding just one motion, packed into the last
 * slot.
 */
#include "tests/support/plyCharSetWriter.h"

#include <string>

#include "tests/support/kybWriter.h"
#include "tests/support/modelWriter.h"
#include "tests/support/motionWriter.h"

std::vector<uint8_t> plyCharMotionFile(float length) {
  MotionDesc m{.start = 0.0f, .end = length};
  return modelWrite({.chunks = {motionChunk(m)}});
}

PlyCharSet plyCharSetWrite(const PlyCharSetDesc& desc) {
  PlyCharSet set{};
  KybArchive models{};
  for (int i = 0; i < desc.models; ++i) {
    models.members.push_back({.name = "MODEL" + std::to_string(i) + ".QZ", .data = modelWrite(modelSampleDesc())});
  }
  const std::vector<uint8_t> modelBytes = kybWrite(models);
  const std::vector<uint8_t> texBytes = kybWrite({});
  set[0] = modelBytes;
  set[1] = texBytes;
  // Without the second look, slots 2 and 3 keep the empty vectors from set{}, which count as
  // absent.
  if (desc.lookOne) {
    set[2] = modelBytes;
    set[3] = texBytes;
  }
  KybArchive motions{};
  for (size_t i = 0; i < desc.clipLengths.size(); ++i) {
    motions.members.push_back({.name = "M" + std::to_string(i) + ".MOT", .data = plyCharMotionFile(desc.clipLengths[i])});
  }
  set[4] = kybWrite(motions);
  return set;
}
