/*
 * Builds character resources as archives in memory, either as a set of five or one at a time by
 * path. Both routes wrap files from the model and motion writers as archive members. The path
 * route picks the content from the file name's ending and the character's size from its beginning,
 * and leaves the output alone when it returns false.
 */
#include "tests/support/writers/graphics/plyCharSetWriter.h"

#include <string>

#include "tests/support/writers/common/kybWriter.h"
#include "tests/support/writers/graphics/modelWriter.h"
#include "tests/support/writers/graphics/motionWriter.h"

// The motion has no tracks, so only its frame range matters to a reader.
std::vector<uint8_t> plyCharMotionFile(float length) {
  MotionDesc m{.start = 0.0f, .end = length};
  return modelWrite({.chunks = {motionChunk(m)}});
}

namespace {

bool plyPathEndsWith(const std::string& s, const char* tail) {
  const std::string t(tail);
  // The size test comes first because the subtraction would wrap around for a string shorter than
  // the tail.
  return s.size() >= t.size() && s.compare(s.size() - t.size(), t.size(), t) == 0;
}

}  // namespace

bool plyCharStageFile(const std::string& path, std::vector<uint8_t>* out, bool boxes) {
  if (path.find("G_COM/PLY/") == std::string::npos) return false;
  if (plyPathEndsWith(path, "_MDL.KYB")) {
    ModelFileDesc d = modelSampleDesc();
    d.textures.reset();
    // The prefix is 10 characters long, so this is where the character's name starts.
    const size_t name = path.find("G_COM/PLY/") + 10;
    const bool lead = path.compare(name, 4, "ZEP_") == 0 || path.compare(name, 5, "SZEP_") == 0;
    // Indexes both the heights and the box colours, so the two tables must keep the same order: 0
    // for ZEP and SZEP, 1 for VNT, 2 for the rest.
    const int kind = lead ? 0 : path.compare(name, 4, "VNT_") == 0 ? 1 : 2;
    const float height = kPlyCharStageHeights[kind];
    if (boxes) {
      static const float kColours[3][3] = {{0.15f, 0.35f, 1.0f}, {1.0f, 0.5f, 0.1f}, {0.2f, 0.9f, 0.3f}};
      const float half = kPlyCharStageWidth / 2;
      d = modelBoxDesc({.from = {0, 0, -half}, .to = {kPlyCharStageWidth, height, half},
                        .colour = {kColours[kind][0], kColours[kind][1], kColours[kind][2]}});
    } else {
      std::vector<float> rigid;
      // Bit 0 of i picks the x side and bit 1 the y side, giving (0, 0), (20, 0), (0, height),
      // (20, height). Only the vertices are replaced, so the sample's primitive list must still
      // suit four vertices in this order.
      for (int i = 0; i < 4; ++i) {
        const float x = float(i & 1) * kPlyCharStageWidth, y = float(i >> 1) * height;
        rigid.insert(rigid.end(), {x, y, 0, 0, 0, 1, float(i & 1), float(i >> 1)});
      }
      d.object->vertexLists[0].vertices = modelFloatBytes(rigid);
    }
    KybArchive models{};
    for (int i = 0; i < 4; ++i) models.members.push_back({.name = kybMemberName("MODEL", i, ".QZ"), .data = modelWrite(d)});
    *out = kybWrite(models);
    return true;
  }
  if (plyPathEndsWith(path, "_TEX.KYB")) {
    *out = kybWrite({});
    return true;
  }
  if (!plyPathEndsWith(path, "_MTN.KYB")) return false;
  // Node 2 swings to and fro along x and z over the loop.
  const float half = kPlyCharStageMotionFrames / 2;
  MotionDesc swing{.flags = 0x1 | 0x40000, .start = 0, .end = kPlyCharStageMotionFrames};
  // The first and last keys are equal, so the loop closes without a jump; the far point (8, 0, 8)
  // comes at frame 30.
  swing.tracks.push_back({.target = 0x700, .kind = 0x40 | 2, .index = 2,
                          .keys = writeKeys<VectorKey>({{0, 0, 0, 0}, {half, 8, 0, 8}, {kPlyCharStageMotionFrames, 0, 0, 0}})});
  const std::vector<uint8_t> file = modelWrite({.chunks = {motionChunk(swing)}});
  KybArchive motions{};
  // Every member holds the same bytes, so whichever motion number is asked for moves the node
  // alike.
  for (int i = 0; i < kPlyCharStageMotions; ++i) motions.members.push_back({.name = kybMemberName("M", i, ".MOT"), .data = file});
  *out = kybWrite(motions);
  return true;
}

PlyCharSet plyCharSetWrite(const PlyCharSetDesc& desc) {
  PlyCharSet set{};
  KybArchive models{};
  for (int i = 0; i < desc.models; ++i) {
    models.members.push_back({.name = kybMemberName("MODEL", i, ".QZ"), .data = modelWrite(modelSampleDesc())});
  }
  const std::vector<uint8_t> modelBytes = kybWrite(models);
  const std::vector<uint8_t> texBytes = kybWrite({});
  set[0] = modelBytes;
  set[1] = texBytes;
  // Look 1 repeats look 0's bytes. Without it, entries 2 and 3 stay empty and the motion list
  // still sits at 4.
  if (desc.lookOne) {
    set[2] = modelBytes;
    set[3] = texBytes;
  }
  KybArchive motions{};
  for (size_t i = 0; i < desc.clipLengths.size(); ++i) {
    motions.members.push_back({.name = kybMemberName("M", i, ".MOT"), .data = plyCharMotionFile(desc.clipLengths[i])});
  }
  set[4] = kybWrite(motions);
  return set;
}
