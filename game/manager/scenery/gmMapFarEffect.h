// The far scenery's side of the background effect (gmBgEffect.h): the
// heat-haze archive's two shared effect models, the effect made and set up
// from the far-scenery record, its per-frame update and its release.
#pragma once
#include <cstdint>

#include "game/objects/gmModel.h"

struct GM_MAPFAR;

// The effect's textures: the two shared effect models, models 0 and 1 of the
// heat-haze archive (resource slot 2284) with their files through resource
// slots 2285 and 2286; the first one is built with its texture list (its
// textures read from the same archive), which becomes the effect's texture
// list once built. Nothing without the archive; once per build.
inline constexpr int32_t kGmBgEffectModelSlot = 2285;
void gmMapFarEffectTextures(GM_MAPFAR* far);
// At release: waits for a build still in flight (the list is finished),
// takes the list from the effect and starts the release of both shared
// models; gmMapFarEffectReleasePoll waits for them too.
void gmMapFarBindTextures(GM_MAPFAR* far);
// The shared effect model i (0 or 1), for tests and the draw.
const GM_MODEL* gmMapFarEffectModel(int32_t i);
// Build: the effect's textures, the effect made, requested (mode 1, keys
// 39, 43, 2), switched on with default parameters and loading.
void gmMapFarEffectBuild(GM_MAPFAR* far);
// 1 when no effect load and no shared model build is in flight.
int gmMapFarEffectBuilt();
// Start: the heat-haze record's values (only with the far scenery's switch
// word and record; otherwise the effect stays off).
void gmMapFarEffectSetup(GM_MAPFAR* far);
// Per frame from the post-draw task: the scroll (unless paused), the band
// edges through object camera 1, the camera-relative offset, the queues.
void gmMapFarEffectUpdate(GM_MAPFAR* far);
// Release and deletion with the far scenery.
void gmMapFarEffectReleaseStart();
int gmMapFarEffectReleasePoll();
void gmMapFarEffectDestroy();
