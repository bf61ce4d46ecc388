// The pages of the manual and the controls: a row of pages the player turns
// left and right (no wrap; unavailable pages are stepped over), each with
// four animation sets (0 enter moving back, 1 leave moving forward, 2 enter
// moving forward, 3 leave moving back), a page-number record for the new
// page and one for the page being left, and the menu kit's two-number
// counter as the page counter (current number and total).
//
// A screen derives from dmPageScreen, binds its pages and records and says
// which pages are available and how a page draws; the chain runs load,
// opening, page and close.
//
// Game thread only.
#pragma once
#include <cstdint>

#include "frontend/options/dmOptionScreen.h"

// 1 when all seven special stages are cleared (the online progress's
// answer through the shell's hooks; 0 without one).
int dmAllSpecialClear();

struct DM_PAGE {
  DM_CLIP_SET sets[4];
  int32_t current = -1;
};

// A page number: the common clip and the language clip, whose node shows
// the value as its time.
struct DM_PAGE_NUMBER {
  DM_LAYOUT_CLIP* common = nullptr;
  DM_LAYOUT_CLIP* language = nullptr;
  int32_t value = -1;
  int32_t shown = 0;
};

enum DM_PAGE_SET : int32_t {
  kDmPageEnterBack = 0,
  kDmPageLeaveForward = 1,
  kDmPageEnterForward = 2,
  kDmPageLeaveBack = 3,
};

// Pages with a larger index show no number.
inline constexpr int32_t kDmPageNumberMax = 24;

// What differs between the two screens.
struct DM_PAGE_BOOK_DESC {
  uint32_t numberNode;   // the language clip's node that shows the number
  int32_t waitOpenPages;  // 1: the pages open once cursor and counter are idle, and the open waits for them
};

class dmPageScreen : public dmOptionScreen {
 public:
  dmPageScreen(const DM_OPTION_SCREEN_DESC& desc, const DM_PAGE_BOOK_DESC& book);

  // --- what a screen fills ---
  virtual int PageCount() = 0;
  virtual DM_PAGE* Page(int p) = 0;
  virtual int Available(int p) = 0;
  // Draws page p's current set by dt (it is not -1).
  virtual void DrawPage(int p, float dt) = 0;
  // The chain's opening: the first page and the counter's numbers.
  virtual int FirstPage() = 0;
  virtual int32_t Total() = 0;

  // 1 plus the number of available pages before p.
  int32_t CounterNumber(int p);
  // The state set k of page p: the old set loses its instances, the new one
  // starts at time 0 and is drawn once.
  void SetPageSet(int p, int32_t k);
  void Flip(int n);
  void OpenPages(int n);
  void ClosePages();
  // Page turning from the auto-repeat buttons; 1 when the page changed.
  int Turn(const DM_MENU_INPUT* owner);
  // Every animation of the pages and records has finished.
  int AllDone();
  // The current and previous pages and both records, by dt.
  void DrawAll(float dt);

  void ShowNumber(DM_PAGE_NUMBER* record, int32_t v);
  void HideNumber(DM_PAGE_NUMBER* record);
  void DrawNumber(DM_PAGE_NUMBER* record, float dt);

  int RowCount() override { return 0; }
  DM_MENU_ROW_VIEW Row(int) override { return DM_MENU_ROW_VIEW{nullptr, 0, nullptr}; }
  int32_t RowSet(int, DM_ROW_SET) override { return -1; }
  void Collect(DM_CLIP_LIST* list) override;
  dmSubProgram* FirstState(DM_MENU_INPUT* owner) override;

  const DM_PAGE_BOOK_DESC book;
  DM_PAGE_NUMBER newNumber;
  DM_PAGE_NUMBER oldNumber;
  int32_t page = -1;      // the current page
  int32_t previous = -1;  // the page being left
};
