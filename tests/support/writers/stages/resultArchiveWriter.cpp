/*
 * Builds the act-clear result screen's archives in memory, with the text of the requested path
 * choosing the set of members. ResultArchiveDesc supplies the clip length and the bonus rows, and
 * the layout and texture helpers are shared by every kind of archive. An entry's number is its
 * place in the member list, so the order of the lists is part of the format.
 */
#include "tests/support/writers/stages/resultArchiveWriter.h"

#include "tests/support/writers/stages/clipArchiveWriter.h"
#include "tests/support/writers/common/kybWriter.h"
#include "tests/support/writers/media/txbWriter.h"

namespace {

// Stores v low byte first and grows a short buffer with zeros, which lets resultBonusEntry append
// a row by writing at b.size().
void resultPut32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  if (b.size() < at + 4) b.resize(at + 4);
  for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

std::vector<uint8_t> layout(const ResultArchiveDesc& d) {
  ClipArchiveDesc c{.objects = 200, .length = d.length};
  c.nodes.resize(37);
  c.nodes[7] = {51};
  c.nodes[36] = {51};
  c.nodes[10] = {87, 89, 90, 92, 93};
  return clipLayoutWrite(c);
}

std::vector<uint8_t> textures() { return kybWrite({.members = {{.name = "RESULT.TXB", .data = txbWrite({})}}}); }

bool resultPathEndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

const char* const kSuffix[6] = {"_JP", "_US", "_FR", "_IT", "_GE", "_SP"};

}  // namespace

std::vector<ResultBonusRow> ResultArchiveDesc::resultDefaultBonus() {
  // Rows 0 to 24 are the time rows, 25 to 31 the ring rows.
  std::vector<ResultBonusRow> rows(32, ResultBonusRow{1, 30000, 0});
  for (size_t i = 25; i < 32; ++i) rows[i] = ResultBonusRow{10, 0, 0};
  return rows;
}

std::vector<uint8_t> resultBonusEntry(const std::vector<ResultBonusRow>& rows, std::optional<uint32_t> offset) {
  std::vector<uint8_t> b(44, 0);
  // The argument changes only the stored offset: the rows still start at byte 44, and the default
  // 32 end at 44 + 32 x 12 = 428.
  resultPut32(b, 40, offset.value_or(44));
  for (const ResultBonusRow& r : rows) {
    const size_t at = b.size();
    resultPut32(b, at, uint32_t(r.multiplier));
    resultPut32(b, at + 4, uint32_t(r.reference));
    resultPut32(b, at + 8, uint32_t(r.base));
  }
  return b;
}

std::vector<uint8_t> resultArchiveFile(const std::string& path, const ResultArchiveDesc& d) {
  if (resultPathEndsWith(path, "CPIT_RESULT.KYB")) {
    KybArchive a{.members = {{.name = "RESULT.KYA", .data = layout(d)}, {.name = "RESULT", .data = textures()}}};
    if (!d.bonus.empty()) a.members.push_back({.name = "BONUS.BIN", .data = resultBonusEntry(d.bonus, d.bonusOffset)});
    return kybWrite(a);
  }
  // The underscore after RESULT selects the language files; the retry paths carry it too and are
  // sent on to the empty archive at the end.
  if (path.find("CPIT_RESULT_") != std::string::npos && path.find("RETRY") == std::string::npos)
    return kybWrite({.members = {{.name = "RESULT.KYA", .data = layout(d)}, {.name = "RESULT", .data = textures()}}});
  if (path.find("D_MULTIPLAY") != std::string::npos) {
    KybArchive a;
    for (int i = 0; i < 4; ++i) a.members.push_back({.name = kybMemberName("F", i), .data = {uint8_t(i), 0, 0, 0}});
    a.members.push_back({.name = "MULTI.KYA", .data = layout(d)});
    a.members.push_back({.name = "MULTI", .data = textures()});
    return kybWrite(a);
  }
  return kybWrite({});
}

std::vector<std::string> resultArchivePaths(int language) {
  // Indexes the table directly, so language must be 0 to 5; 1 gives CPIT_RESULT_US.KYB and
  // D_MULTIPLAY_US.KYB.
  const std::string s = kSuffix[language];
  return {"G_COM/CPIT/CPIT_RESULT.KYB",          "G_COM/CPIT/CPIT_RESULT" + s + ".KYB",
          "G_COM/CPIT/CPIT_RESULT_RETRY_MDL.KYB", "G_COM/CPIT/CPIT_RESULT_RETRY_TEX.KYB",
          "DEMO/MULTIPLAY/D_MULTIPLAY.KYB",      "DEMO/MULTIPLAY/D_MULTIPLAY" + s + ".KYB"};
}
