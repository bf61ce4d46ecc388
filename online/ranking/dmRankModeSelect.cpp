/*
 * Runs the two-row list as a chain of steps: the panel slides back, the list opens, input is read,
 * then a confirm or cancel step waits for the list to come to rest and End publishes the outcome
 * in busy and result. The rows borrow layouts and texture lists from the dmRankScreen base, so
 * loading and building come before Start, and the list is released before they are. The chosen row
 * is kept in the ranking selection, which puts the cursor back on it at the next opening.
 */
#include "online/ranking/dmRankModeSelect.h"

#include "frontend/boot/dmTitleSound.h"
#include "framework/kyTrace.h"
#include "framework/kyMalloc.h"
#include "online/ranking/dmRankPanel.h"
#include "online/ranking/dmRankSys.h"
#include "shell/gsSysSettings.h"

namespace {

dmRankModeSelect* gModeSelect = nullptr;

enum { kModeMain = 0, kModeLanguage = 1, kModePicture = 2 };

// The language path sits in one static buffer that the next such call overwrites; it is null when
// gsLanguage is outside 0 to 5.
const char* modePath(int n) {
  static char language[64];
  switch (n) {
    case kModeMain:
      return "DEMO/RANKMENU/D_RANK01.KYB";
    case kModeLanguage:
      return dmRankLanguagePath("DEMO/RANKMENU/D_RANK01", language);
    default:
      return "DEMO/RANKMENU/D_RANK01_PIC.KYB";
  }
}

// Texture lists in the order main, picture, language.
enum { kModeTexMain = 0, kModeTexPicture = 1, kModeTexLanguage = 2 };

constexpr float kModeFocused = 85.0f;
constexpr float kModeUnfocused = 60.0f;
// Row 1 uses the tracks of row 0 plus 12, state by state: 0 becomes 12, 6 becomes 18, 3 becomes
// 15.
constexpr int32_t kRowTracks[2][kDmRowStates] = {{0, 6, 5, 11, 4, 10, 1, 8, 3},
                                                 {12, 18, 17, 23, 16, 22, 13, 20, 15}};

}  // namespace

void* dmRankModeSelect::operator new(size_t size) noexcept { return kyNew(size); }
void dmRankModeSelect::operator delete(void* p) { kyDelete(p); }

dmRankModeSelect::dmRankModeSelect() : dmRankScreen("RankMenuPlay", modePath, "the ranking mode select") {
  // Lists and files are numbered differently: list 1 (picture) comes from file 2 and list 2
  // (language) from file 1. StepBuild finds each list's archive through this table.
  texFile_[kModeTexMain] = kModeMain;
  texFile_[kModeTexPicture] = kModePicture;
  texFile_[kModeTexLanguage] = kModeLanguage;
}

dmRankModeSelect::~dmRankModeSelect() {
  // Must happen here: the base destructor runs next and releases the textures and archives the
  // rows point to.
  list.Release();
  if (gModeSelect == this) gModeSelect = nullptr;
}

void dmRankModeSelect::Start(int32_t pad) {
  player = pad;
  busy = true;
  cancel = false;
  result = false;
  SetStep(&dmRankModeSelect::StepStart);
}

void dmRankModeSelect::End(bool chosen) {
  list.Release();
  busy = false;
  // A cancel request overrides a choice, so StepConfirm can use End(true) for both of its exits.
  result = chosen && !cancel;
  SetStep(&dmRankScreen::StepIdle);
}

void dmRankModeSelect::StepStart() {
  // Back from the stage select the panel still shows the mode's set: it
  // slides away first.
  dmRankPanel* panel = dmRankPanelGet();
  if (FramesBefore() == 0 && panel->state == dmRankPanel::kModeSet) dmMenuPanelStackGet()->Pop();
  if (cancel) return End(false);
  if (!dmRankPanelBack()) return;
  SetStep(&dmRankModeSelect::StepOpen);
}

void dmRankModeSelect::StepOpen() {
  if (FramesBefore() == 0) {
    // Both arrays follow the column order main, language, picture, so the texture lists are picked
    // as slots 0, 2, 1.
    const DM_LAYOUT_FILE* layouts[3] = {Layout(kModeMain), Layout(kModeLanguage), Layout(kModePicture)};
    DM_TEX_HOLDER* lists[3] = {TexList(kModeTexMain), TexList(kModeTexLanguage), TexList(kModeTexPicture)};
    list.Clear();
    for (const auto& tracks : kRowTracks) {
      DM_MENU_ITEM_DESC items[kDmRowItems];
      for (int k = 0; k < kDmRowItems; ++k) {
        items[k].entry = layouts[k];
        items[k].holder = lists[k];
        for (int s = 0; s < kDmRowStates; ++s) items[k].tracks[s] = tracks[s];
      }
      list.AddRow(kModeFocused, kModeUnfocused, items);
    }
    if (list.Built()) {
      const int32_t mode = int32_t(dmRankSelectGet()->mode);
      if (mode >= 0 && mode < list.RowCount()) list.cursor.current = mode;
      list.Open();
    }
    if (dmRankPanelGet()->state == dmRankPanel::kNotBuilt) dmRankPanelBuild(layouts, lists);
  }
  list.Update();
  // End releases the list, so this exit comes before Draw.
  if (cancel) return End(false);
  if (list.IsIdle() && dmRankPanelIsReady()) SetStep(&dmRankModeSelect::StepInput);
  list.Draw();
}

void dmRankModeSelect::StepInput() {
  if (FramesBefore() == 0) kyTrace("ranking takes input");
  list.Update();
  if (cancel) return End(false);
  const uint16_t pressed = PadPressed();
  const uint16_t repeat = PadRepeat();
  if (pressed & gsButtonDecide) {
    list.CloseOk();
    dmTitleSoundPlay("Ok");
    dmRankSelectGet()->mode = list.Built() ? uint32_t(list.cursor.current) : 0;
    SetStep(&dmRankModeSelect::StepConfirm);
  } else if (pressed & gsButtonCancel) {
    list.CloseCancel();
    dmTitleSoundPlay("Cancel");
    SetStep(&dmRankModeSelect::StepCancel);
  } else if (repeat & 0x1) {
    if (list.MoveCursor(-1, true)) dmRankCursorCue();
  } else if (repeat & 0x2) {
    if (list.MoveCursor(1, true)) dmRankCursorCue();
  }
  list.Draw();
}

void dmRankModeSelect::StepConfirm() {
  list.Update();
  if (list.IsIdle() || cancel) return End(true);
  list.Draw();
}

void dmRankModeSelect::StepCancel() {
  if (FramesBefore() == 0 && dmRankPanelGet()->state != dmRankPanel::kNotBuilt) dmRankPanelClose();
  list.Update();
  // dmRankPanelCloseDone changes the panel's state, and is polled only once the list rests. A
  // cancel request waits for neither.
  if (cancel || (list.IsIdle() && dmRankPanelCloseDone())) return End(false);
  list.Draw();
}

dmRankModeSelect* dmRankModeSelectFind() { return gModeSelect; }

dmRankModeSelect* dmRankModeSelectGet() {
  // The class's operator new is noexcept, so a null from kyNew skips the constructor and gives
  // null here; the next call tries again.
  if (!gModeSelect) gModeSelect = new dmRankModeSelect();
  return gModeSelect;
}

void dmRankModeSelectDelete() { delete gModeSelect; }
