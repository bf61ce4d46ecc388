// The controls screen: two pages of button assignments, the keyboard's when
// player 1 plays on the keyboard and the pad's otherwise. Node 18 shows only
// once all seven special stages are cleared; the page's mark node only once
// stage 28 is open for the main player. A sub-screen of help and options;
// preload kind 12, preload set 6.
//
// Game thread only.
#pragma once
#include <cstdint>

#include "frontend/options/dmPageBook.h"

struct DM_PRELOAD_KIND;

inline constexpr int kDmControlsClips = 28;
inline constexpr int kDmControlsPages = 2;
inline constexpr const char* kDmControlsCommonArchive = "DEMO/CONTROLS/D_CONTROLS.KYB";
const char* dmControlsLanguageArchive(int language);

// The clip bases and the mark node, fixed by player 1's device when the
// screen is made.
struct DM_CONTROLS_LAYOUT {
  int32_t commonBase;
  int32_t languageBase;
  int32_t markNode;
};
DM_CONTROLS_LAYOUT dmControlsLayout(int keyboard);

class dmControls final : public dmPageScreen {
 public:
  dmControls();

  int PictureCount() override { return 2; }
  dmPicture* Picture(int i) override { return i == 0 ? &common : &language; }
  const char* PicturePath(int i) override;
  int PageCount() override { return kDmControlsPages; }
  DM_PAGE* Page(int p) override { return &pages[p]; }
  int Available(int) override { return 1; }
  void DrawPage(int p, float dt) override;
  int FirstPage() override { return 0; }
  int32_t Total() override { return kDmControlsPages; }

  dmPictureN<kDmControlsClips> common{1};
  dmPictureN<kDmControlsClips> language{1};
  DM_PAGE pages[kDmControlsPages];
  DM_CONTROLS_LAYOUT layout;
};

void dmControlsOpen();
int dmControlsIsClosed();
void dmControlsEnd();
DM_OPTION_SCREEN_GLOBALS* dmControlsGlobals();
// Preload kind 12.
void dmControlsPreloadOps(DM_PRELOAD_KIND* kind);
