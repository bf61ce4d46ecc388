// The sound banks' readers: @UTF tables (every type and storage, masking,
// every limit one past), cue sheets (lookups, links, walks, refused sheets and
// elements), packages (TOC, both ITOC forms, alignment, masking) and CRILAYLA.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/plCpk.h"
#include "platform/plCsb.h"
#include "platform/plUtfTable.h"
#include "platform/plWaveFormat.h"
#include "tests/support/writers/media/adxWriter.h"
#include "tests/support/writers/media/cpkWriter.h"
#include "tests/support/writers/media/csbWriter.h"
#include "tests/support/writers/common/utfWriter.h"

namespace {

using BankBytes = std::vector<uint8_t>;

// The terminating NUL is left out, so a signature built here can be followed directly by further
// bytes.
BankBytes bytesOf(const char* s) {
  return BankBytes(s, s + std::strlen(s));
}

// One column of each type, per row, and constants and empty columns.
UtfFixture everyType(uint32_t rows) {
  // The order of the columns below is a contract: RefusesEveryLimitOnePastAndEveryTruncation adds
  // up the widths of those ahead of "str" to find its cell, so a column inserted or moved there
  // needs that sum changed too.
  UtfFixture t{.name = "Every", .rows = rows};
  // Calls v once for each row and keeps the results in row order, so the tests can state the
  // expected value as the same formula of r.
  auto perRow = [&](const char* name, PlUtfType type, std::function<UtfValue(uint32_t)> v) {
    UtfColumn c{name, type};
    for (uint32_t r = 0; r < rows; ++r) c.values.push_back(v(r));
    t.columns.push_back(c);
  };
  // The unsigned values lie above the signed maximum of their width, so a reader that mixes up
  // signedness fails: 250 read as signed would be -6. The formula fits a byte only up to r = 5,
  // which limits how many rows this fixture can have.
  perRow("u8", PlUtfType::U8, [](uint32_t r) { return utfInt(250 + r); });
  perRow("s8", PlUtfType::S8, [](uint32_t r) { return utfInt(-100 - int(r)); });
  perRow("u16", PlUtfType::U16, [](uint32_t r) { return utfInt(60000 + r); });
  perRow("s16", PlUtfType::S16, [](uint32_t r) { return utfInt(-30000 + int(r)); });
  perRow("u32", PlUtfType::U32, [](uint32_t r) { return utfInt(4000000000ll + r); });
  perRow("s32", PlUtfType::S32, [](uint32_t r) { return utfInt(-2000000000ll + r); });
  // Needs more than 32 bits: a reader that kept only the low half would return just r.
  perRow("u64", PlUtfType::U64, [](uint32_t r) { return utfInt((1ll << 40) + r); });
  perRow("s64", PlUtfType::S64, [](uint32_t r) { return utfInt(-(1ll << 40) - r); });
  // Halves and quarters are exact in binary, which lets the test compare the reals with EXPECT_EQ
  // and no tolerance.
  perRow("f32", PlUtfType::F32, [](uint32_t r) { return utfReal(1.5 + r); });
  perRow("f64", PlUtfType::F64, [](uint32_t r) { return utfReal(-2.25 - r); });
  perRow("str", PlUtfType::String, [](uint32_t r) { return utfStr("row" + std::to_string(r)); });
  // Length and content both change with the row: row 0 holds {7}, row 1 {8, 8}, row 2 {9, 9, 9}.
  // With two rows the last blob is 2 bytes long, and the limit test relies on that.
  perRow("blob", PlUtfType::Data, [](uint32_t r) { return utfData(BankBytes(r + 1, uint8_t(r + 7))); });
  perRow("id", PlUtfType::Id128, [](uint32_t) { return UtfValue{}; });
  t.columns.push_back({"k16", PlUtfType::S16, UtfStorage::Constant, {utfInt(-5)}});
  t.columns.push_back({"kstr", PlUtfType::String, UtfStorage::Constant, {utfStr("same")}});
  t.columns.push_back({"kblob", PlUtfType::Data, UtfStorage::Constant, {utfData({1, 2, 3})}});
  // A column stored as None exists in the schema but has no value anywhere; reading it gives 0 or
  // an empty string, while an unknown column name gives no result at all.
  t.columns.push_back({"none", PlUtfType::U32, UtfStorage::None});
  t.columns.push_back({"nostr", PlUtfType::String, UtfStorage::None});
  return t;
}

TEST(UtfTable, ReadsEveryTypeAndStoragePlainAndMasked) {
  const BankBytes plain = utfWrite(everyType(3));
  // Both passes start from the same plain bytes, so masking must make no difference to any value
  // read.
  for (bool masked : {false, true}) {
    SCOPED_TRACE(masked ? "masked" : "plain");
    const BankBytes bytes = masked ? utfMask(plain) : plain;
    PlUtfTable t;
    std::string error;
    ASSERT_TRUE(t.read(bytes, error)) << error;
    EXPECT_EQ(t.name(), "Every");
    EXPECT_EQ(t.rows(), 3u);
    for (uint32_t r = 0; r < 3; ++r) {
      EXPECT_EQ(t.integer(r, "u8"), 250 + r);
      EXPECT_EQ(t.integer(r, "s8"), -100 - int(r));
      EXPECT_EQ(t.integer(r, "u16"), 60000 + r);
      EXPECT_EQ(t.integer(r, "s16"), -30000 + int(r));
      EXPECT_EQ(t.integer(r, "u32"), 4000000000ll + r);
      EXPECT_EQ(t.integer(r, "s32"), -2000000000ll + r);
      EXPECT_EQ(t.integer(r, "u64"), (1ll << 40) + r);
      EXPECT_EQ(t.integer(r, "s64"), -(1ll << 40) - r);
      EXPECT_EQ(t.real(r, "f32"), 1.5 + r);
      EXPECT_EQ(t.real(r, "f64"), -2.25 - r);
      EXPECT_EQ(t.string(r, "str"), "row" + std::to_string(r));
      // Two steps: data() finds where the cell's bytes lie, and bytes() turns that into a view of
      // them. The view is copied into a vector because only then can it be compared with the
      // expected one.
      const auto blob = t.bytes(*t.data(r, "blob"));
      EXPECT_EQ(BankBytes(blob.begin(), blob.end()), BankBytes(r + 1, uint8_t(r + 7)));
      EXPECT_EQ(t.integer(r, "k16"), -5);
      EXPECT_EQ(t.string(r, "kstr"), "same");
      const auto k = t.bytes(*t.data(r, "kblob"));
      EXPECT_EQ(BankBytes(k.begin(), k.end()), (BankBytes{1, 2, 3}));
      EXPECT_EQ(t.integer(r, "none"), 0);
      EXPECT_EQ(t.string(r, "nostr"), "");
    }
    // Missing columns, rows past the end and values of another kind.
    EXPECT_FALSE(t.integer(0, "absent"));
    // Three rows are numbered 0 to 2, so 3 is the first row past the end.
    EXPECT_FALSE(t.integer(3, "u8"));
    EXPECT_FALSE(t.string(0, "u8"));
    EXPECT_FALSE(t.data(0, "str"));
    EXPECT_EQ(t.integerOr(0, "absent", 77), 77);
  }
}

// Fixed bytes pin the mask itself. The masked pass of the test above runs the writer against the
// reader and would not notice if both changed in the same way. The zero bytes in a row become AF,
// 5B and 77, so the mask depends on the position.
TEST(UtfTable, MaskingMatchesTheKnownBytes) {
  const BankBytes in = {0x40, 0x55, 0x54, 0x46, 0x00, 0x00, 0x00, 0x10};
  EXPECT_EQ(utfMask(in), (BankBytes{0x1F, 0x9E, 0xF3, 0xF5, 0xAF, 0x5B, 0x77, 0xD3}));
  EXPECT_TRUE(plUtfIsMasked(utfMask(in)));
  EXPECT_FALSE(plUtfIsMasked(in));
}

TEST(UtfTable, RefusesEveryLimitOnePastAndEveryTruncation) {
  // Filled in by utfWrite with positions counted from the start of the bytes. The cases below
  // capture it by reference and read it when they run.
  UtfLayout l;
  const BankBytes good = utfWrite(everyType(2), &l);
  // The offsets in the header count from this base, not from the start of the bytes, so layout
  // positions have it subtracted before they are written into a header field.
  const size_t base = kPlUtfBase;
  // Position of the "str" cell in the second and last row: one row width past rowsAt, then the
  // widths of u8, s8, u16, s16, u32, s32, u64, s64, f32 and f64, 42 bytes together. Constant and
  // empty columns take no room in a row, so they do not count.
  const uint32_t lastRowStr = static_cast<uint32_t>(l.rowsAt + l.width + 1 + 1 + 2 + 2 + 4 + 4 + 8 + 8 + 4 + 8);
  // A string cell is a 4-byte offset, so the blob's cell follows 4 bytes later and starts with its
  // own offset. Setting that to one byte before the end of the data section makes the 2-byte blob
  // end one byte outside.
  const uint32_t lastRowBlob = lastRowStr + 4;
  // One kind of damage each. Where a limit is tested, the value written is the first one that no
  // longer fits, so a check that is off by one is caught.
  struct Case {
    const char* what;
    std::function<void(BankBytes&)> breakIt;
  } cases[] = {
      {"size one past", [&](BankBytes& b) { utfPut32(b, 4, static_cast<uint32_t>(b.size() - base + 1)); }},
      {"rows past the strings", [&](BankBytes& b) { utfPut16(b, 0x0A, static_cast<uint16_t>(l.stringsAt - base + 1)); }},
      {"rows inside the header", [&](BankBytes& b) { utfPut16(b, 0x0A, 0x10); }},
      {"strings past the data", [&](BankBytes& b) { utfPut32(b, 0x0C, static_cast<uint32_t>(l.dataAt - base + 1)); }},
      {"data past the end", [&](BankBytes& b) { utfPut32(b, 0x10, static_cast<uint32_t>(l.size - base + 1)); }},
      {"no columns", [&](BankBytes& b) { utfPut16(b, 0x18, 0); }},
      {"one column more", [&](BankBytes& b) { utfPut16(b, 0x18, static_cast<uint16_t>(everyType(2).columns.size() + 1)); }},
      {"one row more", [&](BankBytes& b) { utfPut32(b, 0x1C, 3); }},
      {"table name past the strings", [&](BankBytes& b) { utfPut32(b, 0x14, static_cast<uint32_t>(l.dataAt - l.stringsAt)); }},
      {"unknown flag", [&](BankBytes& b) { b[l.schemaAt] |= 0x80; }},
      {"column without a name", [&](BankBytes& b) { b[l.schemaAt] &= 0xEF; }},
      {"unknown type", [&](BankBytes& b) { b[l.schemaAt] = static_cast<uint8_t>((b[l.schemaAt] & 0xF0) | 0xD); }},
      {"column name past the strings", [&](BankBytes& b) { utfPut32(b, l.schemaAt + 1, static_cast<uint32_t>(l.dataAt - l.stringsAt)); }},
      {"string past the strings", [&](BankBytes& b) { utfPut32(b, lastRowStr, static_cast<uint32_t>(l.dataAt - l.stringsAt)); }},
      {"data one past the section",
       [&](BankBytes& b) { utfPut32(b, lastRowBlob, static_cast<uint32_t>(l.size - l.dataAt - 1)); }},
      {"a string without its NUL", [&](BankBytes& b) { std::fill(b.begin() + l.stringsAt, b.begin() + l.dataAt, 'x'); }},
      {"rows of no width", [&](BankBytes& b) { utfPut16(b, 0x1A, 0); }},
  };
  for (const Case& c : cases) {
    // A fresh copy for each case, so that a refusal can only come from that case's single change.
    BankBytes b = good;
    c.breakIt(b);
    PlUtfTable t;
    std::string error;
    EXPECT_FALSE(t.read(b, error)) << c.what;
    // rfind with position 0 can match only at the start, which makes this a test of the prefix.
    EXPECT_EQ(error.rfind("@UTF table: ", 0), 0u) << c.what << ": " << error;
  }
  // Covers each shorter length, from no bytes at all to one byte missing. The header still states
  // the full size, so a prefix must be refused rather than read as a smaller table.
  for (size_t n = 0; n < good.size(); ++n) {
    PlUtfTable t;
    std::string error;
    EXPECT_FALSE(t.read(std::span<const uint8_t>(good.data(), n), error)) << n;
  }
}

TEST(UtfTable, RowsWithoutValuesOfTheirOwnAreBounded) {
  // Only constants: every row reads the same, so the count alone could be huge.
  for (uint32_t rows : {kPlUtfMaxConstantRows, kPlUtfMaxConstantRows + 1}) {
    // The bytes written do not grow with the row count, because the one value is stored once. The
    // file size therefore cannot limit the count and a fixed maximum has to: that maximum itself
    // is accepted, one more is refused.
    const BankBytes b = utfWrite({.name = "K", .rows = rows, .columns = {{"k", PlUtfType::String, UtfStorage::Constant, {utfStr("x")}}}});
    PlUtfTable t;
    std::string error;
    EXPECT_EQ(t.read(b, error), rows == kPlUtfMaxConstantRows) << rows << ": " << error;
  }
}

TEST(UtfTable, NestedTablesAreReadToABoundedDepth) {
  // Each table holds the next in its data column.
  auto chain = [](int depth) {
    // Built from the inside out, since each outer table embeds the finished bytes of the next. The
    // leaf counts as depth 1 and the loop wraps it depth - 1 times: chain(3) is Node, Node, Leaf.
    BankBytes inner = utfWrite({.name = "Leaf", .rows = 1, .columns = {{"v", PlUtfType::U8, UtfStorage::PerRow, {utfInt(9)}}}});
    for (int i = 1; i < depth; ++i) {
      inner = utfWrite({.name = "Node", .rows = 1, .columns = {{"utf", PlUtfType::Data, UtfStorage::PerRow, {utfData(inner)}}}});
    }
    return inner;
  };
  // Opens the tables one by one and returns how many it reached, negated when the next one was
  // refused. A chain one too deep therefore gives -kPlUtfMaxDepth: all tables up to the limit
  // open, and only the one after them fails.
  auto deepest = [&](int depth) {
    const BankBytes b = chain(depth);
    std::vector<PlUtfTable> tables(1);
    std::string error;
    if (!tables[0].read(b, error)) return -1;
    while (tables.back().name() == "Node") {
      // Joins the vector only after it was read, so on a refusal tables.size() is still the number
      // of tables that did open.
      PlUtfTable next;
      if (!tables.back().nested(0, "utf", next, error)) return -static_cast<int>(tables.size());
      tables.push_back(std::move(next));
    }
    return static_cast<int>(tables.size());
  };
  EXPECT_EQ(deepest(kPlUtfMaxDepth), kPlUtfMaxDepth);
  EXPECT_EQ(deepest(kPlUtfMaxDepth + 1), -kPlUtfMaxDepth);
}

// --- cue sheets ---

BankBytes toneAdx(uint32_t frames, uint32_t seed, uint8_t flags = 0, uint8_t encoding = 3, uint8_t channels = 1) {
  // The seed makes the audio of the elements differ. The defaults give a mono file the reader
  // accepts; the refusal test passes other flags and encodings to get ones it does not.
  return adxWrite({.channels = channels, .flags = flags, .encoding = encoding,
                   .frames = adxRandomFrames(frames, channels, seed)});
}

bool readSheet(const BankBytes& b, PlCueSheetData& data, std::string& error) {
  // The sheet gets shared ownership of its own copy of the bytes. Element rows are only ranges
  // into them, reached through bytes(), so the caller's vector need not outlive the call.
  return data.read(std::make_shared<const BankBytes>(b), error);
}

TEST(CueSheet, FindsCuesByNameAndIdAndWalksTheirLinks) {
  CsbFixture f;
  f.elements.push_back({.name = "se/ring", .rows = {{toneAdx(2, 1), false}}});
  f.elements.push_back({.name = "se/jump", .rows = {{toneAdx(2, 2), false}, {toneAdx(3, 3), true}}});
  // Each csbAddCue adds two synths to the fixture, which is why synths[0] and synths[1] below both
  // belong to Ring and the summary counts 4 synths for 2 cues.
  csbAddCue(f, "Ring", 7, "se/ring", 800);
  csbAddCue(f, "Jump", 9, "se/jump");
  f.synths[0].volume = 500;  // Synth/Ring: 0.5 × 0.8
  f.synths[0].delayMs = 20;
  f.synths[1].pitch = 100;
  PlCueSheetData d;
  std::string error;
  ASSERT_TRUE(readSheet(csbWrite(f), d, error)) << error;
  ASSERT_NE(d.cueByName("Ring"), nullptr);
  EXPECT_EQ(d.cueByName("Ring")->id, 7u);
  // Compares pointers: both lookups must lead to the same cue, not to equal copies.
  EXPECT_EQ(d.cueById(9), d.cueByName("Jump"));
  EXPECT_EQ(d.cueIdOf("Jump"), 9u);
  // Cue names are matched with their case, unlike the paths in a package.
  EXPECT_EQ(d.cueByName("ring"), nullptr);
  EXPECT_FALSE(d.cueIdOf("None"));

  // The caller owns the state of a walk: the random source, the turns that choices remember from
  // one walk to the next, and the list that receives the plays.
  PlAudioRandom random;
  std::vector<int32_t> turns;
  std::vector<PlCsbPlay> plays;
  d.walk(*d.cueByName("Ring"), random, turns, plays);
  ASSERT_EQ(plays.size(), 1u);
  EXPECT_EQ(d.elements()[plays[0].element].name, "se/ring");
  // Volumes are in thousandths and multiply along the links: 500 and 800 give 0.5 × 0.8 = 0.4.
  // Delay and pitch are set on different synths of the cue, and both must reach the single play.
  EXPECT_FLOAT_EQ(plays[0].volume, 0.4f);
  EXPECT_EQ(plays[0].delayMs, 20u);
  EXPECT_EQ(plays[0].pitch, 100);
  // The intro and its loop body, both in the sheet's bytes.
  const PlCsbElement& jump = d.elements()[1];
  ASSERT_EQ(jump.rows.size(), 2u);
  EXPECT_FALSE(jump.rows[0].loop);
  EXPECT_TRUE(jump.rows[1].loop);
  // An ADX file starts with the byte 0x80, so this shows that the range points at the start of the
  // embedded file, counted from the start of the whole sheet.
  EXPECT_EQ(d.bytes()->at(jump.rows[1].range.offset), 0x80);
  EXPECT_EQ(d.summary(), "2 cues, 4 synths, 2 elements (ADX 2), 0 streamed, 0 refused");
}

TEST(CueSheet, ChildChoicesFollowTheirKindUnderAFixedSeed) {
  CsbFixture f;
  // Elements are added in order and each leaf links the one with its own number, so the element
  // index in a play tells directly which child was chosen.
  for (int i = 0; i < 4; ++i) {
    const std::string n = "e" + std::to_string(i);
    f.elements.push_back({.name = n, .rows = {{toneAdx(1, i), false}}});
    f.synths.push_back({.name = "leaf" + std::to_string(i), .links = {n}});
  }
  const std::vector<std::string> leaves = {"leaf0", "leaf1", "leaf2", "leaf3"};
  const uint8_t kinds[] = {0, 1, 2, 3, 6};
  for (uint8_t k : kinds) {
    // The choice number doubles as the cue's id and as the suffix of its name, so "c2" below is
    // the cue whose top synth has choice 2.
    f.synths.push_back({.name = "top" + std::to_string(k), .type = 1, .choice = k, .links = leaves});
    f.cues.push_back({"c" + std::to_string(k), k, "top" + std::to_string(k)});
  }
  // The id 100 keeps clear of the choice numbers used as ids above.
  f.synths.push_back({.name = "never", .type = 1, .probability = 0, .links = leaves});
  f.cues.push_back({"never", 100, "never"});
  PlCueSheetData d;
  std::string error;
  ASSERT_TRUE(readSheet(csbWrite(f), d, error)) << error;

  // Walks a cue several times and lists the elements chosen. A walk that does not give exactly one
  // play adds a marker: -100 for none, or the negated number of plays. One walk of "c0" thus gives
  // 0, 1, 2, 3, -4.
  auto run = [&](const char* cue, int times, uint32_t seed) {
    PlAudioRandom random;
    random.seed(seed);
    // Created once per run and kept across its walks; choices that go in order need it to
    // continue. A new run starts again from the first child.
    std::vector<int32_t> turns;
    std::vector<PlCsbPlay> plays;
    std::vector<int32_t> picks;
    for (int i = 0; i < times; ++i) {
      // plays is not cleared here: walk has to replace its contents, or the picks of earlier walks
      // would be counted again.
      d.walk(*d.cueByName(cue), random, turns, plays);
      for (const PlCsbPlay& p : plays) picks.push_back(p.element);
      if (plays.size() != 1) picks.push_back(plays.empty() ? -100 : -static_cast<int32_t>(plays.size()));
    }
    return picks;
  };
  EXPECT_EQ(run("c0", 1, 1), (std::vector<int32_t>{0, 1, 2, 3, -4}));  // all at once
  // Choice 2 starts over after the last child, while choice 6 below stays on the last one.
  EXPECT_EQ(run("c2", 6, 1), (std::vector<int32_t>{0, 1, 2, 3, 0, 1}));
  EXPECT_EQ(run("c6", 6, 1), (std::vector<int32_t>{0, 1, 2, 3, 3, 3}));
  EXPECT_EQ(run("never", 5, 1), std::vector<int32_t>(5, -100));  // probability 0
  // The two random choices. Both must follow the seed and reach all children, but only choice 1
  // must not pick the same child twice in a row.
  for (const char* cue : {"c1", "c3"}) {
    const auto picks = run(cue, 200, 42);
    EXPECT_EQ(picks, run(cue, 200, 42)) << cue;  // the seed decides
    EXPECT_NE(picks, run(cue, 200, 43)) << cue;
    std::vector<int> seen(4, 0);
    for (size_t i = 0; i < picks.size(); ++i) {
      // These have to be ASSERTs: a marker such as -100 would otherwise be used as an index into
      // seen on the next lines.
      ASSERT_GE(picks[i], 0);
      ASSERT_LT(picks[i], 4);
      ++seen[picks[i]];
      if (std::string(cue) == "c1" && i > 0) {
        EXPECT_NE(picks[i], picks[i - 1]) << "repeat at " << i;
      }
    }
    // 200 picks over 4 children average 50 each, so a minimum of 21 leaves room for chance; the
    // fixed seed makes the outcome repeatable.
    for (int n : seen) EXPECT_GT(n, 20) << cue;
  }
}

TEST(CueSheet, RefusesBrokenSheetsAndMarksRefusedElements) {
  // Begins with a sheet that loads and applies one change before writing it, so the change is the
  // only reason for a refusal.
  auto sheet = [](std::function<void(CsbFixture&)> change) {
    CsbFixture f;
    f.elements.push_back({.name = "se/a", .rows = {{toneAdx(2, 1), false}}});
    csbAddCue(f, "A", 0, "se/a");
    change(f);
    return csbWrite(f);
  };
  // The error column is a fragment of the expected message, so that a case cannot pass by being
  // refused for some other reason.
  struct Case {
    const char* what;
    BankBytes bytes;
    const char* error;
  } cases[] = {
      {"a cycle", sheet([](CsbFixture& f) {
         f.synths.push_back({.name = "x", .type = 1, .links = {"y"}});
         f.synths.push_back({.name = "y", .type = 1, .links = {"x"}});
       }), "cycle"},
      {"a synth linking itself", sheet([](CsbFixture& f) { f.synths.push_back({.name = "x", .type = 1, .links = {"x"}}); }),
       "cycle"},
      {"a chain too deep", sheet([](CsbFixture& f) {
         for (int i = 0; i <= kPlCsbMaxDepth; ++i)
           f.synths.push_back({.name = "d" + std::to_string(i), .type = 1, .links = {"d" + std::to_string(i + 1)}});
       }), "deeper"},
      {"no cue table", sheet([](CsbFixture& f) { f.cueTable = false; }), "no table \"CUE\""},
      {"no synth table", sheet([](CsbFixture& f) { f.synthTable = false; }), "no table \"SYNTH\""},
      {"no element table", sheet([](CsbFixture& f) { f.elementTable = false; }), "no table \"SOUND_ELEMENT\""},
      {"a synth table of the wrong type", sheet([](CsbFixture& f) { f.synthTableType = 3; }), "wrong type"},
      {"another root", utfWrite({.name = "TBLACB", .rows = 0, .columns = {{"name", PlUtfType::String}}}), "root"},
      {"not a table", BankBytes(64, 's'), "@UTF"},
  };
  for (const Case& c : cases) {
    PlCueSheetData d;
    std::string error;
    EXPECT_FALSE(readSheet(c.bytes, d, error)) << c.what;
    EXPECT_NE(error.find(c.error), std::string::npos) << c.what << ": " << error;
  }
  // A chain just deep enough is fine.
  PlCueSheetData d;
  std::string error;
  EXPECT_TRUE(readSheet(sheet([](CsbFixture& f) {
                          // Makes kPlCsbMaxDepth - 1 linking synths, d0 onwards; the leaf added
                          // after the loop brings the chain to exactly the limit. The refused
                          // chain above has one synth more.
                          for (int i = 0; i < kPlCsbMaxDepth - 1; ++i)
                            f.synths.push_back({.name = "d" + std::to_string(i), .type = 1, .links = {"d" + std::to_string(i + 1)}});
                          f.synths.push_back({.name = "d" + std::to_string(kPlCsbMaxDepth - 1), .links = {"se/a"}});
                        }),
                        d, error))
      << error;

  // Elements the engine cannot play load with the sheet and play nothing.
  CsbFixture f;
  // Pairs an element with a fragment of the reason it must be refused for. The "hca" entry carries
  // ADX bytes on purpose of the check: its fmt number alone must decide, while "mixed" has a
  // playable fmt whose bytes do not match it.
  struct Refused {
    CsbElementFixture element;
    const char* why;
  } refused[] = {
      {{.name = "enc8", .rows = {{toneAdx(1, 1, 8), false}}}, "encrypted"},
      {{.name = "enc9", .rows = {{toneAdx(1, 1, 9), false}}}, "encrypted"},
      {{.name = "type2", .rows = {{toneAdx(1, 1, 0, 2), false}}}, "encoding 2"},
      {{.name = "type4", .rows = {{toneAdx(1, 1, 0, 4), false}}}, "encoding 4"},
      {{.name = "ch3", .rows = {{toneAdx(1, 1, 0, 3, 2), false}}}, "channels"},
      {{.name = "hca", .fmt = 6, .rows = {{toneAdx(1, 1), false}}}, "HCA is not played"},
      {{.name = "dsp", .fmt = 4}, "DSP is not played"},
      {{.name = "pcm", .fmt = 5}, "SWLPCM is not played"},
      {{.name = "ahxenc", .fmt = 2, .rows = {{ahxWrite(std::vector<int16_t>(1152, 0), 8), false}}}, "encrypted"},
      {{.name = "mixed", .fmt = 2, .rows = {{toneAdx(1, 1), false}}}, "another format"},
      {{.name = "notable", .table = BankBytes(40, 1)}, "@UTF"},
  };
  // Pushed in the same order, so elements()[i] can be checked against refused[i] below.
  for (const Refused& r : refused) f.elements.push_back(r.element);
  // Three channels: patched into the header after writing.
  BankBytes& ch3 = f.elements[4].rows[0].file;
  ch3[kPlAdxChannelsAt] = 3;
  // d still holds the sheet of the chain test, so this also needs read to replace what was loaded
  // before. Refused elements must not make the sheet itself fail.
  ASSERT_TRUE(readSheet(csbWrite(f), d, error)) << error;
  for (size_t i = 0; i < std::size(refused); ++i) {
    EXPECT_NE(d.elements()[i].refused.find(refused[i].why), std::string::npos)
        << refused[i].element.name << ": " << d.elements()[i].refused;
    // Without rows there is nothing to play, yet the element keeps its place, so the indices of
    // the others do not shift.
    EXPECT_TRUE(d.elements()[i].rows.empty());
  }
  // Equal to the number of entries in the list above; adding one means changing it here.
  EXPECT_NE(d.summary().find("11 refused"), std::string::npos) << d.summary();
}

TEST(CueSheet, EveryTruncationIsRefused) {
  CsbFixture f;
  f.elements.push_back({.name = "se/a", .rows = {{toneAdx(2, 1), false}}});
  csbAddCue(f, "A", 0, "se/a");
  const BankBytes good = csbWrite(f);
  for (size_t n = 0; n < good.size(); ++n) {
    PlCueSheetData d;
    std::string error;
    EXPECT_FALSE(readSheet(BankBytes(good.begin(), good.begin() + static_cast<ptrdiff_t>(n)), d, error)) << n;
  }
}

// --- packages ---

struct MemoryPackage {
  // First member and without a default, so that MemoryPackage m{bytes} fills just this one.
  BankBytes bytes;
  PlPackage package = {};
  std::string error = {};
  bool read() {
    // The callback holds this, and load is later called without a reader of its own, so the object
    // must stay where it is while its package is in use.
    return package.read(
        [this](uint64_t at, void* dst, size_t n) {
          // Written as a subtraction because at + n could wrap: an offset near the top of 64 bits
          // plus a small n would look like a valid low position. The first test keeps the
          // subtraction from going below zero.
          if (at > bytes.size() || n > bytes.size() - at) return false;
          // An empty vector may have a null data pointer, and memcpy wants valid pointers even for
          // zero bytes.
          if (n > 0) std::memcpy(dst, bytes.data() + at, n);
          return true;
        },
        bytes.size(), error);
  }
};

BankBytes pattern(size_t n, uint32_t seed) {
  // Steps by 7 modulo 251, so pattern(3, 1) is 1, 8, 15, and the values repeat after 251 bytes. No
  // power of two is a multiple of 251, so data read from a place that is off by an alignment step
  // does not match.
  BankBytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>((i * 7 + seed) % 251);
  return b;
}

TEST(Package, ListsOpensAndExpandsEveryEntryInEveryForm) {
  // The ids deliberately run in another order than the list, one file has no directory, and one is
  // compressed; lookups by position or without expansion would fail.
  const std::vector<CpkFileFixture> files = {
      {.dir = "se", .name = "a.aax", .id = 3, .bytes = pattern(100, 1)},
      {.dir = "", .name = "ROOT.BIN", .id = 1, .bytes = pattern(5000, 2)},
      {.dir = "bgm/z1", .name = "song.aax", .id = 2, .bytes = pattern(70000, 3), .compress = true},
  };
  struct Form {
    const char* what;
    CpkFixture f;
  } forms[] = {
      {"TOC", {.files = files}},
      {"TOC, masked, align 32", {.files = files, .align = 32, .mask = true}},
      {"TOC and extended ids", {.files = files, .itoc = CpkItoc::ExtendId}},
      {"ids only", {.files = files, .itoc = CpkItoc::IdOnly, .align = 64}},
      {"ids only, masked", {.files = files, .itoc = CpkItoc::IdOnly, .align = 1, .mask = true}},
  };
  for (Form& form : forms) {
    SCOPED_TRACE(form.what);
    MemoryPackage m{cpkWrite(form.f)};
    ASSERT_TRUE(m.read()) << m.error;
    ASSERT_EQ(m.package.entries().size(), files.size());
    // A package with ids only has no paths to search, so its entries are looked up by id; the
    // other forms use the path and must give the same entry for the id.
    const bool named = form.f.itoc != CpkItoc::IdOnly;
    for (const CpkFileFixture& file : files) {
      // A file without a directory is found by its bare name, with no leading slash.
      const std::string path = file.dir.empty() ? file.name : file.dir + "/" + file.name;
      const PlCpkEntry* e = named ? m.package.find(path) : m.package.findId(file.id);
      ASSERT_NE(e, nullptr) << path;
      EXPECT_EQ(m.package.findId(file.id), e);
      EXPECT_EQ(e->offset % form.f.align, 0u) << path;
      EXPECT_EQ(e->compressed(), file.compress);
      BankBytes out;
      ASSERT_TRUE(m.package.load(*e, out, m.error)) << m.error;
      // load must return the original bytes for stored and compressed entries alike, so the caller
      // need not know which it was.
      EXPECT_EQ(out, file.bytes) << path;
    }
  }
  MemoryPackage m{cpkWrite({.files = files})};
  ASSERT_TRUE(m.read());
  EXPECT_EQ(m.package.find("SE/A.AAX"), m.package.find("se/a.aax"));  // another case
  EXPECT_EQ(m.package.find("se/b.aax"), nullptr);
  EXPECT_EQ(m.package.findId(3), m.package.find("se/a.aax"));
  EXPECT_EQ(m.package.summary(), "3 files (TOC), mode 1, align 2048, 1 compressed");
}

TEST(Package, RefusesTablesAndEntriesOutsideTheFile) {
  // Filled in by cpkWrite; the cases use it to find the TOC.
  CpkLayout layout;
  const BankBytes good = cpkWrite({.files = {{.name = "A", .bytes = pattern(300, 1)}}}, &layout);
  // Writes the lowest byte first, the order of the size fields at offset 8 of the header and TOC
  // chunks. Their tables begin 16 bytes into the chunk, so size - 16 + 1 is the first length that
  // no longer fits.
  auto le32 = [](BankBytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  struct Case {
    const char* what;
    std::function<void(BankBytes&)> breakIt;
  } cases[] = {
      {"no mark", [](BankBytes& b) { b[0] = 'X'; }},
      {"header table one past the file", [&](BankBytes& b) { le32(b, 8, static_cast<uint32_t>(b.size() - 16 + 1)); }},
      {"no TOC where it points", [&](BankBytes& b) { b[layout.tocAt] = 'X'; }},
      {"TOC one past the file", [&](BankBytes& b) { le32(b, layout.tocAt + 8, static_cast<uint32_t>(b.size() - layout.tocAt - 16 + 1)); }},
      {"the entry one past the file", [&](BankBytes& b) { b.resize(b.size() - 1); }},
  };
  for (const Case& c : cases) {
    MemoryPackage m{good};
    // Changes the bytes before read, which passes their current size as the file size. Cutting off
    // one byte thus leaves the tables whole but the last byte of the entry outside.
    c.breakIt(m.bytes);
    EXPECT_FALSE(m.read()) << c.what;
    EXPECT_EQ(m.error.rfind("package: ", 0), 0u) << c.what << ": " << m.error;
  }
  // Tries each seventh length, beginning with an empty file.
  for (size_t n = 0; n < good.size(); n += 7) {
    MemoryPackage m{BankBytes(good.begin(), good.begin() + static_cast<ptrdiff_t>(n))};
    EXPECT_FALSE(m.read()) << n;
  }
}

TEST(Crilayla, ExpandsTheKnownExampleAndRoundTripsEveryLengthStage) {
  // Builds the input by hand: the signature, the size of the packed part of the output, the size
  // of the bitstream, both 4 bytes with the lowest first, then 6 bytes of bitstream and 256 bytes
  // stored as they are.
  BankBytes in = bytesOf("CRILAYLA");
  for (uint8_t b : {6, 0, 0, 0, 6, 0, 0, 0, 0x00, 0x00, 0x30, 0x88, 0x90, 0x21}) in.push_back(b);
  const BankBytes stored = pattern(256, 9);
  in.insert(in.end(), stored.begin(), stored.end());
  // 256 stored bytes plus the 6 unpacked ones. The buffer must have exactly this size, as the
  // expander refuses any other.
  BankBytes out(262);
  std::string error;
  ASSERT_TRUE(plCrilaylaExpand(in, out, error)) << error;
  // The stored bytes are last in the input but first in the output.
  BankBytes want = stored;
  for (char c : std::string("ABCABC")) want.push_back(static_cast<uint8_t>(c));
  EXPECT_EQ(out, want);
  // The writer makes the same bytes.
  EXPECT_EQ(crilaylaCompress(want), in);

  // Literals only, short and long copies reaching every length stage.
  BankBytes mixed = pattern(256, 1);
  const BankBytes noise = pattern(600, 77);
  // Each run repeats the low byte of its own length, so 300 gives 44 and 1000 gives 232. The 20
  // bytes of noise before each run keep neighbouring runs apart.
  for (size_t run : {3u, 5u, 9u, 40u, 300u, 1000u}) {
    mixed.insert(mixed.end(), noise.begin(), noise.begin() + 20);
    mixed.insert(mixed.end(), run, static_cast<uint8_t>(run));
  }
  for (const BankBytes& data : {pattern(700, 5), mixed}) {
    const BankBytes packed = crilaylaCompress(data);
    BankBytes back(data.size());
    ASSERT_TRUE(plCrilaylaExpand(packed, back, error)) << error;
    EXPECT_EQ(back, data);
  }
}

TEST(Crilayla, RefusesOverruns) {
  // 256 bytes are stored and the 100 after them are packed. That size fits in the single byte
  // in[8], so the cases can change it there: 100 + 50 = 150 still needs no carry.
  BankBytes data = pattern(256, 3);
  data.insert(data.end(), 100, 'x');
  const BankBytes good = crilaylaCompress(data);
  const size_t streamSize = good[12] | (good[13] << 8);
  struct Case {
    const char* what;
    // Takes input and output together: a case that changes the stated size must resize the output
    // to match, or the size check would refuse it before the bitstream is read.
    std::function<void(BankBytes&, BankBytes&)> breakIt;
    const char* error;
  } cases[] = {
      {"output one byte longer than stated", [](BankBytes&, BankBytes& out) { out.push_back(0); }, "output size"},
      {"bitstream past the entry", [](BankBytes& in, BankBytes&) { in.resize(in.size() - 1); }, "past the entry"},
      {"bitstream that runs out",
       [](BankBytes& in, BankBytes& out) {
         in[8] = static_cast<uint8_t>(in[8] + 50);  // more output than the bits make
         out.resize(out.size() + 50);
       },
       "ends early"},
      {"a copy from past the end",
       [](BankBytes& in, BankBytes&) {
         // The first token read becomes a copy of distance 8194 from the output's end.
         const size_t last = 0x10 + (in[12] | (in[13] << 8)) - 1;
         // A copy takes one flag bit and 13 distance bits, so two bytes of ones are needed: 8191
         // plus the minimum of 3 gives the 8194.
         in[last] = 0xFF;
         in[last - 1] = 0xFF;
       },
       "past the end"},
      {"a copy below the stored bytes",
       [](BankBytes& in, BankBytes& out) {
         in[8] = 4;  // three literals, then a copy longer than the one byte left
         // The 256 stored bytes plus the 4 now stated.
         out.resize(256 + 4);
       },
       "below the stored"},
  };
  for (const Case& c : cases) {
    BankBytes in = good, out(data.size());
    c.breakIt(in, out);
    std::string error;
    EXPECT_FALSE(plCrilaylaExpand(in, out, error)) << c.what;
    EXPECT_NE(error.find(c.error), std::string::npos) << c.what << ": " << error;
  }
  // With an empty bitstream the index computed above would fall into the header, and that case
  // would damage the sizes instead of a token.
  EXPECT_GT(streamSize, 0u);
}

}  // namespace
