// The main menu's screen: its pictures, rows and visual states, and kind 7.
#include "framework/kyPad.h"
#include "frontend/boot/dmMainMenu.h"

#include "frontend/boot/dmTitleSound.h"
#include "frontend/dmScreenState.h"
#include "shell/gsMain.h"
#include "shell/gsSysRecord.h"
#include "shell/gsSysSettings.h"
#include "ui/dmLayout.h"
#include "ui/dmLayoutClip.h"
#include "ui/dmMenuCommon.h"
#include "ui/dmPreload.h"

namespace {

// Indexed by language number through dmLanguagePath, so the order of the entries is fixed.
const char* const kMenuLanguageArchives[6] = {
    "DEMO/MAINMENU/D_MAINMENU_JP.KYB", "DEMO/MAINMENU/D_MAINMENU_US.KYB", "DEMO/MAINMENU/D_MAINMENU_FR.KYB",
    "DEMO/MAINMENU/D_MAINMENU_IT.KYB", "DEMO/MAINMENU/D_MAINMENU_GE.KYB", "DEMO/MAINMENU/D_MAINMENU_SP.KYB",
};

// The cursor's sets: clips 182 to 185 of the first two pictures.
constexpr int kMenuCursorClip0 = 182;
// Nodes of a row's first clip that the menu never shows.
constexpr uint32_t kMenuHiddenNodes[2] = {53, 54};
constexpr int kMenuArrowHidden = -1, kMenuArrowDefault = 0;

// The composite cursor's scroll part is on for the menu.
constexpr int kMenuCursorScroll = 1;

const DM_OPTION_SCREEN_DESC kMainMenuDesc = {.preloadSet = kDmMainMenuPreloadSet,
                                             .cursorSize = 211.0f,
                                             .cursorScroll = kMenuCursorScroll,
                                             .cursorArrow2 = kMenuArrowHidden,
                                             .cursorArrow1 = kMenuArrowHidden,
                                             .ownerGate = 1,
                                             .clearOnClose = 0};

dmMainMenuScreen* gMenuScreen = nullptr;

// The arrow shows only with a save in use, the same condition under which the input state accepts
// the special button.
int menuArrow1() {
  return dmMainMenuSaveInUse() ? kMenuArrowDefault : kMenuArrowHidden;
}

// A visual state: its phase counts 0, 1, 2 and it ends at 2.
class dmMenuVisual : public dmScreenState {
 public:
  explicit dmMenuVisual(dmMainMenuScreen* s) : screen(s) {}
  dmSubProgram* Step() override { return phase >= 2 ? nullptr : this; }

 protected:
  dmMainMenuScreen* screen;
  int32_t phase = 0;
};

// No cursor counts as settled, so the visuals still reach their end without one.
bool menuCursorSettled() {
  dmMenuCursor* c = dmMenuCursorGet();
  return !c || c->IsIdle();
}

// Open (and Reopen): the cursor opens, then every row plays its open set.
class dmMenuOpenVisual final : public dmMenuVisual {
 public:
  dmMenuOpenVisual(dmMainMenuScreen* s, int mode) : dmMenuVisual(s), mode_(mode) {}
  void Enter() override {
    dmMenuCursor* c = dmMenuCursorGet();
    if (mode_ == kPhase2) {
      // Straight into the lobby: nothing to animate.
      if (c) c->PushAndShow(&screen->binding, 0.0f, 0.0f, kMenuCursorScroll, kMenuArrowHidden, kMenuArrowHidden);
      // Starting at the last phase makes the first Step end the visual.
      phase = 2;
      return;
    }
    if (!c) return;
    const float size = screen->CursorSize();
    // Reopening only shows the cursor again, while a first opening also pushes the screen's
    // binding.
    if (mode_ == kReopen) c->Show(size, size, kMenuCursorScroll, kMenuArrowHidden, menuArrow1());
    else c->PushAndShow(&screen->binding, size, size, kMenuCursorScroll, kMenuArrowHidden, menuArrow1());
  }
  void Frame() override {
    // Phase 0 waits for the cursor, phase 1 plays the rows. The rows get their open set on the
    // frame the cursor settles and begin to advance on the next.
    if (phase == 0) {
      if (!menuCursorSettled()) return;
      screen->SetRows(kDmRowOpen);
      phase = 1;
    } else if (phase == 1 && screen->AdvanceRows(1)) {
      phase = 2;
    }
  }
  static constexpr int kOpen = 0, kPhase2 = 1, kReopen = 2;

 private:
  int mode_;
};

// Plays two sets in a row: first the chosen row's decide set, then a leave set on every row, with
// one kind for the chosen row and another for the rest. It ends when the rows are done and the
// cursor has settled.
class dmMenuDecideVisual final : public dmMenuVisual {
 public:
  using dmMenuVisual::dmMenuVisual;
  void Enter() override {
    dmTitleSoundPlay("Ok");
    dmMenuRowSetState(screen->Row(screen->current), kDmMainMenuSetDecide);
  }
  void Frame() override {
    // Read before any set is changed below, so the leave sets have to play out before phase 1 can
    // see them as done.
    const int done = screen->AdvanceRows(1);
    if (phase == 0 && done) {
      for (int i = 0; i < screen->rowCount; ++i)
        dmMenuRowSetState(screen->Row(i), i == screen->current ? kDmMainMenuSetLeaveSelected : kDmMainMenuSetLeaveOther);
      if (dmMenuCursor* c = dmMenuCursorGet()) c->HideArrows();
      phase = 1;
    } else if (phase == 1 && done && menuCursorSettled()) {
      phase = 2;
    }
  }
};

// The reverse order of opening: the rows close first, and only then is the cursor told to close.
class dmMenuCancelVisual final : public dmMenuVisual {
 public:
  using dmMenuVisual::dmMenuVisual;
  void Enter() override {
    dmTitleSoundPlay("Cancel");
    screen->SetRows(kDmRowClose);
  }
  void Frame() override {
    if (phase == 0) {
      if (!screen->AdvanceRows(1)) return;
      if (dmMenuCursor* c = dmMenuCursorGet()) c->Close();
      phase = 1;
    } else if (phase == 1 && menuCursorSettled()) {
      phase = 2;
    }
  }
};

class dmMenuCursorCloseVisual final : public dmScreenState {
 public:
  void Enter() override {
    if (dmMenuCursor* c = dmMenuCursorGet()) c->Close();
  }
  dmSubProgram* Step() override { return menuCursorSettled() ? nullptr : this; }
};

dmMainMenuScreen* menuScreenMake() {
  return new (kDmScreenPriority) dmMainMenuScreen();
}

}  // namespace

const char* dmMainMenuLanguageArchive(int language) {
  return dmLanguagePath(kMenuLanguageArchives, language);
}

// The unsigned compare also rejects the pad index -1, which turns into a huge number; only pads 0
// to 3 can have a save in use.
int dmMainMenuSaveInUse() {
  return static_cast<uint32_t>(gsMainPadIndex) <= 3u && gsSysRecord.save.mainSaveEnable ? 1 : 0;
}

// Centres n rows, 60 apart, on the view height h, and opens a gap of 12.5 on both sides of the
// selected row s. With n = 5 and h = 480, row i starts at 60 * i + 120, so row 2 sits at 240, the
// middle. With s = 2, row 1 moves from 180 up to 167.5 and row 3 from 300 down to 312.5.
float dmMainMenuRowY(int i, int n, int s, float h) {
  float y = 60.0f * static_cast<float>(i) + (0.5f * h - 30.0f * static_cast<float>(n) + 30.0f);
  if (s < i) y += 12.5f;
  if (s > i) y -= 12.5f;
  return y;
}

// --- the screen ---------------------------------------------------------------------------

dmMainMenuScreen::dmMainMenuScreen() : dmOptionScreen(kMainMenuDesc) {
  for (int k = 0; k < 4; ++k)
    dmClipSetBind(&binding.sets[k], common.Clip(kMenuCursorClip0 + k), language.Clip(kMenuCursorClip0 + k), nullptr, 0);
}

// Picture 0 is the common one, 1 the language's, and any other index the third. PicturePath must
// keep the same order, or an archive would load into the wrong picture.
dmPicture* dmMainMenuScreen::Picture(int i) {
  return i == 0 ? &common : i == 1 ? static_cast<dmPicture*>(&language) : &picture;
}

const char* dmMainMenuScreen::PicturePath(int i) {
  if (i == 0) return kDmMainMenuCommonArchive;
  return i == 1 ? dmMainMenuLanguageArchive(gsLanguage) : kDmMainMenuPictureArchive;
}

// Fills the rows from a list of keys, with the count clamped to 0 and kDmMainMenuRowsMax. If
// highlightKey is not in the list the first row stays selected.
void dmMainMenuScreen::BuildRows(const int32_t* list, int count, int32_t highlightKey) {
  rowCount = count < 0 ? 0 : count > kDmMainMenuRowsMax ? kDmMainMenuRowsMax : count;
  current = 0;
  for (int r = 0; r < rowCount; ++r) {
    keys[r] = list[r];
    if (keys[r] == highlightKey) current = r;
    // A key out of range borrows the clips of key 1, just as dmMainMenuRowOps falls back to entry
    // 1, but keys[r] keeps the original value.
    const int key = keys[r] >= 0 && keys[r] < kDmMainMenuRowsMax ? keys[r] : 1;
    // -1 means no set is playing; AdvanceRow tests for it before it indexes the sets.
    rows[r].current = -1;
    for (int k = 0; k < kDmMainMenuSets; ++k) {
      const int clip = dmMainMenuRowClips[key] + k;
      // Sets 4, 5, 10 and 11 are bound as one-shot, the others are not.
      const int oneShot = k == 4 || k == 5 || k == 10 || k == 11;
      // The picture picture has one clip fewer: its last clip of row 7 is absent.
      DM_LAYOUT_CLIP* third = clip < kDmMainMenuPictureClips ? picture.Clip(clip) : nullptr;
      dmClipSetBind(&rows[r].sets[k], common.Clip(clip), language.Clip(clip), third, oneShot);
    }
  }
}

// Gives the first row with the key, or -1 when there is none, in which case Highlight leaves the
// selection alone.
int dmMainMenuScreen::RowOfKey(int32_t key) const {
  for (int r = 0; r < rowCount; ++r)
    if (keys[r] == key) return r;
  return -1;
}

void dmMainMenuScreen::Highlight(int32_t key) {
  const int r = RowOfKey(key);
  if (r >= 0) current = r;
}

void dmMainMenuScreen::AdvanceRow(int i, float dt) {
  DM_LAYOUT_LEVEL* level = dmLayoutPushMatrix();
  // The row is placed by shifting the pushed layout level, so the push and the pop must stay
  // paired on every path through this function.
  level->y += dmMainMenuRowY(i, rowCount, current, gsSysRecord.viewHeight);
  DM_MENU_ROW_VIEW row = Row(i);
  dmMenuRowAdvance(row, dt);
  // The set is read after the advance, so the node changes go to the clip that is current now, and
  // the clip is evaluated after them.
  const int32_t s = *row.current;
  if (s >= 0 && s < row.count) {
    DM_LAYOUT_CLIP* first = row.sets[s].clip[0];
    if (first && first->instance) {
      for (uint32_t node : kMenuHiddenNodes) dmClipShowNode(first, node, 1);
      dmClipEvaluate(first);
    }
  }
  dmLayoutPopMatrix();
}

void dmMainMenuScreen::Collect(DM_CLIP_LIST* list) {
  for (int i = 0; i < rowCount; ++i) dmMenuRowCollect(Row(i), list);
}

// --- visual states ---------------------------------------------------------------------------

dmSubProgram* dmMainMenuOpenVisualNew(dmMainMenuScreen* s, int phase2) {
  return new dmMenuOpenVisual(s, phase2 ? dmMenuOpenVisual::kPhase2 : dmMenuOpenVisual::kOpen);
}
dmSubProgram* dmMainMenuReopenVisualNew(dmMainMenuScreen* s) {
  return new dmMenuOpenVisual(s, dmMenuOpenVisual::kReopen);
}
dmSubProgram* dmMainMenuDecideVisualNew(dmMainMenuScreen* s) {
  return new dmMenuDecideVisual(s);
}
dmSubProgram* dmMainMenuCancelVisualNew(dmMainMenuScreen* s) {
  return new dmMenuCancelVisual(s);
}
dmSubProgram* dmMainMenuCursorCloseVisualNew() {
  return new dmMenuCursorCloseVisual();
}

// --- kind 7 ------------------------------------------------------------------------------------

dmMainMenuScreen* dmMainMenuScreenGet() {
  return gMenuScreen;
}

// Does nothing while a screen exists. A new one gets its idle visual at once, so it has a visual
// before the chain sets any.
void dmMainMenuLoad() {
  if (!gMenuScreen) {
    gMenuScreen = menuScreenMake();
    if (gMenuScreen) {
      gMenuScreen->Load();
      gMenuScreen->SetVisual(dmOptionIdleVisualNew(gMenuScreen));
    }
  }
}

int dmMainMenuReady() {
  return gMenuScreen && gMenuScreen->IsReady() ? 1 : 0;
}

// Works over several calls: the screen is deactivated and asked to release, and only a call that
// finds it released deletes it. dmMainMenuGone reports 1 from then on.
void dmMainMenuRelease() {
  if (!gMenuScreen) return;
  gMenuScreen->active = 0;
  if (!gMenuScreen->IsReleased()) {
    gMenuScreen->Release();
    return;
  }
  delete gMenuScreen;
  gMenuScreen = nullptr;
}

int dmMainMenuGone() {
  return gMenuScreen ? 0 : 1;
}

void dmMainMenuPreloadOps(DM_PRELOAD_KIND* kind) {
  *kind = DM_PRELOAD_KIND{dmMainMenuLoad, dmMainMenuReady, dmMainMenuRelease, dmMainMenuGone};
}
