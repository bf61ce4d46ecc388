// The full-screen 2D notices before the title: the warning (scene 19), the
// rating-board logo (scene 10) and the product logo (scene 9). Each is one
// screen program over one picture of its own preload kind, and one row of a
// table gives what differs: fades, hold, successor. Every screen starts with
// both players reset.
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

inline constexpr const char* kDmWarningArchive = "DEMO/LOGO/D_WARN_COPYRIGHT.KYB";
inline constexpr const char* kDmProductArchive = "DEMO/LOGO/D_LOGO_ZEPHO.KYB";
// The rating logo's archive for a language 0 to 5 (English for any other).
const char* dmRatingArchive(int language);
// A screen's archive now.
const char* dmLogoArchive(const DM_LOGO_SCREEN_DESC& desc);

// The create functions of sequence entries 19, 10 and 9.
void dmWarningScreen(void* args);
void dmRatingLogo(void* args);
void dmProductLogo(void* args);

// The picture of a kind (15, 16 or 18) while it exists, else null.
dmPicture* dmLogoPicture(int kind);
// 1 while the screen program of a scene runs.
int dmLogoScreenRunning(int scene);
// 1 once the product logo's hold was cut by a press.
int dmProductLogoSkipped();

// Kinds 15, 16 and 18.
void dmLogoPreloadOps(int kind, DM_PRELOAD_KIND* out);
