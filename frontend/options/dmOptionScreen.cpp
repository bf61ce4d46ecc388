/*
 * Carries the common life of an option screen, from loading its pictures through a visit to its
 * release. Opening makes the program, an owner for the input and a chain, whose logic states wait
 * for the preload set, open the screen, take input and close it. Each of them puts a visual state
 * into the screen's slot and waits for it to end, while ScreenUpdate plays that visual. The end of
 * a visit drops only the chain and the owner; the program stays in the globals until its preload
 * kind releases it.
 */
#include "frontend/options/dmOptionScreen.h"

#include "framework/kyMalloc.h"
#include "frontend/boot/dmTitleSound.h"
#include "frontend/dmScreenState.h"
#include "shell/gsSysSettings.h"
#include "ui/dmPreload.h"

// --- the program -------------------------------------------------------------------

dmOptionScreen::dmOptionScreen(const DM_OPTION_SCREEN_DESC& d) : desc(d) {}

dmOptionScreen::~dmOptionScreen() = default;

// Open and close depend on whether the row is selected, select and deselect do not. A value
// outside the four gives -1.
int32_t dmOptionRowSet(bool selected, DM_ROW_SET which) {
  switch (which) {
    case kDmRowOpen: return selected ? 0 : 6;
    case kDmRowClose: return selected ? 4 : 10;
    case kDmRowSelect: return 1;
    case kDmRowDeselect: return 8;
  }
  return -1;
}

// A screen without pictures counts as ready at once.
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

// The visual plays its frame before the slot is stepped, so a phase that reaches its end in Frame
// is seen by the Step that follows.
void dmOptionScreen::ScreenUpdate() {
  if (!IsReady()) return;
  if (visual.held) visual.held->Frame();
  dmProgramSlotStep(&visual);
}

void dmOptionScreen::LoadStep() {
  // Tested before the pictures are stepped, so the change to RunStep comes in the run after the
  // last picture has settled.
  if (IsReady()) {
    state.Set(&dmOptionScreen::RunStep);
    return;
  }
  for (int i = 0; i < PictureCount(); ++i) Picture(i)->LoadStep(PicturePath(i));
}

void dmOptionScreen::RunStep() {
  DM_CLIP_LIST* list = dmPreloadClipList();
  // The program keeps running between visits; the active flag is what decides whether its rows are
  // drawn.
  if (!active || !list) return;
  Collect(list);
}

void dmOptionScreen::Collect(DM_CLIP_LIST* list) {
  for (int i = 0; i < RowCount(); ++i) dmMenuRowCollect(Row(i), list);
}

void dmOptionScreen::AdvanceRow(int i, float dt) {
  dmMenuRowAdvance(Row(i), dt);
}

void dmOptionScreen::ReleaseStep() {
  // As in LoadStep, the test comes first. With the state null the program has no further step to
  // run.
  if (IsReleased()) {
    state.Set(nullptr);
    return;
  }
  for (int i = 0; i < PictureCount(); ++i) Picture(i)->ReleaseStep();
}

// Every row is advanced even after one has turned out unfinished, so the rows stay in step. The
// result is 1 only when all are done, and also when there are no rows.
int dmOptionScreen::AdvanceRows(float dt) {
  int done = 1;
  for (int i = 0; i < RowCount(); ++i) {
    AdvanceRow(i, dt);
    if (!dmMenuRowDone(Row(i))) done = 0;
  }
  return done;
}

void dmOptionScreen::SetRows(DM_ROW_SET which) {
  for (int i = 0; i < RowCount(); ++i) dmMenuRowSetState(Row(i), RowSet(i, which));
}

// current must already hold the new row, because a screen's RowSet may compare against it. An old
// value outside the rows, such as -1, only skips the deselect part.
void dmOptionScreen::Reselect(int old) {
  if (old == current) return;
  if (old >= 0 && old < RowCount()) dmMenuRowSetState(Row(old), RowSet(old, kDmRowDeselect));
  dmMenuRowSetState(Row(current), RowSet(current, kDmRowSelect));
}

void dmOptionScreen::MoveCursor(const DM_MENU_INPUT* owner) {
  const int next = dmMenuRowMove(owner, current, RowCount());
  // No move means no sound and no restart of the row's select set.
  if (next == current) return;
  const int old = current;
  current = next;
  dmTitleSoundPlay("Cursol");
  Reselect(old);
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
  dmOpenVisual(dmOptionScreen* s, int reopen) : dmVisualState(s), reopen_(reopen) {}
  void Enter() override {
    const DM_OPTION_SCREEN_DESC& d = screen->desc;
    dmMenuCursor* cursor = dmMenuCursorGet();
    // Frame treats a missing cursor as an idle one, so the rows still open without it.
    if (!cursor) return;
    // A reopen shows the cursor again on the binding it still holds.
    if (reopen_) cursor->Show(d.cursorSize, d.cursorSize, d.cursorScroll, d.cursorArrow2, d.cursorArrow1);
    else cursor->PushAndShow(&screen->binding, d.cursorSize, d.cursorSize, d.cursorScroll, d.cursorArrow2,
                             d.cursorArrow1);
  }
  void Frame() override {
    dmMenuCursor* cursor = dmMenuCursorGet();
    if (phase == 0) {
      // The rows get their open sets only after the cursor has come to rest, and they advance from
      // the next frame on.
      if (cursor && !cursor->IsIdle()) return;
      screen->SetRows(kDmRowOpen);
      phase = 1;
    } else if (phase == 1 && screen->AdvanceRows(1)) {
      phase = 2;
    }
  }

 private:
  int reopen_;
};

// Plays the rows every frame; never ends by itself.
class dmIdleVisual final : public dmVisualState {
 public:
  using dmVisualState::dmVisualState;
  // The phase stays 0, so Step keeps returning this state until another visual replaces it.
  void Frame() override { screen->AdvanceRows(1); }
};

// Runs in the reverse order of opening: the rows finish their close sets first, then the cursor
// closes, and the visual ends when the cursor is idle.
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

}  // namespace

// The visual classes are local to this file, so screens with logic states of their own get them
// through these three functions.
dmSubProgram* dmOptionOpenVisualNew(dmOptionScreen* screen, int reopen) {
  return new dmOpenVisual(screen, reopen);
}

dmSubProgram* dmOptionIdleVisualNew(dmOptionScreen* screen) {
  return new dmIdleVisual(screen);
}

dmSubProgram* dmOptionCloseVisualNew(dmOptionScreen* screen) {
  return new dmCloseVisual(screen);
}

namespace {

// --- logic states ------------------------------------------------------------------------

class dmLogicState : public dmOptionState {
 public:
  using dmOptionState::dmOptionState;

 protected:
  // A screen with ownerGate set can be held up from outside by clearing owner->active; for the
  // others the gate is open at all times.
  bool gateOpen() const { return !screen->desc.ownerGate || owner->active; }
};

class dmCloseState final : public dmLogicState {
 public:
  using dmLogicState::dmLogicState;
  void Enter() override { screen->SetVisual(dmOptionCloseVisualNew(screen)); }
  dmSubProgram* Step() override { return screen->VisualIdle() && gateOpen() ? nullptr : this; }
  void Leave() override {
    screen->active = 0;
    // Runs after active has gone to 0, so the instances are cleared only once the screen has
    // stopped collecting.
    if (!screen->desc.clearOnClose) return;
    for (int i = 0; i < screen->PictureCount(); ++i) dmPictureClearInstances(screen->Picture(i));
  }
};

class dmInputState final : public dmLogicState {
 public:
  using dmLogicState::dmLogicState;
  void Enter() override {
    screen->SetVisual(dmOptionIdleVisualNew(screen));
    screen->accepting = 1;
    // A hook for the screen, called when the idle visual is set and accepting is already 1.
    screen->InputEntered();
  }
  void Leave() override { screen->accepting = 0; }
  void Frame() override {
    if (owner->active) {
      // The cursor moves before Decide, so a decision in the same frame applies to the row just
      // reached.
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
    // Set before the visual starts, so that RunStep collects the rows while they open.
    screen->active = 1;
    screen->Opening();
    screen->SetVisual(new dmOpenVisual(screen, 0));
  }
  dmSubProgram* Step() override {
    // InputState is virtual, so this is where a screen can go over to states of its own.
    if (screen->VisualIdle() && gateOpen()) return screen->InputState(owner);
    return this;
  }
};

using DM_OPENING_MAKE = dmSubProgram* (*)(dmOptionScreen*, DM_MENU_INPUT*);

// Starts the screen's preload set and holds the chain until it is ready. What follows comes from
// the function it was given, so a screen can load in the same way and open differently.
class dmLoadState final : public dmLogicState {
 public:
  dmLoadState(dmOptionScreen* s, DM_MENU_INPUT* o, DM_OPENING_MAKE opening)
      : dmLogicState(s, o), opening_(opening) {}
  void Enter() override {
    if (dmPreloadIface* p = dmPreloaderGet()) p->StartSet(screen->desc.preloadSet);
  }
  dmSubProgram* Step() override {
    dmPreloadIface* p = dmPreloaderFind();
    // Without a preloader there is nothing to wait for and the opening follows at once.
    if (p && !p->IsSetReady(screen->desc.preloadSet)) return this;
    return opening_(screen, owner);
  }

 private:
  DM_OPENING_MAKE opening_;
};

DM_MENU_INPUT* ownerNew() {
  void* p = kyNew(sizeof(DM_MENU_INPUT));
  // Null when the allocation fails; dmOptionScreenOpen then starts the chain without a first
  // state. The memory comes from kyNew, so dmOptionScreenEnd gives it back with kyDelete.
  return p ? new (p) DM_MENU_INPUT{1} : nullptr;
}

}  // namespace

dmSubProgram* dmOptionLoadStateNew(dmOptionScreen* screen, DM_MENU_INPUT* owner, DM_OPENING_MAKE opening) {
  return new dmLoadState(screen, owner, opening);
}

dmSubProgram* dmOptionOpeningStateNew(dmOptionScreen* screen, DM_MENU_INPUT* owner) {
  return new dmOpeningState(screen, owner);
}

dmSubProgram* dmOptionCloseStateNew(dmOptionScreen* screen, DM_MENU_INPUT* owner) {
  return new dmCloseState(screen, owner);
}

dmSubProgram* dmOptionScreen::FirstState(DM_MENU_INPUT* owner) {
  return dmOptionLoadStateNew(this, owner, dmOptionOpeningStateNew);
}

dmSubProgram* dmOptionScreen::InputState(DM_MENU_INPUT* owner) {
  return new dmInputState(this, owner);
}

// --- open, close and the preload kind ------------------------------------------------------

void dmOptionScreenCreate(DM_OPTION_SCREEN_GLOBALS* g, DM_OPTION_SCREEN_MAKE make) {
  // A program that already exists is kept, and Load is called again as long as it is not ready.
  if (!g->program) g->program = make();
  if (g->program && !g->program->IsReady()) g->program->Load();
}

// Fills in whatever the globals lack and reuses the rest, so a program left from an earlier visit
// or made by its preload kind is not loaded again. The owner's active flag is set to 1 in either
// case.
void dmOptionScreenOpen(DM_OPTION_SCREEN_GLOBALS* g, DM_OPTION_SCREEN_MAKE make, void (*end)()) {
  if (!g->program) {
    g->program = make();
    if (g->program) g->program->Load();
  }
  if (!g->owner) g->owner = ownerNew();
  if (g->owner) g->owner->active = 1;
  if (!g->chain) g->chain = dmChainProgramNew(0, 0, end);
  if (!g->chain) return;
  // The first state keeps pointers to both the program and the owner, so it is made only when both
  // exist.
  dmSubProgram* first = g->program && g->owner ? g->program->FirstState(g->owner) : nullptr;
  // With no state the chain ends in its next run.
  dmChainProgramStart(g->chain, first);
}

// Only the chain counts: a closed screen may still have its program loaded.
int dmOptionScreenIsClosed(const DM_OPTION_SCREEN_GLOBALS* g) {
  return g->chain ? 0 : 1;
}

void dmOptionScreenEnd(DM_OPTION_SCREEN_GLOBALS* g) {
  // The chain goes before the owner because its states hold a pointer to the owner.
  dmChainProgramDelete(g->chain);
  g->chain = nullptr;
  if (g->owner) kyDelete(g->owner);
  g->owner = nullptr;
}

int dmOptionScreenReady(const DM_OPTION_SCREEN_GLOBALS* g) {
  return g->program && g->program->IsReady() ? 1 : 0;
}

// Meant to be called until it returns 1. While the pictures are still held it asks for their
// release and returns 0; the program is deleted in a later call that finds them released. With no
// program the answer is 1 straight away.
int dmOptionScreenRelease(DM_OPTION_SCREEN_GLOBALS* g) {
  if (!g->program) return 1;
  // A visit still running (the game closing under it) ends first: its
  // states point at the program.
  if (g->chain || g->owner) {
    g->program->active = 0;
    dmOptionScreenEnd(g);
  }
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
