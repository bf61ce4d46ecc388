/*
 * Keeps one table of z values and fills it by kind of stage. Campaign stages take a fixed list;
 * the others join a fixed front to triples built from map depths stored beforehand. Later changes
 * touch only layers 6 to 8 and their mirrors, written together so that they agree.
 */
#include "game/manager/base/gmDepth.h"

#include "game/manager/base/gmMain.h"
#include "game/manager/base/gmGameGlobals.h"

namespace {

float gDepth[kGmDepthCount];
float gMapDepth[5] = {};

constexpr float kDepthCampaign[kGmDepthLayers] = {0,    32,   -32,  128,  160,  96,   -128, -96,
                                                  -160, 256,  288,  224,  -256, -224, -272, -384,
                                                  -368, -400, -512, -496, -528, -640, -624, -656};
constexpr float kDepthZoneFront[9] = {0, 8, -8, 16, 24, 8, -16, -8, -24};

void depthGroupSet(float z) {
  const float group[3] = {z, z + 8.0f, z - 8.0f};
  for (int i = 0; i < 3; ++i) gDepth[6 + i] = group[i];
  // The mirrors read z, z + 8, z - 8, z, z + 8.
  for (int i = 0; i < kGmDepthCount - kGmDepthLayers; ++i) gDepth[kGmDepthLayers + i] = group[i % 3];
}

}  // namespace

// Only stores the depths: they reach the table at the next gmDepthLayersInit outside the campaign.
void gmDepthMapLayersSet(const float depths[5]) {
  for (int k = 0; k < 5; ++k) gMapDepth[k] = depths[k];
}

void gmDepthLayersInit() {
  if (gmStageIsCampaign(gmStageNo)) {
    for (int i = 0; i < kGmDepthLayers; ++i) gDepth[i] = kDepthCampaign[i];
    // The group's mirrors start at 0, 32, -32, 0, 32 while layers 6 to 8
    // hold -128, -96, -160; a reset brings the zones' group, not these.
    constexpr float kMirrors[kGmDepthCount - kGmDepthLayers] = {0, 32, -32, 0, 32};
    for (int i = 0; i < kGmDepthCount - kGmDepthLayers; ++i) gDepth[kGmDepthLayers + i] = kMirrors[i];
  } else {
    for (int i = 0; i < 9; ++i) gDepth[i] = kDepthZoneFront[i];
    for (int k = 0; k < 5; ++k) {
      // A depth of 100 at k = 1 fills layers 12 to 14 with 100, 108 and 92.
      gDepth[9 + 3 * k] = gMapDepth[k];
      gDepth[10 + 3 * k] = gMapDepth[k] + 8.0f;
      gDepth[11 + 3 * k] = gMapDepth[k] - 8.0f;
    }
    depthGroupSet(-16.0f);
  }
  // Has to follow the fill, as it reads layer 3: 16 in the zones, 128 in the campaign.
  gmStageObjectDepth = gmDepthStandard();
}

void gmDepthLayersSet(float z) {
  depthGroupSet(z);
}

void gmDepthLayersReset() {
  depthGroupSet(-16.0f);
}

float gmDepthLayer(int i) {
  return i >= 0 && i < kGmDepthCount ? gDepth[i] : 0.0f;
}
