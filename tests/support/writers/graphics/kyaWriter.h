// Writer of "KYA" layout files for tests and benchmarks: objects, tracks of
// one or more segments, every block kind with its channels and keys, laid
// out byte for byte as a stored (unrelocated) file.
#pragma once
#include <cstdint>
#include <optional>
#include <vector>

// One key: its frame, its interpolation kind (1 linear, 2 spline, anything
// else holds) and its value as 32-bit words (see the value helpers).
struct KyaKey {
  uint32_t frame = 0;
  uint32_t kind = 1;
  std::vector<uint32_t> value{};
};

struct KyaChannel {
  uint32_t length = 0;  // frames
  std::vector<KyaKey> keys{};
};

// A block of one, two or three channels; bit k of flags loops channel k.
struct KyaBlock {
  uint32_t flags = 0;
  std::vector<KyaChannel> channels{};
};

struct KyaSegment {
  uint32_t anchor = 0;
  uint32_t length = 0;
  float left = 0, top = 0, right = 0, bottom = 0;
  std::optional<KyaBlock> transform{};       // 2 channels: scale and rotation, position
  std::optional<KyaBlock> appearance{};      // 2 channels: texture, colour
  std::optional<KyaBlock> childTransform{};  // 3 channels: child scale, translation, colours
  std::optional<KyaBlock> extraA{};          // 1 channel, values of 32 bytes
  std::optional<KyaBlock> extraB{};          // 1 channel, values of 32 bytes
  int next = -1;  // track-table index of the next segment
};

struct KyaObject {
  int child = -1;    // object-table indexes, -1 none
  int sibling = -1;
  int track = -1;    // track-table index of the segment it shows, -1 none
};

struct KyaFile {
  std::vector<KyaObject> objects{};
  std::vector<KyaSegment> tracks{};  // every segment, continuations too
  bool optionalTables = false;     // the two tables at 24 and 28
};

// Where the writer put things (byte offsets), for tests that damage a file.
struct KyaOffsets {
  uint32_t objectTable = 0, trackTable = 0;
  std::vector<uint32_t> objects, segments;
  // Per segment: offsets of its blocks at 32, 36, 40, 44, 48 (0 when absent).
  std::vector<std::vector<uint32_t>> blocks;
};

std::vector<uint8_t> kyaWrite(const KyaFile& file, KyaOffsets* offsets = nullptr);

// Values as words, in the field order of each channel kind.
std::vector<uint32_t> kyaScale(float sx, float sy, float rotation, float easeScale = 1, float easeRotation = 1);
std::vector<uint32_t> kyaPos(float x, float y, float z, float ease = 1);
std::vector<uint32_t> kyaTex(int32_t index, uint32_t address, float u0, float v0, float u1, float v1,
                             float ease = 1);
std::vector<uint32_t> kyaColour(uint32_t colour, uint32_t tint = 0, int32_t blend = 1, float easeColour = 1,
                                float easeTint = 1);
std::vector<uint32_t> kyaChildScale(float posX, float posY, float sizeX, float sizeY, float rotation,
                                    float easePos = 1, float easeSize = 1, float easeRotation = 1);
std::vector<uint32_t> kyaExtra(uint32_t flags, uint32_t kind);
