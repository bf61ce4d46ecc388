// Message texts and button icons: which file a message kind names in each
// language, the size of the picture a message file carries, and where the
// button icons sit over a message's text.
//
// Message texts are pictures: a message file is a "#KYB" archive holding one
// ".DDS" image of the whole text (line breaks and glyphs included) and a
// "TXB" bundle that names it. The program renders no characters.
#pragma once
#include <array>
#include <cstdint>

struct KY_ARCHIVE;

inline constexpr int kDmMsgKindCount = 103;
inline constexpr int kDmMsgLanguageCount = 6;
// A file name holds at most this many characters (and a terminating zero).
inline constexpr int kDmMsgNameMax = 256;
inline constexpr int kDmMsgIconImages = 14;
// The size a message picture counts as when its file has no "DDS" member.
inline constexpr int32_t kDmMsgDefaultImageSide = 256;

// "MSG/ANC/MSG_ANC_": the folder and prefix of every message file.
extern const char kDmMsgFilePrefix[];
// File suffix by language (gsLanguage): "_JA.KYB", "_EN.KYB", "_FR.KYB",
// "_IT.KYB", "_DE.KYB", "_ES.KYB".
extern const char* const dmMsgLanguageSuffixes[kDmMsgLanguageCount];

// Kind name by message kind. Rows 26-28 and 87 are null (no message), and rows
// 22 and 23 share one name on purpose.
extern const char* const dmMsgKindNames[kDmMsgKindCount];

// The kind's name; null for a kind outside 0-102 or a row without a name.
const char* dmMsgKindName(int32_t kind);
// "MSG/ANC/MSG_ANC_" + kind name + language suffix into out (bounded to
// kDmMsgNameMax characters). A language outside 0-5 takes the English suffix.
// Returns false, with out emptied, for a kind dmMsgKindName refuses.
bool dmMsgFileName(int32_t kind, int32_t language, char (&out)[kDmMsgNameMax + 1]);

// The width and height of a message picture: the 16-bit image size of the
// archive's first "DDS" member, or 256 x 256 without one (also for a null
// archive).
void dmMsgImageSize(const KY_ARCHIVE* archive, int32_t* width, int32_t* height);

// --- button icons ---------------------------------------------------------------

// One icon over a message text: icon number (= texture index in the icon
// list) and its centre relative to the text centre.
struct DM_MSG_ICON_PLACE {
  int32_t icon;
  float x, y;
};
static_assert(sizeof(DM_MSG_ICON_PLACE) == 12);

// Icons per kind (0 for kinds without icons), and per kind a pointer to six
// per-language lists (null for kinds without icons).
extern const std::array<int32_t, kDmMsgKindCount> dmMsgIconCount;
extern const std::array<const DM_MSG_ICON_PLACE* const*, kDmMsgKindCount> dmMsgIconTable;

struct DM_MSG_ICON_SIZE {
  float width, height;
};
// 48 x 48 pixels, icons 8 and 9 64 x 48.
extern const DM_MSG_ICON_SIZE dmMsgIconSize[kDmMsgIconImages];

// The icons of a kind in a language: the list, with its length in *count;
// null and 0 for a kind outside 0-102 (-1 included), a kind without icons or
// a language outside 0-5.
const DM_MSG_ICON_PLACE* dmMsgIcons(int32_t kind, int32_t language, int32_t* count);

// The button archives: "DEMO/MSGBOX/D_MSG_BTN.KYB" for pads and
// "DEMO/MSGBOX/D_MSG_BTN_1.KYB" when player 1 plays on the keyboard.
extern const char kDmMsgIconFilePad[];
extern const char kDmMsgIconFileKeyboard[];
// The one that fits the current input configuration (kyInputIsKeyboard).
const char* dmMsgIconFile();
