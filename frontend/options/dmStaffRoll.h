// The staff roll: the credits as pages (the lines of the staff list), each a
// block of text rows and pictures that fades in, stays and fades out.
// Mode 1 is a page of help and options: pages centred on a black screen
// after a fade-in, music "vi2_sng_z1a1", START skips to the end, and the
// menu's music comes back at the end. Mode 0 runs over the ending cut-scene:
// pages where the file places them, music "vi2_sng_endroll".
//
// Its files (the staff list and the texture archive) are preload kind 13;
// before the pages it asks for kind 7 (the main menu screen, loaded ahead of
// the return to the menu).
//
// Game thread only; the pages draw in callbacks on the render thread over
// the loaded file, with everything else copied at queue time.
#pragma once
#include <cstdint>

#include "frontend/options/dmStaffPage.h"

struct DM_PRELOAD_KIND;
struct dmTexArchive;

inline constexpr const char* kDmStaffListFile = "DEMO/STFRL/STAFF_LIST.YSD";
inline constexpr const char* kDmStaffTextureArchive = "DEMO/STFRL/D_STAFFROLL_TEXTURE.kyb";
inline constexpr uint16_t kDmStaffPageDrawPriority = 0x1100;
inline constexpr uint32_t kDmStaffClearColor = 0xff000000u;
inline constexpr int32_t kDmStaffFadeFrames = 60;
inline constexpr const char* kDmStaffMenuMusic = "vi2_sng_z1a1";
inline constexpr const char* kDmStaffEndingMusic = "vi2_sng_endroll";
inline constexpr const char* kDmStaffBackMusic = "vi2_sng_menu";

// Preload kind 13: the files holder. A file that is missing or refused
// counts as loaded (one debug line): a roll without a staff list has no
// pages, one without textures draws nothing. While a roll runs, release
// sends it to its end stage and releases nothing until it has gone.
void dmStaffFilesCreate();
int dmStaffFilesReady();
void dmStaffFilesRelease();
int dmStaffFilesGone();
void dmStaffRollPreloadOps(DM_PRELOAD_KIND* kind);
// The checked staff list (lineCount 0 while none is loaded or it failed).
DM_STAFF_LIST dmStaffFilesList();
// The texture archive object; null without a holder.
dmTexArchive* dmStaffFilesTextures();

// Kind 7 for the return to the menu: ask, ready, release, released. A kind
// without a descriptor counts as ready and released.
void dmStaffRollPreload();
int dmStaffRollIsLoaded();
void dmStaffRollRelease7();
int dmStaffRollIsReleased7();

// The options page: the centred drawer and the mode-1 roll (nothing while a
// roll runs). Gone when no roll exists.
void dmStaffRollMenuCreate();
int dmStaffRollMenuGone();
// The ending: the mode-0 roll with the drawer that places its pages.
void dmStaffRollCreate();
// Leaves the current stage (its Exit) for the end stage of the roll's mode
// (its Enter); nothing without a roll or once the end stage runs.
void dmStaffRollResetStage();

// What the roll's stages are, for tests.
enum DM_STAFF_STAGE : int32_t {
  kDmStaffStageNone = -1,
  kDmStaffStageStart,
  kDmStaffStageFadeIn,
  kDmStaffStagePage,
  kDmStaffStageEnd1,
  kDmStaffStageEnd0,
};
DM_STAFF_STAGE dmStaffRollStage();
// The page shown (-1 outside the pages).
int32_t dmStaffRollPageNo();
// The page queued for drawing in the last frame; 0 when none was.
int dmStaffRollDrawn(DM_STAFF_PAGE* out);
