// The effect tables and the loading and release of their banks.
//
// A bank loads in units: a texture bundle entry of the bank's archive with
// the texture list built from it, and for a row with its own model, the
// model entry with the model built from it. Every unit takes one reference
// on its slots; the release drops them, and a count reaching 0 starts the
// release of the built list or model. The same steps serve the common, zone,
// boss and registered banks.
#include <cstring>
#include <iterator>

#include "framework/kyArchive.h"
#include "framework/kyMalloc.h"
#include "framework/kyModel.h"
#include "framework/kyRenderRequest.h"
#include "framework/kyTexList.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmResTable.h"
#include "game/objects/gmStageHooks.h"

namespace {
void gmEffExtLoad(int32_t set);
void gmEffExtRelease(int32_t set);
}  // namespace

int32_t gmEffZone = 0;

const int32_t gmEffZoneRows[kGmEffZones] = {86, 77, 43, 36, 8, 18, 12, 8, 54, 4};
const int32_t gmEffZoneSlotCounts[kGmEffZones] = {85, 77, 41, 36, 8, 18, 12, 8, 54, 4};

namespace {

// --- tables ---------------------------------------------------------------------

// Rows of the main stages' common table with a model of their own; the
// campaign's table has five, taken as its first five.
constexpr int32_t kEffOwnModelRows[] = {5, 36, 55, 56, 81, 123, 124, 129, 130, 131, 132, 133, 134, 138, 151, 152, 154};
constexpr int32_t kEffOwnModelRowsCampaign = 5;

struct EffTables {
  GM_EFF_DESC common[kGmEffCommonRows];
  GM_EFF_DESC campaign[kGmEffCommonRowsCampaign];
  GM_EFF_DESC boss[kGmEffBossRows];
  GM_EFF_DESC zone[kGmEffZones][86];
};

// Stand-in: the rows the code relies on are set below; every other row is
// neutral.
// The neutral row: entry = id, mode 1, options 1, no offset or angles,
// scale 1.0, ends after its motion, shared textures.
GM_EFF_DESC effNeutralRow(int32_t id) {
  return GM_EFF_DESC{id, 1, 1, {0, 0, 0}, {0, 0, 0}, 1.0f, gmObjKillAfterMotion, -1, -1};
}

void effOwnModel(GM_EFF_DESC* rows, int32_t rowCount, const int32_t* own, int32_t ownCount) {
  // Own models and their bundles lie behind the shared bundle entry.
  for (int32_t k = 0; k < ownCount; ++k) {
    rows[own[k]].modelEntry = rowCount + 1 + 2 * k;
    rows[own[k]].textureEntry = rowCount + 2 + 2 * k;
  }
}

EffTables effTablesMake() {
  EffTables t{};
  for (int32_t i = 0; i < kGmEffCommonRows; ++i) t.common[i] = effNeutralRow(i);
  for (int32_t i = 0; i < kGmEffCommonRowsCampaign; ++i) t.campaign[i] = effNeutralRow(i);
  for (int32_t i = 0; i < kGmEffBossRows; ++i) t.boss[i] = effNeutralRow(i);
  for (int32_t z = 0; z < kGmEffZones; ++z)
    for (int32_t i = 0; i < gmEffZoneRows[z]; ++i) t.zone[z][i] = effNeutralRow(i);
  // The rows the game's code relies on.
  for (GM_EFF_DESC* rows : {t.common, t.campaign}) {
    rows[0] = GM_EFF_DESC{0, 2, 19, {0, 0, 6}, {0, 0, 0}, 1.0f, gmEffFollowParent, -1, -1};
    rows[11] = GM_EFF_DESC{11, 1, 1, {0, 0, 0}, {0, 0, 0}, 1.0f, gmObjKillAfterMotion, -1, -1};
    rows[21].mode = 0;
    rows[21].options = 17;
    rows[29].mode = 2;
    rows[29].options = 3;
    rows[29].offset[1] = 15;
    rows[41].options = rows[80].options = 65;
    rows[53].mode = 1;
    rows[53].options = 1;
  }
  effOwnModel(t.common, kGmEffCommonRows, kEffOwnModelRows, static_cast<int32_t>(std::size(kEffOwnModelRows)));
  effOwnModel(t.campaign, kGmEffCommonRowsCampaign, kEffOwnModelRows, kEffOwnModelRowsCampaign);
  return t;
}

const EffTables& effTables() {
  static const EffTables t = effTablesMake();
  return t;
}

// --- banks ----------------------------------------------------------------------

// One unit of a bank: slots 0 when unused; read from the bank's archive,
// or from the archive of its own slot when that is given (extra rows).
struct EffUnit {
  int32_t texEntry;
  int32_t bundleSlot;
  int32_t listSlot;
  int32_t modelEntry;  // -1 none
  int32_t modelFileSlot;
  int32_t modelSlot;
  int32_t archiveSlot = 0;
};

enum EffBankState { kBankIdle, kBankWaiting, kBankPolling, kBankReleasing };

struct EffPending {
  int32_t ticket;
  int32_t slot;  // the slot whose built list or model is freed once done; -1 none
};

struct EffBank {
  int32_t state;
  bool loaded;
  int32_t archiveSlot;
  EffPending* pending;
  int32_t pendingCount;
  int32_t pendingCap;
};

EffBank gCommon{};
EffBank gZone{};
EffBank gBoss{};
EffBank gRegistered{};
EffBank gExt{};
int32_t gZoneLoaded = 0;  // the zone the zone bank holds
int32_t gExtSet = 0;      // the stage set the extra bank holds

// Registered bank rows (bosses' own effect models).
// Room for the largest boss bank (36 rows).
constexpr int32_t kEffRegisteredMax = 40;
EffUnit gRegisteredUnits[kEffRegisteredMax];
int32_t gRegisteredCount = 0;

bool effCampaign() { return gmStageIsCampaign(gmResStage); }

int32_t effCommonUnits(EffUnit* out) {
  const bool camp = effCampaign();
  const int32_t rows = camp ? kGmEffCommonRowsCampaign : kGmEffCommonRows;
  const GM_EFF_DESC* table = camp ? effTables().campaign : effTables().common;
  int32_t n = 0;
  out[n++] = EffUnit{rows, kGmEffCommonSharedBundle, kGmEffCommonSharedList, -1, 0, 0};
  for (int32_t i = 0; i < rows; ++i) {
    if (table[i].modelEntry < 0) continue;
    out[n++] = EffUnit{table[i].textureEntry, kGmEffCommonBundle + i, kGmEffCommonList + i, table[i].modelEntry,
                       kGmEffCommonModelFile + i, kGmEffCommonModel + i};
  }
  return n;
}

// The extra rows of the set held that name an archive.
int32_t effExtUnits(EffUnit* out) {
  int32_t n = 0;
  for (const GM_EFF_EXT_DESC& r : gmEffExtTable) {
    if (r.archiveSlot < 0 || !(r.setMask >> gExtSet & 1u)) continue;
    const bool own = r.row.modelEntry >= 0;
    out[n++] = EffUnit{r.texEntry,         r.sharedSlot,   r.sharedSlot + 1, own ? r.row.modelEntry : -1,
                       own ? r.dataSlot + 1 : 0, own ? r.dataSlot + 2 : 0, r.archiveSlot};
  }
  return n;
}

int32_t effBankUnits(const EffBank* b, EffUnit* out) {
  if (b == &gCommon) return effCommonUnits(out);
  if (b == &gExt) return effExtUnits(out);
  if (b == &gZone) {
    out[0] = EffUnit{gmEffZoneRows[gZoneLoaded], kGmEffZoneSharedBundle, kGmEffZoneSharedList, -1, 0, 0};
    return 1;
  }
  if (b == &gBoss) {
    out[0] = EffUnit{kGmEffBossRows, kGmEffBossSharedBundle, kGmEffBossSharedList, -1, 0, 0};
    return 1;
  }
  std::memcpy(out, gRegisteredUnits, sizeof(EffUnit) * size_t(gRegisteredCount));
  return gRegisteredCount;
}

constexpr int32_t kEffUnitsMax = kGmEffExtRows + 1;

void effPendingAdd(EffBank* b, int32_t ticket, int32_t slot) {
  if (ticket < 0 && slot < 0) return;
  if (b->pendingCount == b->pendingCap) {
    const int32_t cap = b->pendingCap ? b->pendingCap * 2 : 16;
    auto* p = static_cast<EffPending*>(kyHeapAlloc(uint32_t(cap) * sizeof(EffPending), 0));
    if (!p) return;
    if (b->pending) std::memcpy(p, b->pending, sizeof(EffPending) * size_t(b->pendingCount));
    kyHeapFree(b->pending);
    b->pending = p;
    b->pendingCap = cap;
  }
  b->pending[b->pendingCount++] = EffPending{ticket, slot};
}

void effPendingFree(EffBank* b) {
  kyHeapFree(b->pending);
  b->pending = nullptr;
  b->pendingCount = b->pendingCap = 0;
}

// Builds one unit from the archive.
void effUnitLoad(EffBank* b, KY_ARCHIVE* archive, const EffUnit& u) {
  GM_RES_SLOT* bundleSlot = gmResSlot(u.bundleSlot);
  auto* bundle = static_cast<KY_ARCHIVE*>(gmResArchiveEntry(bundleSlot, archive, u.texEntry));
  if (bundle) effPendingAdd(b, gmResLoadTexList(gmResSlot(u.listSlot), bundle, nullptr), -1);
  if (u.modelEntry < 0) return;
  GM_RES_SLOT* fileSlot = gmResSlot(u.modelFileSlot);
  uint32_t size = 0;
  void* file = gmResArchiveEntry(fileSlot, archive, u.modelEntry, &size);
  if (file) effPendingAdd(b, gmResLoadEffModel(gmResSlot(u.modelSlot), file, size), -1);
}

KY_ARCHIVE* effArchiveAt(int32_t slot) {
  GM_RES_SLOT* s = gmResSlot(slot);
  return s && s->data && gmKybUse(static_cast<KY_ARCHIVE*>(s->data)) ? static_cast<KY_ARCHIVE*>(s->data) : nullptr;
}

// A unit with an archive of its own holds a reference on its slot while it
// is loaded; true when it was taken.
bool effUnitArchiveTake(const EffUnit& u) {
  if (!u.archiveSlot || !effArchiveAt(u.archiveSlot)) return false;
  GM_RES_SLOT* a = gmResSlot(u.archiveSlot);
  a->refs = uint16_t(a->refs + 1);
  return true;
}

void effBankStart(EffBank* b) {
  b->pendingCount = 0;
  if (b == &gRegistered) {
    b->loaded = true;
    return;
  }
  EffUnit units[kEffUnitsMax];
  const int32_t n = effBankUnits(b, units);
  if (b == &gExt) {
    // Rows whose archive is not in the stage's files have no visual.
    b->loaded = true;
    for (int32_t i = 0; i < n; ++i)
      if (effUnitArchiveTake(units[i])) effUnitLoad(b, effArchiveAt(units[i].archiveSlot), units[i]);
    return;
  }
  KY_ARCHIVE* archive = effArchiveAt(b->archiveSlot);
  b->loaded = archive != nullptr;
  if (!archive) return;
  GM_RES_SLOT* a = gmResSlot(b->archiveSlot);
  a->refs = uint16_t(a->refs + 1);
  for (int32_t i = 0; i < n; ++i) effUnitLoad(b, archive, units[i]);
}

bool effPendingDone(EffBank* b) {
  bool done = true;
  for (int32_t i = 0; i < b->pendingCount; ++i) {
    EffPending& p = b->pending[i];
    if (p.ticket >= 0 && !kyRenderRequestDone(p.ticket)) {
      done = false;
      continue;
    }
    p.ticket = -1;
    if (p.slot >= 0) {
      // The built list or model is freed with its slot.
      if (GM_RES_SLOT* s = gmResSlot(p.slot)) {
        kyHeapFree(s->data);
        *s = GM_RES_SLOT{};
      }
      p.slot = -1;
    }
  }
  return done;
}

int effLoadStep(EffBank* b, uint32_t limit) {
  switch (b->state) {
    case kBankWaiting:
      if (kyRenderRequestsPending() >= limit) return 0;
      effBankStart(b);
      b->state = kBankPolling;
      return 0;
    case kBankPolling:
      if (!effPendingDone(b)) return 0;
      effPendingFree(b);
      b->state = kBankIdle;
      return 1;
    default: return 1;
  }
}

// Drops one reference of a built slot; the last one starts its release.
void effBuiltDrop(EffBank* b, int32_t slot, bool model) {
  GM_RES_SLOT* s = gmResSlot(slot);
  if (!s || !s->data) return;
  const uint16_t count = s->refs & kGmResCountMask;
  if (count > 1) {
    s->refs = uint16_t(s->refs - 1);
    return;
  }
  const int32_t ticket = model ? kyModelReleaseRequest(static_cast<QX_OBJECT*>(s->data))
                               : kyTexListRelease(static_cast<QX_TEXLIST*>(s->data));
  effPendingAdd(b, ticket, slot);
}

void effBankReleaseStart(EffBank* b) {
  EffUnit units[kEffUnitsMax];
  const int32_t n = effBankUnits(b, units);
  b->pendingCount = 0;
  for (int32_t i = 0; i < n; ++i) {
    const EffUnit& u = units[i];
    if (u.archiveSlot) {
      // Only the units whose archive was there at the load hold anything.
      GM_RES_SLOT* a = gmResSlot(u.archiveSlot);
      if (!a || !a->data || (a->refs & kGmResCountMask) < 2) continue;
      gmResRelease(a);
    }
    effBuiltDrop(b, u.listSlot, false);
    if (GM_RES_SLOT* s = gmResSlot(u.bundleSlot); s && s->data) gmResRelease(s);
    if (u.modelEntry < 0) continue;
    effBuiltDrop(b, u.modelSlot, true);
    if (GM_RES_SLOT* s = gmResSlot(u.modelFileSlot); s && s->data) gmResRelease(s);
  }
  if (b != &gRegistered) {
    if (GM_RES_SLOT* a = gmResSlot(b->archiveSlot); a && a->data) gmResRelease(a);
  }
  b->state = kBankReleasing;
}

int effReleaseStep(EffBank* b) {
  if (b->state == kBankWaiting) b->state = kBankIdle;  // never started
  if (b->state == kBankPolling) {
    if (!effPendingDone(b)) return 0;
    effPendingFree(b);
    b->state = kBankIdle;
  }
  if (b->state == kBankIdle) {
    if (!b->loaded) return 1;
    effBankReleaseStart(b);
  }
  if (!effPendingDone(b)) return 0;
  effPendingFree(b);
  b->state = kBankIdle;
  b->loaded = false;
  return 1;
}

void effBankArm(EffBank* b, int32_t archiveSlot) {
  if (b->loaded || b->state != kBankIdle) return;
  b->archiveSlot = archiveSlot;
  b->state = kBankWaiting;
}

}  // namespace

// --- tables ---------------------------------------------------------------------------

const GM_EFF_DESC* gmEffCommonRow(int32_t id) {
  const bool camp = effCampaign();
  const int32_t rows = camp ? kGmEffCommonRowsCampaign : kGmEffCommonRows;
  if (id < 0 || id >= rows) return nullptr;
  return camp ? &effTables().campaign[id] : &effTables().common[id];
}

const GM_EFF_DESC* gmEffBossRow(int32_t id) {
  return id >= 0 && id < kGmEffBossRows ? &effTables().boss[id] : nullptr;
}

const GM_EFF_DESC* gmEffZoneRow(int32_t zone, int32_t index) {
  if (zone < 0 || zone >= kGmEffZones || index < 0 || index >= gmEffZoneRows[zone]) return nullptr;
  return &effTables().zone[zone][index];
}

int32_t gmEffZoneDataSlot(int32_t zone, int32_t index) {
  int32_t base = kGmEffZoneSlotBase;
  for (int32_t z = 0; z < zone && z < kGmEffZones; ++z) base += gmEffZoneSlotCounts[z];
  return base + index;
}

int gmEffCommonLoaded() { return gCommon.loaded ? 1 : 0; }
int gmEffZoneLoaded() { return gZone.loaded ? 1 : 0; }
int gmEffBossLoaded() { return gBoss.loaded ? 1 : 0; }
int gmEffExtLoaded() { return gExt.loaded ? 1 : 0; }

const GM_EFF_EXT_DESC* gmEffExtRow(int32_t id) {
  return id >= 0 && id < kGmEffExtRows ? &gmEffExtTable[id] : nullptr;
}

// --- lifecycle ----------------------------------------------------------------------------

void gmEffStageSetup(int32_t zone) {
  gmEffZone = zone;
  gmEffExtLoad(zone);
  if (!gZone.loaded && gZone.state == kBankIdle) gZoneLoaded = zone < 0 || zone >= kGmEffZones ? 0 : zone;
  effBankArm(&gZone, kGmEffArchiveZone);
  effBankArm(&gBoss, kGmEffArchiveBoss);
}

void gmEffStageRelease(int32_t zone) {
  gmEffZone = zone;
  gmEffExtRelease(zone);
}

void gmEffCommonLoadStart() { effBankArm(&gCommon, kGmEffArchiveCommon); }
int gmEffCommonLoadStep() { return effLoadStep(&gCommon, kGmEffCommonLimit); }
int gmEffCommonReleaseStep() { return effReleaseStep(&gCommon); }
int gmEffZoneLoadStep() { return effLoadStep(&gZone, kGmEffZoneLimit); }
int gmEffZoneReleaseStep() { return effReleaseStep(&gZone); }
int gmEffBossLoadPoll() { return effLoadStep(&gBoss, kGmEffZoneLimit); }
int gmEffBossReleasePoll() { return effReleaseStep(&gBoss); }

namespace {
// The extra bank: a set's rows load once; a second load while one is held
// is ignored, and the release takes the set that was loaded.
void gmEffExtLoad(int32_t set) {
  if (gExt.loaded || gExt.state != kBankIdle) return;
  gExtSet = set < 0 || set >= 32 ? 0 : set;
  gExt.state = kBankWaiting;
}
}  // namespace

int gmEffExtLoadPoll() { return effLoadStep(&gExt, kGmEffExtLimit + 1); }

namespace {
void gmEffExtRelease(int32_t) {
  if (gExt.loaded && gExt.state == kBankIdle) effBankReleaseStart(&gExt);
}
}  // namespace

int gmEffExtReleasePoll() {
  if (gExt.state != kBankIdle && kyRenderRequestsPending() > kGmEffExtReleaseLimit) return 0;
  return effReleaseStep(&gExt);
}

int32_t gmEffBankRegister(KY_ARCHIVE* archive, int32_t texEntry, int32_t texBundleSlot, int32_t texListSlot,
                          int32_t modelEntry, int32_t modelFileSlot, int32_t modelSlot) {
  if (gRegisteredCount >= kEffRegisteredMax || gRegistered.state == kBankReleasing) return -1;
  const EffUnit u{texEntry, texBundleSlot, texListSlot, modelFileSlot ? modelEntry : -1, modelFileSlot, modelSlot};
  gRegisteredUnits[gRegisteredCount] = u;
  if (gRegistered.state == kBankIdle) gRegistered.state = kBankPolling;
  gRegistered.loaded = true;
  effUnitLoad(&gRegistered, archive, u);
  return gRegisteredCount++;
}

int gmEffBankLoadPoll() {
  if (gRegistered.state != kBankPolling) return 1;
  if (!effPendingDone(&gRegistered)) return 0;
  effPendingFree(&gRegistered);
  gRegistered.state = kBankIdle;
  return 1;
}

void gmEffBankRelease() {
  if (gRegistered.loaded && gRegistered.state == kBankIdle) effBankReleaseStart(&gRegistered);
}

int gmEffBankReleasePoll() {
  if (gRegistered.state != kBankReleasing) return 1;
  if (!effPendingDone(&gRegistered)) return 0;
  effPendingFree(&gRegistered);
  gRegistered = EffBank{};
  gRegisteredCount = 0;
  return 1;
}
