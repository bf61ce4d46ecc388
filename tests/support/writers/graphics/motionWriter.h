// Writes motions (the record of a "QZMO", "QZMA" or "QZMC" chunk) as raw
// chunks for tests/support/writers/graphics/modelWriter.h, byte for byte as a motion file lays
// them out before relocation:
//
//   record word   the motion's offset from the data base
//   +0            the 20-byte motion: flags, start, end, track count, tracks
//   16-aligned    the 40-byte tracks
//   16-aligned    each track's key array (tests/support/writers/graphics/motionKeyWriter.h)
//
// The track array and key array slots are listed for relocation.
//
//   MotionDesc m{.flags = 0x40001, .start = 0, .end = 30};
//   m.tracks.push_back({.target = 0x100, .kind = 2, .index = 1,
//                       .keys = writeKeys<FloatKey>({{0, 0}, {30, 3}})});
//   ModelLayout layout;
//   std::vector<uint8_t> file = modelWrite({.chunks = {motionChunk(m)}}, &layout);
//   // load, relocate (kyModelParse); the motion lies at motionRecordAt(file, layout, 0)
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/writers/graphics/modelWriter.h"
#include "tests/support/writers/graphics/motionKeyWriter.h"

struct MotionTrackDesc {
  uint32_t target = 0;
  uint32_t kind = 0x40 | 2;  // key kind and play bits; default: linear keys at the motion frame
  int32_t index = 0;
  float window[2] = {-1e9f, 1e9f};
  float play[2] = {0, 0};
  KeyArray keys = KeyArray({}, 0);
  // Stored instead of the real values, for corrupt files.
  std::optional<uint32_t> keyCount{};
  std::optional<uint32_t> keysAt{};  // a payload offset for the key slot
};

struct MotionDesc {
  uint32_t flags = 0x40 | 0x1;  // node motion, frames used unchanged
  float start = 0, end = 0;
  std::vector<MotionTrackDesc> tracks{};
  // Stored instead of the real values, for corrupt files.
  std::optional<int32_t> trackCount{};
  std::optional<uint32_t> tracksAt{};  // a payload offset for the track slot
};

// The motion as a raw chunk with its record word.
ModelChunkDesc motionChunk(const MotionDesc& motion, const std::string& magic = "QZMO");

// File offset of the record that chunk i of a written file points to.
uint32_t motionRecordAt(const std::vector<uint8_t>& file, const ModelLayout& layout, size_t chunk);

// A node motion over nodeCount nodes (one track group per node, kinds cycled
// by node index) that uses every node key kind: translation vectors and
// components (linear, Bezier, Hermite, step), single angles of 32 and 16 bits
// (linear, Bezier, Hermite, step), angle triples of 32 and 16 bits, Euler
// triples of both sizes (normalised blend, spherical, squad), quaternions
// (step, normalised blend, spherical, squad), scale vectors and components,
// and visibility steps. Keys span frames 0 to `frames`; the motion loops over
// that range.
MotionDesc motionSampleDesc(int nodeCount, float frames);
