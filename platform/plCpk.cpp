/*
 * Turns a package's tables into one flat entry list, with paths and ids indexing it by position;
 * loading an entry is then a bounded ranged read, followed by an expansion if the entry is
 * compressed. Sizes and offsets from the file are checked against its length before they size a
 * buffer or become an entry. Entry offsets are absolute by the time they are stored, so loading
 * needs nothing from the tables. The expander writes its output from the end down to the 256 bytes
 * it copied first.
 */
#include "platform/plCpk.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/plBigEndian.h"
#include "platform/plUtfTable.h"

namespace {

std::string cpkFold(std::string_view s) {
  std::string out(s);
  // The cast to unsigned char matters: std::tolower is undefined for negative values, which bytes
  // above 127 would give where char is signed.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Bits of a CRILAYLA stream, read from its last byte backwards, most
// significant bit first.
struct CrilaylaBits {
  const uint8_t* p;
  size_t left;  // bytes not yet started
  uint32_t bits = 0;
  int count = 0;
  bool ok = true;
  // Bits read earlier end up higher in the value, also across a byte boundary. If the last byte is
  // 0xB0 (10110000), get(3) gives 101 = 5 and leaves five bits for the next call.
  uint32_t get(int n) {
    uint32_t v = 0;
    while (n-- > 0) {
      if (count == 0) {
        if (left == 0) {
          // ok stays false from here on, so a caller may do several reads and test it once before
          // using the values.
          ok = false;
          return 0;
        }
        bits = p[--left];
        count = 8;
      }
      v = (v << 1) | ((bits >> --count) & 1);
    }
    return v;
  }
};

}  // namespace

bool plCrilaylaExpand(std::span<const uint8_t> in, std::span<uint8_t> out, std::string& error) {
  auto fail = [&](const char* what) {
    error = std::string("CRILAYLA: ") + what;
    return false;
  };
  if (in.size() < kPlCrilaylaHeader || std::memcmp(in.data(), kPlCrilaylaMagic, 8) != 0) return fail("no mark");
  // Both sizes are widened to 64 bits, so the sums below cannot wrap even with fields close to 4
  // GiB.
  const uint64_t produced = plLe32(in.data() + kPlCrilaylaOutputAt);
  const uint64_t streamSize = plLe32(in.data() + kPlCrilaylaStreamAt);
  if (kPlCrilaylaHeader + streamSize + kPlCrilaylaStored > in.size()) return fail("bitstream past the entry");
  if (kPlCrilaylaStored + produced != out.size()) return fail("output size differs from the entry's");
  // The two checks above make this copy fit: the input holds the 256 bytes after the bitstream,
  // and the output is at least that long.
  std::memcpy(out.data(), in.data() + kPlCrilaylaHeader + streamSize, kPlCrilaylaStored);
  CrilaylaBits bits{in.data() + kPlCrilaylaHeader, static_cast<size_t>(streamSize)};
  size_t p = out.size();  // one past the next byte to write
  while (p > kPlCrilaylaStored) {
    // A 0 bit announces a plain byte of 8 bits, a 1 bit a copy of bytes already written.
    if (bits.get(1) == 0) {
      const uint32_t v = bits.get(8);
      if (!bits.ok) return fail("bitstream ends early");
      out[--p] = static_cast<uint8_t>(v);
      continue;
    }
    // Output grows downwards, so the source lies above the write position, 3 to 8194 bytes away. A
    // copy is at least 3 bytes long.
    const size_t distance = bits.get(13) + 3;
    size_t length = 3;
    static constexpr int kStages[] = {2, 3, 5};
    bool more = true;
    // The length grows in stages of 2, 3 and 5 bits, and a stage of all ones leads to the next.
    // Reading 3 and then 4 gives 3 + 3 + 4 = 10 and stops, since 4 is not the full 7.
    for (int n : kStages) {
      const uint32_t v = bits.get(n);
      length += v;
      if (v != (1u << n) - 1) {
        more = false;
        break;
      }
    }
    // With all three stages full the length is 3 + 3 + 7 + 31 = 44, and whole bytes follow for as
    // long as they are 255: bytes 255 and 10 make it 309. The test inside the loop keeps a long
    // run of 255s from growing the length past any use.
    while (more && bits.ok) {
      const uint32_t v = bits.get(8);
      length += v;
      more = v == 255;
      if (length > out.size()) return fail("copy past the output");
    }
    if (!bits.ok) return fail("bitstream ends early");
    // Checked before copying, so p cannot drop into the stored bytes and the loop condition above
    // holds.
    if (length > p - kPlCrilaylaStored) return fail("copy below the stored bytes");
    for (size_t i = 0; i < length; ++i) {
      --p;
      // The source must already be written. Nothing lies above the first bytes produced, so a
      // stream that begins with a copy fails here.
      if (p + distance >= out.size()) return fail("copy source past the end");
      // Copied one byte at a time because source and target may overlap: distance 3 with length 6
      // repeats the last three bytes twice, which a block copy would not do.
      out[p] = out[p + distance];
    }
  }
  return true;
}

bool PlPackage::readSection(uint64_t at, const uint8_t (&magic)[4], std::vector<uint8_t>& table, std::string& error) const {
  uint8_t head[kPlCpkSectionHeader];
  const std::string name(reinterpret_cast<const char*>(magic), 4);
  // at is compared with the file size first, so the subtraction after it cannot wrap; the same
  // order protects the later range checks.
  if (at > fileSize_ || fileSize_ - at < kPlCpkSectionHeader || !reader_(at, head, sizeof head)) {
    error = "package: section \"" + name + "\" past the end";
    return false;
  }
  if (std::memcmp(head, magic, 4) != 0) {
    error = "package: no \"" + name + "\" section where its offset points";
    return false;
  }
  const uint32_t size = plLe32(head + kPlCpkSectionSizeAt);
  // The size comes from the file, so it is held to the limit and to the bytes that remain before
  // the table is resized to it.
  if (size > kPlCpkMaxTable || size > fileSize_ - at - kPlCpkSectionHeader) {
    error = "package: table of section \"" + name + "\" past the end";
    return false;
  }
  table.resize(size);
  if (!reader_(at + kPlCpkSectionHeader, table.data(), size)) {
    error = "package: section \"" + name + "\" cannot be read";
    return false;
  }
  return true;
}

// Starts from an empty package, so reading again leaves nothing of the previous one. The lookup
// maps are filled last: after a failure find and findId return null, although entries may already
// hold some rows.
bool PlPackage::read(Reader reader, uint64_t fileSize, std::string& error) {
  *this = PlPackage{};
  reader_ = std::move(reader);
  fileSize_ = fileSize;
  std::vector<uint8_t> headerBytes, tocBytes, itocBytes;
  PlUtfTable header, toc, itoc;
  std::string why;
  auto tableFail = [&](const char* section) {
    error = std::string("package: ") + section + ": " + why;
    return false;
  };
  if (!readSection(0, kPlCpkMagic, headerBytes, error)) return false;
  if (!header.read(headerBytes, why)) return tableFail("header");
  if (header.name() != kPlCpkHeaderTable || header.rows() < 1) {
    error = "package: no \"CpkHeader\" row";
    return false;
  }
  const auto offsetOf = [&](const char* column) {
    const int64_t v = header.integerOr(0, column, 0);
    // A missing, zero or negative offset becomes 0, which below means that the package has no such
    // section.
    return v > 0 ? static_cast<uint64_t>(v) : uint64_t{0};
  };
  const uint64_t content = offsetOf("ContentOffset");
  const uint64_t tocAt = offsetOf("TocOffset");
  const uint64_t itocAt = offsetOf("ItocOffset");
  mode_ = header.integerOr(0, "CpkMode", -1);
  const int64_t align = header.integerOr(0, "Align", 1);
  // Anything outside 1 to 2^20 counts as 1, which also keeps the rounding below from dividing by
  // zero.
  align_ = align > 0 && align <= (1 << 20) ? static_cast<uint32_t>(align) : 1;

  if (tocAt) {
    haveToc_ = true;
    if (!readSection(tocAt, kPlCpkTocMagic, tocBytes, error)) return false;
    if (!toc.read(tocBytes, why)) return tableFail("TOC");
    if (toc.name() != kPlCpkTocTable || toc.rows() > kPlCpkMaxFiles) {
      error = "package: the TOC is not a \"CpkTocInfo\" table of at most 2^20 rows";
      return false;
    }
    // File offsets count from the lower of the two positions. With the TOC at 2048 and the content
    // at 4096, a FileOffset of 2048 means byte 4096 of the package.
    const uint64_t base = content ? std::min(tocAt, content) : tocAt;
    for (uint32_t r = 0; r < toc.rows(); ++r) {
      PlCpkEntry e;
      const std::string_view dir = toc.string(r, "DirName").value_or("");
      const std::string_view file = toc.string(r, "FileName").value_or("");
      e.path = dir.empty() ? std::string(file) : std::string(dir) + "/" + std::string(file);
      const int64_t size = toc.integerOr(r, "FileSize", -1);
      // Without an ExtractSize the stored size stands in for it, which marks the entry as not
      // compressed.
      const int64_t extract = toc.integerOr(r, "ExtractSize", size);
      const int64_t offset = toc.integerOr(r, "FileOffset", -1);
      auto id = toc.integer(r, "ID");
      if (!id) id = toc.integer(r, "Info");
      // The order matters: offset is known to fit behind base before it is subtracted from the
      // room there. base itself is no larger than tocAt, which readSection has found to lie inside
      // the file.
      if (size < 0 || size > UINT32_MAX || extract < size || extract > UINT32_MAX || offset < 0 ||
          static_cast<uint64_t>(offset) > fileSize_ - base || static_cast<uint64_t>(size) > fileSize_ - base - offset) {
        error = "package: entry \"" + e.path + "\" lies outside the file or has bad sizes";
        return false;
      }
      e.offset = base + static_cast<uint64_t>(offset);
      e.size = static_cast<uint32_t>(size);
      e.extractSize = static_cast<uint32_t>(extract);
      e.hasId = id.has_value();
      e.id = static_cast<uint32_t>(id.value_or(0));
      entries_.push_back(std::move(e));
    }
  }
  if (itocAt) {
    haveItoc_ = true;
    if (!readSection(itocAt, kPlCpkItocMagic, itocBytes, error)) return false;
    if (!itoc.read(itocBytes, why)) return tableFail("ITOC");
    if (itoc.name() == kPlCpkExtendIdTable) {
      // Ids for the TOC's rows.
      for (uint32_t r = 0; r < itoc.rows(); ++r) {
        const int64_t index = itoc.integerOr(r, "TocIndex", -1);
        // The index points into the entries made from the TOC, so that section has to be read
        // first; in a package without one any row here is an error.
        if (index < 0 || static_cast<uint64_t>(index) >= entries_.size()) {
          error = "package: an ITOC row names no TOC row";
          return false;
        }
        entries_[index].id = static_cast<uint32_t>(itoc.integerOr(r, "ID", 0));
        entries_[index].hasId = true;
      }
    } else if (itoc.name() == kPlCpkItocTable && !haveToc_) {
      // Id-only: the files lie end to end from the content in ascending id order.
      struct Item {
        uint32_t id, size, extract;
      };
      std::vector<Item> items;
      for (const char* column : {"DataL", "DataH"}) {
        if (itoc.rows() == 0 || itoc.data(0, column).value_or(PlUtfRange{}).size == 0) continue;
        PlUtfTable list;
        if (!itoc.nested(0, column, list, why)) return tableFail("ITOC");
        // The limit holds for both lists together, not for each alone.
        if (list.rows() > kPlCpkMaxFiles || items.size() + list.rows() > kPlCpkMaxFiles) {
          error = "package: too many ITOC rows";
          return false;
        }
        for (uint32_t r = 0; r < list.rows(); ++r) {
          const int64_t id = list.integerOr(r, "ID", -1), size = list.integerOr(r, "FileSize", -1);
          const int64_t extract = list.integerOr(r, "ExtractSize", size);
          if (id < 0 || id > UINT32_MAX || size < 0 || size > UINT32_MAX || extract < size || extract > UINT32_MAX) {
            error = "package: an ITOC row has bad sizes";
            return false;
          }
          items.push_back({static_cast<uint32_t>(id), static_cast<uint32_t>(size), static_cast<uint32_t>(extract)});
        }
      }
      // These rows carry no offsets. A file's place follows from the sizes of all files with lower
      // ids, so the two lists must be merged and sorted before any offset is worked out.
      std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.id < b.id; });
      uint64_t at = content;
      for (const Item& it : items) {
        // Rounds up to the next multiple of the alignment: with 2048, position 5000 becomes 7047 /
        // 2048 * 2048 = 6144, and 6144 stays as it is.
        at = (at + align_ - 1) / align_ * align_;
        if (at > fileSize_ || it.size > fileSize_ - at) {
          error = "package: entry " + std::to_string(it.id) + " lies outside the file";
          return false;
        }
        entries_.push_back({"", it.id, true, at, it.size, it.extract});
        // Advances by the stored size, as the expanded size takes no room in the package.
        at += it.size;
      }
    }
  }
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (!entries_[i].path.empty()) {
      // emplace keeps an existing key, so of two entries with the same path, folded path or id the
      // earlier one is found.
      paths_.emplace(entries_[i].path, i);
      foldedPaths_.emplace(cpkFold(entries_[i].path), i);
    }
    if (entries_[i].hasId) ids_.emplace(entries_[i].id, i);
  }
  return true;
}

const PlCpkEntry* PlPackage::find(std::string_view path) const {
  auto it = paths_.find(std::string(path));
  if (it != paths_.end()) return &entries_[it->second];
  it = foldedPaths_.find(cpkFold(path));
  return it == foldedPaths_.end() ? nullptr : &entries_[it->second];
}

const PlCpkEntry* PlPackage::findId(uint32_t id) const {
  auto it = ids_.find(id);
  return it == ids_.end() ? nullptr : &entries_[it->second];
}

bool PlPackage::readStored(const PlCpkEntry& e, uint64_t offset, void* dst, size_t n) const {
  // Written as a subtraction because offset + n could wrap; the first test makes the subtraction
  // valid.
  if (offset > e.size || n > e.size - offset) return false;
  return reader_ && reader_(e.offset + offset, dst, n);
}

bool PlPackage::load(const PlCpkEntry& e, std::vector<uint8_t>& out, std::string& error) const {
  out.clear();
  // Tested before anything is allocated. read accepts no entry whose expanded size is below its
  // stored size, so this bounds both buffers.
  if (e.extractSize > kPlCpkMaxEntry) {
    error = "package: entry \"" + e.path + "\" too large to read whole";
    return false;
  }
  std::vector<uint8_t> stored(e.size);
  if (!readStored(e, 0, stored.data(), stored.size())) {
    error = "package: entry \"" + e.path + "\" cannot be read";
    return false;
  }
  if (!e.compressed()) {
    out = std::move(stored);
    return true;
  }
  // The expander takes its target length from this buffer and refuses a stream that states
  // another, so the table and the stream must agree.
  out.resize(e.extractSize);
  if (!plCrilaylaExpand(stored, out, error)) {
    out.clear();
    return false;
  }
  return true;
}

std::string PlPackage::summary() const {
  size_t compressed = 0;
  for (const PlCpkEntry& e : entries_) compressed += e.compressed() ? 1 : 0;
  std::string line = std::to_string(entries_.size()) + " files (" + (haveToc_ ? "TOC" : "") +
                     (haveToc_ && haveItoc_ ? "+" : "") + (haveItoc_ ? "ITOC" : "") + "), mode " +
                     std::to_string(mode_) + ", align " + std::to_string(align_) + ", " + std::to_string(compressed) +
                     " compressed";
  return line;
}
