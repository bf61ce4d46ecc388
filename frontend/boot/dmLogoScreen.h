// The full-screen 2D notices before the title: the warning (scene 19), the
// rating-board logo (scene 10), the product logo (scene 9), the notice chosen
// by the language (scene 11) and the first boot notice (scene 12). Each is one
// screen program over one picture of a preload kind, and one row of a table
// gives what differs: fades, hold, successor. Every screen starts with both
// players reset.
//
// A picture whose archive is missing or refused counts as settled (one debug
// line): the screen runs its timings without it.
//
// Game thread only.
#pragma once
#include <cstdint>

#include "frontend/dmPicture.h"

struct DM_PRELOAD_KIND;

struct DM_LOGO_SCREEN_DESC {
  int32_t scene;         // sequence entry
  int32_t kind;          // preload kind of its picture
  int32_t preloadSet;
  int32_t slots;         // 1 or 2
  int32_t fadeInKind;    // a fade from white
  int32_t fadeIn;        // frames
  int32_t holdMin;       // frames before confirm or Start may cut the hold (-1: never)
  int32_t hold;          // frames
  int32_t fadeOut;       // frames
  int32_t fadeOutSkipped;  // frames after a cut hold
  int32_t advanceInFade;   // 1: the picture plays on during the fades too
};

inline constexpr DM_LOGO_SCREEN_DESC kDmWarningDesc = {19, 18, 13, 1, 2, 30, -1, 240, 30, 30, 1};
inline constexpr DM_LOGO_SCREEN_DESC kDmRatingDesc = {10, 16, 11, 2, 2, 60, -1, 240, 60, 60, 0};
inline constexpr DM_LOGO_SCREEN_DESC kDmProductDesc = {9, 15, 10, 2, 2, 60, 30, 120, 60, 10, 0};
// Stand-in: scenes 11 and 12 take the rating logo's picture shape and timings.
// The notice chosen by the language (scene 11) has no kind, archives or
// timings of its own: it shows the rating logo's picture (kind 16, set 11),
// whose archive the language chooses. The first boot notice (scene 12) has
// its kind (17) and set (12) but no archive or timings: it runs the rating
// logo's fades and hold over no picture.
inline constexpr DM_LOGO_SCREEN_DESC kDmLanguageNoticeDesc = {11, 16, 11, 2, 2, 60, -1, 240, 60, 60, 0};
inline constexpr DM_LOGO_SCREEN_DESC kDmBootNoticeDesc = {12, 17, 12, 2, 2, 60, -1, 240, 60, 60, 0};

inline constexpr const char* kDmWarningArchive = "DEMO/LOGO/D_WARN_COPYRIGHT.KYB";
inline constexpr const char* kDmProductArchive = "DEMO/LOGO/D_LOGO_ZEPHO.KYB";
// The rating logo's archive for a language 0 to 5 (English for any other).
const char* dmRatingArchive(int language);
// A screen's archive now (null: the screen has no picture).
const char* dmLogoArchive(const DM_LOGO_SCREEN_DESC& desc);

// The create functions of sequence entries 19, 10, 9, 11 and 12.
void dmWarningScreen(void* args);
void dmRatingLogo(void* args);
void dmProductLogo(void* args);
void dmLanguageNotice(void* args);
void dmBootNotice(void* args);

// The picture of a kind (15, 16, 17 or 18) while it exists, else null.
dmPicture* dmLogoPicture(int kind);
// 1 while the screen program of a scene runs.
int dmLogoScreenRunning(int scene);
// 1 once the product logo's hold was cut by a press.
int dmProductLogoSkipped();

// Kinds 15 to 18. A kind without an archive (17) makes no picture and is
// ready and gone at once.
void dmLogoPreloadOps(int kind, DM_PRELOAD_KIND* out);
