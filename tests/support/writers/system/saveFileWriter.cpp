/*
 * Converts a save fixture to the bytes of the file, and moves raw bytes to and from disk. The
 * pattern maker draws its words in the same order as the writer emits them, so a word's number in
 * the pattern is also its place in the file. A change to the order or number of fields has to be
 * made in both.
 */
#include "tests/support/writers/system/saveFileWriter.h"

#include <fstream>
#include <iterator>

#include "tests/support/writers/common/byteWriter.h"

namespace {

void result(ByteWriter& w, const SaveResultFixture& r) {
  w.u32(r.score);
  w.u32(r.time);
  w.u32(r.flags);
}

}  // namespace

SaveFileFixture saveFilePattern() {
  SaveFileFixture f;
  uint32_t i = 0;
  // Each call takes the next word number; word 2, for example, is 0xA5020203.
  auto next = [&i] { return 0xA5000000u + i++ * 0x010101u + 1; };
  // Fields with a range the game keeps get an in-range value in their bits;
  // the word's other bits keep the pattern.
  f.state = (next() & ~0x1F800u) | (37u << 11);                // event counter 37
  f.spare = next();
  f.eventFlags = next() & 0x0FFFFFFFu;                         // flags 0 to 27
  f.progress = (next() & ~(0xFu | 0x7u << 22)) | 6 | 3u << 22;  // story 6, campaign 3
  f.settings = (next() & ~0xFFu) | 0x7A;                       // music 10, effects 7
  // actBits must already be shifted into bits 2 to 5, the ones cleared from flags: 0x14 is 5 << 2.
  auto res = [&](uint32_t actBits) {
    SaveResultFixture r;
    r.score = next() & 0x1FFFFFFFu;                // below 1000000000
    r.time = (next() & ~0xFFFFu) | (i * 97 % 36000);  // at most 36000 frames
    r.flags = (next() & ~0x3Cu) | actBits;
    return r;
  };
  for (auto& set : f.stage) {
    for (SaveStageFixture& e : set) {
      for (SaveResultFixture& r : e.result) r = res(0x14);
      e.flags = next();
    }
  }
  for (auto& set : f.special) {
    // The first of these starts at word 313 and each takes 3 words, so the values run 5, 8, 11, 0,
    // 3 and so on, and the 14 results get 14 different acts.
    for (SaveResultFixture& r : set) r = res((i % 14) << 2);  // act 0 to 13
  }
  return f;
}

// The sizes add up to 5 words, 44 stages of 7 and 14 special results of 3: 355 words, or 1420
// bytes.
std::vector<uint8_t> saveFileWrite(const SaveFileFixture& f) {
  ByteWriter w;
  w.u32(f.state);
  w.u32(f.spare);
  w.u32(f.eventFlags);
  w.u32(f.progress);
  w.u32(f.settings);
  for (const auto& set : f.stage) {
    for (const SaveStageFixture& e : set) {
      result(w, e.result[0]);
      result(w, e.result[1]);
      w.u32(e.flags);
    }
  }
  for (const auto& set : f.special) {
    for (const SaveResultFixture& r : set) result(w, r);
  }
  return w.bytes;
}

void saveFileStore(const std::string& path, const std::vector<uint8_t>& bytes) {
  // Truncating matters when the new bytes are fewer than the old file's, whose tail would
  // otherwise remain.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<uint8_t> saveFileLoad(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
