// The maker logo, scene 2 of the sequence: the animated 2D logo of eight
// clips for 225 frames, the logo cue "Tavo_Logo" at frame 33 (when sound
// effects are on and the title sound is loaded), then a 60-frame fade to
// white and exit code 0 (the product logo). No press skips it.
//
// The logo picture is preload kind 14 (set 9 also loads the title sound,
// kind 3, for the cue); the product logo's set releases it. A logo archive
// that is missing or refused counts as settled (one debug line) and the
// scene runs its timings without it.
//
// Game thread only.
#pragma once
#include <cstdint>

#include "frontend/dmPicture.h"

struct DM_PRELOAD_KIND;

inline constexpr int kDmMakerLogoClips = 8;
inline constexpr int kDmMakerLogoPreloadSet = 9;
inline constexpr int32_t kDmMakerLogoRunFrames = 225;
inline constexpr int32_t kDmMakerLogoCueFrame = 33;
inline constexpr int32_t kDmMakerLogoFadeFrames = 60;
inline constexpr const char* kDmMakerLogoCue = "Tavo_Logo";

// The logo archive of a region code: 0 the Japanese one, 1 and 2 (and any
// other) the American and European one.
const char* dmMakerLogoArchive(int region);

// The create function of sequence entry 2.
void dmMakerLogo(void* args);

// The logo picture while kind 14 holds it, else null.
dmPicture* dmMakerLogoPicture();
// 1 while the scene program runs; its Run counter (-1 outside Run).
int dmMakerLogoRunning();
int32_t dmMakerLogoCounter();

// Kind 14.
void dmMakerLogoLoad();
int dmMakerLogoReady();
void dmMakerLogoRelease();
int dmMakerLogoGone();
void dmMakerLogoPreloadOps(DM_PRELOAD_KIND* kind);
