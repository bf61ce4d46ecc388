/*
 * Lays out a package in one pass over a plan made beforehand: entries are compressed first, then
 * table sizes fix where the content starts, and only then are the header and the final TOC
 * written. The TOC builder and the loop that appends the files step through positions with the
 * same alignment rule, so a change to one must be made to the other. The compressor works from the
 * end of the data towards its start and feeds a bit writer whose bytes are reversed at the end.
 */
#include "tests/support/writers/media/cpkWriter.h"

#include <algorithm>
#include <cstring>

#include "tests/support/writers/common/utfWriter.h"

namespace {

void cpkLe32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Puts a 16-byte head (magic, 0xFF, table size, 0) before the table. Layout sums elsewhere count
// these bytes as 0x10. Existing bytes beyond the section are kept.
void cpkSection(std::vector<uint8_t>& out, size_t at, const char* magic, const std::vector<uint8_t>& table) {
  if (out.size() < at) out.resize(at, 0);
  std::vector<uint8_t> s(magic, magic + 4);
  cpkLe32(s, 0xFF);
  cpkLe32(s, static_cast<uint32_t>(table.size()));
  cpkLe32(s, 0);
  s.insert(s.end(), table.begin(), table.end());
  if (out.size() < at + s.size()) out.resize(at + s.size(), 0);
  std::memcpy(out.data() + at, s.data(), s.size());
}

// Values already aligned stay put: with 2048, 2048 stays and 2049 becomes 4096. An alignment of 0
// leaves v alone.
uint64_t cpkAlignUp(uint64_t v, uint64_t a) {
  return a ? (v + a - 1) / a * a : v;
}

// Bits written most significant first; the stream is stored reversed.
struct CrilaylaWriter {
  std::vector<uint8_t> bytes;
  // Bits taken in the last byte. Starting at 8 makes the first put open a byte.
  int used = 8;
  // Takes the low n bits of v: put(5, 3) on an empty writer leaves 0xA0.
  void put(uint32_t v, int n) {
    while (n-- > 0) {
      if (used == 8) {
        bytes.push_back(0);
        used = 0;
      }
      bytes.back() |= static_cast<uint8_t>(((v >> n) & 1) << (7 - used));
      ++used;
    }
  }
};

}  // namespace

std::vector<uint8_t> crilaylaCompress(const std::vector<uint8_t>& data) {
  const size_t n = data.size();
  // The first 256 bytes are stored raw. The longest distance is 3 + 8191, the most that 13 bits
  // can express.
  constexpr size_t kStored = 0x100, kMaxDistance = 8194, kMaxLength = 3000;
  CrilaylaWriter w;
  size_t p = n;  // one past the next byte to encode, going down
  while (p > kStored) {
    const size_t at = p - 1;
    size_t bestLength = 0, bestDistance = 0;
    // A copy reads from higher addresses, which a decoder going down has already restored. Length
    // may exceed distance, as the copy then reuses bytes it has just produced. Among equal lengths
    // the nearest source wins.
    for (size_t d = 3; d <= kMaxDistance && at + d < n; ++d) {
      size_t len = 0;
      while (len < kMaxLength && at - len >= kStored && data[at - len] == data[at - len + d]) {
        ++len;
        if (at - len + 1 == kStored) break;
      }
      if (len > bestLength) {
        bestLength = len;
        bestDistance = d;
      }
    }
    // Copies can't express fewer than 3 bytes, so shorter matches become a literal of 9 bits: a 0
    // flag and the byte.
    if (bestLength < 3) {
      w.put(0, 1);
      w.put(data[at], 8);
      --p;
      continue;
    }
    w.put(1, 1);
    w.put(static_cast<uint32_t>(bestDistance - 3), 13);
    size_t v = bestLength - 3;
    bool done = false;
    // A field of all ones means the length goes on in the next stage. Length 10 leaves 7: two bits
    // hold 3, then three bits hold the remaining 4.
    for (int bits : {2, 3, 5}) {
      const size_t top = (size_t{1} << bits) - 1;
      if (v < top) {
        w.put(static_cast<uint32_t>(v), bits);
        done = true;
        break;
      }
      w.put(static_cast<uint32_t>(top), bits);
      v -= top;
    }
    // Whole bytes follow once the three stages are full, until one is below 255. Length 44 fills
    // them exactly (3 + 3 + 7 + 31), so a zero byte must still be written to end it.
    while (!done) {
      const size_t byte = std::min<size_t>(v, 255);
      w.put(static_cast<uint32_t>(byte), 8);
      v -= byte;
      done = byte < 255;
    }
    p -= bestLength;
  }
  // A reader starts at the last byte and goes down, so the first bits written must end up there.
  std::reverse(w.bytes.begin(), w.bytes.end());
  std::vector<uint8_t> out = {'C', 'R', 'I', 'L', 'A', 'Y', 'L', 'A'};
  // The size field leaves out the 256 raw bytes that close the entry.
  cpkLe32(out, static_cast<uint32_t>(n - kStored));
  cpkLe32(out, static_cast<uint32_t>(w.bytes.size()));
  out.insert(out.end(), w.bytes.begin(), w.bytes.end());
  out.insert(out.end(), data.begin(), data.begin() + kStored);
  return out;
}

std::vector<uint8_t> cpkWrite(const CpkFixture& f, CpkLayout* layoutOut) {
  struct Stored {
    std::vector<uint8_t> bytes;
    uint32_t extract;
  };
  std::vector<Stored> stored;
  for (const CpkFileFixture& file : f.files) {
    if (file.compress) stored.push_back({crilaylaCompress(file.bytes), static_cast<uint32_t>(file.bytes.size())});
    else stored.push_back({file.bytes, static_cast<uint32_t>(file.bytes.size())});
  }
  const bool toc = f.toc && f.itoc != CpkItoc::IdOnly;
  const uint64_t tocAt = 0x800;
  const uint64_t align = std::max<uint32_t>(f.align, 1);
  auto maybeMask = [&](std::vector<uint8_t> t) { return f.mask ? utfMask(std::move(t)) : t; };

  // The TOC's file offsets count from the TOC; its size does not depend on them.
  auto tocTable = [&](uint64_t contentAt) {
    UtfFixture t{.name = "CpkTocInfo", .rows = static_cast<uint32_t>(f.files.size())};
    UtfColumn dir{"DirName", PlUtfType::String}, name{"FileName", PlUtfType::String},
        size{"FileSize", PlUtfType::U32}, extract{"ExtractSize", PlUtfType::U32}, offset{"FileOffset", PlUtfType::U64},
        id{"ID", PlUtfType::U32}, user{"UserString", PlUtfType::String};
    uint64_t at = contentAt;
    for (size_t i = 0; i < f.files.size(); ++i) {
      at = cpkAlignUp(at, align);
      dir.values.push_back(utfStr(f.files[i].dir));
      name.values.push_back(utfStr(f.files[i].name));
      size.values.push_back(utfInt(stored[i].bytes.size()));
      extract.values.push_back(utfInt(stored[i].extract));
      offset.values.push_back(utfInt(static_cast<int64_t>(at - tocAt)));
      id.values.push_back(utfInt(f.files[i].id));
      user.values.push_back(utfStr("<NULL>"));
      at += stored[i].bytes.size();
    }
    t.columns = {dir, name, size, extract, offset, id, user};
    return maybeMask(utfWrite(t));
  };
  std::vector<uint8_t> itoc;
  if (f.itoc == CpkItoc::ExtendId) {
    UtfFixture t{.name = "CpkExtendId", .rows = static_cast<uint32_t>(f.files.size())};
    UtfColumn id{"ID", PlUtfType::U32}, index{"TocIndex", PlUtfType::U32};
    for (size_t i = 0; i < f.files.size(); ++i) {
      id.values.push_back(utfInt(f.files[i].id));
      // TOC rows follow the fixture's file order, so the row index is the file's index.
      index.values.push_back(utfInt(static_cast<int64_t>(i)));
    }
    t.columns = {id, index};
    itoc = maybeMask(utfWrite(t));
  } else if (f.itoc == CpkItoc::IdOnly) {
    // Small files in the L list (u16 sizes), the others in the H list.
    UtfFixture l{.name = "CpkItocL"}, h{.name = "CpkItocH"};
    UtfColumn lId{"ID", PlUtfType::U16}, lSize{"FileSize", PlUtfType::U16}, lExtract{"ExtractSize", PlUtfType::U16};
    UtfColumn hId{"ID", PlUtfType::U16}, hSize{"FileSize", PlUtfType::U32}, hExtract{"ExtractSize", PlUtfType::U32};
    for (size_t i = 0; i < f.files.size(); ++i) {
      // The unpacked size decides: 65535 goes to L, 65536 to H. An empty list is stored as empty
      // data, not as a table without rows.
      const bool small = stored[i].extract < 0x10000;
      (small ? lId : hId).values.push_back(utfInt(f.files[i].id));
      (small ? lSize : hSize).values.push_back(utfInt(stored[i].bytes.size()));
      (small ? lExtract : hExtract).values.push_back(utfInt(stored[i].extract));
      ++(small ? l : h).rows;
    }
    l.columns = {lId, lSize, lExtract};
    h.columns = {hId, hSize, hExtract};
    UtfFixture t{.name = "CpkItocInfo", .rows = 1};
    t.columns = {{"FilesL", PlUtfType::U32, UtfStorage::PerRow, {utfInt(l.rows)}},
                 {"FilesH", PlUtfType::U32, UtfStorage::PerRow, {utfInt(h.rows)}},
                 {"DataL", PlUtfType::Data, UtfStorage::PerRow, {utfData(l.rows ? utfWrite(l) : std::vector<uint8_t>{})}},
                 {"DataH", PlUtfType::Data, UtfStorage::PerRow, {utfData(h.rows ? utfWrite(h) : std::vector<uint8_t>{})}}};
    itoc = maybeMask(utfWrite(t));
  }
  const size_t tocSize = toc ? tocTable(0).size() : 0;
  const uint64_t itocAt = itoc.empty() ? 0 : cpkAlignUp(tocAt + (toc ? 0x10 + tocSize : 0), 0x800);
  const uint64_t tablesEnd = itoc.empty() ? tocAt + (toc ? 0x10 + tocSize : 0) : itocAt + 0x10 + itoc.size();
  // With no ITOC and a TOC table of 0x300 bytes the tables end at 0xB10, so content starts at
  // 0x1000.
  const uint64_t contentAt = cpkAlignUp(tablesEnd, std::max<uint64_t>(align, 0x800));

  UtfFixture header{.name = "CpkHeader", .rows = 1};
  auto col = [](const char* name, PlUtfType type, int64_t v) { return UtfColumn{name, type, UtfStorage::PerRow, {utfInt(v)}}; };
  header.columns = {col("UpdateDateTime", PlUtfType::U64, 1),
                    col("ContentOffset", PlUtfType::U64, static_cast<int64_t>(contentAt)),
                    col("ContentSize", PlUtfType::U64, 0),
                    col("TocOffset", PlUtfType::U64, toc ? static_cast<int64_t>(tocAt) : 0),
                    col("TocSize", PlUtfType::U64, static_cast<int64_t>(tocSize)),
                    col("ItocOffset", PlUtfType::U64, static_cast<int64_t>(itocAt)),
                    col("EtocOffset", PlUtfType::U64, 0),
                    col("GtocOffset", PlUtfType::U64, 0),
                    col("Files", PlUtfType::U32, static_cast<int64_t>(f.files.size())),
                    col("Align", PlUtfType::U16, f.align),
                    col("CpkMode", PlUtfType::U32, f.itoc == CpkItoc::IdOnly ? 0 : (f.itoc == CpkItoc::ExtendId ? 2 : 1)),
                    col("Version", PlUtfType::U16, 7),
                    col("Revision", PlUtfType::U16, 2)};
  std::vector<uint8_t> out;
  cpkSection(out, 0, "CPK ", maybeMask(utfWrite(header)));
  if (out.size() < 0x800) out.resize(0x800, 0);
  // Fills the last 6 bytes before 0x800, where the TOC may begin. The header section has to end
  // before 0x7FA or this would overwrite it.
  std::memcpy(out.data() + 0x7FA, "(c)CRI", 6);
  if (toc) cpkSection(out, tocAt, "TOC ", tocTable(contentAt));
  if (!itoc.empty()) cpkSection(out, itocAt, "ITOC", itoc);
  // Files: in TOC order, or ascending id order in an id-only package.
  std::vector<size_t> order(f.files.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  // The id lists carry no offsets, so a file's place follows from the ids and sizes before it.
  // Equal ids keep their fixture order.
  if (!toc) std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return f.files[a].id < f.files[b].id; });
  uint64_t at = contentAt;
  for (size_t i : order) {
    // With alignment 2048 and content at 0x1000, a 10-byte first file puts the second at 0x1800,
    // which the TOC lists as 0x1000.
    at = cpkAlignUp(at, align);
    out.resize(at, 0);
    out.insert(out.end(), stored[i].bytes.begin(), stored[i].bytes.end());
    at += stored[i].bytes.size();
  }
  if (layoutOut) *layoutOut = {toc ? tocAt : 0, itocAt, contentAt};
  return out;
}
