/*
 * Writes archive images with kybWrite, puts them into the data region through RegionBytes,
 * relocates them there and checks what the lookups return. kyDataRelocate picks a function by the
 * three characters after the leading '#', works through nested members and leaves '!' as the mark
 * of a finished block; lookups by index, name or extension answer only after that. Registered
 * functions are global state, so the fixture resets them before and after each test. Damaged
 * images come from overwriting single 32-bit fields or cutting the end off a good one, and must be
 * refused with their bytes unchanged.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "framework/kyArchive.h"
#include "framework/kyFileNames.h"
#include "framework/kyDataSeal.h"
#include "platform/plDebug.h"
#include "platform/plRegion.h"
#include "tests/support/writers/common/kybWriter.h"
#include "tests/support/writers/common/regionBytes.h"

namespace {

// Adds no terminating NUL, so "#KYA" becomes a member of exactly 4 bytes.
std::vector<uint8_t> bytesOf(const std::string& s) {
  return {s.begin(), s.end()};
}

// Stand-ins for the relocation of other kinds: they count their calls.
int gOtherCalls = 0;
uint32_t gOtherLastSize = 0;
// Returns 1 for success but never touches the data. The '!' that tests later find on such members
// is therefore written by the code that called it.
int countingRelocate(void*, uint32_t size) {
  ++gOtherCalls;
  gOtherLastSize = size;
  return 1;
}

class Archive : public ::testing::Test {
 protected:
  void SetUp() override {
    kyDataRelocateReset();
    gOtherCalls = 0;
  }
  void TearDown() override { kyDataRelocateReset(); }
};

// Takes the full 32 bytes, NULs included, so that bytes behind the terminator are compared too.
std::string nameAt(const KY_ARCHIVE* a, uint32_t i) {
  return std::string(a->names.get() + i * 32, 32);
}

TEST_F(Archive, RelocatesOnceIntoPositionsAndUpperCasesAllNameBytes) {
  auto file = kybWrite({.members = {{.name = "a.bin", .data = {1, 2, 3}, .attr = 7, .width = 64, .height = 32},
                                    {.name = "none", .noData = true},
                                    {.name = "b.bin", .data = {9}}}});
  // Text behind a NUL is upper-cased too.
  std::memcpy(file.data() + kybNameTableOffset(3) + 10, "zz", 2);
  RegionBytes block(file);
  auto* a = block.as<KY_ARCHIVE>();

  ASSERT_EQ(kyArchiveRelocate(a, block.size()), 1);
  EXPECT_EQ(a->mark, '!');
  EXPECT_EQ(std::memcmp(a->tag, "KYB", 3), 0);
  // Five letters, five NULs and the "ZZ" planted at byte 10 make 12 bytes; 20 more NULs fill the
  // 32-byte name.
  EXPECT_EQ(nameAt(a, 0), std::string("A.BIN\0\0\0\0\0ZZ", 12).append(20, '\0'));

  KY_ARCHIVE_ENTRY* e = nullptr;
  auto* d0 = static_cast<uint8_t*>(kyArchiveEntry(a, 0, &e));
  ASSERT_NE(d0, nullptr);
  EXPECT_TRUE(plRegionContains(d0));
  EXPECT_EQ(d0[0], 1);
  EXPECT_EQ(d0[2], 3);
  EXPECT_EQ(e->size, 3u);
  EXPECT_EQ(e->attr, 7u);
  EXPECT_EQ(e->width, 64);
  EXPECT_EQ(e->height, 32);
  // A member without data still has an entry: the result is null but e stays set. An index past
  // the end, checked further down, clears e as well.
  EXPECT_EQ(kyArchiveEntry(a, 1, &e), nullptr);  // no data
  EXPECT_NE(e, nullptr);
  EXPECT_EQ(*static_cast<uint8_t*>(kyArchiveEntry(a, 2, nullptr)), 9);
  // An index outside the archive gives null, also into the output.
  EXPECT_EQ(kyArchiveEntry(a, 3, &e), nullptr);
  EXPECT_EQ(e, nullptr);
  EXPECT_EQ(kyArchiveEntry(a, 0xFFFFFFFFu, nullptr), nullptr);

  // The second call changes nothing.
  std::vector<uint8_t> once(block.data(), block.data() + block.size());
  // Relocation rewrites offsets in place, so running it twice would shift them twice. All three
  // entry points must see the '!' mark, return 0 and leave every byte as it was.
  EXPECT_EQ(kyArchiveRelocate(a, block.size()), 0);
  EXPECT_EQ(kyArchiveRelocateAll(a, block.size()), 0);
  EXPECT_EQ(kyDataRelocate(a, block.size()), 0);
  EXPECT_EQ(std::memcmp(once.data(), block.data(), block.size()), 0);
}

// Registration has to come before the relocation, which uses the functions known at that moment.
// The archives nest three deep, and the outer and middle ones each hold a member with the base
// name IN.KYB, so every lookup must stay within the archive it is given.
TEST_F(Archive, RelocatesNestedMembersOfKnownKindsOnly) {
  ASSERT_EQ(kyDataRelocateRegister("KYX", countingRelocate), 1);
  ASSERT_EQ(kyDataRelocateRegister("KYT", countingRelocate), 1);
  auto innermost = kybWrite({.members = {{.name = "deep.dat", .data = bytesOf("DEEP")}}});
  auto inner = kybWrite({.members = {{.name = "IN.KYB", .data = innermost},
                                     {.name = "x.eff", .data = bytesOf("#KYX....")}}});
  auto outer = kybWrite({.members = {{.name = "STAGE\\IN.KYB", .data = inner},
                                     {.name = "A.KYT", .data = bytesOf("#KYT0123456")},
                                     {.name = "PLAIN.BIN", .data = bytesOf("#XYZ data")},
                                     {.name = "lower.kya", .data = bytesOf("#KYA")}}});
  RegionBytes block(outer);
  auto* a = block.as<KY_ARCHIVE>();

  ASSERT_EQ(kyDataRelocate(a, block.size()), 1);
  EXPECT_EQ(a->mark, '!');
  auto* in = static_cast<KY_ARCHIVE*>(kyArchiveFind(a, "IN.KYB", nullptr));
  ASSERT_NE(in, nullptr);
  EXPECT_EQ(in->mark, '!');
  auto* deep = static_cast<KY_ARCHIVE*>(kyArchiveFind(in, "IN.KYB", nullptr));
  ASSERT_NE(deep, nullptr);
  EXPECT_EQ(deep->mark, '!');
  auto* deepData = static_cast<char*>(kyArchiveFind(deep, "DEEP.DAT", nullptr));
  ASSERT_NE(deepData, nullptr);
  EXPECT_EQ(std::string(deepData, 4), "DEEP");

  EXPECT_EQ(gOtherCalls, 2);  // the "KYX" inside the nested archive and the "KYT"
  EXPECT_EQ(*static_cast<char*>(kyArchiveFind(in, "X.EFF", nullptr)), '!');
  KY_ARCHIVE_ENTRY* e = nullptr;
  auto* txb = static_cast<char*>(kyArchiveFind(a, "A.KYT", &e));
  EXPECT_EQ(txb[0], '!');
  // "#KYT0123456" is 1 + 3 + 7 = 11 bytes; relocation leaves the size in the entry alone.
  EXPECT_EQ(e->size, 11u);
  // No function is registered for "XYZ" or "KYA", so these members keep their '#' and their bytes.
  // Only the member name lower.kya is upper-cased.
  EXPECT_EQ(std::string(static_cast<char*>(kyArchiveFind(a, "PLAIN.BIN", nullptr)), 9), "#XYZ data");
  EXPECT_EQ(std::string(static_cast<char*>(kyArchiveFind(a, "LOWER.KYA", nullptr)), 4), "#KYA");
}

// The data byte of each member, 1 to 6, tells which one a lookup found. Stored names are
// upper-cased by relocation but the name asked for is not, so "LOW.DDS" finds member 2 and
// "low.dds" finds nothing. Only the part after the last backslash is compared, which is why a full
// path does not match.
TEST_F(Archive, FindsByBaseNameAndExtension) {
  std::string full32(28, 'N');
  full32 += ".BIN";  // 32 bytes, no NUL
  // The first 31 characters of the 32-byte name. It must not match, or a lookup would accept a
  // mere prefix when the stored name has no NUL.
  const std::string short31 = full32.substr(0, 31);
  auto file = kybWrite({.members = {{.name = "FOLDER\\SUB\\TEX.DDS", .data = {1}},
                                    {.name = "folder\\low.dds", .data = {2}},
                                    {.name = "README", .data = {3}},
                                    {.name = "DIR.X\\NOEXT", .data = {4}},
                                    {.name = full32, .data = {5}},
                                    {.name = "\\LEAD", .data = {6}}}});
  RegionBytes block(file);
  auto* a = block.as<KY_ARCHIVE>();
  ASSERT_EQ(kyArchiveRelocate(a, block.size()), 1);

  struct Case {
    const char* name;
    int byName;  // member's first byte, 0 for no match
  };
  const Case cases[] = {
      {"TEX.DDS", 1},          // folder and backslash skipped
      {"FOLDER\\SUB\\TEX.DDS", 0},
      {"LOW.DDS", 2},          // stored lower case, found in upper case
      {"low.dds", 0},
      {"README", 3},
      {"NOEXT", 4},
      {full32.c_str(), 5},     // compared within its 32 bytes
      {short31.c_str(), 0},
      {"\\LEAD", 6},           // a backslash at byte 0 is not a separator
      {"LEAD", 0},
      {"", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts as a non-null dummy, so a null afterwards proves that the lookup itself cleared it on
    // a miss.
    KY_ARCHIVE_ENTRY* e = reinterpret_cast<KY_ARCHIVE_ENTRY*>(1);
    auto* d = static_cast<uint8_t*>(kyArchiveFind(a, c.name, &e));
    EXPECT_EQ(d ? *d : 0, c.byName);
    EXPECT_EQ(e == nullptr, c.byName == 0);
  }

  // The extension begins after the last dot or backslash, whichever comes later. In DIR.X\NOEXT
  // that is the backslash, so the dot in the folder name does not count and the extension is
  // empty: "" finds member 4 and "X\NOEXT" finds nothing. "DDS" also fits member 2, but the first
  // match is returned.
  const Case exts[] = {
      {"DDS", 1},  {"dds", 0}, {"README", 3},  // no dot or backslash: the whole name
      {"", 4},                                // a backslash first: no extension
      {"X\\NOEXT", 0}, {"BIN", 5}, {"DDS\\", 0},
  };
  for (const Case& c : exts) {
    SCOPED_TRACE(c.name);
    auto* d = static_cast<uint8_t*>(kyArchiveFindExt(a, c.name, nullptr, nullptr));
    EXPECT_EQ(d ? *d : 0, c.byName);
  }
}

// The walk is resumed by handing back the data pointer of the last hit, null to begin. Here null
// gives A, A gives C because B has another extension, C gives D, and D gives null. A pointer that
// belongs to no member ends the walk at once.
TEST_F(Archive, FindExtWalksMembersOfOneKindWithAfter) {
  auto file = kybWrite({.members = {{.name = "A.DDS", .data = {1}},
                                    {.name = "B.TXB", .data = {2}},
                                    {.name = "C.DDS", .data = {3}},
                                    {.name = "D.DDS", .data = {4}},
                                    {.name = "E.BIN", .data = {5}}}});
  RegionBytes block(file);
  auto* a = block.as<KY_ARCHIVE>();
  ASSERT_EQ(kyArchiveRelocate(a, block.size()), 1);

  std::vector<int> seen;
  void* at = nullptr;
  while ((at = kyArchiveFindExt(a, "DDS", at, nullptr))) seen.push_back(*static_cast<uint8_t*>(at));
  EXPECT_EQ(seen, (std::vector<int>{1, 3, 4}));

  KY_ARCHIVE_ENTRY* e = reinterpret_cast<KY_ARCHIVE_ENTRY*>(1);
  void* last = kyArchiveFind(a, "D.DDS", nullptr);
  EXPECT_EQ(kyArchiveFindExt(a, "DDS", last, &e), nullptr);
  EXPECT_EQ(e, nullptr);
  uint8_t elsewhere = 0;
  EXPECT_EQ(kyArchiveFindExt(a, "DDS", &elsewhere, nullptr), nullptr);  // not a member
}

TEST_F(Archive, FindExtWalkEndsWhenMembersShareTheirBytes) {
  // B.DDS is stored with A.DDS's data offset: the walk meets those bytes
  // once and goes on to C.DDS instead of going back and forth for ever.
  const uint32_t firstData = (kybNameTableOffset(3) + 3 * kKybNameSize + 15) & ~15u;
  // firstData is the end of the name table rounded up to 16, where the writer puts the first
  // member's bytes; an end at 200 would give 208. Setting it as the offset of B.DDS makes both
  // entries name the same byte.
  auto file = kybWrite({.members = {{.name = "A.DDS", .data = {1}},
                                    {.name = "B.DDS", .offset = firstData, .size = 1},
                                    {.name = "C.DDS", .data = {3}}}});
  RegionBytes block(file);
  auto* a = block.as<KY_ARCHIVE>();
  ASSERT_EQ(kyArchiveRelocate(a, block.size()), 1);
  // Confirms that the two members really share their data; without that the walk below would prove
  // nothing.
  ASSERT_EQ(kyArchiveEntry(a, 0, nullptr), kyArchiveEntry(a, 1, nullptr));

  // The loop stops at 10 hits, so a walk that goes in circles fails the comparison instead of
  // hanging the test.
  std::vector<int> seen;
  void* at = nullptr;
  while ((at = kyArchiveFindExt(a, "DDS", at, nullptr)) && seen.size() < 10) seen.push_back(*static_cast<uint8_t*>(at));
  EXPECT_EQ(seen, (std::vector<int>{1, 3}));
}

// Names are optional: relocation succeeds without them and lookup by index still works, while both
// searches by name return null and clear the entry output.
TEST_F(Archive, WithoutNameTableRelocatesAndFindsNothingByName) {
  auto file = kybWrite({.members = {{.name = "A.DDS", .data = {1}}}, .nameTable = false});
  RegionBytes block(file);
  auto* a = block.as<KY_ARCHIVE>();
  ASSERT_EQ(kyDataRelocate(a, block.size()), 1);
  KY_ARCHIVE_ENTRY* e = reinterpret_cast<KY_ARCHIVE_ENTRY*>(1);
  EXPECT_EQ(kyArchiveFind(a, "A.DDS", &e), nullptr);
  EXPECT_EQ(e, nullptr);
  EXPECT_EQ(kyArchiveFindExt(a, "DDS", nullptr, nullptr), nullptr);
  EXPECT_EQ(*static_cast<uint8_t*>(kyArchiveEntry(a, 0, nullptr)), 1);
}

// With no members even index 0 is out of range, and the empty extension, which can match a real
// member, finds none.
TEST_F(Archive, EmptyArchiveRelocates) {
  RegionBytes block(kybWrite({}));
  ASSERT_EQ(kyDataRelocate(block.data(), block.size()), 1);
  EXPECT_EQ(kyArchiveEntry(block.as<KY_ARCHIVE>(), 0, nullptr), nullptr);
  EXPECT_EQ(kyArchiveFindExt(block.as<KY_ARCHIVE>(), "", nullptr, nullptr), nullptr);
}

// The return value tells three outcomes apart: 1 for a new tag, 0 for a tag already held, whose
// first function stays, and -1 for a full table.
TEST_F(Archive, RegistrationKeepsTheFirstFunctionAndHoldsSixteen) {
  EXPECT_EQ(kyDataRelocateRegister("KYB", countingRelocate), 0);
  RegionBytes block(kybWrite({.members = {{.name = "A", .data = {1}}}}));
  ASSERT_EQ(kyDataRelocate(block.data(), block.size()), 1);
  EXPECT_EQ(gOtherCalls, 0);  // the archive function ran, not the later one
  EXPECT_NE(kyArchiveFind(block.as<KY_ARCHIVE>(), "A", nullptr), nullptr);

  // The framework starts with "KYB", "TXB" and "KYE".
  EXPECT_EQ(kyDataRelocateRegister("TXB", countingRelocate), 0);
  char tag[4] = "T00";
  EXPECT_EQ(kyDataRelocateRegister("KYE", countingRelocate), 0);
  // Three slots are taken from the start, so the loop adds T03 to T15 and fills the table. The two
  // digits are written apart: 12 becomes '1' and '2'.
  for (int i = 3; i < kKyDataRelocateMax; ++i) {
    tag[1] = static_cast<char>('0' + i / 10);
    tag[2] = static_cast<char>('0' + i % 10);
    EXPECT_EQ(kyDataRelocateRegister(tag, countingRelocate), 1) << tag;
  }
  EXPECT_EQ(kyDataRelocateRegister("NEW", countingRelocate), -1);
  // "KYB" is held already, yet the answer is -1 and not 0, because the full table is checked
  // before the duplicate.
  EXPECT_EQ(kyDataRelocateRegister("KYB", countingRelocate), -1);  // full comes first

  // Tags are exactly three case-sensitive characters.
  kyDataRelocateReset();
  EXPECT_EQ(kyDataRelocateRegister("kyb", countingRelocate), 1);
  // Lower-case "kyb" is a tag of its own, so the counting function runs here and not the archive
  // one.
  RegionBytes other(bytesOf("#kyb...."));
  EXPECT_EQ(kyDataRelocate(other.data(), other.size()), 1);
  EXPECT_EQ(gOtherCalls, 1);
  RegionBytes unknown(bytesOf("#ABC...."));
  EXPECT_EQ(kyDataRelocate(unknown.data(), unknown.size()), 0);
  EXPECT_EQ(unknown.data()[0], '#');
}

// --- untrusted files ---------------------------------------------------------

std::vector<uint8_t> twoMembers() {
  // The members differ in length and fill byte. B is stored last, so cutting one byte off the file
  // damages its data.
  return kybWrite({.members = {{.name = "A.BIN", .data = std::vector<uint8_t>(40, 0xAA)},
                               {.name = "B.BIN", .data = std::vector<uint8_t>(8, 0xBB)}}});
}

// Works on its own copy, so one good image can serve many cases. The four bytes from at onwards
// must lie inside the file.
std::vector<uint8_t> patched(std::vector<uint8_t> file, uint32_t at, uint32_t value) {
  std::memcpy(file.data() + at, &value, 4);
  return file;
}

std::vector<uint8_t> cut(std::vector<uint8_t> file, size_t size) {
  file.resize(size);
  return file;
}

// The cases change one thing at a time. Byte 16 of the header holds the member count, 20 the
// offset of the entry table and 28 that of the name table; kybEntryField(i) is where a member's
// data offset stands, with its size 4 bytes later.
TEST_F(Archive, RefusesCorruptArchivesWithoutTouchingThem) {
  const auto good = twoMembers();
  const uint32_t names = kybNameTableOffset(2);
  auto nestedA = kybWrite({.members = {{.name = "X", .data = {1, 2, 3, 4}}}});
  auto overlapping = kybWrite({.members = {{.name = "N1.KYB", .data = nestedA},
                                           {.name = "N2.KYB", .data = nestedA}}});
  // The first nested archive claims 16 bytes of the second.
  uint32_t n1, n2;
  std::memcpy(&n1, overlapping.data() + kybEntryField(0), 4);
  std::memcpy(&n2, overlapping.data() + kybEntryField(1), 4);
  // Stretches the first member 16 bytes into the second: with n1 = 208 and n2 = 256 the size
  // becomes 64 and the end 272. Plain members may share bytes, but nested archives are rewritten
  // in place, so an overlap would have one relocation alter the other's tables.
  overlapping = patched(overlapping, kybEntryField(0) + 4, n2 - n1 + 16);

  struct Case {
    const char* what;
    std::vector<uint8_t> file;
  };
  // The wrapping rows are there for 32-bit sums. A member at 208 with size 0xFFFFFFF0 would seem
  // to end at 192, inside the file, unless the check allows for overflow.
  const Case cases[] = {
      {"shorter than the header", cut(good, 31)},
      {"cut inside the entry table", cut(good, 40)},
      {"cut inside the name table", cut(good, names + 40)},
      {"cut inside the last member", cut(good, good.size() - 1)},
      {"entry table past the end", patched(good, 20, static_cast<uint32_t>(good.size()) - 16)},
      {"entry table in the header", patched(good, 20, 16)},
      {"entry table offset wraps", patched(good, 20, 0xFFFFFFF0u)},
      {"entries without a table", patched(good, 20, 0)},
      {"name table past the end", patched(good, 28, static_cast<uint32_t>(good.size()) - 32)},
      {"name table over the entries", patched(good, 28, 48)},
      {"huge count", patched(good, 16, 0xFFFFFFFFu)},
      {"count past the table", patched(good, 16, 1000)},
      {"member claims the header", patched(good, kybEntryField(0), 4)},
      {"member over the entry table", patched(good, kybEntryField(1), 40)},
      {"member data past the end", patched(good, kybEntryField(1) + 4, 1000)},
      {"member size wraps", patched(good, kybEntryField(0) + 4, 0xFFFFFFF0u)},
      {"member offset wraps", patched(good, kybEntryField(0), 0xFFFFFFF8u)},
      {"member offset past the end", patched(good, kybEntryField(1), 0x10000)},
      {"nested members overlap", overlapping},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RegionBytes block(c.file);
    plDebugCaptureBegin();
    EXPECT_EQ(kyDataRelocate(block.data(), block.size()), -1);
    std::string said = plDebugCaptureEnd();
    EXPECT_NE(said.find("refused"), std::string::npos) << said;
    // Equal bytes after a refusal mean that the checks finished before the first write, so no
    // half-relocated archive is left and the mark is still '#'.
    EXPECT_EQ(std::memcmp(block.data(), c.file.data(), c.file.size()), 0);  // untouched, unmarked
    // The lookups below complain about the unrelocated archive; capturing keeps that text out of
    // the test output.
    plDebugCaptureBegin();
    EXPECT_EQ(kyArchiveEntry(block.as<KY_ARCHIVE>(), 0, nullptr), nullptr);
    EXPECT_EQ(kyArchiveFind(block.as<KY_ARCHIVE>(), "A.BIN", nullptr), nullptr);
    plDebugCaptureEnd();
  }
}

// Two kinds of no are kept apart: -1 refuses an archive that cannot be relocated where it lies,
// and 0 means there was nothing to relocate, as with null or a block too short.
TEST_F(Archive, RefusesBlocksOutsideTheRegionOrMisaligned) {
  auto file = twoMembers();
  plDebugCaptureBegin();
  std::vector<uint8_t> heapCopy = file;  // ordinary heap memory, not the data region
  EXPECT_EQ(kyDataRelocate(heapCopy.data(), static_cast<uint32_t>(heapCopy.size())), -1);
  EXPECT_EQ(heapCopy, file);

  // One byte of padding puts the archive at an odd position in the block, so it lies within the
  // region and only its alignment is wrong.
  std::vector<uint8_t> shifted(file.size() + 1, 0);
  std::memcpy(shifted.data() + 1, file.data(), file.size());
  RegionBytes block(shifted);
  EXPECT_EQ(kyDataRelocate(block.data() + 1, block.size() - 1), -1);
  EXPECT_EQ(kyDataRelocate(nullptr, 100), 0);
  // A mark and a tag need 4 bytes. The pointer is the misaligned one from above, so the answer 0
  // shows that the size is looked at before the alignment.
  EXPECT_EQ(kyDataRelocate(block.data() + 1, 3), 0);  // no room for a tag
  plDebugCaptureEnd();
}

TEST_F(Archive, ForgedOrUnrelocatedArchivesAnswerNoLookups) {
  plDebugCaptureBegin();
  RegionBytes asLoaded(twoMembers());
  EXPECT_EQ(kyArchiveEntry(asLoaded.as<KY_ARCHIVE>(), 0, nullptr), nullptr);
  EXPECT_EQ(kyArchiveFindExt(asLoaded.as<KY_ARCHIVE>(), "BIN", nullptr, nullptr), nullptr);

  // A file that arrives marked "!" is not relocated again and not trusted.
  KybArchive forgedSpec{.members = {{.name = "A.BIN", .data = {1}}}, .mark = '!'};
  RegionBytes forged(kybWrite(forgedSpec));
  EXPECT_EQ(kyDataRelocate(forged.data(), forged.size()), 0);
  EXPECT_EQ(kyArchiveFind(forged.as<KY_ARCHIVE>(), "A.BIN", nullptr), nullptr);
  EXPECT_EQ(kyArchiveEntry(forged.as<KY_ARCHIVE>(), 0, nullptr), nullptr);
  // Its load position can be foreseen, so a file may carry that as its seal,
  // and the table positions it would need: still not trusted.
  forged.as<KY_ARCHIVE>()->seal = plRegionPos(forged.data());
  // Turns the file offset of the entry table into a region position by hand, the step that
  // relocation would have done.
  forged.as<KY_ARCHIVE>()->entries.pos += plRegionPos(forged.data());
  EXPECT_EQ(kyArchiveEntry(forged.as<KY_ARCHIVE>(), 0, nullptr), nullptr);
  // A key drawn anew leaves no archive sealed before trusted.
  RegionBytes sound(twoMembers());
  ASSERT_EQ(kyDataRelocate(sound.data(), sound.size()), 1);
  // The lookup has to work at this point, or the null after kyDataSealRekey would say nothing
  // about the new key.
  ASSERT_NE(kyArchiveEntry(sound.as<KY_ARCHIVE>(), 0, nullptr), nullptr);
  kyDataSealRekey();
  EXPECT_EQ(kyArchiveEntry(sound.as<KY_ARCHIVE>(), 0, nullptr), nullptr);
  plDebugCaptureEnd();
}

// Lookups in a loaded file that is no relocated archive (every user of the
// file looks again, every frame) are said once, naming the file, not an
// address.
TEST_F(Archive, LookupsInAnUnrelocatedFileAreSaidOnceNamingIt) {
  RegionBytes asLoaded(twoMembers());
  // Ties the file name to the block's address, which is how the message can name the file. The
  // note is taken back below before the block goes away.
  kyFileNoteKept(asLoaded.data(), uint32_t(asLoaded.size()), "STAGE/KEPT.KYB");
  plDebugCaptureBegin();
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(kyArchiveEntry(asLoaded.as<KY_ARCHIVE>(), 0, nullptr), nullptr);
    EXPECT_EQ(kyArchiveFind(asLoaded.as<KY_ARCHIVE>(), "A.BIN", nullptr), nullptr);
  }
  const std::string said = plDebugCaptureEnd();
  kyFileNoteGone(asLoaded.data());
  // Three rounds of two lookups make six misses, by index and by name alike, and exactly one line
  // of text.
  EXPECT_EQ(said, "kyArchive: lookup in STAGE/KEPT.KYB, which is not a relocated archive\n");
}

TEST_F(Archive, CorruptNestedMemberStaysUnrelocatedInASoundArchive) {
  // Sets the count of a one-member archive to 0xFFFFFF, far more entries than the file can hold.
  auto broken = patched(kybWrite({.members = {{.name = "X", .data = {1}}}}), 16, 0xFFFFFF);
  // Archives nested deeper than the limit are refused one by one, not recursed into.
  auto deep = kybWrite({.members = {{.name = "LEAF", .data = {7}}}});
  // Wraps the leaf archive kKyDataRelocateMaxDepth + 4 times, so the chain goes past the limit
  // even before the outer archive adds its own level.
  for (int i = 0; i < kKyDataRelocateMaxDepth + 4; ++i) deep = kybWrite({.members = {{.name = "D.KYB", .data = deep}}});
  auto outer = kybWrite({.members = {{.name = "BROKEN.KYB", .data = broken},
                                     {.name = "OK.BIN", .data = {5}},
                                     {.name = "DEEP.KYB", .data = deep}}});
  RegionBytes block(outer);
  auto* a = block.as<KY_ARCHIVE>();
  plDebugCaptureBegin();
  // The outer archive still counts as relocated: a refused member costs only itself, and its
  // neighbour OK.BIN can be read as usual.
  EXPECT_EQ(kyDataRelocate(a, block.size()), 1);
  std::string said = plDebugCaptureEnd();
  EXPECT_NE(said.find("refused"), std::string::npos);
  auto* b = static_cast<KY_ARCHIVE*>(kyArchiveFind(a, "BROKEN.KYB", nullptr));
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->mark, '#');
  plDebugCaptureBegin();
  EXPECT_EQ(kyArchiveEntry(b, 0, nullptr), nullptr);
  plDebugCaptureEnd();
  EXPECT_EQ(*static_cast<uint8_t*>(kyArchiveFind(a, "OK.BIN", nullptr)), 5);

  // Follows D.KYB down as long as the mark is '!'. If the limit were 8, the outer archive would
  // take the first level, seven nested ones would be marked, and the next would still show '#' and
  // end the loop.
  int relocatedLevels = 0;
  auto* level = static_cast<KY_ARCHIVE*>(kyArchiveFind(a, "DEEP.KYB", nullptr));
  while (level && level->mark == '!') {
    ++relocatedLevels;
    level = static_cast<KY_ARCHIVE*>(kyArchiveFind(level, "D.KYB", nullptr));
  }
  EXPECT_EQ(relocatedLevels, kKyDataRelocateMaxDepth - 1);  // the outer archive is the first level
}

}  // namespace
