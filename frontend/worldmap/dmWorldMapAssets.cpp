/*
 * Loads the archives behind the map, answers catalogue ids with their data and builds the texture
 * lists from them. Both sets run as steps on a task of their own: Start marks the set alive and
 * binds the task, a step polls until nothing is pending, then the set turns ready and the task is
 * unbound. The lists fetch their archives through the asset set's Resource, so that set must be
 * ready before they start. Release acts only on a ready set; the asset set finishes within the
 * call, while the lists need further steps.
 */
#include "frontend/worldmap/dmWorldMapAssets.h"

#include <cstdio>
#include <cstring>

#include "framework/kyArchive.h"
#include "framework/kyDebug.h"
#include "framework/kyInput.h"
#include "shell/gsSysSettings.h"

namespace {

// The suffix of a language archive by the language index 0 to 5.
constexpr const char* kDmMapLangSuffix[6] = {"_JP", "_US", "_FR", "_IT", "_GE", "_SP"};

// The loaders' names; "%s" takes the language suffix.
constexpr const char* kDmMapArchiveNames[kDmWorldMapArchiveCount] = {
    nullptr,  // 0: by player 1's device
    "DEMO/WORLDMAP/D_WORLDMAP%s.KYB",
    "DEMO/WORLDMAP/D_WORLDMAP_EFCT.KYB",
    "DEMO/USER_FONT/D_USER_FONT.KYB",
    "DEMO/WORLDMAP/TEXTURE.KYB",
    "DEMO/MENU_CMN/D_MENU_CMN.KYB",
    "DEMO/MENU_CMN/D_MENU_CMN%s.KYB",
    "G_COM/CPIT/CPIT_MAIN.KYB",
    "DEMO/WORLDMAP/D_KV1_WORLDMAP.KYB",
    "DEMO/WORLDMAP/D_KV1_WORLDMAP%s.KYB",
    "DEMO/WORLDMAP/D_KV1_WORLDMAP_EFCT.KYB",
    "DEMO/WORLDMAP/TEXTURE_KV1.KYB",
};

}  // namespace

const int16_t dmWorldMapTexListRes[kDmWorldMapTexListCount] = {13, 15, 17, 19, 21, 23, 25, 27, 29, 30, 31, 32, 33};

void dmWorldMapArchivePath(int n, char* out) {
  out[0] = '\0';
  if (n < 0 || n >= kDmWorldMapArchiveCount) return;
  if (n == 0) {
    std::snprintf(out, kDmWorldMapPathMax, "%s",
                  kyInputIsKeyboard() ? "DEMO/WORLDMAP/D_WORLDMAP_1.KYB" : "DEMO/WORLDMAP/D_WORLDMAP.KYB");
    return;
  }
  // Only rows with a "%s" depend on the language; for the others the extra empty argument below is
  // ignored. With gsLanguage 1, row 1 becomes "DEMO/WORLDMAP/D_WORLDMAP_US.KYB".
  const bool byLanguage = std::strstr(kDmMapArchiveNames[n], "%s") != nullptr;
  // A language without archives has none of these rows: the load fails and
  // the map goes on without them.
  if (byLanguage && (gsLanguage < 0 || gsLanguage > 5)) return;
  std::snprintf(out, kDmWorldMapPathMax, kDmMapArchiveNames[n], byLanguage ? kDmMapLangSuffix[gsLanguage] : "");
}

// --- the asset set ---

int dmWorldMapAssets::Start() {
  Release();
  flags = kDmLayerAlive;
  // Opening releases what a set that never became ready still holds.
  for (int n = 0; n < kDmWorldMapArchiveCount; ++n) {
    char path[kDmWorldMapPathMax];
    dmWorldMapArchivePath(n, path);
    // An empty path goes on as null, so a row without a file still takes its turn and n stays
    // equal to the catalogue's archive number.
    set_.Open(n, path[0] ? path : nullptr);
  }
  state.Set(&dmWorldMapAssets::StepWait);
  dmProgramRebind(this, kDmWorldMapLoadPriority);
  return 1;
}

void dmWorldMapAssets::StepWait() {
  if (!(flags & kDmLayerAlive) || (flags & kDmLayerReady)) return;
  if (!set_.Settle("dmWorldMapAssets", "the map")) return;
  flags |= kDmLayerReady;
  state.Set(nullptr);
  dmProgramUnbind(this);
}

void dmWorldMapAssets::Release() {
  if (!IsReady()) return;
  flags &= ~kDmLayerReady;
  set_.ReleaseAll();
  flags &= ~kDmLayerAlive;
}

void* dmWorldMapAssets::Resource(int id, uint32_t* size) const {
  if (size) *size = 0;
  if (!IsReady() || id < 0 || id >= kDmWorldMapResCount) return nullptr;
  const DM_WORLDMAP_RES& row = dmWorldMapResTable[id];
  return set_.Entry(row.archive, row.entry, size);
}

// --- the texture-list set ---

int dmWorldMapTexLists::Start() {
  if (!IsReleased()) return 0;
  flags = kDmLayerAlive;
  state.Set(&dmWorldMapTexLists::StepLoad);
  dmProgramRebind(this, kDmWorldMapLoadPriority);
  return 1;
}

void dmWorldMapTexLists::StartList(int n) {
  const auto* archive = static_cast<const KY_ARCHIVE*>(assets_ ? assets_->Resource(dmWorldMapTexListRes[n]) : nullptr);
  // Without an archive the list stays released, which Settled accepts, so one absent archive
  // cannot hold up the whole set.
  if (!archive || !lists_[n].IsReleased()) return;
  lists_[n].SetArchive(archive);
  lists_[n].Load();
}

bool dmWorldMapTexLists::Settled(int first, int last) const {
  for (int n = first; n <= last; ++n)
    if (!lists_[n].IsReady() && !lists_[n].IsReleased()) return false;
  return true;
}

void dmWorldMapTexLists::StepLoad() {
  // The loads start on the state's first frame only; later frames just poll them.
  if (state.frame == 0)
    for (int n = 0; n < kDmWorldMapTexListCount - 1; ++n) StartList(n);
  if (!Settled(0, kDmWorldMapTexListCount - 2)) return;
  state.Set(&dmWorldMapTexLists::StepLoadLast);
}

void dmWorldMapTexLists::StepLoadLast() {
  if (state.frame == 0) StartList(kDmWorldMapTexListCount - 1);
  if (!Settled(kDmWorldMapTexListCount - 1, kDmWorldMapTexListCount - 1)) return;
  state.Set(nullptr);
  dmProgramUnbind(this);
  flags |= kDmLayerReady;
}

void dmWorldMapTexLists::Release() {
  if (!IsReady()) return;
  flags &= ~kDmLayerReady;
  for (er::script::CTexListObject& l : lists_) l.Release();
  // The task was unbound when loading ended, so it is bound again to wait for the lists. Alive
  // stays set until they are all released, and Start answers 0 meanwhile.
  state.Set(&dmWorldMapTexLists::StepRelease);
  dmProgramRebind(this, kDmWorldMapLoadPriority);
}

void dmWorldMapTexLists::StepRelease() {
  for (const er::script::CTexListObject& l : lists_)
    if (!l.IsReleased()) return;
  state.Set(nullptr);
  dmProgramUnbind(this);
  flags &= ~kDmLayerAlive;
}

QX_TEXLIST* dmWorldMapTexLists::TexList(int n) const {
  return n >= 0 && n < kDmWorldMapTexListCount ? lists_[n].TexList() : nullptr;
}
