/*
 * Turns save data into a flat run of 32-bit words and moves such bytes to and from disk.
 * saveFilePattern visits the fields in the order saveFileWrite emits them, so a misplaced field
 * shows up as a wrong value.
 */
#include "tests/support/saveFileWriter.h"

#include <fstream>
#include <iterator>

#include "tests/support/byteWriter.h"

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
  // The step is constant, so the values differ from field to field: 0xA5000001, 0xA5010102,
  // 0xA5020203 and so on.
  auto next = [&i] { return 0xA5000000u + i++ * 0x010101u + 1; };
  f.state = next();
  f.spare = next();
  f.eventFlags = next();
  f.progress = next();
  f.settings = next();
  for (auto& set : f.stage) {
    for (SaveStageFixture& e : set) {
      // Braces evaluate their items left to right, which keeps the numbering in order.
      for (SaveResultFixture& r : e.result) r = {next(), next(), next()};
      e.flags = next();
    }
  }
  for (auto& set : f.special) {
    for (SaveResultFixture& r : set) r = {next(), next(), next()};
  }
  return f;
}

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
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<uint8_t> saveFileLoad(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened gives the same empty result as an empty one.
  if (!in) return {};
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
