// Builds save files for tests: one player's save record of exactly 1420
// bytes, little-endian, written field by field from a fixture that mirrors
// the file's layout (independently of the shell's own reader and writer).
//
//   SaveFileFixture f;
//   f.progress = 4;
//   f.stage[0][1].result[0] = {.score = 5000, .time = 0x10000};
//   std::vector<uint8_t> bytes = saveFileWrite(f);
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct SaveResultFixture {
  uint32_t score = 0;
  uint32_t time = 0;  // bits 0-15 time, bit 16 score valid, bit 17 time valid
  uint32_t flags = 0;
};

struct SaveStageFixture {
  SaveResultFixture result[2];
  uint32_t flags = 0;
};

struct SaveFileFixture {
  uint32_t state = 0;
  uint32_t spare = 0;
  uint32_t eventFlags = 0;
  uint32_t progress = 0;
  uint32_t settings = 0;
  SaveStageFixture stage[2][22] = {};  // offline, online
  SaveResultFixture special[2][7] = {};  // offline, online
};

// A fixture whose every word differs from every other (word i holds
// 0xA5000000 + i * 0x010101 + 1, with the bits of ranged fields set to
// in-range values), so a field read from or written to the wrong place
// shows, and the game takes it for a save.
SaveFileFixture saveFilePattern();

// The 1420 bytes of the file.
std::vector<uint8_t> saveFileWrite(const SaveFileFixture& f);
// Writes bytes as the file at path (any length, for files of a wrong size).
void saveFileStore(const std::string& path, const std::vector<uint8_t>& bytes);
// The bytes of the file at path; empty when it cannot be read.
std::vector<uint8_t> saveFileLoad(const std::string& path);
