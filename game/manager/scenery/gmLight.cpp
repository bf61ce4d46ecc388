/*
 * Sets up a stage's lights and lets other code adjust them. gmLightStageInit picks one of two
 * paths: the archive path decodes the stage's entry into gmLightTable and fills the ambient colour
 * and live slots from it, while the built-in path uses fixed values, then the map light and the
 * game's hooks. Both end their own slot writes by refreshing gmLightCopy. The live state in
 * gmDrawState is shared between threads, so direct access to it here is made under LightLock; the
 * table itself is read without the lock.
 */
#include "game/manager/scenery/gmLight.h"

#include <cmath>
#include <cstring>

#include "framework/kyArchive.h"
#include "framework/kyThread.h"
#include "game/manager/scenery/gmDeco.h"
#include "game/manager/base/gmGameHooks.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/scenery/gmMap.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmDrawExec.h"
#include "game/objects/gmModel.h"
#include "game/objects/gmStageEnv.h"
#include "game/objects/gmStageHooks.h"
#include "game/objects/gmStageLoad.h"
#include "game/objects/gmStageRefusal.h"

// Raw 32-bit words in which integers and float bits are mixed; lightInt and lightFloat decide how
// a word is read.
uint32_t gmLightTable[kGmLightTableWords];
GM_LIGHT_COPY gmLightCopy[kGmLightCopyEntries];

namespace {

GM_LIGHT_RECORD gLightDefaultRecord;

// Live slots copied into the copy area, by copy entry.
constexpr int32_t kLightCopySlots[kGmLightCopyEntries] = {0, 1, 6, 3};

// The stages whose built-in ambient colour differs.
constexpr int32_t kLightStageRed1 = 37;
constexpr int32_t kLightStageRed2 = 38;
constexpr int32_t kLightStageDim = 46;
constexpr int32_t kLightZoneFinal = 4;
constexpr int32_t kLightZoneGmk = 6;
constexpr int32_t kLightZoneGmk9 = 9;

// Holds the light critical section for the enclosing scope, so an early return cannot leave it
// entered. Copying is barred because a copy would leave the section twice.
class LightLock {
 public:
  LightLock() { kyCsEnter(gmLightCs()); }
  ~LightLock() { kyCsLeave(gmLightCs()); }
  LightLock(const LightLock&) = delete;
  LightLock& operator=(const LightLock&) = delete;
};

int32_t lightInt(int32_t at) { return static_cast<int32_t>(gmLightTable[at]); }
// Set when a float of the table was no finite number (it reads as 0).
bool gLightNonFinite = false;

float lightFloat(int32_t at) {
  float f;
  std::memcpy(&f, &gmLightTable[at], 4);
  if (std::isfinite(f)) return f;
  gLightNonFinite = true;
  return 0.0f;
}
// Four leading words, then 18 per slot: slot 7 starts at word 130 and its last word is 147, the
// end of the 148-word table.
int32_t lightSlotWord(int32_t n, int32_t w) { return 4 + kGmLightSlotWords * n + w; }
int32_t lightTableKind(int32_t n) { return lightInt(lightSlotWord(n, 0)); }
QX_VECTOR lightVector(int32_t at) { return {lightFloat(at), lightFloat(at + 1), lightFloat(at + 2)}; }

bool lightSlotInRange(int32_t n) { return n >= 0 && n < kGmStageLights; }
bool lightKindKnown(int32_t kind) {
  return kind == QX_LIGHT_PARALLEL || kind == QX_LIGHT_POINT || kind == QX_LIGHT_SPOT_TARGET ||
         kind == QX_LIGHT_SPOT_ANGLES;
}

void lightAmbientSet(float r, float g, float b) {
  LightLock lock;
  gmDrawState.ambient[0] = r;
  gmDrawState.ambient[1] = g;
  gmDrawState.ambient[2] = b;
}

void lightCopyTake() {
  // One lock spans the whole loop, so the four copies come from the same moment.
  LightLock lock;
  for (int i = 0; i < kGmLightCopyEntries; ++i) {
    const QX_LIGHT& l = gmDrawState.lights[kLightCopySlots[i]].light;
    gmLightCopy[i].direction = l.vec;
    gmLightCopy[i].color = l.color;
  }
}

// The stage's zone; -1 for stages past the zone table, where no zone rule
// applies.
int32_t lightZoneOf(int32_t stage) { return stage >= 0 && stage < kGmStageCount ? gmStageZone(stage) : -1; }

}  // namespace

int gmLightTableLoad() {
  const auto* archive = static_cast<const KY_ARCHIVE*>(gmStageArchives().lightSetting.data);
  if (!archive || gmStageNo < 0) return 0;
  KY_ARCHIVE_ENTRY* entry = nullptr;
  const auto* bytes = static_cast<const uint8_t*>(kyArchiveEntry(archive, uint32_t(gmStageNo), &entry));
  if (!bytes || !entry) {
    gmStageRefuse("gmLight", archive, "it has no light entry for stage %d: the lights stay as they were",
                  int(gmStageNo));
    return 0;
  }
  // Checked before decoding, because the loop below reads 148 words, or 592 bytes, whatever the
  // entry holds. A longer entry passes and its extra bytes are ignored.
  if (entry->size < kGmLightTableWords * 4u) {
    gmStageRefuse("gmLight", bytes, "the light entry of stage %d is %u bytes, fewer than %u: the lights stay as "
                  "they were", int(gmStageNo), unsigned(entry->size), unsigned(kGmLightTableWords * 4u));
    return 0;
  }
  for (int i = 0; i < kGmLightTableWords; ++i) {
    const uint8_t* b = bytes + 4 * i;
    // The archive stores big-endian words: bytes 3F 80 00 00 become 0x3F800000, which lightFloat
    // reads as 1.0 on a host of either byte order.
    gmLightTable[i] = uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
  }
  return 1;
}

void gmLightSet(int32_t n) {
  if (!lightSlotInRange(n)) return;
  const int32_t kind = lightTableKind(n);
  const int32_t at = lightSlotWord(n, 0);
  // Words 2 to 9 mean the same for each handled kind: colour, intensity, then a vector. From word
  // 10 on the layout depends on the kind, and the longest form ends at word 17, the last of the
  // slot.
  const QX_RGBA color{lightFloat(at + 2), lightFloat(at + 3), lightFloat(at + 4), lightFloat(at + 5)};
  const float intensity = lightFloat(at + 6);
  const QX_VECTOR vec = lightVector(at + 7);
  switch (kind) {
    case QX_LIGHT_PARALLEL: {
      QX_VECTOR dir;
      // Only the parallel kind has its vector brought to unit length; the others pass it on as
      // read.
      qxVecNormalize(&dir, &vec);
      gmLightSetParallel(n, &color, intensity, &dir);
      break;
    }
    case QX_LIGHT_POINT:
      gmLightSetPoint(n, &color, intensity, &vec, lightFloat(at + 10), lightFloat(at + 11));
      break;
    case QX_LIGHT_SPOT_TARGET: {
      const QX_VECTOR target = lightVector(at + 10);
      gmLightSetSpot(n, &color, intensity, &vec, &target, lightInt(at + 13), lightInt(at + 14), lightFloat(at + 15),
                     lightFloat(at + 16));
      break;
    }
    case QX_LIGHT_SPOT_ANGLES: {
      const QX_ANGLE angles[3] = {lightInt(at + 11), lightInt(at + 12), lightInt(at + 13)};
      gmLightSetSpot2(n, &color, intensity, &vec, lightInt(at + 10), angles, lightInt(at + 14), lightInt(at + 15),
                      lightFloat(at + 16), lightFloat(at + 17));
      break;
    }
    default:
      break;
  }
}

void gmLightSetIntensity(int32_t n, float value) {
  if (!lightSlotInRange(n)) return;
  LightLock lock;
  // The live kind is tested here, not the table's, so a slot that was never set up stays
  // untouched.
  if (lightKindKnown(gmDrawState.lights[n].kind)) gmDrawState.lights[n].light.intensity = value;
}

void gmLightScale(int32_t n, float factor, float weight) {
  if (!lightSlotInRange(n)) return;
  const int32_t kind = lightTableKind(n);
  float base;
  if (kind == QX_LIGHT_POINT || kind == QX_LIGHT_SPOT_TARGET || kind == QX_LIGHT_SPOT_ANGLES) {
    // The lock ends with this block, before gmLightSetIntensity takes it for itself.
    LightLock lock;
    base = gmDrawState.lights[n].light.intensity;
  } else {
    base = lightFloat(lightSlotWord(n, 6));
  }
  // The weight blends between the unchanged and the scaled intensity: base 2, factor 0.5 and
  // weight 0.25 give 0.25 + 1.5 = 1.75. Where the base is the live value, repeated calls build on
  // each other; a base from the table starts afresh each time.
  gmLightSetIntensity(n, base * factor * weight + base * (1.0f - weight));
}

void gmLightSetDefaultRecord(const GM_LIGHT_RECORD* record) {
  if (record) gLightDefaultRecord = *record;
}

void gmLightRecordDefault(GM_LIGHT_RECORD* out) {
  if (out) *out = gLightDefaultRecord;
}

void gmLightInitFromTable() {
  const bool loaded = gmLightTableLoad() != 0;
  // Cleared before the first lightFloat, so that the flag speaks only for the reads of this
  // set-up.
  gLightNonFinite = false;
  lightAmbientSet(lightFloat(1), lightFloat(2), lightFloat(3));
  for (int32_t n = 0; n < kGmStageLights; ++n) gmLightSet(n);
  // When the load failed the table still holds older words, so the current entry is not blamed for
  // them.
  if (loaded && gLightNonFinite) {
    KY_ARCHIVE_ENTRY* entry = nullptr;
    const auto* archive = static_cast<const KY_ARCHIVE*>(gmStageArchives().lightSetting.data);
    gmStageRefuse("gmLight", kyArchiveEntry(archive, uint32_t(gmStageNo), &entry),
                  "a colour, intensity or vector of the light entry is not a finite number; 0 is used for it");
  }
  lightCopyTake();
  float env[2][4];
  gmEnvGetLightColors(env);
  GM_LIGHT_RECORD rec;
  // The environment's fourth component is not used; alpha is fixed at 1.
  for (int c = 0; c < 2; ++c) rec.color[c] = {env[c][0], env[c][1], env[c][2], 1.0f};
  gmLightSetDefaultRecord(&rec);
}

void gmLightInitDefault() {
  const int32_t stage = gmStageNo;
  const int32_t zone = lightZoneOf(stage);
  if (stage == kLightStageRed1 || stage == kLightStageRed2) {
    lightAmbientSet(1.0f, 0.0f, 0.0f);
  } else if (stage == kLightStageDim) {
    lightAmbientSet(0.1f, 0.1f, 0.1f);
  } else {
    lightAmbientSet(0.8f, 0.8f, 0.8f);
  }
  const QX_VECTOR raw = zone == kLightZoneGmk9 ? QX_VECTOR{-0.95f, 0.25f, -1.0f} : QX_VECTOR{-1.0f, -1.0f, -1.0f};
  QX_VECTOR dir;
  qxVecNormalize(&dir, &raw);
  const QX_RGBA white{1.0f, 1.0f, 1.0f, 1.0f};
  gmLightSetParallel(0, &white, stage == kLightStageDim ? 0.8f : 1.0f, &dir);
  gmLightSetParallel(6, &white, 1.0f, &dir);
  // Taken before the map light and the hooks run, so entries 0 and 2 hold slots 0 and 6 as set
  // just above, while entries 1 and 3 hold whatever slots 1 and 3 had.
  lightCopyTake();
  gmMapSetLight();
  const GM_GAME_HOOKS& h = gmGameHooks();
  // Zone 9 gets both hooks, the shared one first. A hook that is not installed is skipped.
  if (zone == kLightZoneGmk || zone == kLightZoneGmk9) {
    if (h.gmkZoneLights) h.gmkZoneLights(zone);
  }
  if (zone == kLightZoneGmk9 && h.gmkZoneLights9) h.gmkZoneLights9();
  if (zone == kLightZoneFinal && !(gmGameFlags & kGmGfSpecial)) {
    if (h.bossFinalSetLight) h.bossFinalSetLight();
    gmDecoSetLight();
  }
}

void gmLightStageInit() {
  if (gmStageIsCampaign(gmStageNo)) {
    gmLightInitDefault();
  } else {
    gmLightInitFromTable();
  }
}

void gmLightModelFlags() {
  if (gmStageIsCampaign(gmStageNo)) return;
  // Swaps one flag bit for the other and keeps the rest: 0x10001 becomes 0x20001.
  gmModelDefaults.buildFlagsA = (gmModelDefaults.buildFlagsA | 0x20000u) & ~0x10000u;
  gmModelDefaults.buildFlagsB = (gmModelDefaults.buildFlagsB | 0x20000u) & ~0x10000u;
  gmModelDefaults.setting0 = 3.0f;
}

void gmStageLightsReset() {
  // With the kinds zeroed, a later gmLightSet changes no slot until a table is loaded again. The
  // ambient colour is not reset here.
  std::memset(gmLightTable, 0, sizeof(gmLightTable));
  gLightDefaultRecord = GM_LIGHT_RECORD{};
  LightLock lock;
  for (GM_STAGE_LIGHT& l : gmDrawState.lights) l = GM_STAGE_LIGHT{};
  gmDrawState.lightMask = 0;
  for (GM_LIGHT_COPY& c : gmLightCopy) c = GM_LIGHT_COPY{};
}
