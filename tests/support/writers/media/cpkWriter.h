// Builds music packages in memory: the "CPK " header, a TOC and either ITOC
// form, file alignment, masked tables and CRILAYLA-compressed entries (with a
// compressor that uses literals and copies of every length stage).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct CpkFileFixture {
  std::string dir = {};
  std::string name = {};
  uint32_t id = 0;
  std::vector<uint8_t> bytes = {};
  bool compress = false;
};

enum class CpkItoc { None, ExtendId, IdOnly };

struct CpkFixture {
  std::vector<CpkFileFixture> files = {};
  bool toc = true;
  CpkItoc itoc = CpkItoc::None;  // IdOnly leaves the TOC out
  uint32_t align = 2048;
  bool mask = false;
};

// Where the sections landed.
struct CpkLayout {
  uint64_t tocAt = 0, itocAt = 0, contentAt = 0;
};

std::vector<uint8_t> cpkWrite(const CpkFixture& package, CpkLayout* layout = nullptr);
// A CRILAYLA entry of data (which must be longer than 256 bytes).
std::vector<uint8_t> crilaylaCompress(const std::vector<uint8_t>& data);
