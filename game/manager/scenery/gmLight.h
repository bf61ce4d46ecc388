// Stage lights: the per-stage light table of the light settings archive
// ("G_COM/SETTING/GM_SETTING_LIGHT.KYB", kept by the loader), the built-in
// set-up of the earlier campaign's stages and the title backdrop, the
// intensity setters the player and gimmicks use, the copy area other readers
// take the main lights from, and the default light record the cut-scene
// script's light commands start from.
//
// The live slots and the ambient colour are the object layer's
// (gmDrawState); every write here, on either thread, holds gmLightCs(), so
// the render thread never loads a half-written light.
#pragma once
#include <cstdint>

#include "graphics/qxMath.h"

inline constexpr int kGmLightTableWords = 148;
inline constexpr int kGmLightSlotWords = 18;
inline constexpr int kGmLightCopyEntries = 4;

// The in-memory table: native-order words of the stage's archive entry.
// Word 0 is not read, 1..3 the ambient colour, slot n at 4 + 18 n.
extern uint32_t gmLightTable[kGmLightTableWords];

// Copies of live slots 0, 1, 6 and 3 (in that order) for the far scenery and
// other readers.
struct GM_LIGHT_COPY {
  QX_VECTOR direction;
  QX_RGBA color;
};
extern GM_LIGHT_COPY gmLightCopy[kGmLightCopyEntries];

// The default light record: two colours.
struct GM_LIGHT_RECORD {
  QX_RGBA color[2];
};

// Reads the current stage's entry of the light settings archive into the
// table. The table keeps its previous contents without the archive, for a
// stage past the archive's entries, and for an entry under 148 words.
// 1 when the table was read.
int gmLightTableLoad();
// Stage start below 28: the table, ambient, slots 0..7, the copy area and
// the default record from the stage environment.
void gmLightInitFromTable();
// Stage start from 28 and the title backdrop: the built-in set-up.
void gmLightInitDefault();
// The stage start's choice of the two above by stage.
void gmLightStageInit();
// Fills live slot n (0..7) from table slot n by its kind (1 parallel, 2 point,
// 4 spot, 8 second spot form; another kind leaves the slot).
void gmLightSet(int32_t n);
// Writes the intensity of live slot n when its kind is 1, 2, 4 or 8.
void gmLightSetIntensity(int32_t n, float value);
// intensity = base x factor x weight + base x (1 - weight); base is the live
// intensity when table slot n has kind 2, 4 or 8, else the table's.
void gmLightScale(int32_t n, float factor, float weight);
void gmLightSetDefaultRecord(const GM_LIGHT_RECORD* record);
void gmLightRecordDefault(GM_LIGHT_RECORD* out);
// Clears the stage lighting: the table, the copy area, the default record
// and the live slots (kind 0, none switched on), before a scene sets lights
// of its own.
void gmStageLightsReset();
// Game start: below stage 28 the default model-build flags get 0x20000
// without 0x10000 and new models the setting 3.
void gmLightModelFlags();
