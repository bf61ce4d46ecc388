/*
 * Answers three questions about a message kind: which picture file holds its text in a given
 * language, how large that picture is, and which button icons lie over it. The answers come from
 * constant tables indexed by kind and language, and indexes are checked before a row is read. The
 * icon places are written out once per language; the count table and the pointer table are both
 * filled from kIconKinds, so they agree on which kinds have icons. The strings and lists handed
 * out are static, so callers do not free them.
 */
#include "ui/dmMsgText.h"

#include <cstdio>
#include <cstring>

#include "framework/kyArchive.h"
#include "framework/kyInput.h"

const char kDmMsgFilePrefix[] = "MSG/ANC/MSG_ANC_";

// A language index picks the suffix here and the row in each icon list below, so both must keep
// the same order: index 2 is _FR.KYB and the third row of k21.
const char* const dmMsgLanguageSuffixes[kDmMsgLanguageCount] = {
    "_JA.KYB", "_EN.KYB", "_FR.KYB", "_IT.KYB", "_DE.KYB", "_ES.KYB",
};

// Rows 22 and 23 both name "WORLDMAP018" (there is no "WORLDMAP019"); the
// files are named that way, so the table keeps it.
const char* const dmMsgKindNames[kDmMsgKindCount] = {
    "PAUSE001",     "PAUSE002",     "PAUSE003",     "PAUSE004",     "PAUSE005",       // 0
    "WORLDMAP001",  "WORLDMAP002",  "WORLDMAP003",  "WORLDMAP004",  "WORLDMAP005",    // 5
    "WORLDMAP006",  "WORLDMAP007",  "WORLDMAP008",  "WORLDMAP009",  "WORLDMAP010",    // 10
    "WORLDMAP011",  "WORLDMAP012",  "WORLDMAP013",  "WORLDMAP014",  "WORLDMAP015",    // 15
    "WORLDMAP016",  "WORLDMAP017",  "WORLDMAP018",  "WORLDMAP018",  "WORLDMAP020",    // 20
    "STAFFROLL001", nullptr,        nullptr,        nullptr,        "DESIGN01",       // 25
    "DESIGN02",     "DESIGN03",     "TAG01",        "TAG02",        "TAG03",          // 30
    "ONLINE001",    "ONLINE002",    "ONLINE003",    "ONLINE004",    "ONLINE005",      // 35
    "ONLINE006",    "ONLINE007",    "ONLINE008",    "ONLINE009",    "ONLINE010",      // 40
    "ONLINE011",    "ONLINE012",    "ONLINE013",    "ONLINE014",    "ONLINE015",      // 45
    "ONLINE016",    "ONLINE018",    "ONLINE019",    "O_STGID001",   "O_STGID002",     // 50
    "O_STGID003",   "O_STGID004",   "O_STGID005",   "O_STGID006",   "O_STGID007",     // 55
    "O_STGID008",   "O_STGID009",   "O_STGID010",   "O_STGID011",   "O_STGID012",     // 60
    "O_STGID013",   "O_STGID014",   "O_STGID015",   "O_STGID016",   "O_STGID017",     // 65
    "O_STGID018",   "O_STGID019",   "O_STGID020",   "O_STGID021",   "O_STGID022",     // 70
    "O_STGID023",   "O_STGID024",   "O_STGID025",   "MULTIPLAY001", "MULTIPLAY002",   // 75
    "MULTIPLAY003", "ERROR001",     "LOST",         "LOBBY_01",     "LOBBY_KICK",     // 80
    "SIGNIN01",     "LOST_HOST",    nullptr,        "DISCONNECT",   "GUEST01",        // 85
    "GUEST02",      "GUEST03",      "KIRETA",       "CANCEL",       "NO_SESSION",     // 90
    "SAVING",       "WP7SD01",      "WP7SD02",      "WP7SD03",      "WP7SD04",        // 95
    "WP7SD05",      "WP7SD06",      "NO_PLAY",                                        // 100
};

const char* dmMsgKindName(int32_t kind) {
  if (kind < 0 || kind >= kDmMsgKindCount) return nullptr;
  // Rows without a message come back as null too, so one null test by the caller covers both a bad
  // kind and an empty row such as 26.
  return dmMsgKindNames[kind];
}

bool dmMsgFileName(int32_t kind, int32_t language, char (&out)[kDmMsgNameMax + 1]) {
  // Emptied first, so a refused kind leaves a terminated empty string instead of whatever the
  // buffer held.
  out[0] = '\0';
  const char* name = dmMsgKindName(kind);
  if (!name) return false;
  // Kind 5 with language 9 falls back to 1 and gives MSG/ANC/MSG_ANC_WORLDMAP001_EN.KYB.
  if (language < 0 || language >= kDmMsgLanguageCount) language = 1;
  // out is a reference to an array, so sizeof is the full 257 bytes; with a plain pointer
  // parameter it would be the pointer's size and cut the name short.
  std::snprintf(out, sizeof out, "%s%s%s", kDmMsgFilePrefix, name, dmMsgLanguageSuffixes[language]);
  return true;
}

void dmMsgImageSize(const KY_ARCHIVE* archive, int32_t* width, int32_t* height) {
  KY_ARCHIVE_ENTRY* entry = nullptr;
  // The null test comes first so that the search never runs without an archive. Both outputs are
  // written on either path, so callers need not preset them.
  if (archive && kyArchiveFindExt(archive, "DDS", nullptr, &entry) && entry) {
    // The stored fields are 16 bits wide and read as signed values.
    *width = static_cast<int16_t>(entry->width);
    *height = static_cast<int16_t>(entry->height);
    return;
  }
  *width = kDmMsgDefaultImageSide;
  *height = kDmMsgDefaultImageSide;
}

// --- button icons ---------------------------------------------------------------

namespace {

using Place = DM_MSG_ICON_PLACE;

// Per kind, per language (Japanese, English, French, Italian, German,
// Spanish): the icons' centres relative to the text centre, as the pictures
// of each language were drawn.
constexpr Place k21[6][2] = {
    {{8, -210, 99}, {9, -152, 99}}, {{8, -162, 100}, {9, -104, 100}}, {{8, 107, 71}, {9, 165, 71}},
    {{8, 70, 71}, {9, 128, 71}},    {{8, 97, 99}, {9, 155, 99}},      {{8, 47, 100}, {9, 105, 100}},
};
constexpr Place k22[6][1] = {
    {{3, -130, 43}}, {{3, 110, 45}}, {{3, 95, 42}}, {{3, 93, 42}}, {{3, 74, 44}}, {{3, 100, 42}},
};
constexpr Place k29[6][3] = {
    {{12, -288, -26}, {5, -168, -26}, {2, 145, 56}}, {{12, -71, -40}, {5, 16, -40}, {2, -79, 100}},
    {{12, -33, -70}, {5, 53, -70}, {2, -96, 99}},    {{12, -83, -43}, {5, -5, -43}, {2, -31, 98}},
    {{12, -48, -71}, {5, 70, -71}, {2, 10, 98}},     {{12, -42, -71}, {5, 36, -71}, {2, -38, 99}},
};
// An icon number may occur twice in one list: here icon 2 has two places, so entries are told
// apart by position and not by number.
constexpr Place k30[6][2] = {
    {{2, -152, -42}, {2, -272, 99}}, {{2, 259, -72}, {2, 133, 13}}, {{2, 230, -55}, {2, 238, 1}},
    {{2, 74, -85}, {2, 126, -1}},    {{2, 183, -72}, {2, 14, -15}}, {{2, 133, -72}, {2, 143, 15}},
};
constexpr Place k31[6][4] = {
    {{0, -292, 43}, {1, -228, 43}, {2, -209, 71}, {3, -143, 71}},
    {{0, -98, 98}, {1, -34, 98}, {2, -126, 127}, {3, -62, 127}},
    {{0, -40, 97}, {1, 24, 97}, {2, -87, 127}, {3, -23, 127}},
    {{0, -75, 84}, {1, -11, 84}, {2, -189, 112}, {3, -125, 112}},
    {{0, -93, 69}, {1, -29, 69}, {2, -134, 99}, {3, -70, 99}},
    {{0, -30, 83}, {1, 34, 83}, {2, -22, 113}, {3, 46, 113}},
};
constexpr Place k32[6][1] = {
    {{2, 62, 57}}, {{2, -21, 56}}, {{2, 24, 57}}, {{2, -33, 56}}, {{2, -18, 56}}, {{2, -22, 56}},
};
constexpr Place k33[6][1] = {
    {{2, 134, 57}}, {{2, -93, 56}}, {{2, -45, 57}}, {{2, -107, 56}}, {{2, -99, 56}}, {{2, -97, 56}},
};
constexpr Place k34[6][1] = {
    {{2, 2, 57}}, {{2, -84, 56}}, {{2, 11, 57}}, {{2, -70, 56}}, {{2, -17, 56}}, {{2, -30, 56}},
};

// The six per-language lists of one kind.
struct Lists {
  const Place* lang[kDmMsgLanguageCount];
  // N differs between kinds, 1 in k22 and 4 in k31. Keeping only a pointer to each row gives all
  // kinds one type but loses N, which countOf supplies separately.
  template <size_t N>
  explicit constexpr Lists(const Place (&t)[kDmMsgLanguageCount][N]) : lang{t[0], t[1], t[2], t[3], t[4], t[5]} {}
};
constexpr Lists l21(k21), l22(k22), l29(k29), l30(k30), l31(k31), l32(k32), l33(k33), l34(k34);

// Takes the row length from the array's type, so the count follows the table when places are
// added. All six languages share this length; a row left shorter would be filled up with icon 0 at
// 0, 0.
template <size_t N>
constexpr int32_t countOf(const Place (&)[kDmMsgLanguageCount][N]) {
  return static_cast<int32_t>(N);
}

// Kinds with icons, in kind order, with their lists.
struct IconKind {
  int32_t kind;
  int32_t count;
  const Place* const* lists;
};
// A row here is what gives a kind its icons. The kind later serves as an unchecked index into both
// public tables, so it must stay within 0 to 102.
constexpr IconKind kIconKinds[] = {
    {21, countOf(k21), l21.lang}, {22, countOf(k22), l22.lang}, {29, countOf(k29), l29.lang},
    {30, countOf(k30), l30.lang}, {31, countOf(k31), l31.lang}, {32, countOf(k32), l32.lang},
    {33, countOf(k33), l33.lang}, {34, countOf(k34), l34.lang},
};

}  // namespace

const std::array<int32_t, kDmMsgKindCount> dmMsgIconCount = [] {
  std::array<int32_t, kDmMsgKindCount> t{};
  for (const IconKind& k : kIconKinds) t[k.kind] = k.count;
  return t;
}();

// Each entry points at the lang array inside a Lists object, so those objects must outlive the
// table; as namespace constants they do.
const std::array<const DM_MSG_ICON_PLACE* const*, kDmMsgKindCount> dmMsgIconTable = [] {
  std::array<const DM_MSG_ICON_PLACE* const*, kDmMsgKindCount> t{};
  for (const IconKind& k : kIconKinds) t[k.kind] = k.lists;
  return t;
}();

const DM_MSG_ICON_SIZE dmMsgIconSize[kDmMsgIconImages] = {
    {48, 48}, {48, 48}, {48, 48}, {48, 48}, {48, 48}, {48, 48}, {48, 48},
    {48, 48}, {64, 48}, {64, 48}, {48, 48}, {48, 48}, {48, 48}, {48, 48},
};

const DM_MSG_ICON_PLACE* dmMsgIcons(int32_t kind, int32_t language, int32_t* count) {
  *count = 0;
  // Unsigned, so -1 (opened by file name or with two kinds) never qualifies.
  if (static_cast<uint32_t>(kind) >= static_cast<uint32_t>(kDmMsgKindCount)) return nullptr;
  // There is no fallback to English here, unlike in dmMsgFileName: language 9 yields the English
  // file name there but no icons.
  if (language < 0 || language >= kDmMsgLanguageCount) return nullptr;
  if (dmMsgIconCount[kind] == 0 || !dmMsgIconTable[kind]) return nullptr;
  *count = dmMsgIconCount[kind];
  // Kind 22 in language 1 gives a count of 1 and a list holding icon 3 at 110, 45.
  return dmMsgIconTable[kind][language];
}

const char kDmMsgIconFilePad[] = "DEMO/MSGBOX/D_MSG_BTN.KYB";
const char kDmMsgIconFileKeyboard[] = "DEMO/MSGBOX/D_MSG_BTN_1.KYB";

// The input configuration is asked on each call, so a name kept from an earlier call may no longer
// fit.
const char* dmMsgIconFile() {
  return kyInputIsKeyboard() ? kDmMsgIconFileKeyboard : kDmMsgIconFilePad;
}
