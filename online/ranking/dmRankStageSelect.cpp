/*
 * Lets the player pick a stage from a six-row list and writes it to the shared ranking selection
 * as a stage number. Start turns the stored stage into a group and item, StepOpen builds the list
 * and waits for it to settle, and StepInput moves through it. StepConfirm or StepCancel then lets
 * the list close before Finish converts the choice back and clears busy. The layouts and texture
 * lists come from the base class, so its load and build steps have to run before Start.
 */
#include "online/ranking/dmRankStageSelect.h"

#include "frontend/boot/dmTitleSound.h"
#include "framework/kyMalloc.h"
#include "online/ranking/dmRankPanel.h"
#include "online/ranking/dmRankSys.h"
#include "shell/gsSysSettings.h"

namespace {

dmRankStageSelect* gStageSelect = nullptr;

enum { kStageMain = 0, kStagePicture = 1, kStageLanguage = 2 };

// The language path lives in a static buffer, so the pointer outlives the call, but the next
// language request overwrites it.
const char* stagePath(int n) {
  static char language[64];
  switch (n) {
    case kStageMain:
      return "DEMO/RANKMENU/D_RANK02.KYB";
    case kStagePicture:
      return "DEMO/RANKMENU/D_RANK02_PIC.KYB";
    default:
      return dmRankLanguagePath("DEMO/RANKMENU/D_RANK02", language);
  }
}

constexpr uint32_t kGroupCounts[kDmRankGroups] = {4, 4, 4, 4, 2, 7};
constexpr float kStageFocused = 85.0f;
constexpr float kStageUnfocused = 60.0f;
// Offsets of a row's animation tracks inside its block of 12, one per row state; row 2, state 1
// uses track 12 * 2 + 6 = 30.
constexpr int32_t kTrackSteps[kDmRowStates] = {0, 6, 5, 11, 4, 10, 1, 8, 3};

// Marks the current item: time 0.5 for it, 1.5 for the others.
float mark(uint32_t item, uint32_t current) { return item == current ? 0.5f : 1.5f; }

}  // namespace

uint32_t dmRankGroupCount(uint32_t group) { return group < kDmRankGroups ? kGroupCounts[group] : 0; }

// The item is not range-checked: it must be below the group's count, or the number spills into the
// next group (group 0, item 4 gives stage 4, which is group 1, item 0).
int32_t dmRankStageOf(uint32_t group, uint32_t item) {
  if (group <= 3) return int32_t(4 * group + item);
  if (group == 4) return int32_t(16 + item);
  return int32_t(18 + item);
}

// Accepts any number: a negative stage counts as 0, and one above 24 wraps within the last group,
// so 25 gives item (25 - 18) % 7 = 0.
void dmRankGroupOf(int32_t stage, uint32_t* group, uint32_t* item) {
  if (stage < 0) stage = 0;
  if (stage <= 15) {
    *group = uint32_t(stage / 4);
    *item = uint32_t(stage % 4);
  } else if (stage <= 17) {
    *group = 4;
    *item = uint32_t(stage - 16);
  } else {
    *group = 5;
    *item = uint32_t(stage - 18) % kGroupCounts[5];
  }
}

void* dmRankStageSelect::operator new(size_t size) noexcept { return kyNew(size); }
void dmRankStageSelect::operator delete(void* p) { kyDelete(p); }

dmRankStageSelect::dmRankStageSelect()
    : dmRankScreen("RankMenuStage", stagePath, "the ranking stage select") {}

dmRankStageSelect::~dmRankStageSelect() {
  // The base destructor can no longer reach this class's ReleaseInstances, so the list goes here,
  // while the base's layouts and texture lists still exist.
  list.Release();
  if (gStageSelect == this) gStageSelect = nullptr;
}

void dmRankStageSelect::Start(int32_t pad) {
  group = 0;
  for (uint32_t& i : items) i = 0;
  uint32_t item = 0;
  dmRankGroupOf(int32_t(dmRankSelectGet()->stage), &group, &item);
  items[group] = item;
  player = pad;
  busy = true;
  cancel = false;
  result = false;
  SetStep(&dmRankStageSelect::StepOpen);
}

// A cancel overrides a choice. Without a result the selection goes back to stage 0 rather than to
// the stage it held at Start; a confirmed group 1, item 2 stores stage 6.
void dmRankStageSelect::Finish(bool chosen) {
  list.Release();
  result = chosen && !cancel;
  if (!result) {
    group = 0;
    for (uint32_t& i : items) i = 0;
  }
  dmRankSelectGet()->stage = uint32_t(dmRankStageOf(group, items[group]));
  busy = false;
  SetStep(&dmRankScreen::StepIdle);
}

void dmRankStageSelect::StepOpen() {
  if (FramesBefore() == 0) {
    // The order is main, language, picture, not the archive order. DrawRows relies on it when it
    // takes items[1] as the language layout.
    const DM_LAYOUT_FILE* layouts[3] = {Layout(kStageMain), Layout(kStageLanguage), Layout(kStagePicture)};
    DM_TEX_HOLDER* lists[3] = {TexList(kStageMain), TexList(kStageLanguage), TexList(kStagePicture)};
    list.Clear();
    for (int32_t row = 0; row < kDmRankGroups; ++row) {
      DM_MENU_ITEM_DESC desc[kDmRowItems];
      for (int k = 0; k < kDmRowItems; ++k) {
        desc[k].entry = layouts[k];
        desc[k].holder = lists[k];
        for (int s = 0; s < kDmRowStates; ++s) desc[k].tracks[s] = 12 * row + kTrackSteps[s];
      }
      list.AddRow(kStageFocused, kStageUnfocused, desc);
    }
    if (list.Built()) {
      if (int32_t(group) < list.RowCount()) list.cursor.current = int32_t(group);
      list.Open();
    }
    const dmRankPanel* panel = dmRankPanelGet();
    if (panel->state <= dmRankPanel::kFirstSet) {
      if (dmRankSelectGet()->mode == 1) {
        dmRankPanelShowMode1();
      } else {
        dmRankPanelShowMode0();
      }
    }
  }
  list.Update();
  // Finish releases the list, so the step must return here without drawing it.
  if (cancel) return Finish(false);
  if (list.IsIdle() && dmMenuPanelStackGet()->IsIdle()) SetStep(&dmRankStageSelect::StepInput);
  DrawRows();
  list.Draw();
}

void dmRankStageSelect::StepInput() {
  list.Update();
  if (cancel) return Finish(false);
  const uint16_t pressed = PadPressed();
  const uint16_t repeat = PadRepeat();
  // Decide is tested first and wins if both buttons arrive in one frame; the directions are
  // ignored in either case.
  if (pressed & gsButtonDecide) {
    list.CloseOk();
    dmTitleSoundPlay("Ok");
    SetStep(&dmRankStageSelect::StepConfirm);
  } else if (pressed & gsButtonCancel) {
    list.CloseCancel();
    dmTitleSoundPlay("Cancel");
    if (dmRankPanelGet()->state == dmRankPanel::kModeSet) dmMenuPanelStackGet()->Pop();
    SetStep(&dmRankStageSelect::StepCancel);
  } else {
    bool moved = false;
    if (repeat & 0x1) moved = list.MoveCursor(-1, true);
    // MoveCursor stands before the "or" so that it runs even if the first move already succeeded.
    if (repeat & 0x2) moved = list.MoveCursor(1, true) || moved;
    if (moved) group = list.Built() ? uint32_t(list.cursor.current) : 0;
    const uint32_t n = dmRankGroupCount(group);
    if (n && (repeat & 0x4)) {
      // Adding n before subtracting keeps the unsigned value from wrapping below zero: with n = 4,
      // item 0 goes to 3.
      items[group] = (items[group] + n - 1) % n;
      moved = true;
    }
    if (n && (repeat & 0x8)) {
      items[group] = (items[group] + 1) % n;
      moved = true;
    }
    if (moved) dmRankCursorCue();
  }
  DrawRows();
  list.Draw();
}

void dmRankStageSelect::StepConfirm() {
  list.Update();
  // A cancel also passes true here; Finish checks the flag itself and drops the choice.
  if (list.IsIdle() || cancel) return Finish(true);
  DrawRows();
  list.Draw();
}

void dmRankStageSelect::StepCancel() {
  list.Update();
  // dmRankPanelBack is called only once the list is idle, and the step repeats until it returns
  // nonzero.
  if (cancel || (list.IsIdle() && dmRankPanelBack())) return Finish(false);
  DrawRows();
  list.Draw();
}

void dmRankStageSelect::DrawRows() {
  if (!list.Built()) return;
  for (int32_t r = 0; r < list.RowCount() && r < kDmRankGroups; ++r) {
    dmMenuRow& row = list.Row(r);
    er::script::CLayoutObject& main = row.items[0].object;
    er::script::CLayoutObject& lang = row.items[1].object;
    if (!row.items[0].built || !main.IsReady()) continue;
    const uint32_t item = items[r];
    DM_LAYOUT_NODE* langTree = lang.IsReady() ? lang.Tree() : nullptr;
    auto setLang = [&](uint32_t id, float t) {
      if (langTree) dmRankNodeTime(langTree, id, t);
    };
    if (r <= 3) {
      const uint32_t markers[4] = {17, 18, 19, 20};
      for (uint32_t k = 0; k < 4; ++k) setLang(markers[k], mark(k, item));
      setLang(25, float(item) + 0.5f);
      setLang(28, float(item) + 0.5f);
    } else if (r == 4) {
      // The two-stage group uses only the outer markers, 17 and 20, and the times 0.5 and 3.5 that
      // items 0 and 3 have in a four-stage row.
      setLang(17, mark(0, item));
      setLang(20, mark(1, item));
      setLang(25, item == 0 ? 0.5f : 3.5f);
      setLang(28, item == 0 ? 0.5f : 3.5f);
    } else {
      // In this row the markers belong to the main layout, and 14 stands before 13: item 3 lights
      // node 14, item 4 node 13.
      const uint32_t markers[7] = {10, 11, 12, 14, 13, 15, 16};
      for (uint32_t k = 0; k < 7; ++k) dmRankNodeTime(main.Tree(), markers[k], mark(k, item));
      setLang(27, float(item) + 0.5f);
      setLang(30, float(item) + 0.5f);
    }
    // Node times only take effect at an evaluation, so this follows all the settings above.
    main.Evaluate();
    if (langTree) lang.Evaluate();
  }
}

dmRankStageSelect* dmRankStageSelectFind() { return gStageSelect; }

dmRankStageSelect* dmRankStageSelectGet() {
  if (!gStageSelect) gStageSelect = new dmRankStageSelect();
  return gStageSelect;
}

// The destructor clears the global pointer, so a later dmRankStageSelectGet builds a fresh screen.
void dmRankStageSelectDelete() { delete gStageSelect; }
