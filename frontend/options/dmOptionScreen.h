// The shape the option screens share (help and options, settings, manual,
// controls): a screen program that owns its pictures and rows, a chain of
// logic states (load, opening, input, close) gated by a menu owner, visual
// states that play one animation each in the program's visual slot, and a
// preload kind through which the preloader makes, loads and releases the
// program.
//
// A screen derives from dmOptionScreen, fills its pictures and rows, and
// keeps one DM_OPTION_SCREEN_GLOBALS; its open, closed test, end function
// and preload kind call the functions below with them.
//
// Game thread only.
#pragma once
#include <cstdint>

#include "frontend/dmMenuRow.h"
#include "frontend/dmPicture.h"
#include "frontend/dmScreenState.h"
#include "ui/dmMenuCommon.h"
#include "ui/dmPreload.h"
#include "ui/dmMenuInput.h"
#include "ui/dmProgram.h"

inline constexpr uint16_t kDmScreenPriority = 0x3000;

// What differs between the screens' common flow.
struct DM_OPTION_SCREEN_DESC {
  int32_t preloadSet;       // requested by the load state
  float cursorSize;         // the cursor's two equal floats
  int32_t cursorScroll;     // its three integers
  int32_t cursorArrow2;
  int32_t cursorArrow1;
  int32_t ownerGate;        // 1: opening and close also wait for the owner's flag
  int32_t clearOnClose;     // 1: the close destroys every clip instance of the pictures
};

// The row sets the common visual states play.
enum DM_ROW_SET : int32_t { kDmRowOpen, kDmRowClose, kDmRowSelect, kDmRowDeselect };
// The set numbers of the menus of rows (help and options, settings): open 0
// on the selected row and 6 on the others, close 4 and 10, select 1,
// deselect 8.
int32_t dmOptionRowSet(bool selected, DM_ROW_SET which);

class dmOptionScreen : public dmStateProgram<dmOptionScreen> {
 public:
  explicit dmOptionScreen(const DM_OPTION_SCREEN_DESC& desc);
  ~dmOptionScreen() override;

  // --- the screen interface ---
  // Every picture ready (or given up).
  int IsReady();
  // Every picture released.
  int IsReleased();
  void Load() { state.Set(&dmOptionScreen::LoadStep); }
  void Release() { state.Set(&dmOptionScreen::ReleaseStep); }
  // Once ready: the visual state's frame, then its step.
  void ScreenUpdate();

  // --- what a screen fills ---
  virtual int PictureCount() = 0;
  virtual dmPicture* Picture(int i) = 0;
  virtual const char* PicturePath(int i) = 0;
  virtual int RowCount() = 0;
  virtual DM_MENU_ROW_VIEW Row(int i) = 0;
  // The set index of an animation of row i (DM_ROW_SET).
  virtual int32_t RowSet(int i, DM_ROW_SET which) = 0;
  // Input of the input state beyond moving and cancel (the owner may be
  // cleared while a sub-screen runs). Default: nothing.
  virtual void Decide(DM_MENU_INPUT* owner) { (void)owner; }
  // Plays row i's current set by dt (screens that place their rows or pick
  // node times do it here). Default: the set advances.
  virtual void AdvanceRow(int i, float dt);
  // Hands what is drawn this frame to the clip batch (only while active).
  // Default: every row's current set.
  virtual void Collect(DM_CLIP_LIST* list);
  // The opening's Enter calls Opening before the open visual starts; the
  // input state's Enter calls InputEntered after the idle visual started.
  virtual void Opening() {}
  virtual void InputEntered() {}
  // The chain's first state (default: the common load, opening and input)
  // and the state the common opening goes on to (default: the common input).
  virtual dmSubProgram* FirstState(DM_MENU_INPUT* owner);
  virtual dmSubProgram* InputState(DM_MENU_INPUT* owner);

  // Moves the row cursor as the vertical lists do; on a change plays
  // "Cursol" and re-selects the rows.
  void MoveCursor(const DM_MENU_INPUT* owner);
  // After a move from row `old`: that row plays its deselect set and the
  // current row its select set; the other rows keep what they play.
  void Reselect(int old);
  // Replaces the visual state (the old one's Leave is not run).
  void SetVisual(dmSubProgram* next) { dmProgramSlotReplace(&visual, next); }
  int VisualIdle() const { return visual.held ? 0 : 1; }
  // Advances every row's current set; 1 when all have finished.
  int AdvanceRows(float dt);
  void SetRows(DM_ROW_SET which);

  const DM_OPTION_SCREEN_DESC desc;
  int32_t active = 0;
  dmProgramSlot visual;
  dmMenuPanel binding;  // the composite cursor's four clip sets
  int32_t current = 0;  // the current row
  int32_t accepting = 0;  // 1 while the input state takes buttons

 private:
  void LoadStep();
  void RunStep();
  void ReleaseStep();
};

// A logic state of a screen's chain: its Frame drives the screen (visual
// state and step) while the owner lets it.
class dmOptionState : public dmScreenState {
 public:
  dmOptionState(dmOptionScreen* s, DM_MENU_INPUT* o) : screen(s), owner(o) {}
  void Frame() override {
    if (owner->active) screen->ScreenUpdate();
  }

 protected:
  dmOptionScreen* screen;
  DM_MENU_INPUT* owner;
};

// A screen's globals: each pointer is cleared when its object goes.
struct DM_OPTION_SCREEN_GLOBALS {
  dmOptionScreen* program;
  DM_MENU_INPUT* owner;
  dmChainProgram* chain;
};

using DM_OPTION_SCREEN_MAKE = dmOptionScreen* (*)();

// The common states, for screens that chain their own: the load state
// (requests the preload set, waits for it; then the screen's opening), the
// opening (active, Opening, the open visual; then InputState), the close
// (the close visual; Leave clears active and, when asked, the instances).
dmSubProgram* dmOptionLoadStateNew(dmOptionScreen* screen, DM_MENU_INPUT* owner, dmSubProgram* (*opening)(dmOptionScreen*, DM_MENU_INPUT*));
dmSubProgram* dmOptionOpeningStateNew(dmOptionScreen* screen, DM_MENU_INPUT* owner);
dmSubProgram* dmOptionCloseStateNew(dmOptionScreen* screen, DM_MENU_INPUT* owner);
// The common visual states: open (the cursor opens on the binding, or with
// reopen 1 shows again without one; once it is idle every row plays its
// open set; ends when they have finished), idle (the rows play; never ends)
// and close (the rows' close sets, then the cursor's close).
dmSubProgram* dmOptionOpenVisualNew(dmOptionScreen* screen, int reopen);
dmSubProgram* dmOptionIdleVisualNew(dmOptionScreen* screen);
dmSubProgram* dmOptionCloseVisualNew(dmOptionScreen* screen);

// Open: gets or makes the program and the owner (flag 1), makes the chain
// over them with the end function and starts it with the load state (or
// none when it cannot be allocated: the chain then ends at once).
void dmOptionScreenOpen(DM_OPTION_SCREEN_GLOBALS* g, DM_OPTION_SCREEN_MAKE make, void (*end)());
// 1 when no chain exists.
int dmOptionScreenIsClosed(const DM_OPTION_SCREEN_GLOBALS* g);
// The end function's work: the chain and the owner go; the program stays.
void dmOptionScreenEnd(DM_OPTION_SCREEN_GLOBALS* g);

// The preload kind's four functions over the globals.
void dmOptionScreenCreate(DM_OPTION_SCREEN_GLOBALS* g, DM_OPTION_SCREEN_MAKE make);
int dmOptionScreenReady(const DM_OPTION_SCREEN_GLOBALS* g);
// Releases; once released deletes the program and returns 1. A visit still
// running is ended first (chain and owner go without their end function).
int dmOptionScreenRelease(DM_OPTION_SCREEN_GLOBALS* g);
int dmOptionScreenGone(const DM_OPTION_SCREEN_GLOBALS* g);

// A screen's preload kind: the four functions over its globals and maker.
template <DM_OPTION_SCREEN_GLOBALS* G, DM_OPTION_SCREEN_MAKE Make>
void dmOptionScreenPreloadOps(DM_PRELOAD_KIND* kind) {
  kind->create = [] { dmOptionScreenCreate(G, Make); };
  kind->isReady = [] { return dmOptionScreenReady(G); };
  kind->release = [] { dmOptionScreenRelease(G); };
  kind->isReleased = [] { return dmOptionScreenGone(G); };
}
