/*
 * Loads the lobby's archives, turns asset numbers into pointers inside them, and builds texture
 * lists and backdrop clips from those. Data passes one way: the file holder answers asset
 * pointers, the texture holder starts its lists from ten of them, and the backdrop joins layout
 * pointers to finished lists. A layer that loads too early gets null from the one below, which
 * leaves empty slots or clips without a layout and raises no error. Both holders do their waiting
 * in steps run by a bound task, and the alive and ready bits show how far they are.
 */
#include "online/lobby/dmLobbyAssets.h"

#include "framework/kyArchive.h"
#include "framework/kyDebug.h"
#include "shell/aoTexList.h"
#include "shell/gsSysSettings.h"

namespace {

// Indexed by gsLanguage. Asset numbers do not change with the language, so all six archives need
// the same entry order.
constexpr const char* kLobbyLanguagePaths[6] = {
    "DEMO/MULTIPLAY/D_MULTIPLAY_JP.KYB", "DEMO/MULTIPLAY/D_MULTIPLAY_US.KYB", "DEMO/MULTIPLAY/D_MULTIPLAY_FR.KYB",
    "DEMO/MULTIPLAY/D_MULTIPLAY_IT.KYB", "DEMO/MULTIPLAY/D_MULTIPLAY_GE.KYB", "DEMO/MULTIPLAY/D_MULTIPLAY_SP.KYB",
};

using LobbyPathFn = const char* (*)();
// The file column of dmLobbyAssetTable counts in this order: 1 is the language archive, 3 the
// font.
constexpr LobbyPathFn kLobbyPathGetters[kDmLobbyFileCount] = {dmLobbyPathMain, dmLobbyPathLanguage,
                                                              dmLobbyPathPicture, dmLobbyPathFont};

}  // namespace

const char* dmLobbyPathMain() { return "DEMO/MULTIPLAY/D_MULTIPLAY.KYB"; }
const char* dmLobbyPathLanguage() {
  return gsLanguage >= 0 && gsLanguage < 6 ? kLobbyLanguagePaths[gsLanguage] : nullptr;
}
const char* dmLobbyPathPicture() { return "DEMO/MULTIPLAY/D_MULTIPLAY_PICTURE.KYB"; }
const char* dmLobbyPathFont() { return "DEMO/USER_FONT/D_USER_FONT.KYB"; }

// From row 4 on, rows come in pairs of neighbouring entries of one file. The odd row feeds a
// texture slot, as 5 and 7 do for slots 0 and 1, and the even rows 4 and 6 give the backdrop its
// layouts. dmLobbyTexAsset and dmLobbyBackdropTable hold row numbers, so inserting a row in the
// middle shifts both.
const DM_LOBBY_ASSET dmLobbyAssetTable[kDmLobbyAssetCount] = {
    {0, -1}, {1, -1}, {2, -1}, {3, -1}, {0, 0}, {0, 1}, {1, 0}, {1, 1}, {2, 0}, {2, 1}, {0, 2}, {0, 3},
    {1, 2},  {1, 3},  {2, 2},  {2, 3},  {3, 0}, {3, 1}, {0, 4}, {0, 5}, {1, 4}, {1, 5}, {2, 4}, {2, 5},
};

const int8_t dmLobbyTexAsset[kDmLobbyTexSlotCount] = {5, 7, 9, 11, 13, 15, 17, 19, 21, 23};

const DM_LOBBY_CLIP_ROW dmLobbyBackdropTable[kDmLobbyBackdropClips] = {
    {4, 0, 24}, {4, 0, 25}, {4, 0, 26}, {4, 0, 27}, {6, 1, 24}, {6, 1, 25}, {6, 1, 26}, {6, 1, 27},
};
// Each group pairs the same clip number from two layouts: group 0 holds indexes 1 and 5, and both
// rows name clip 25.
const int8_t dmLobbyBackdropGroups[4][3] = {{9, 1, 5}, {9, 2, 6}, {9, 3, 7}, {9, 4, 0}};

// --- files ---

void dmLobbyFiles::Load() {
  flags = kDmLayerAlive;
  for (int n = 0; n < kDmLobbyFileCount; ++n) {
    paths_[n] = kLobbyPathGetters[n]();
    failSaid_[n] = false;
    // Drops what an earlier load left, since a file without a path is not opened again below.
    files_[n].Release();
    // A language without a file: nothing to load, settled as missing.
    if (paths_[n]) files_[n].Open(paths_[n], 0);
  }
  state.Set(&dmLobbyFiles::StepWait);
  dmProgramRebind(this, kDmLobbyLoadPriority);
}

void dmLobbyFiles::StepWait() {
  if (!(flags & kDmLayerAlive) || (flags & kDmLayerReady)) return;
  bool settled = true;
  for (int n = 0; n < kDmLobbyFileCount; ++n) {
    const er::script::CFileObject& f = files_[n];
    // A failed file skips the readiness test and leaves settled true, so three ready files and one
    // refused still make the holder ready. failSaid_ stops the line from printing on every pass
    // while the others load.
    if (!paths_[n] || f.IsFailed()) {
      if (!failSaid_[n]) {
        failSaid_[n] = true;
        kyDebugPrintf("dmLobbyFiles: %s is missing or refused; the lobby goes on without it\n",
                      paths_[n] ? paths_[n] : "the language file");
      }
      continue;
    }
    if (!f.IsReady()) settled = false;
  }
  if (!settled) return;
  flags |= kDmLayerReady;
  state.Set(nullptr);
  dmProgramUnbind(this);
}

void dmLobbyFiles::Release() {
  // Ready is set only after loading has settled, so a call during loading changes nothing and has
  // to be repeated later.
  if (!IsReady()) return;
  flags &= ~kDmLayerReady;
  for (er::script::CFileObject& f : files_) f.Release();
  flags &= ~kDmLayerAlive;
}

// Asset 7 is row {1, 1}, entry 1 of the language archive; asset 2 is row {2, -1}, the whole
// picture file. The pointer leads into the file's data, so drop it before Release.
void* dmLobbyFiles::Asset(int n) const {
  if (!IsReady() || n < 0 || n >= kDmLobbyAssetCount) return nullptr;
  const DM_LOBBY_ASSET& row = dmLobbyAssetTable[n];
  void* file = files_[row.file].Data();
  if (!file || row.entry < 0) return file;
  return kyArchiveEntry(static_cast<const KY_ARCHIVE*>(file), static_cast<uint32_t>(row.entry), nullptr);
}

// --- texture lists ---

dmLobbyTexLists::dmLobbyTexLists() {
  for (DM_TEX_HOLDER& s : slots_) dmTexHolderInit(&s);
}

dmLobbyTexLists::~dmLobbyTexLists() = default;

void dmLobbyTexLists::Load() {
  // Alive stays set until StepRelease has finished, so a load asked for during the release is
  // ignored too.
  if (flags & kDmLayerAlive) return;
  flags = kDmLayerAlive;
  for (int n = 0; n < 6; ++n) StartSlot(n);
  state.Set(&dmLobbyTexLists::StepLoadFirst);
  dmProgramRebind(this, kDmLobbyLoadPriority);
}

// The holder is reset first, so each early return leaves the slot empty, a state that Settle and
// StepRelease both count as finished.
void dmLobbyTexLists::StartSlot(int n) {
  DM_TEX_HOLDER& s = slots_[n];
  dmTexHolderInit(&s);
  const auto* archive = static_cast<const KY_ARCHIVE*>(files_ ? files_->Asset(dmLobbyTexAsset[n]) : nullptr);
  if (!archive) return;
  aoTexListInit(&s.list, archive);
  if (!s.list.bundle) return;
  aoTexListLoad(&s.list);
  s.state = kDmLobbyTexLoading;
}

bool dmLobbyTexLists::Settle(int first, int last) {
  bool all = true;
  for (int n = first; n <= last; ++n) {
    DM_TEX_HOLDER& s = slots_[n];
    if (s.state != kDmLobbyTexLoading) continue;
    if (!aoTexListIsSettled(&s.list)) {
      // The loop goes on, so that later slots still get their new state in this pass.
      all = false;
      continue;
    }
    // A load that never started is given up: the slot stays empty.
    s.state = s.list.texList ? kDmLobbyTexLoaded : kDmLobbyTexEmpty;
  }
  return all;
}

void dmLobbyTexLists::StepLoadFirst() {
  if (!Settle(0, 5)) return;
  for (int n = 6; n < kDmLobbyTexSlotCount; ++n) StartSlot(n);
  state.Set(&dmLobbyTexLists::StepLoadSecond);
}

void dmLobbyTexLists::StepLoadSecond() {
  if (!Settle(6, 9)) return;
  flags |= kDmLayerReady;
  state.Set(nullptr);
  dmProgramUnbind(this);
}

void dmLobbyTexLists::Release() {
  if (!IsReady()) return;
  flags &= ~kDmLayerReady;
  // Ready means both batches have settled, so no slot is still loading here. Empty slots have no
  // list to give back and are skipped.
  for (DM_TEX_HOLDER& s : slots_) {
    if (s.state != kDmLobbyTexLoaded) continue;
    aoTexListRelease(&s.list);
    s.state = kDmLobbyTexReleasing;
  }
  state.Set(&dmLobbyTexLists::StepRelease);
  dmProgramRebind(this, kDmLobbyLoadPriority);
}

void dmLobbyTexLists::StepRelease() {
  bool all = true;
  for (DM_TEX_HOLDER& s : slots_) {
    if (s.state == kDmLobbyTexReleasing && aoTexListIsReleased(&s.list)) s.state = kDmLobbyTexReleased;
    if (s.state != kDmLobbyTexReleased && s.state != kDmLobbyTexEmpty) all = false;
  }
  if (!all) return;
  flags &= ~kDmLayerAlive;
  state.Set(nullptr);
  dmProgramUnbind(this);
}

DM_TEX_HOLDER* dmLobbyTexLists::Slot(int n) {
  if (n < 0 || n >= kDmLobbyTexSlotCount || slots_[n].state != kDmLobbyTexLoaded) return nullptr;
  return &slots_[n];
}

QX_TEXLIST* dmLobbyTexLists::TexList(int n) const {
  if (n < 0 || n >= kDmLobbyTexSlotCount || slots_[n].state != kDmLobbyTexLoaded) return nullptr;
  return slots_[n].list.texList;
}

// --- backdrop ---

dmLobbyBackdrop::dmLobbyBackdrop() {
  for (DM_LAYOUT_CLIP& c : clips) dmClipInit(&c);
}

dmLobbyBackdrop::~dmLobbyBackdrop() {
  for (DM_LAYOUT_CLIP& c : clips)
    if (dmClipActive(&c)) dmClipStop(&c);
}

void dmLobbyBackdrop::Load(const dmLobbyFiles& files, dmLobbyTexLists& lists) {
  Release();
  flags = kDmLayerAlive;
  for (int i = 0; i < kDmLobbyBackdropClips; ++i) {
    const DM_LOBBY_CLIP_ROW& row = dmLobbyBackdropTable[i];
    DM_LAYOUT_CLIP& c = clips[i];
    dmClipInit(&c);
    c.file = static_cast<const DM_LAYOUT_FILE*>(files.Asset(row.asset));
    // Clip 4 has row {6, 1, 24}: it plays clip 24 of asset 6 with the list of slot 1, both from
    // the language archive. The clip keeps these pointers, so the backdrop must be released before
    // the lists and files.
    c.index = c.file ? row.clip : -1;
    c.texList = lists.TexList(row.slot);
    c.releaseWhenDone = 1;
    c.object = 0;
  }
  panel.ForEachSet([&](DM_CLIP_SET* set, int g) {
    DM_LAYOUT_CLIP* members[3] = {};
    for (int k = 0; k < 3; ++k) {
      const int8_t at = dmLobbyBackdropGroups[g][k];
      members[k] = at < kDmLobbyBackdropClips ? &clips[at] : nullptr;
    }
    dmClipSetBind(set, members[0], members[1], members[2], 1);
  });
  flags |= kDmLayerReady;
}

void dmLobbyBackdrop::Release() {
  if (!IsLoaded()) return;
  flags &= ~kDmLayerReady;
  for (DM_LAYOUT_CLIP& c : clips)
    if (dmClipActive(&c)) dmClipStop(&c);
  flags &= ~kDmLayerAlive;
}
