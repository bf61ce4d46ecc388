/*
 * Runs a screen of pages that the player turns left and right, with a page counter beside them.
 * The logic states go from load to opening, turning and close; opening and close each start a
 * visual state and wait for it to end, while turning shows the idle visual until cancel is
 * pressed. They share the page screen, whose page and previous indices decide which pages are
 * animated and collected. Turn picks a neighbour and Flip starts its enter set and the old page's
 * leave set; the turning state asks AllDone first, so one flip finishes before the next begins.
 */
#include "frontend/options/dmPageBook.h"

#include "frontend/boot/dmTitleSound.h"
#include "shell/gsSysHooks.h"
#include "shell/gsSysSettings.h"
#include "ui/dmMenuCommon.h"

namespace {

// A missing counter counts as idle, so a state waiting for it cannot hang.
bool counterIdle() {
  dmMenuCounter* c = dmMenuCounterGet();
  return !c || c->IsDone();
}

bool cursorIdle() {
  dmMenuCursor* c = dmMenuCursorGet();
  return !c || c->IsIdle();
}

// A clip has finished once its own track has: the nodes a page picks a
// frame of by time are not animations.
bool setDone(const DM_CLIP_SET& set) {
  for (const DM_LAYOUT_CLIP* c : set.clip)
    if (c && !dmClipFinished(c)) return false;
  return true;
}

// A hidden record, or one without a value, counts as finished: HideNumber leaves its clips
// rewound, and waiting for them would keep AllDone at 0 and block page turns.
bool recordDone(const DM_PAGE_NUMBER& r) {
  if (!r.shown || r.value == -1) return true;
  for (const DM_LAYOUT_CLIP* c : {r.common, r.language})
    if (c && !dmClipFinished(c)) return false;
  return true;
}

// --- visual states -------------------------------------------------------------------------

class dmPageOpenVisual final : public dmScreenState {
 public:
  dmPageOpenVisual(dmPageScreen* s, int first) : screen_(s), first_(first) {}
  void Enter() override {
    const DM_OPTION_SCREEN_DESC& d = screen_->desc;
    if (dmMenuCursor* cursor = dmMenuCursorGet())
      cursor->PushAndShow(&screen_->binding, d.cursorSize, d.cursorSize, d.cursorScroll, d.cursorArrow2,
                          d.cursorArrow1);
    if (dmMenuCounter* counter = dmMenuCounterGet()) {
      counter->SetShown(1);
      counter->Play0();
    }
    // With the flag set phase_ stays 0 here, and Frame opens the pages once the counter and cursor
    // are idle.
    if (screen_->book.waitOpenPages) return;
    screen_->OpenPages(first_);
    phase_ = 1;
  }
  void Frame() override {
    if (phase_ == 0) {
      if (!counterIdle() || !cursorIdle()) return;
      screen_->OpenPages(first_);
      phase_ = 1;
      return;
    }
    screen_->DrawAll(1);
  }
  dmSubProgram* Step() override {
    if (phase_ == 0) return this;
    if (screen_->book.waitOpenPages) return screen_->AllDone() ? nullptr : this;
    // Without the flag the first page may still be entering when this visual ends; the idle visual
    // goes on drawing it.
    return counterIdle() && cursorIdle() ? nullptr : this;
  }

 private:
  dmPageScreen* screen_;
  int first_;
  int32_t phase_ = 0;
};

class dmPageIdleVisual final : public dmScreenState {
 public:
  explicit dmPageIdleVisual(dmPageScreen* s) : screen_(s) {}
  void Frame() override { screen_->DrawAll(1); }
  dmSubProgram* Step() override { return this; }

 private:
  dmPageScreen* screen_;
};

class dmPageCloseVisual final : public dmScreenState {
 public:
  explicit dmPageCloseVisual(dmPageScreen* s) : screen_(s) {}
  void Enter() override {
    if (dmMenuCounter* counter = dmMenuCounterGet()) counter->Play1();
    if (dmMenuCursor* cursor = dmMenuCursorGet()) cursor->Close();
    screen_->ClosePages();
  }
  void Frame() override { screen_->DrawAll(1); }
  // Only the counter and cursor are waited for, not the page's leave set.
  dmSubProgram* Step() override { return counterIdle() && cursorIdle() ? nullptr : this; }
  void Leave() override {
    if (dmMenuCounter* counter = dmMenuCounterGet()) counter->SetShown(0);
  }

 private:
  dmPageScreen* screen_;
};

// --- logic states -----------------------------------------------------------------------------

class dmPageState : public dmOptionState {
 public:
  dmPageState(dmPageScreen* s, DM_MENU_INPUT* o) : dmOptionState(s, o), book(s) {}

 protected:
  dmPageScreen* book;
};

class dmPageClose final : public dmPageState {
 public:
  using dmPageState::dmPageState;
  void Enter() override {
    dmTitleSoundPlay("Cancel");
    screen->SetVisual(new dmPageCloseVisual(book));
  }
  dmSubProgram* Step() override { return screen->VisualIdle() ? nullptr : this; }
  void Leave() override {
    // Clearing active first stops the screen from being collected before its clip instances are
    // destroyed below.
    screen->active = 0;
    if (!screen->desc.clearOnClose) return;
    for (int i = 0; i < screen->PictureCount(); ++i) dmPictureClearInstances(screen->Picture(i));
  }
};

class dmPageTurning final : public dmPageState {
 public:
  using dmPageState::dmPageState;
  void Enter() override {
    screen->SetVisual(new dmPageIdleVisual(book));
    screen->accepting = 1;
  }
  void Leave() override { screen->accepting = 0; }
  void Frame() override {
    if (!owner->active) return;
    // Buttons are read only when no clip is still running, so a held direction turns one page per
    // finished animation. The turn comes before ScreenUpdate so that the new sets already advance
    // in this frame.
    if (book->AllDone()) book->Turn(owner);
    screen->ScreenUpdate();
  }
  dmSubProgram* Step() override {
    // Cancel also works in the middle of a turn; ClosePages then drops the page that was still
    // leaving.
    if (!(dmMenuPadPressed(owner) & gsButtonCancel)) return this;
    return new dmPageClose(book, owner);
  }
};

class dmPageOpening final : public dmPageState {
 public:
  using dmPageState::dmPageState;
  void Enter() override {
    // dmOptionState::Frame updates the screen only while this flag is set. Without it the open
    // visual would never advance and Step would wait forever.
    owner->active = 1;
    screen->active = 1;
    const int first = book->FirstPage();
    // The numbers are set before the open visual shows the counter, so it does not appear with
    // those of an earlier visit.
    if (dmMenuCounter* counter = dmMenuCounterGet()) {
      counter->SetSecond(book->Total());
      counter->SetFirst(book->CounterNumber(first));
    }
    screen->SetVisual(new dmPageOpenVisual(book, first));
  }
  dmSubProgram* Step() override {
    if (!screen->VisualIdle()) return this;
    return new dmPageTurning(book, owner);
  }
};

dmSubProgram* openingNew(dmOptionScreen* s, DM_MENU_INPUT* owner) {
  // The cast holds because this function is handed out only by dmPageScreen::FirstState, which
  // passes itself.
  return new dmPageOpening(static_cast<dmPageScreen*>(s), owner);
}

}  // namespace

int dmAllSpecialClear() {
  const GS_SYS_HOOKS& h = gsSysHooks();
  return h.netAllSpecialClear && h.netAllSpecialClear() ? 1 : 0;
}

dmPageScreen::dmPageScreen(const DM_OPTION_SCREEN_DESC& d, const DM_PAGE_BOOK_DESC& b)
    : dmOptionScreen(d), book(b) {}

dmSubProgram* dmPageScreen::FirstState(DM_MENU_INPUT* owner) {
  return dmOptionLoadStateNew(this, owner, openingNew);
}

// Counts available pages only, so the number can differ from the index: with page 1 unavailable,
// page 3 gives 1 + 1 + 0 + 1 = 3.
int32_t dmPageScreen::CounterNumber(int p) {
  int32_t n = 1;
  for (int i = 0; i < p && i < PageCount(); ++i) n += Available(i) ? 1 : 0;
  return n;
}

// With k = -1 the old set is released and the page is left without one. Drawing once with dt 0
// puts the new set in its first pose before anything is collected.
void dmPageScreen::SetPageSet(int p, int32_t k) {
  DM_PAGE* pg = Page(p);
  if (pg->current >= 0) dmClipSetRelease(&pg->sets[pg->current]);
  pg->current = k;
  if (k < 0 || k > 3) return;
  for (DM_LAYOUT_CLIP* c : pg->sets[k].clip)
    if (c) dmClipSetTime(c, 0);
  DrawPage(p, 0);
}

// Two pages at most hold a set, so the page left by the last flip is released before previous is
// overwritten. From page 2 to 5, page 5 plays set 2 and page 2 set 1; back from 5 to 2, page 2
// plays set 0 and page 5 set 3.
void dmPageScreen::Flip(int n) {
  const int c = page;
  if (previous >= 0 && previous < PageCount()) {
    DM_PAGE* pg = Page(previous);
    if (pg->current >= 0) dmClipSetRelease(&pg->sets[pg->current]);
    pg->current = -1;
  }
  if (n != c) {
    previous = c;
    page = n;
  }
  const bool forward = c < n;
  SetPageSet(page, forward ? kDmPageEnterForward : kDmPageEnterBack);
  if (previous >= 0 && previous < PageCount())
    SetPageSet(previous, forward ? kDmPageLeaveForward : kDmPageLeaveBack);
  // The old record takes the number before the new record is overwritten.
  ShowNumber(&oldNumber, newNumber.value);
  if (n > kDmPageNumberMax) HideNumber(&newNumber);
  else ShowNumber(&newNumber, n);
}

void dmPageScreen::OpenPages(int n) {
  // The program outlives a visit, so pages may still hold sets from the last one.
  for (int p = 0; p < PageCount(); ++p) {
    DM_PAGE* pg = Page(p);
    if (pg->current >= 0) dmClipSetRelease(&pg->sets[pg->current]);
    pg->current = -1;
  }
  // From -1 any first page counts as forward, so it enters with set 2 and no page leaves.
  page = -1;
  previous = -1;
  HideNumber(&newNumber);
  Flip(n);
  // Flip has just shown the old record with the value -1; there is no number to leave yet.
  HideNumber(&oldNumber);
}

void dmPageScreen::ClosePages() {
  if (previous >= 0 && previous < PageCount()) {
    DM_PAGE* pg = Page(previous);
    if (pg->current >= 0) dmClipSetRelease(&pg->sets[pg->current]);
    pg->current = -1;
  }
  if (page >= 0 && page < PageCount()) SetPageSet(page, kDmPageLeaveBack);
  // The closing page moves to the previous slot, where DrawAll and Collect still find it, and page
  // -1 makes Turn do nothing.
  previous = page;
  page = -1;
  ShowNumber(&oldNumber, newNumber.value);
  HideNumber(&newNumber);
}

// Right wins when both directions are held. With page 3 unavailable, right from page 2 goes to 4;
// if no available page is left in that direction, n stays at c and neither sound nor flip happens.
int dmPageScreen::Turn(const DM_MENU_INPUT* owner) {
  const int c = page;
  if (c < 0) return 0;
  const uint16_t repeat = dmMenuPadRepeat(owner);
  int n = c;
  if (repeat & gsButtonRight) {
    int k = c + 1;
    while (k < PageCount() && !Available(k)) ++k;
    if (k < PageCount()) n = k;
  } else if (repeat & gsButtonLeft) {
    int k = c - 1;
    while (k >= 0 && !Available(k)) --k;
    if (k >= 0) n = k;
  }
  if (n == c) return 0;
  dmTitleSoundPlay("Cursol");
  Flip(n);
  if (dmMenuCounter* counter = dmMenuCounterGet()) counter->SetFirst(CounterNumber(n));
  return 1;
}

int dmPageScreen::AllDone() {
  for (int p : {page, previous}) {
    if (p < 0 || p >= PageCount()) continue;
    const DM_PAGE* pg = Page(p);
    if (pg->current >= 0 && !setDone(pg->sets[pg->current])) return 0;
  }
  return recordDone(newNumber) && recordDone(oldNumber) ? 1 : 0;
}

void dmPageScreen::DrawAll(float dt) {
  // The previous page stays drawn in its finished leave pose until the next flip releases it.
  for (int p : {page, previous})
    if (p >= 0 && p < PageCount() && Page(p)->current >= 0) DrawPage(p, dt);
  DrawNumber(&newNumber, dt);
  DrawNumber(&oldNumber, dt);
}

void dmPageScreen::Collect(DM_CLIP_LIST* list) {
  for (int p : {page, previous}) {
    if (p < 0 || p >= PageCount()) continue;
    DM_PAGE* pg = Page(p);
    if (pg->current >= 0) dmClipSetCollect(list, &pg->sets[pg->current]);
  }
  for (DM_PAGE_NUMBER* r : {&newNumber, &oldNumber}) {
    if (!r->shown) continue;
    if (r->common) dmClipListAdd(list, r->common);
    if (r->language) dmClipListAdd(list, r->language);
  }
}

void dmPageScreen::ShowNumber(DM_PAGE_NUMBER* r, int32_t v) {
  for (DM_LAYOUT_CLIP* c : {r->common, r->language}) {
    dmClipRewind(c);
    if (c) dmClipSetTime(c, 0);
  }
  r->shown = 1;
  r->value = v;
  DrawNumber(r, 0);
}

void dmPageScreen::HideNumber(DM_PAGE_NUMBER* r) {
  dmClipRewind(r->common);
  dmClipRewind(r->language);
  r->value = -1;
  r->shown = 0;
}

void dmPageScreen::DrawNumber(DM_PAGE_NUMBER* r, float dt) {
  if (!r->shown || r->value == -1) return;
  if (r->language) {
    dmClipAdvance(r->language, dt);
    // Set after the advance and before the evaluate, so the evaluated pose shows the value as the
    // node's frame.
    dmClipSetNodeTime(r->language, book.numberNode, static_cast<float>(r->value));
    dmClipEvaluate(r->language);
  }
  if (r->common) dmClipAdvance(r->common, dt);
}
