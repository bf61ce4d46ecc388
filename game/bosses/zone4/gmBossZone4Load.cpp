// The zone 4 boss's stage-15 set-up and exit: the boss resources of the
// stage's row, the part list's three model sets and the data tables.
#include "framework/kyArchive.h"
#include "game/bosses/common/gmBossRes.h"
#include "game/bosses/common/parts/gmBossPartList.h"
#include "game/bosses/zone4/gmBossZone4.h"
#include "game/bosses/zone4/gmBossZone4Data.h"
#include "game/objects/gmModelSet.h"
#include "game/objects/gmResTable.h"
#include "game/objects/gmStageLoad.h"

namespace {

// Fills the part list on stage entry and empties it on exit. Loading fetches the stage's archives
// first, since the model sets and the data slots are both taken from them, and raises the list's
// loaded flag last. Release runs the other way: data slots, then model sets from last to first,
// then the archives, and the flag is lowered at the end.
constexpr int32_t kZ4Stage = 15;

struct Z4SetRow {
  int32_t modelSlot;  // the textures are the next slot
  int32_t lightMask;
  uint32_t modelFlags;
  uint32_t drawFlags;
};
// The figures' set, the rider's and the missiles'.
constexpr Z4SetRow kZ4Sets[3] = {{2227, 3, 0, 0}, {2231, 12, 0, 12}, {1786, 12, 0, 24}};

KY_ARCHIVE* z4LoadedArchive(int32_t slot) {
  return static_cast<KY_ARCHIVE*>(gmStageModelArchives()[slot].data);
}

}  // namespace

void gmBossZone4Load() {
  gm::boss::CPartList* list = gm::boss::CPartList::Get();
  gmBossLoadStageResources(kZ4Stage);
  for (int32_t i = 0; i < 3; ++i) {
    const Z4SetRow& r = kZ4Sets[i];
    KY_ARCHIVE* models = z4LoadedArchive(r.modelSlot);
    GM_MODEL* set = gmModelSetRegister(r.lightMask, models, z4LoadedArchive(r.modelSlot + 1), r.modelFlags,
                                       r.drawFlags, nullptr);
    // A registration that gives null is stored with a count of 0, and release then skips that row.
    list->sets[i] = gm::boss::CModelSet{set, set ? int32_t(models->count) : 0};
  }
  KY_ARCHIVE* boss = gmBossStageArchive();
  for (int32_t i = 0; i < kGmBossZone4DataSlots; ++i) {
    if (boss) gmResArchiveEntry(gmResSlot(kGmBossZone4DataSlot + i), boss, kGmBossZone4DataEntry + i);
  }
  gmBossZone4DataOpen();
  list->loaded = true;
}

void gmBossZone4Release() {
  gm::boss::CPartList* list = gm::boss::CPartList::Get();
  for (int32_t i = 0; i < kGmBossZone4DataSlots; ++i) {
    GM_RES_SLOT* slot = gmResSlot(kGmBossZone4DataSlot + i);
    if (slot && slot->data && (slot->refs & kGmResCountMask) != 0) gmResRelease(slot);
  }
  gmBossZone4DataForget();
  for (int32_t i = 2; i >= 0; --i) {
    gm::boss::CModelSet& s = list->sets[i];
    // The count is handed over with the models, so the entry may be cleared only after this call.
    // The cleared entry makes a second release pass over the set.
    if (s.models) gmModelSetQueueRelease(s.models, s.count);
    s = gm::boss::CModelSet{};
  }
  gmBossReleaseResources();
  list->loaded = false;
}
