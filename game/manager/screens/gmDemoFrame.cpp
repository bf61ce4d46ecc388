/*
 * Drives a 2D screen through loading, building, playing and release as a state machine run by one
 * task, while the file set polls its files from a task of its own. Cancel only sets a flag; the
 * waiting states look at it and turn to the release. What was built is given back in reverse
 * order, layouts first, then texture lists, then files, because each draws on the data of the
 * next. A derived kind takes over at OnBuilt and comes back through BeginRelease.
 */
#include "game/manager/screens/gmDemoFrame.h"

#include "framework/kyDraw.h"
#include "framework/kyRender.h"
#include "ui/dmDeferred.h"
#include "ui/dmLayout.h"

int32_t gmDemoDrawRuns = 0;

namespace gm {

using er::script::CLayoutObject;

// --- the file set -----------------------------------------------------------------

CDemoFileSet::~CDemoFileSet() { dmProgramUnbind(this); }

void CDemoFileSet::Load() {
  if (IsLoaded()) Release();
  flags_ = 0x1;
  for (int32_t i = 0; i < kind_->fileCount && i < kGmDemoMaxFiles; ++i) {
    files_[i].Open(kind_->paths[i](), 0);
  }
  dmProgramRebind(this, kGmDemoTaskPriority);
}

void CDemoFileSet::Release() {
  // Loaded is cleared first, so Entry already answers null while the files are being released.
  flags_ &= ~0x2u;
  for (er::script::CFileObject& f : files_) f.Release();
  flags_ &= ~0x1u;
  dmProgramUnbind(this);
}

void CDemoFileSet::Update(KY_TCB*) {
  if (!IsLoading() || IsLoaded()) {
    dmProgramUnbind(this);
    return;
  }
  for (int32_t i = 0; i < kind_->fileCount && i < kGmDemoMaxFiles; ++i) {
    // A failed file is settled too: the screen runs without its entries.
    if (!files_[i].IsReady() && !files_[i].IsFailed()) return;
  }
  dmProgramUnbind(this);
  flags_ |= 0x2;
}

void* CDemoFileSet::Entry(int32_t index) const {
  if (!IsLoaded() || index < 0 || index >= kind_->entryCount) return nullptr;
  const GM_DEMO_FILE_ENTRY& e = kind_->entries[index];
  if (e.file >= static_cast<uint32_t>(kGmDemoMaxFiles)) return nullptr;
  const er::script::CFileObject& f = files_[e.file];
  if (!f.IsReady()) return nullptr;
  auto* archive = static_cast<KY_ARCHIVE*>(f.Data());
  if (e.entry < 0) return archive;
  return kyArchiveEntry(archive, static_cast<uint32_t>(e.entry), nullptr);
}

// --- the screen -------------------------------------------------------------------

CDemoScreen::CDemoScreen(const GM_DEMO_KIND* kind) : kind_(kind), files_(kind) {
  state_.object = this;
  for (DM_TEX_HOLDER& v : texViews_) dmTexHolderInit(&v);
}

CDemoScreen::~CDemoScreen() = default;

bool CDemoScreen::Bind() { return dmProgramRebind(&task_, kGmDemoTaskPriority) != nullptr; }

bool CDemoScreen::Prepare() {
  if (flags_ & kGmDemoBusy) return false;
  restartPending_ = false;
  flags_ = kGmDemoBusy;
  Bind();
  files_.Load();
  SetState(&CDemoScreen::StWaitFiles);
  return true;
}

void CDemoScreen::Start() {
  if (flags_ & kGmDemoCancel) {
    // Still giving the last showing back: start again once idle, so that a
    // quick restart of the stage does not find its demo ignoring Start.
    restartPending_ = true;
    return;
  }
  if (flags_ & kGmDemoStarted) return;
  flags_ = (flags_ | kGmDemoStarted) & ~kGmDemoFinish;
  if (flags_ & kGmDemoLoaded) {
    // Loaded long ago: the state task was let go; build on this frame.
    Bind();
    BeginTexLists();
  } else if (!(flags_ & kGmDemoBusy)) {
    Prepare();
    // Prepare sets the flags to busy alone and so wipes the started bit set above; it has to be
    // set again.
    flags_ |= kGmDemoStarted;
  }
}

void CDemoScreen::Cancel() {
  restartPending_ = false;  // a later cancel withdraws a start that waited for the last one
  if (IsReleased()) return;
  flags_ |= kGmDemoCancel;
  // A loaded screen that waits for Start has no task: bind one so that the
  // cancel is seen and the files are given back.
  if (!task_.Task()) Bind();
}

void CDemoScreen::ReleaseFiles() {
  flags_ &= ~kGmDemoLoaded;
  files_.Release();
  if (!task_.Task()) Bind();
  SetState(&CDemoScreen::StIdle);
}

void CDemoScreen::Step() {
  dmStateDispatch(&state_);
  // Tested after the state has run, so a state that clears loaded also stops the update and the
  // draw of that same frame.
  if ((flags_ & (kGmDemoLoaded | kGmDemoStarted)) == (kGmDemoLoaded | kGmDemoStarted)) {
    UpdateLayouts();
    DrawLayouts();
  }
}

void CDemoScreen::StWaitFiles() {
  if (flags_ & kGmDemoCancel) {
    ReleaseFiles();
    return;
  }
  if (!files_.IsLoaded()) return;
  flags_ |= kGmDemoLoaded;
  if (flags_ & kGmDemoStarted) {
    BeginTexLists();
    return;
  }
  // Nothing to do until Start: the screen keeps no per-frame step.
  dmProgramUnbind(&task_);
}

bool CDemoScreen::TexListSettled(int32_t i) const {
  // A list without a bundle to build (its file missing) counts as loaded.
  return texLists_[i].IsReady() || texLists_[i].IsReleased();
}

void CDemoScreen::BeginTexLists() {
  OnTexListsBegin();
  for (int32_t i = 0; i < kind_->texCount && i < kGmDemoMaxTexLists; ++i) {
    const auto* archive = static_cast<const KY_ARCHIVE*>(files_.Entry(kind_->texEntries[i]));
    // Emptied before the checks below, so a list that is skipped leaves an empty view and not the
    // one of an earlier showing.
    dmTexHolderInit(&texViews_[i]);
    if (!archive) continue;
    if (!kyArchiveFindExt(archive, "txb", nullptr, nullptr) && !kyArchiveFindExt(archive, "TXB", nullptr, nullptr))
      continue;
    texLists_[i].SetArchive(archive);
    texLists_[i].Load();
  }
  if (!task_.Task()) Bind();
  SetState(&CDemoScreen::StTexLists);
}

void CDemoScreen::StTexLists() {
  if (flags_ & kGmDemoCancel) {
    BeginRelease();
    return;
  }
  for (int32_t i = 0; i < kind_->texCount && i < kGmDemoMaxTexLists; ++i) {
    if (!TexListSettled(i)) return;
  }
  BuildLayouts();
  SetState(&CDemoScreen::StLayouts);
}

void CDemoScreen::BuildLayouts() {
  for (int32_t i = 0; i < kind_->texCount && i < kGmDemoMaxTexLists; ++i) {
    // The layouts draw through a loaded holder view of each ready list.
    texViews_[i].list.texList = texLists_[i].TexList();
    texViews_[i].list.job = -1;
    texViews_[i].state = texLists_[i].IsReady() ? int32_t{kDmTexLoaded} : int32_t{kDmTexEmpty};
  }
  for (int32_t i = 0; i < kind_->rowCount && i < kGmDemoMaxLayouts; ++i) {
    // Added after the call because gmDemoBuildRow overwrites the flags whole. Built layouts
    // therefore begin paused, and it is left to the kind to set them going.
    if (gmDemoBuildRow(layouts_[i], kind_->rows[i], files_, texLists_, texViews_, kGmDemoMaxTexLists))
      layouts_[i].flags |= er::script::kLayoutPaused;
  }
}

bool gmDemoBuildRow(CLayoutObject& l, const GM_DEMO_ROW& row, const CDemoFileSet& files,
                    const er::script::CTexListObject* lists, DM_TEX_HOLDER* views, int32_t listCount) {
  const int32_t clip = row.rule ? row.rule(row) : row.clip;
  const auto* file = static_cast<const DM_LAYOUT_FILE*>(files.Entry(static_cast<int32_t>(row.entry)));
  if (clip < 0 || !file) {
    l.Release();  // the row is not used: its layout stays empty
    return false;
  }
  l.file = file;
  l.clip = clip;
  l.flags = row.objectTrack ? uint32_t{er::script::kLayoutObjectTrack} : 0u;
  const bool listReady = lists && row.texList < static_cast<uint32_t>(listCount) && lists[row.texList].IsReady();
  l.holder = listReady ? &views[row.texList] : nullptr;
  l.startTime = 0.0f;
  l.Restart();
  return true;
}

void CDemoScreen::StLayouts() {
  if (flags_ & kGmDemoCancel) {
    BeginRelease();
    return;
  }
  for (int32_t i = 0; i < kind_->rowCount && i < kGmDemoMaxLayouts; ++i) {
    if (!LayoutSettled(i)) return;
  }
  if (!LayoutsMayPlay()) return;
  // Runs again every frame for as long as this state stays set, so a kind's OnBuilt has to set a
  // state of its own.
  OnBuilt();
}

void CDemoScreen::StReleaseLayouts() {
  // The release is asked for once, on the state's first frame; later frames only wait. The texture
  // lists go after every layout is released, since layouts draw through views of them.
  if (state_.frame == 0) {
    for (CLayoutObject& l : layouts_) l.Release();
  }
  for (const CLayoutObject& l : layouts_) {
    if (!l.IsReleased()) return;
  }
  for (er::script::CTexListObject& t : texLists_) t.Release();
  SetState(&CDemoScreen::StReleaseTexLists);
}

void CDemoScreen::StReleaseTexLists() {
  if (TexListsGivenBack()) SetState(&CDemoScreen::StIdle);
}

bool CDemoScreen::TexListsGivenBack() {
  for (const er::script::CTexListObject& t : texLists_) {
    if (!t.IsReleased()) return false;
  }
  for (DM_TEX_HOLDER& v : texViews_) dmTexHolderInit(&v);
  flags_ &= ~kGmDemoLoaded;
  // The files go last because the texture lists were made from archives inside them.
  if (files_.IsLoaded()) files_.Release();
  return true;
}

void CDemoScreen::StIdle() {
  if (files_.IsLoading()) return;
  dmProgramUnbind(&task_);
  // Cleared before OnIdle and the pending start: with the cancel bit still set, Start would only
  // mark itself pending again.
  flags_ &= ~(kGmDemoBusy | kGmDemoStarted | kGmDemoCancel);
  OnIdle();
  if (restartPending_) {
    restartPending_ = false;
    Start();
  }
}

void CDemoScreen::UpdateLayouts() {
  for (int32_t i = 0; i < kind_->rowCount && i < kGmDemoMaxLayouts; ++i) layouts_[i].Update();
}

namespace {

void demoDrawKey() {
  ++gmDemoDrawRuns;
  dmLayoutSetOrtho();
  kyDrawExecute(kGmDemoDrawKey, 0, 0);
  kyDrawSortedFlush();
}

}  // namespace

void CDemoScreen::DrawLayouts() {
  // These globals are shared with other users of the layout code, so the values found here are put
  // back after the submit.
  const int32_t savedMode = dmLayoutCommandMode;
  const uint32_t savedKey = dmLayoutCommandKey;
  dmLayoutCommandMode = 1;
  dmLayoutCommandKey = kGmDemoDrawKey;
  for (int32_t i = 0; i < kind_->rowCount && i < kGmDemoMaxLayouts; ++i) layouts_[i].Draw();
  DrawExtra();
  dmLayoutSortDrawList();
  dmLayoutSubmit();
  dmLayoutDrawCount = 0;
  dmLayoutCommandMode = savedMode;
  dmLayoutCommandKey = savedKey;
  // The layouts only queue their items under the screen key above; this task is what later sets
  // the projection and draws that key.
  dmDeferredCallPushTask(kGmDemoDrawPriority, [] { demoDrawKey(); });
}

}  // namespace gm
