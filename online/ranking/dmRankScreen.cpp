/*
 * Carries the work shared by the ranking screens: opening the archives, building texture lists
 * from them and releasing them again. The owner picks a job with SetLoad, SetBuild or SetRelease;
 * the matching step starts it on its first pass, polls on later ones and returns to StepIdle,
 * while the owner watches IsLoaded, IsOpened or IsClosed. Building takes its textures from the
 * loaded archives, so loading comes first. A release drops instances and textures but keeps the
 * archives, so reopening needs only a build; ReleaseFiles drops those too.
 */
#include "online/ranking/dmRankScreen.h"

#include <cstdio>

#include "framework/kyArchive.h"
#include "framework/kyPad.h"
#include "shell/aoTexList.h"
#include "ui/dmLayout.h"
#include "ui/dmTexHolder.h"
#include "shell/gsSysSettings.h"

namespace {
constexpr const char* kLanguageSuffix[6] = {"JA", "EN", "FR", "IT", "DE", "ES"};
constexpr int kLayoutEntry = 0;
}  // namespace

// The buffer behind out must hold 64 bytes. The suffix, extension and terminator take 8, so a base
// longer than 56 characters is cut. Language 1 turns D_RANK01 into D_RANK01_EN.KYB.
const char* dmRankLanguagePath(const char* base, char* out) {
  if (gsLanguage < 0 || gsLanguage >= 6) return nullptr;
  std::snprintf(out, 64, "%s_%s.KYB", base, kLanguageSuffix[gsLanguage]);
  return out;
}

void dmRankNodeTime(DM_LAYOUT_NODE* tree, uint32_t id, float t) {
  DM_LAYOUT_NODE* node = tree ? dmLayoutFindNode(tree, id) : nullptr;
  // The clip's own root keeps the clip's time: only parts below it are set.
  if (!node || node == tree) return;
  node->time = t;
  node->flags |= kDmNodeTimeChanged;
  if (node->child) dmLayoutSetTime(node->child, t);
}

// Unlike dmRankNodeTime this accepts the root as well, and it changes only the hidden bit.
void dmRankNodeHide(DM_LAYOUT_NODE* tree, uint32_t id, bool hide) {
  DM_LAYOUT_NODE* node = tree ? dmLayoutFindNode(tree, id) : nullptr;
  if (!node) return;
  if (hide) {
    node->flags |= kDmNodeHidden;
  } else {
    node->flags &= ~kDmNodeHidden;
  }
}

dmRankScreen::dmRankScreen(const char* task, const char* (*path)(int n), const char* name)
    : path_(path), name_(name) {
  for (DM_TEX_HOLDER& t : tex_) dmTexHolderInit(&t);
  SetStep(&dmRankScreen::StepIdle);
  Bind(task, 0);
}

dmRankScreen::~dmRankScreen() {
  // Lists still held go with the screen: their release is queued so the
  // textures are not left behind.
  for (DM_TEX_HOLDER& t : tex_) {
    if (t.list.texList || t.list.buffer) {
      aoTexListRelease(&t.list);
      aoTexListIsReleased(&t.list);
    }
  }
  // ReleaseInstances is not called here: the derived part is already destroyed, so a virtual call
  // would not reach its override. Each derived screen releases its instances in its own
  // destructor.
  files_.ReleaseAll();
  Unbind();
}

void dmRankScreen::SetLoad() { SetStep(&dmRankScreen::StepLoad); }
void dmRankScreen::SetBuild() { SetStep(&dmRankScreen::StepBuild); }
void dmRankScreen::SetRelease() {
  opened = false;
  SetStep(&dmRankScreen::StepRelease);
}

// The step is checked too, so a SetLoad on a screen already loaded reads as not loaded until
// StepLoad has run once.
bool dmRankScreen::IsLoaded() const { return loaded_ && CurrentStep() != StepOf(&dmRankScreen::StepLoad); }
bool dmRankScreen::IsOpened() const { return opened && !IsBuilding(); }
// SetRelease clears opened at once, so the step check is what makes callers wait for the textures.
// A screen that was never opened counts as closed.
bool dmRankScreen::IsClosed() const { return !opened && !IsReleasing(); }
bool dmRankScreen::IsReleasing() const { return CurrentStep() == StepOf(&dmRankScreen::StepRelease); }
bool dmRankScreen::IsBuilding() const { return CurrentStep() == StepOf(&dmRankScreen::StepBuild); }

void dmRankScreen::ReleaseFiles() {
  files_.ReleaseAll();
  loaded_ = false;
}

const DM_LAYOUT_FILE* dmRankScreen::Layout(int n) const {
  if (n < 0 || n >= kDmRankFiles) return nullptr;
  return static_cast<const DM_LAYOUT_FILE*>(files_.Entry(n, kLayoutEntry));
}

// Here n is a texture list number, not a file number; texFile_ links the two. Null until the list
// has loaded, and also when its load was given up.
DM_TEX_HOLDER* dmRankScreen::TexList(int n) {
  if (n < 0 || n >= kDmRankFiles || tex_[n].state != kDmTexLoaded) return nullptr;
  return &tex_[n];
}

namespace {
// A player number out of range gives no pad, which the readers below turn into no buttons.
const KY_PAD* rankPad(int32_t player) { return player >= 0 && player < kKyPadCount ? &kyPads[player] : nullptr; }
}  // namespace

uint16_t dmRankScreen::PadPressed() const {
  const KY_PAD* p = rankPad(player);
  return p ? p->pressed : 0;
}

uint16_t dmRankScreen::PadHeld() const {
  const KY_PAD* p = rankPad(player);
  return p ? p->held : 0;
}

uint16_t dmRankScreen::PadRepeat() const {
  const KY_PAD* p = rankPad(player);
  return p ? uint16_t(p->repeat | p->dirRepeat) : 0;
}

void dmRankScreen::StepLoad() {
  if (FramesBefore() == 0) {
    if (loaded_) {
      // Already present (loaded ahead of time): nothing to wait for.
      SetStep(&dmRankScreen::StepIdle);
      return;
    }
    for (int n = 0; n < kDmRankFiles; ++n) files_.Open(n, path_(n));
  }
  if (!files_.Settle(name_, "the ranking")) return;
  loaded_ = true;
  SetStep(&dmRankScreen::StepIdle);
}

void dmRankScreen::StepBuild() {
  if (FramesBefore() == 0) {
    for (int n = 0; n < kDmRankFiles; ++n) {
      DM_TEX_HOLDER& t = tex_[n];
      // Lists from an earlier build are kept, so building an open screen again loads nothing
      // twice.
      if (t.state == kDmTexLoaded || t.state == kDmTexLoading) continue;
      dmTexHolderInit(&t);
      // Each archive's textures are those of its entry 1.
      const KY_ARCHIVE* archive = dmLayoutTexArchive(static_cast<const KY_ARCHIVE*>(files_.Entry(texFile_[n], -1)));
      if (archive) aoTexListInit(&t.list, archive);
      if (!archive || !t.list.bundle) continue;
      aoTexListLoad(&t.list);
      t.state = kDmTexLoading;
    }
  }
  bool all = true;
  for (int n = 0; n < kDmRankFiles; ++n) {
    DM_TEX_HOLDER& t = tex_[n];
    if (t.state != kDmTexLoading) continue;
    if (!aoTexListIsSettled(&t.list)) {
      all = false;
      continue;
    }
    // A load that never started is given up: the list stays empty.
    t.state = t.list.texList ? kDmTexLoaded : kDmTexEmpty;
  }
  if (!all) return;
  // Also set when some list ended up empty; TexList then returns null for that one and the screen
  // opens without it.
  opened = true;
  SetStep(&dmRankScreen::StepIdle);
}

void dmRankScreen::StepRelease() {
  if (FramesBefore() == 0) {
    // Instances go first, since they draw with the textures released just below.
    ReleaseInstances();
    for (DM_TEX_HOLDER& t : tex_) {
      // Lists still loading are released as well, so a release may interrupt a build.
      if (t.state != kDmTexLoaded && t.state != kDmTexLoading) continue;
      aoTexListRelease(&t.list);
      t.state = kDmTexReleasing;
    }
  }
  bool all = true;
  for (DM_TEX_HOLDER& t : tex_) {
    if (t.state != kDmTexReleasing) continue;
    if (aoTexListIsReleased(&t.list)) {
      dmTexHolderInit(&t);
    } else {
      all = false;
    }
  }
  if (!all) return;
  // A release also ends a running screen; result keeps its last value.
  busy = false;
  SetStep(&dmRankScreen::StepIdle);
}
