// The special stage's data files for tests: the 37 files of the file set of
// one stage index (0 to 6) and language (0 to 5, Japanese, English, French,
// Italian, German, Spanish), each a small "#KYB" archive, written under a
// data folder. By default file n holds one member "SLOTnn" whose bytes are
// n repeated four times; a test replaces a file's members, leaves a file out
// or writes other bytes in its place.
#pragma once
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/support/writers/common/kybWriter.h"

inline constexpr int32_t kSsKitFileCount = 37;

struct SsKitOptions {
  std::set<int32_t> missing{};                         // slots left out
  std::map<int32_t, std::vector<KybMember>> members{};  // slot -> its members
  std::map<int32_t, std::vector<uint8_t>> raw{};        // slot -> these bytes instead of an archive
};

// The path of file `slot` for the stage index and language ("" for a slot,
// index or language outside its table).
std::string ssKitPath(int32_t slot, int32_t stageIndex, int32_t language);

// Writes the files under root (folders made as needed). Returns each slot's
// path ("" for a slot not written).
std::vector<std::string> ssKitWrite(const std::string& root, int32_t stageIndex, int32_t language,
                                    const SsKitOptions& options = {});

// 23 bytes that relocation takes for no kind it knows (so it leaves them as
// they are) and whose word at an archive's entry count reads 1 230 655 744:
// a file in a slot's place that is no archive.
std::vector<uint8_t> ssNotAnArchive();
