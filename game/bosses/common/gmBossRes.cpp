/*
 * Keeps one boss stage's resources in a single file-wide record, gRes. gmBossLoadResources fills
 * it from the stage's boss archive, registers the models and binds the listed archive entries into
 * resource slots; gmBossReleaseResources undoes that. A non-null archive in the record means
 * "held", so a second load does nothing until a release has run. The attach functions pick a row
 * by its position in the held lists and pass its slot to the model code, so they do nothing before
 * a load. The archive helpers check a block and relocate it in place at most once.
 */
#include "game/bosses/common/gmBossRes.h"

#include "framework/kyArchive.h"
#include "game/objects/gmModel.h"
#include "game/objects/gmModelSet.h"
#include "game/objects/gmObjWork.h"
#include "game/objects/gmResTable.h"
#include "game/objects/gmStageLoad.h"
#include "game/objects/gmStageRefusal.h"

namespace {

// The position of a row is the index the attach functions take, so reordering a list changes which
// motion a part plays. Index 2 here means slot 1909, filled from archive entry 4.
constexpr GM_BOSS_RES_ROW kResMotion3[] = {{1907, 2}, {1908, 3}, {1909, 4}, {1910, 5}};
constexpr GM_BOSS_RES_ROW kResTex3[] = {{1911, 6}, {1912, 7}};
constexpr GM_BOSS_RES_ROW kResMotion11[] = {{1913, 2}, {1914, 3}, {1915, 4}, {1916, 5}, {1921, 10}};
constexpr GM_BOSS_RES_ROW kResTex11[] = {{1917, 6}, {1918, 7}, {1919, 8}, {1920, 9}};
// This list runs downwards, so index 0 is slot 1931 and index 2 is slot 1928.
constexpr GM_BOSS_RES_ROW kResMotion16[] = {{1931, 4}, {1929, 3}, {1928, 2}};
constexpr GM_BOSS_RES_ROW kResTex16[] = {{1932, 6}, {1930, 5}};
constexpr GM_BOSS_RES_ROW kResMotion15[] = {{1922, 2}, {1923, 3}};
// Stage 15's one texture row binds archive entry 0 into slot 0, as the
// stage has always had it.
constexpr GM_BOSS_RES_ROW kResTex15[] = {{0, 0}};
// Motions and texture animations interleave in this stage's archive: the motions take entries 3,
// 4, 5 and 8, the textures 2, 6 and 7.
constexpr GM_BOSS_RES_ROW kResMotion17[] = {{1933, 3}, {1934, 4}, {1935, 5}, {1936, 8}};
constexpr GM_BOSS_RES_ROW kResTex17[] = {{1937, 2}, {1938, 6}, {1939, 7}};

// The count comes from the array's type, so a row added to a list is counted by itself; a plain
// pointer does not compile here.
template <size_t N>
constexpr int32_t resCount(const GM_BOSS_RES_ROW (&)[N]) {
  return int32_t(N);
}

// Motion and texture-animation tables of the models the attach functions
// bind into.
constexpr int32_t kResMotionTable = 64;
constexpr int32_t kResMatTable = 16;

// The row lists are borrowed pointers, read again at each attach and at the release.
struct BossResState {
  KY_ARCHIVE* archive;
  GM_MODEL* models;
  int32_t modelCount;
  const GM_BOSS_RES_ROW* motions;
  int32_t motionCount;
  const GM_BOSS_RES_ROW* textures;
  int32_t textureCount;
  int32_t missingSaid;  // the first model index a part asked for beyond the set, said once
};
BossResState gRes{};


// Binds the rows; a row whose entry the archive lacks leaves its slot
// empty (the parts that bind it play nothing). The rows missing, and the
// first of them, are counted into *missing and *first.
void resBind(const GM_BOSS_RES_ROW* rows, int32_t count, int32_t* missing, const GM_BOSS_RES_ROW** first) {
  // A slot number the table does not know is passed over without being counted; only a failed bind
  // counts as missing.
  for (int32_t i = 0; i < count; ++i) {
    GM_RES_SLOT* slot = gmResSlot(rows[i].slot);
    if (!slot || gmResArchiveEntry(slot, gRes.archive, rows[i].entry)) continue;
    if (!*first) *first = &rows[i];
    ++*missing;
  }
}

void resUnbind(const GM_BOSS_RES_ROW* rows, int32_t count) {
  for (int32_t i = 0; i < count; ++i) gmResRelease(gmResSlot(rows[i].slot));
}

}  // namespace

// The mark '!' tells an archive that is already relocated. Relocation rewrites the archive in
// place, so it must not run twice on the same data; a later call for the same entry returns it as
// it stands.
KY_ARCHIVE* gmBossSubArchive(const KY_ARCHIVE* archive, uint32_t i) {
  KY_ARCHIVE_ENTRY* entry = nullptr;
  auto* sub = archive ? static_cast<KY_ARCHIVE*>(kyArchiveEntry(archive, i, &entry)) : nullptr;
  // The entry's size bounds the check, and it is read only once the entry has been found.
  if (!sub || !gmIsKyb(sub, entry->size)) return nullptr;
  if (sub->mark != '!' && kyArchiveRelocate(sub, entry->size) < 0) return nullptr;
  return sub;
}

namespace {

// Does for a loaded block what gmBossSubArchive does for an entry, with the block's own size as
// the bound.
KY_ARCHIVE* resBlockArchive(const GM_LOADED_BLOCK& b) {
  auto* archive = static_cast<KY_ARCHIVE*>(b.data);
  if (!archive || !gmIsKyb(archive, b.size)) return nullptr;
  if (archive->mark != '!' && !gmKybPrepare(archive, b.size)) return nullptr;
  return archive;
}

}  // namespace

KY_ARCHIVE* gmBossStageArchive() { return resBlockArchive(gmStageArchives().boss); }

KY_ARCHIVE* gmBossRowArchive() {
  const GM_LOADED_BLOCK& row = gmStageArchives().rowBoss;
  // The choice rests on whether the row's block has data, not on whether it is sound: a row block
  // that fails the check gives null and does not fall back to the stage's archive.
  return row.data ? resBlockArchive(row) : gmBossStageArchive();
}

// Rows are found by their stage field and not by position, so their order is free. Stage 7 has no
// lists: its models are registered and no slot is bound.
const GM_BOSS_STAGE_RES gmBossStageRes[kGmBossStageResRows] = {
    {3, kResMotion3, resCount(kResMotion3), kResTex3, resCount(kResTex3), 0, 0, 12},
    {7, nullptr, 0, nullptr, 0, 0, 24, 12},
    {11, kResMotion11, resCount(kResMotion11), kResTex11, resCount(kResTex11), 0, 0, 3},
    {16, kResMotion16, resCount(kResMotion16), kResTex16, resCount(kResTex16), 0, 24, 12},
    {15, kResMotion15, resCount(kResMotion15), kResTex15, resCount(kResTex15), 0, 24, 12},
    {17, kResMotion17, resCount(kResMotion17), kResTex17, resCount(kResTex17), 0, 24, 12},
};

const GM_BOSS_STAGE_RES* gmBossStageResOf(int32_t stage) {
  for (const GM_BOSS_STAGE_RES& r : gmBossStageRes) {
    if (r.stage == stage) return &r;
  }
  return nullptr;
}

void gmBossLoadResources(const GM_BOSS_RES_ROW* motions, int32_t motionCount, const GM_BOSS_RES_ROW* textures,
                         int32_t textureCount, int32_t a, int32_t b, int32_t buildMode) {
  if (gRes.archive) return;
  KY_ARCHIVE* archive = gmBossStageArchive();
  if (!archive) return;
  // Held from here on, even if the models fail below, so that the release still undoes the slots
  // that were bound.
  gRes.archive = archive;
  KY_ARCHIVE* models = gmBossSubArchive(archive, 0);
  KY_ARCHIVE* textureSet = gmBossSubArchive(archive, 1);
  gRes.models = gmModelSetRegister(buildMode, models, textureSet, uint32_t(a), uint32_t(b), nullptr);
  gRes.modelCount = gRes.models ? int32_t(models->count) : 0;
  // Each load allows one new report of a model index beyond the set.
  gRes.missingSaid = 0;
  if (!gRes.models)
    gmStageRefuse("gmBossLoadResources", archive, "its entry 0 is no model archive: the boss's parts go without models");
  // An empty list is stored as null with count 0, so the attach functions can test the pointer
  // first.
  gRes.motions = motionCount > 0 ? motions : nullptr;
  gRes.motionCount = gRes.motions ? motionCount : 0;
  gRes.textures = textureCount > 0 ? textures : nullptr;
  gRes.textureCount = gRes.textures ? textureCount : 0;
  // Both binds add to the same count, and first keeps the earliest missing row, motions before
  // textures, so one message covers both lists.
  int32_t missing = 0;
  const GM_BOSS_RES_ROW* first = nullptr;
  resBind(gRes.motions, gRes.motionCount, &missing, &first);
  resBind(gRes.textures, gRes.textureCount, &missing, &first);
  if (first)
    gmStageRefuse("gmBossLoadResources", archive,
                  "it has %u entries, %d of the boss's motion and texture-animation entries are missing (the first: "
                  "entry %d): the boss's parts go on without them",
                  unsigned(archive->count), int(missing), int(first->entry));
}

void gmBossLoadStageResources(int32_t stage) {
  if (const GM_BOSS_STAGE_RES* r = gmBossStageResOf(stage)) {
    gmBossLoadResources(r->motions, r->motionCount, r->textures, r->textureCount, r->a, r->b, r->buildMode);
  }
}

// The lists are cleared only after their slots are released, because resUnbind walks them.
// Pointers from gmBossModelOf must not be kept past this call, as the set is queued for release
// here.
void gmBossReleaseResources() {
  if (!gRes.archive) return;
  gRes.archive = nullptr;
  resUnbind(gRes.textures, gRes.textureCount);
  resUnbind(gRes.motions, gRes.motionCount);
  gRes.textures = gRes.motions = nullptr;
  gRes.textureCount = gRes.motionCount = 0;
  if (gRes.modelCount > 0) gmModelSetQueueRelease(gRes.models, gRes.modelCount);
  gRes.models = nullptr;
  gRes.modelCount = 0;
}

GM_MODEL* gmBossModelSet(int32_t* count) {
  if (count) *count = gRes.modelCount;
  return gRes.models;
}

GM_MODEL* gmBossModelOf(int32_t i) {
  if (gRes.models && i >= 0 && i < gRes.modelCount) {
    // A model whose file the model reader refused (said then) is never
    // built: the part goes without a model, so that nothing is bound to it
    // and no state waits on a motion that would never play.
    GM_MODEL* m = &gRes.models[i];
    return m->neverBuilt ? nullptr : m;
  }
  // Without a set the archive's refusal has been said already.
  if (gRes.models && i >= gRes.modelCount && !gRes.missingSaid) {
    gRes.missingSaid = 1;
    gmStageRefuse("gmBossModelOf", gRes.archive,
                  "its model set has %d models, model %d is missing: the parts that use it go without a model",
                  int(gRes.modelCount), int(i));
  }
  return nullptr;
}

// A result of 1 means the row was handed to the model, not that its slot holds a motion: a row
// whose entry was missing still gives 1.
int gmBossAttachMotion(int32_t i, GM_OBJ_WORK* obj) {
  if (!gRes.motions || i < 0 || i >= gRes.motionCount || !obj || !obj->model) return 0;
  gmModelLoadMotion(nullptr, obj->model, 0, 1, gmResSlot(gRes.motions[i].slot), nullptr, 0, kResMotionTable,
                    kResMatTable);
  return 1;
}

// For stage 15 this is slot 1923.
int gmBossAttachSecondMotion(GM_MODEL* model) {
  if (!gRes.motions || gRes.motionCount < 2 || !model) return 0;
  gmModelLoadMotion(nullptr, model, 0, 0, gmResSlot(gRes.motions[1].slot), nullptr, 0, kResMotionTable,
                    kResMatTable);
  return 1;
}

int gmBossAttachMatMotion(int32_t i, GM_OBJ_WORK* obj) {
  return obj ? gmBossAttachMatMotionTo(i, obj->model) : 0;
}

int gmBossAttachMatMotionTo(int32_t i, GM_MODEL* model) {
  if (!gRes.textures || i < 0 || i >= gRes.textureCount || !model) return 0;
  gmModelLoadTexAnim(nullptr, model, 0, gmResSlot(gRes.textures[i].slot), nullptr, 0, kResMotionTable,
                     kResMatTable);
  return 1;
}
