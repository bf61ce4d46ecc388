// The manual: 27 pages of instructions turned left and right, in a pad set
// and a keyboard set of pictures (chosen by player 1's device each time the
// pictures load), each in six languages. Page 6 is there only once all seven
// special stages are cleared, page 24 never, page 26 only for region code 0;
// pages above 24 show no number. A sub-screen of help and options; preload
// kind 9, preload set 3.
//
// Game thread only.
#pragma once
#include <cstdint>

#include "frontend/options/dmPageBook.h"

struct DM_PRELOAD_KIND;

inline constexpr int kDmManualClips = 132;
inline constexpr int kDmManualPages = 27;

// The pictures for player 1 on the keyboard (1) or a pad (0).
const char* dmManualCommonArchive(int keyboard);
const char* dmManualLanguageArchive(int keyboard, int language);

class dmManual final : public dmPageScreen {
 public:
  dmManual();

  int PictureCount() override { return 2; }
  dmPicture* Picture(int i) override { return i == 0 ? &common : &language; }
  // The set is chosen when the pictures start loading and kept until they
  // are released.
  const char* PicturePath(int i) override;
  int PageCount() override { return kDmManualPages; }
  DM_PAGE* Page(int p) override { return &pages[p]; }
  int Available(int p) override;
  void DrawPage(int p, float dt) override;
  int FirstPage() override;
  int32_t Total() override;

  dmPictureN<kDmManualClips> common{1};
  dmPictureN<kDmManualClips> language{1};
  DM_PAGE pages[kDmManualPages];
  int32_t keyboard = -1;  // the loaded set: -1 none yet
};

// Page p's availability, the number of available pages, a page's counter
// number (1 plus the available pages before it) and the first available
// page (27 when none).
int dmManualPageAvailable(int p);
int32_t dmManualPageCount();
int32_t dmManualPageNumber(int p);
int dmManualFirstPage();

void dmManualOpen();
int dmManualIsClosed();
void dmManualEnd();
DM_OPTION_SCREEN_GLOBALS* dmManualGlobals();
// Preload kind 9.
void dmManualPreloadOps(DM_PRELOAD_KIND* kind);
