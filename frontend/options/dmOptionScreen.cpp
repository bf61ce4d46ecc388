#include "frontend/options/dmOptionScreen.h"

#include "framework/kyMalloc.h"
#include "frontend/boot/dmTitleSound.h"
#include "frontend/dmScreenState.h"
#include "shell/gsSysSettings.h"
#include "ui/dmPreload.h"

// --- the program -------------------------------------------------------------------

dmOptionScreen::dmOptionScreen(const DM_OPTION_SCREEN_DESC& d) : desc(d) {}

dmOptionScreen::~dmOptionScreen() = default;

int dmOptionScreen::IsReady() {
  for (int i = 0; i < PictureCount(); ++i)
    if (!Picture(i)->Settled()) return 0;
  return 1;
}

int dmOptionScreen::IsReleased() {
  for (int i = 0; i < PictureCount(); ++i)
    if (!Picture(i)->IsReleased()) return 0;
  return 1;
}

void dmOptionScreen::ScreenUpdate() {
  if (!IsReady()) return;
  if (visual.held) visual.held->Frame();
  dmProgramSlotStep(&visual);
}

void dmOptionScreen::LoadStep() {
  if (IsReady()) {
    state.Set(&dmOptionScreen::RunStep);
    return;
  }
  for (int i = 0; i < PictureCount(); ++i) Picture(i)->LoadStep(PicturePath(i));
}

void dmOptionScreen::RunStep() {
  DM_CLIP_LIST* list = dmPreloadClipList();
  if (!active || !list) return;
  for (int i = 0; i < RowCount(); ++i) dmMenuRowCollect(Row(i), list);
}

void dmOptionScreen::ReleaseStep() {
  if (IsReleased()) {
    state.Set(nullptr);
    return;
  }
  for (int i = 0; i < PictureCount(); ++i) Picture(i)->ReleaseStep();
}

int dmOptionScreen::AdvanceRows(float dt) {
  int done = 1;
  for (int i = 0; i < RowCount(); ++i) {
    dmMenuRowAdvance(Row(i), dt);
    if (!dmMenuRowDone(Row(i))) done = 0;
  }
  return done;
}

void dmOptionScreen::SetRows(DM_ROW_SET which) {
  for (int i = 0; i < RowCount(); ++i) dmMenuRowSetState(Row(i), RowSet(i, which));
}

void dmOptionScreen::Reselect() {
  for (int i = 0; i < RowCount(); ++i)
    dmMenuRowSetState(Row(i), RowSet(i, i == current ? kDmRowSelect : kDmRowDeselect));
}

void dmOptionScreen::MoveCursor(const DM_MENU_INPUT* owner) {
  const int next = dmMenuRowMove(owner, current, RowCount());
  if (next == current) return;
  current = next;
  dmTitleSoundPlay("Cursol");
  Reselect();
}

// --- visual states ----------------------------------------------------------------------

namespace {

// A visual state: its phase counts 0, 1, 2 and it ends at 2.
class dmVisualState : public dmScreenState {
 public:
  explicit dmVisualState(dmOptionScreen* s) : screen(s) {}
  dmSubProgram* Step() override { return phase >= 2 ? nullptr : this; }

 protected:
  dmOptionScreen* screen;
  int32_t phase = 0;
};

class dmOpenVisual final : public dmVisualState {
 public:
  using dmVisualState::dmVisualState;
  void Enter() override {
    const DM_OPTION_SCREEN_DESC& d = screen->desc;
    dmMenuCursor* cursor = dmMenuCursorGet();
    if (cursor)
      cursor->PushAndShow(&screen->binding, d.cursorSize, d.cursorSize, d.cursorScroll, d.cursorArrow2,
                                  d.cursorArrow1);
  }
  void Frame() override {
    dmMenuCursor* cursor = dmMenuCursorGet();
    if (phase == 0) {
      if (cursor && !cursor->IsIdle()) return;
      screen->SetRows(kDmRowOpen);
      phase = 1;
    } else if (phase == 1 && screen->AdvanceRows(1)) {
      phase = 2;
    }
  }
};

// Plays the rows every frame; never ends by itself.
class dmIdleVisual final : public dmVisualState {
 public:
  using dmVisualState::dmVisualState;
  void Enter() override { screen->Reselect(); }
  void Frame() override { screen->AdvanceRows(1); }
};

class dmCloseVisual final : public dmVisualState {
 public:
  using dmVisualState::dmVisualState;
  void Enter() override { screen->SetRows(kDmRowClose); }
  void Frame() override {
    dmMenuCursor* cursor = dmMenuCursorGet();
    if (phase == 0) {
      if (!screen->AdvanceRows(1)) return;
      if (cursor) cursor->Close();
      phase = 1;
    } else if (phase == 1 && (!cursor || cursor->IsIdle())) {
      phase = 2;
    }
  }
};

// --- logic states ------------------------------------------------------------------------

class dmLogicState : public dmScreenState {
 public:
  dmLogicState(dmOptionScreen* s, DM_MENU_INPUT* o) : screen(s), owner(o) {}
  // Most logic states drive the screen while the owner lets them.
  void Frame() override {
    if (owner->active) screen->ScreenUpdate();
  }

 protected:
  bool gateOpen() const { return !screen->desc.ownerGate || owner->active; }
  dmOptionScreen* screen;
  DM_MENU_INPUT* owner;
};

class dmCloseState final : public dmLogicState {
 public:
  using dmLogicState::dmLogicState;
  void Enter() override { screen->SetVisual(new dmCloseVisual(screen)); }
  dmSubProgram* Step() override { return screen->VisualIdle() && gateOpen() ? nullptr : this; }
  void Leave() override {
    screen->active = 0;
    if (!screen->desc.clearOnClose) return;
    for (int i = 0; i < screen->PictureCount(); ++i) dmPictureClearInstances(screen->Picture(i));
  }
};

class dmInputState final : public dmLogicState {
 public:
  using dmLogicState::dmLogicState;
  void Enter() override { screen->SetVisual(new dmIdleVisual(screen)); }
  void Frame() override {
    if (owner->active) {
      screen->MoveCursor(owner);
      screen->Decide(owner);
    }
    dmLogicState::Frame();
  }
  dmSubProgram* Step() override {
    if (!(dmMenuPadPressed(owner) & gsButtonCancel)) return this;
    dmTitleSoundPlay("Cancel");
    return new dmCloseState(screen, owner);
  }
};

class dmOpeningState final : public dmLogicState {
 public:
  using dmLogicState::dmLogicState;
  void Enter() override {
    screen->active = 1;
    screen->SetVisual(new dmOpenVisual(screen));
  }
  dmSubProgram* Step() override {
    if (screen->VisualIdle() && gateOpen()) return new dmInputState(screen, owner);
    return this;
  }
};

class dmLoadState final : public dmLogicState {
 public:
  using dmLogicState::dmLogicState;
  void Enter() override {
    if (dmPreloadIface* p = dmPreloaderGet()) p->StartSet(screen->desc.preloadSet);
  }
  dmSubProgram* Step() override {
    dmPreloadIface* p = dmPreloaderFind();
    if (p && !p->IsSetReady(screen->desc.preloadSet)) return this;
    return new dmOpeningState(screen, owner);
  }
};

DM_MENU_INPUT* ownerNew() {
  void* p = kyNew(sizeof(DM_MENU_INPUT));
  return p ? new (p) DM_MENU_INPUT{1} : nullptr;
}

}  // namespace

// --- open, close and the preload kind ------------------------------------------------------

void dmOptionScreenCreate(DM_OPTION_SCREEN_GLOBALS* g, DM_OPTION_SCREEN_MAKE make) {
  if (!g->program) g->program = make();
  if (g->program && !g->program->IsReady()) g->program->Load();
}

void dmOptionScreenOpen(DM_OPTION_SCREEN_GLOBALS* g, DM_OPTION_SCREEN_MAKE make, void (*end)()) {
  if (!g->program) {
    g->program = make();
    if (g->program) g->program->Load();
  }
  if (!g->owner) g->owner = ownerNew();
  if (g->owner) g->owner->active = 1;
  if (!g->chain) g->chain = dmChainProgramNew(0, 0, end);
  if (!g->chain) return;
  dmSubProgram* first = g->program && g->owner ? new dmLoadState(g->program, g->owner) : nullptr;
  // With no state the chain ends in its next run.
  dmChainProgramStart(g->chain, first);
}

int dmOptionScreenIsClosed(const DM_OPTION_SCREEN_GLOBALS* g) {
  return g->chain ? 0 : 1;
}

void dmOptionScreenEnd(DM_OPTION_SCREEN_GLOBALS* g) {
  dmChainProgramDelete(g->chain);
  g->chain = nullptr;
  if (g->owner) kyDelete(g->owner);
  g->owner = nullptr;
}

int dmOptionScreenReady(const DM_OPTION_SCREEN_GLOBALS* g) {
  return g->program && g->program->IsReady() ? 1 : 0;
}

int dmOptionScreenRelease(DM_OPTION_SCREEN_GLOBALS* g) {
  if (!g->program) return 1;
  if (!g->program->IsReleased()) {
    g->program->Release();
    return 0;
  }
  delete g->program;
  g->program = nullptr;
  return 1;
}

int dmOptionScreenGone(const DM_OPTION_SCREEN_GLOBALS* g) {
  return g->program ? 0 : 1;
}
