/*
 * Runs the pause menu that lives in one object and is built from two archives, as a chain of steps
 * called from Update: load, build, open, input, an optional yes/no box, close and release. Loading
 * and opening are separate, so the files can be read ahead and the menu then waits without a task.
 * A close request is only a flag, which the steps test when they reach a point where they can
 * leave. The chosen row's value is left in gmPauseMenuObjChoice, which outlives the menu.
 */
#include "game/manager/base/gmPadBits.h"
#include "game/manager/screens/gmPauseMenuObj.h"

#include <new>
#include <string>

#include "framework/gsSnd.h"
#include "framework/kyArchive.h"
#include "framework/kyDraw.h"
#include "framework/kyPad.h"
#include "framework/kyTrace.h"
#include "framework/kyRender.h"
#include "game/manager/screens/gmPause.h"
#include "game/manager/screens/gmPauseMenu.h"
#include "game/manager/base/gmGameGlobals.h"
#include "shell/gsSysSettings.h"
#include "shell/gsUser.h"
#include "ui/dmDeferred.h"
#include "ui/dmLayout.h"

using er::script::CLayoutObject;
using gm::start_demo::CPauseMenu;

int32_t gmPauseMenuObjChoice = kGmPauseContinue;

// Wraps a value into lower to upper - 1. With bounds 0 and 5, 5 becomes 0 and -1 becomes 4: the
// remainder of a negative number is negative in C++, hence the added size. An empty range gives
// lower instead of dividing by zero.
void gmCursorWrap(int32_t value, GM_CURSOR_RANGE* r) {
  const int32_t size = r->upper - r->lower;
  if (size <= 0) {
    r->current = r->lower;
    return;
  }
  int32_t v = (value - r->lower) % size;
  if (v < 0) v += size;
  r->current = r->lower + v;
}
void gmCursorNext(GM_CURSOR_RANGE* r) { gmCursorWrap(r->current + 1, r); }
void gmCursorPrev(GM_CURSOR_RANGE* r) { gmCursorWrap(r->current - 1, r); }

const char* gmPauseMenuObjPath(int32_t file) {
  static const char* const kLang[6] = {"G_COM/MENU/G_PAUSE_JP.KYB", "G_COM/MENU/G_PAUSE_US.KYB",
                                       "G_COM/MENU/G_PAUSE_FR.KYB", "G_COM/MENU/G_PAUSE_IT.KYB",
                                       "G_COM/MENU/G_PAUSE_GE.KYB", "G_COM/MENU/G_PAUSE_SP.KYB"};
  if (file == 0) return "G_COM/MENU/G_PAUSE.KYB";
  return gsLanguage >= 0 && gsLanguage < 6 ? kLang[gsLanguage] : nullptr;
}

namespace {

constexpr uint16_t kPmPriority = 4096;
constexpr uint32_t kPadHoldRanking = 0x200;

// Part rows: layout source (2 main layout, 4 language layout), first clip,
// object track, texture list (0 main, 1 language).
struct PartRow {
  int32_t source, clip, track, list;
};
// Part 2 stays hidden and only lends its position as the anchor. From part 3 on, parts come in
// pairs, plate then label, so item k has plate 3 + 2k and label 4 + 2k.
constexpr PartRow kRows[kGmPmParts] = {
    {2, 0, 1, 0}, {4, 0, 1, 1},  {2, 9, 0, 0}, {2, 3, 1, 0},  {4, 3, 1, 1},  {2, 2, 1, 0},
    {4, 9, 1, 1}, {2, 2, 1, 0},  {4, 10, 1, 1}, {2, 2, 1, 0}, {4, 23, 1, 1}, {2, 2, 1, 0},
    {4, 30, 1, 1}, {2, 2, 1, 0}, {4, 37, 1, 1}, {2, 2, 1, 0}, {4, 44, 1, 1},
};
// The choice of the item at plate part 3 + 2k.
constexpr int32_t kItemChoice[7] = {kGmPauseContinue, 0, 1, 2, 3, 4, 5};

bool padHeld(int32_t pad, uint16_t bits) { return pad >= 0 && pad < kKyPadCount && (kyPads[pad].held & bits); }

bool firstEnding() { return gmPauseEndChoice() == kGmPauseEndA; }

// Whether item k (0 continue, 1.. choices 0..5) is built.
bool itemBuilt(int32_t k) {
  switch (k) {
    case 3: return !padHeld(gsMainPadIndex, kPadHoldRanking) && !padHeld(gsSubPadIndex, kPadHoldRanking);
    case 4: return false;  // its row builds nothing
    case 5: return firstEnding();
    case 6: return !firstEnding();
    default: return true;
  }
}

// Runs the commands recorded under the two keys, the box after the parts, so that the question
// comes on top of the menu.
void pmDrawKeys() {
  dmLayoutSetOrtho();
  kyDrawExecute(kGmPmPartsKey, 0, 0);
  kyDrawExecute(kGmPmBoxKey, 0, 0);
  kyDrawSortedFlush();
}

}  // namespace

namespace gm::pause_menu {

CFile::~CFile() { dmProgramUnbind(this); }

void CFile::Load() {
  flags_ = 0x1;
  for (int32_t i = 0; i < 2; ++i) files_[i].Open(gmPauseMenuObjPath(i), 0);
  dmProgramRebind(this, kPmPriority);
}

void CFile::Release() {
  for (er::script::CFileObject& f : files_) f.Release();
  flags_ = 0;
  dmProgramUnbind(this);
}

void CFile::Update(KY_TCB*) {
  for (const er::script::CFileObject& f : files_) {
    // A file that cannot be read counts as loaded without data.
    if (!f.IsReady() && !f.IsFailed()) return;
  }
  flags_ |= 0x2;
}

}  // namespace gm::pause_menu

namespace gm::start_demo {

CPauseMenu::CPauseMenu() {
  state.object = this;
  for (DM_TEX_HOLDER& v : views) dmTexHolderInit(&v);
}

CPauseMenu::~CPauseMenu() = default;

void CPauseMenu::Play(const char* name) {
  if (cue) gsSndPlayCue(cue, name, 0);
}

bool CPauseMenu::CloseRequested() { return (flags & kGmPmClose) != 0; }

// Assigns the flags instead of adding to them, so an earlier open or close request is dropped;
// Open therefore sets its own flag after calling this.
void CPauseMenu::LoadStart() {
  if (flags & kGmPmLoading) return;
  flags = kGmPmLoading;
  cue = nullptr;
  dmProgramRebind(this, kPmPriority);
  file.Load();
  state.Set(&CPauseMenu::StLoad);
}

// There are three starting points: loaded files go straight to building, a load in progress only
// gets the flag, which StLoad finds at its end, and otherwise the load starts here. Closing
// releases the files, so a later Open needs a new load.
void CPauseMenu::Open() {
  if (flags & kGmPmOpen) return;
  if (flags & kGmPmLoaded) {
    dmProgramRebind(this, kPmPriority);
    state.Set(&CPauseMenu::StBuild);
  } else if (!(flags & kGmPmLoading)) {
    LoadStart();
  }
  flags |= kGmPmOpen;
}

// The step runs first and may unbind the task or clear the loaded flag; the test afterwards keeps
// layout and drawing from running on a menu that has just let go of its files.
void CPauseMenu::Update(KY_TCB* task) {
  dmStepObject<CPauseMenu>::Update(task);
  if ((flags & (kGmPmLoaded | kGmPmOpen)) == (kGmPmLoaded | kGmPmOpen) && Task()) {
    Layout();
    Draw();
  }
}

void CPauseMenu::StLoad() {
  if (!file.IsLoaded()) return;
  dmProgramUnbind(&file);
  flags |= kGmPmLoaded;
  if (CloseRequested()) {
    flags &= ~kGmPmLoaded;
    file.Release();
    state.Set(&CPauseMenu::StFinish);
  } else if (flags & kGmPmOpen) {
    state.Set(&CPauseMenu::StBuild);
  } else {
    state.Set(nullptr);
    dmProgramUnbind(this);  // loaded: waits for Open without a task
  }
}

void CPauseMenu::StBuild() {
  for (int32_t i = 0; i < 2; ++i) {
    // The textures of entry 1; a missing archive, or one without a bundle,
    // counts as built.
    const KY_ARCHIVE* textures = dmLayoutTexArchive(static_cast<const KY_ARCHIVE*>(file.Archive(i)));
    dmTexHolderInit(&views[i]);
    if (!textures || !(kyArchiveFindExt(textures, "txb", nullptr, nullptr) || kyArchiveFindExt(textures, "TXB", nullptr, nullptr)))
      continue;
    lists[i].SetArchive(textures);
    lists[i].Load();
  }
  state.Set(&CPauseMenu::StBuildWait);
  // Selects the half of StBuildWait that runs: at 0 it waits for the textures and builds parts and
  // box, at 1 it waits for the box.
  state.word = 0;
}

void CPauseMenu::StBuildWait() {
  if (state.word == 0) {
    for (const er::script::CTexListObject& l : lists) {
      if (!l.IsReady() && !l.IsReleased()) return;
    }
    if (CloseRequested()) {
      state.Set(&CPauseMenu::StReleaseLists);
      return;
    }
    for (int32_t i = 0; i < 2; ++i) {
      views[i].list.texList = lists[i].TexList();
      views[i].list.job = -1;
      views[i].state = lists[i].IsReady() ? int32_t{kDmTexLoaded} : int32_t{kDmTexEmpty};
    }
    itemCount = 0;
    for (int32_t p = 0; p < kGmPmParts; ++p) {
      CLayoutObject& l = parts[p];
      const PartRow& row = kRows[p];
      const int32_t item = p >= 3 ? (p - 3) / 2 : -1;
      present[p] = item < 0 || itemBuilt(item);
      l.Release();
      const auto* archive = static_cast<const KY_ARCHIVE*>(file.Archive(row.source == 2 ? 0 : 1));
      const auto* layout =
          archive ? static_cast<const DM_LAYOUT_FILE*>(kyArchiveEntry(archive, 0, nullptr)) : nullptr;
      if (present[p] && layout) {
        l.file = layout;
        l.clip = row.clip;
        l.flags = row.track ? uint32_t{er::script::kLayoutObjectTrack} : 0u;
        l.holder = lists[row.list].IsReady() ? &views[row.list] : nullptr;
        l.startTime = 0.0f;
        l.Restart();
      }
      l.flags |= er::script::kLayoutHidden;
    }
    for (int32_t k = 0; k < 7; ++k) {
      // Packs the built rows into a list without gaps, which the cursor indexes. With ranking left
      // out and the first ending on offer, items is 6, 0, 1, 4 and itemCount is 4.
      if (itemBuilt(k)) items[itemCount++] = kItemChoice[k];
    }
    box.Build();
    state.word = 1;
  }
  if (!box.IsBuilt()) return;
  box.drawKey = static_cast<int32_t>(kGmPmBoxKey);
  if (CloseRequested()) {
    state.Set(&CPauseMenu::StClosing);
    return;
  }
  cursor = GM_CURSOR_RANGE{0, itemCount, 0, 0};
  cue = gsSndCueAlloc();
  Play("Pause");
  for (int32_t p = 0; p < kGmPmParts; ++p) {
    if (p != 2) parts[p].flags &= ~er::script::kLayoutHidden;
  }
  SetItemState(0, 3);
  state.Set(&CPauseMenu::StOpening);
}

// True when the layouts from first on have played to their end. Hidden and empty parts are passed
// over, so a menu with nothing to show does not hold up the step that waits on it.
bool CPauseMenu::ShownPartsDone(int32_t first) const {
  for (int32_t p = first; p < kGmPmParts; ++p) {
    const CLayoutObject& l = parts[p];
    if (p == 2 || !l.IsReady() || (l.flags & er::script::kLayoutHidden)) continue;
    if (!dmLayoutIsDone(l.Tree())) return false;
  }
  return true;
}

// Item i (counted over the present items) to a clip state 0-5.
void CPauseMenu::SetItemState(int32_t item, int32_t st) {
  if (item < 0 || item >= itemCount) return;
  static const int32_t kPlate[6] = {2, 4, 5, 6, 7, 8};
  // Turns the row into its fixed item number and from there into parts and clips. Choice 2 in
  // state 3 gives k = 3, plate 9 with clip 6, and label 10 with clip 13 + 7 * 2 = 27. Continue's
  // label uses the plate's clip numbers.
  const int32_t choice = items[item];
  const int32_t k = choice == kGmPauseContinue ? 0 : choice + 1;
  const int32_t plate = 3 + 2 * k;
  const int32_t label = plate + 1;
  static const int32_t kLabelOffset[6] = {9, 11, 12, 13, 14, 15};
  const int32_t labelClip = k == 0 ? kPlate[st] : kLabelOffset[st] + 7 * (k - 1);
  if (parts[plate].IsReady()) parts[plate].SetClip(kPlate[st], true);
  if (parts[label].IsReady()) parts[label].SetClip(labelClip, true);
}

void CPauseMenu::StOpening() {
  if (CloseRequested()) return state.Set(&CPauseMenu::StClosing);
  if (ShownPartsDone(0)) state.Set(&CPauseMenu::StInput);
}

// Looks for a decision on both pads before any movement, and a decision skips the movement pass,
// so decide takes the row that was already lit. The lead pad is asked first, and the first pad
// with a decision wins.
void CPauseMenu::StInput() {
  if (CloseRequested()) return state.Set(&CPauseMenu::StClosing);
  if (state.frame == 0) kyTrace("pause menu takes input");
  bool decided = false;
  for (int32_t pad : {gsMainPadIndex, gsSubPadIndex}) {
    if (pad != gsMainPadIndex && (pad < 0 || pad >= kKyPadCount)) break;
    const uint16_t pressed = gmPadPressed(pad);
    if (pressed & gsButtonDecide) {
      flags |= kGmPmDecided;
      Play("Ok");
      decided = true;
      break;
    }
    if (pressed & gmPauseCloseButtons()) {
      // Row 0 is continue, which itemBuilt keeps in the list in every case. The decided flag stays
      // clear, so the row does not get the decided clips.
      gmCursorWrap(0, &cursor);
      Play("Cancel");
      decided = true;
      break;
    }
  }
  if (!decided) {
    for (int32_t pad : {gsMainPadIndex, gsSubPadIndex}) {
      if (pad != gsMainPadIndex && (pad < 0 || pad >= kKyPadCount)) break;
      const uint16_t pressed = gmPadPressed(pad);
      const uint16_t moved = pressed | gmPadRepeat(pad);
      if (moved & gsButtonDown) {
        // A repeat stops at the last row; only a fresh press wraps to the first.
        if (cursor.current + 1 < cursor.upper || (pressed & gsButtonDown)) gmCursorNext(&cursor);
      } else if (moved & gsButtonUp) {
        if (cursor.current > cursor.lower || (pressed & gsButtonUp)) gmCursorPrev(&cursor);
      }
    }
  }
  if (cursor.current != cursor.previous) {
    SetItemState(cursor.previous, 4);
    SetItemState(cursor.current, 3);
    if (cursor.previous != -1) Play("Cursol");
    cursor.previous = cursor.current;
  }
  if (!decided) return;
  if (flags & kGmPmDecided) SetItemState(cursor.current, 5);
  gmPauseMenuObjChoice = cursor.current < itemCount ? items[cursor.current] : kGmPauseContinue;
  state.Set(&CPauseMenu::StDecided);
}

// Waits for the item clips, then picks the box's question: retry asks kind 1 in stages 18 to 24
// and kind 4 elsewhere, the endings kinds 3 and 2. Other choices keep kind -1 and close the menu
// without a question.
void CPauseMenu::StDecided() {
  if (CloseRequested()) return state.Set(&CPauseMenu::StClosing);
  if (!ShownPartsDone(3)) return;
  int32_t kind = -1;
  switch (gmPauseMenuObjChoice) {
    case kGmPauseRetry: kind = gmStageNo >= 18 && gmStageNo <= 24 ? 1 : 4; break;
    case kGmPauseEndA: kind = 3; break;
    case kGmPauseEndB: kind = 2; break;
    default: break;
  }
  if (kind < 0 || !box.OpenKind(kind, 2, 1, 0)) {
    state.Set(&CPauseMenu::StClosing);
    return;
  }
  gmPauseTraceQuestion(gmPauseMenuObjChoice);
  state.Set(&CPauseMenu::StConfirm);
}

// A close request shuts the box but still waits for its task to end; after that it overrides
// whatever was answered. After a no, the cursor stays on the refused row, while the published
// choice goes back to continue.
void CPauseMenu::StConfirm() {
  if (CloseRequested() && box.IsShowing()) box.Close();
  if (box.BoxTask()) return;
  // Only a press on the shown box answers "yes": a question that could not
  // be shown takes its default, "no", the row the cursor starts on.
  if (box.Answer(kDmMsgResultSecond) == kDmMsgResultFirst && !CloseRequested()) {
    gmPauseTraceAnswer(true);
    state.Set(&CPauseMenu::StClosing);
    return;
  }
  if (CloseRequested()) return state.Set(&CPauseMenu::StClosing);
  gmPauseTraceAnswer(false);
  // Answered no: back to the menu with "continue".
  flags &= ~kGmPmDecided;
  gmPauseMenuObjChoice = kGmPauseContinue;
  for (int32_t p = 0; p < kGmPmParts; ++p) {
    if (p != 2) parts[p].flags &= ~er::script::kLayoutHidden;
  }
  SetItemState(cursor.current, 3);
  state.Set(&CPauseMenu::StInput);
}

// Starts the closing clips once, state 2 on a decided row and state 1 on the others, then waits
// for them. A menu closed before it was shown has only hidden parts and passes at once.
void CPauseMenu::StClosing() {
  if (state.frame == 0) {
    for (int32_t p : {0, 1}) {
      if (parts[p].IsReady()) parts[p].SetClip(1, true);
    }
    for (int32_t i = 0; i < itemCount; ++i) SetItemState(i, 1);
    if (flags & kGmPmDecided) SetItemState(cursor.current, 2);
  }
  if (!ShownPartsDone(0)) return;
  // Release goes from user to owner: parts and box first, then the texture lists the parts draw
  // with, then the files those lists were built from. The steps that follow wait for each stage to
  // complete before starting the next.
  for (CLayoutObject& l : parts) l.flags |= er::script::kLayoutHidden;
  box.Release();
  for (CLayoutObject& l : parts) l.Release();
  if (cue) gsSndCueFree(cue);
  cue = nullptr;
  state.Set(&CPauseMenu::StReleaseParts);
}

void CPauseMenu::StReleaseParts() {
  for (const CLayoutObject& l : parts) {
    if (!l.IsReleased()) return;
  }
  if (!box.IsReleased()) return;
  for (er::script::CTexListObject& l : lists) l.Release();
  state.Set(&CPauseMenu::StReleaseLists);
}

void CPauseMenu::StReleaseLists() {
  for (const er::script::CTexListObject& l : lists) {
    if (!l.IsReleased()) return;
  }
  for (DM_TEX_HOLDER& v : views) dmTexHolderInit(&v);
  flags &= ~kGmPmLoaded;
  file.Release();
  state.Set(&CPauseMenu::StFinish);
}

// Waits until the files are idle, then clears the flags so that LoadStart and Open respond again,
// and unbinds the task last.
void CPauseMenu::StFinish() {
  if (file.IsBusy()) return;
  state.Set(nullptr);
  flags &= ~(kGmPmLoading | kGmPmOpen | kGmPmClose | kGmPmDecided);
  dmProgramUnbind(this);
}

void CPauseMenu::Layout() {
  // The visible parts from 3 on stack downward, centred on the anchor.
  float total = 0.0f;
  for (int32_t p = 3; p < kGmPmParts; ++p) {
    if (parts[p].IsReady() && !(parts[p].flags & er::script::kLayoutHidden)) total += parts[p].RootSize().height;
  }
  const er::script::LAYOUT_POINT anchor = parts[2].RootPosition();
  // With the anchor at y 360 and a total height of 200, the first part starts at 260. Both loops
  // must skip the same parts, or the stack would be off centre.
  float y = anchor.y - total / 2.0f;
  for (int32_t p = 3; p < kGmPmParts; ++p) {
    CLayoutObject& l = parts[p];
    if (!l.IsReady() || (l.flags & er::script::kLayoutHidden)) continue;
    l.offsetX = anchor.x;
    l.offsetY = y;
    y += l.RootSize().height;
  }
}

// Records the parts under their own key; pmDrawKeys runs that key later from the deferred call.
// The command mode and key are globals shared with other layout drawing, so the old values are put
// back.
void CPauseMenu::Draw() {
  const int32_t savedMode = dmLayoutCommandMode;
  const uint32_t savedKey = dmLayoutCommandKey;
  dmLayoutCommandMode = 1;
  dmLayoutCommandKey = kGmPmPartsKey;
  for (CLayoutObject& l : parts) {
    l.mulColour = 0xFFFFFFFFu;
    l.Update();
    l.Draw();
  }
  dmLayoutSortDrawList();
  dmLayoutSubmit();
  dmLayoutDrawCount = 0;
  dmLayoutCommandMode = savedMode;
  dmLayoutCommandKey = savedKey;
  dmDeferredCallPushTask(0xE000, [] { pmDrawKeys(); });
}

}  // namespace gm::start_demo

namespace {
// Static storage for the one menu, constructed by the first gmPauseMenuObjGet. Hence the explicit
// destructor call in gmPauseMenuObjDestroy, after which the next Get constructs a new object.
alignas(CPauseMenu) unsigned char gMenuStorage[sizeof(CPauseMenu)];
CPauseMenu* gMenu = nullptr;
}  // namespace

CPauseMenu* gmPauseMenuObjGet() {
  if (!gMenu) gMenu = new (gMenuStorage) CPauseMenu();
  return gMenu;
}

bool gmPauseMenuObjBusy() { return gMenu && gMenu->Task(); }

void gmPauseMenuObjDestroy() {
  if (!gMenu) return;
  gMenu->~CPauseMenu();
  gMenu = nullptr;
}

void gmPauseMenuObjOpen(CPauseMenu* menu) { menu->Open(); }
