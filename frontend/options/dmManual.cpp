/*
 * Supplies the manual's part of a page screen: which pages exist, which clips and archives they
 * use and how one page is drawn. Turning the pages and the visit itself are left to dmPageScreen
 * and the shared option screen code. Availability is worked out anew from the cleared stages and
 * the region at each call, and count, number and first page are all derived from it.
 */
#include "frontend/options/dmManual.h"

#include "framework/kyInput.h"
#include "shell/gsSysSettings.h"
#include "ui/dmLayout.h"
#include "ui/dmPreload.h"

namespace {

// The first index is the picture set, 0 for the pad and 1 for the keyboard; the second is the
// language.
const char* const kManualLanguages[2][6] = {
    {"DEMO/MANUAL/D_MANUAL_JP.KYB", "DEMO/MANUAL/D_MANUAL_US.KYB", "DEMO/MANUAL/D_MANUAL_FR.KYB",
     "DEMO/MANUAL/D_MANUAL_IT.KYB", "DEMO/MANUAL/D_MANUAL_GE.KYB", "DEMO/MANUAL/D_MANUAL_SP.KYB"},
    {"DEMO/MANUAL/D_MANUAL_JP_1.KYB", "DEMO/MANUAL/D_MANUAL_US_1.KYB", "DEMO/MANUAL/D_MANUAL_FR_1.KYB",
     "DEMO/MANUAL/D_MANUAL_IT_1.KYB", "DEMO/MANUAL/D_MANUAL_GE_1.KYB", "DEMO/MANUAL/D_MANUAL_SP_1.KYB"},
};

// With ownerGate at 0 the shared opening and closing states wait for their visuals alone, whatever
// the owner's active flag says.
const DM_OPTION_SCREEN_DESC kManualDesc = {.preloadSet = 3,
                                           .cursorSize = 279.0f,
                                           .cursorScroll = 1,
                                           .cursorArrow2 = -1,
                                           .cursorArrow1 = 3,
                                           .ownerGate = 0,
                                           .clearOnClose = 0};
const DM_PAGE_BOOK_DESC kManualBook = {.numberNode = 13, .waitOpenPages = 0};

DM_OPTION_SCREEN_GLOBALS gManual{};

dmOptionScreen* manualMake() {
  return new (kDmScreenPriority) dmManual();
}

// The clip bases of page p in both pictures.
int pageBase(int p) {
  // Each page takes four clips in a row. Pages 0 to 23 fill clips 0 to 95, and 4 * 24 would run
  // into clips 96 to 99 of the cursor and the counter, so the last three pages have bases of their
  // own. The highest clip is 128 + 3 = 131, the last of kDmManualClips.
  if (p == 6) return 24;
  if (p == 24) return 128;
  if (p == 25) return 124;
  if (p == 26) return 112;
  return 4 * p;
}

}  // namespace

int dmManualPageAvailable(int p) {
  if (p < 0 || p >= kDmManualPages) return 0;
  if (p == 6) return dmAllSpecialClear();
  if (p == 24) return 0;
  if (p == 26) return gsRegion == 0 ? 1 : 0;
  return 1;
}

// With region code 0 this gives 26 once the special stages are cleared and 25 before; with another
// region it is one less.
int32_t dmManualPageCount() {
  int32_t n = 0;
  for (int p = 0; p < kDmManualPages; ++p) n += dmManualPageAvailable(p);
  return n;
}

// Page 7 is number 7 while page 6 is locked, from 1 plus pages 0 to 5, and becomes number 8 once
// it is open.
int32_t dmManualPageNumber(int p) {
  int32_t n = 1;
  for (int i = 0; i < p && i < kDmManualPages; ++i) n += dmManualPageAvailable(i);
  return n;
}

int dmManualFirstPage() {
  for (int p = 0; p < kDmManualPages; ++p)
    if (dmManualPageAvailable(p)) return p;
  return kDmManualPages;
}

const char* dmManualCommonArchive(int keyboard) {
  return keyboard ? "DEMO/MANUAL/D_MANUAL_1.KYB" : "DEMO/MANUAL/D_MANUAL.KYB";
}

// The flag is reduced to 0 or 1 before it indexes the table, so other nonzero values also mean the
// keyboard.
const char* dmManualLanguageArchive(int keyboard, int language) {
  return dmLanguagePath(kManualLanguages[keyboard ? 1 : 0], language);
}

dmManual::dmManual() : dmPageScreen(kManualDesc, kManualBook) {
  dmClipSetBind(&binding.sets[0], common.Clip(96), language.Clip(96), nullptr, 0);
  dmClipSetBind(&binding.sets[1], common.Clip(97), language.Clip(97), nullptr, 1);
  for (int p = 0; p < kDmManualPages; ++p)
    for (int k = 0; k < 4; ++k) {
      // Sets 1 and 3 of each page are bound with the last argument at 1, sets 0 and 2 with 0.
      const int clip = pageBase(p) + k;
      dmClipSetBind(&pages[p].sets[k], common.Clip(clip), language.Clip(clip), nullptr, k == 1 || k == 3);
    }
  newNumber.common = common.Clip(98);
  newNumber.language = language.Clip(98);
  oldNumber.common = common.Clip(99);
  oldNumber.language = language.Clip(99);
  if (dmMenuCounter* counter = dmMenuCounterGet()) counter->SetSecond(kDmManualPages);
}

// The device is asked only while keyboard is -1, so both pictures come from the same set even if
// the device changes during the load. The language is not held in this way.
const char* dmManual::PicturePath(int i) {
  // Chosen by the first load step; the program and its pictures go together
  // when the kind is released, and the next program chooses again.
  if (keyboard < 0) keyboard = kyInputIsKeyboard() ? 1 : 0;
  return i == 0 ? dmManualCommonArchive(keyboard) : dmManualLanguageArchive(keyboard, gsLanguage);
}

int dmManual::Available(int p) {
  return dmManualPageAvailable(p);
}

int dmManual::FirstPage() {
  return dmManualFirstPage();
}

int32_t dmManual::Total() {
  return dmManualPageCount();
}

void dmManual::DrawPage(int p, float dt) {
  DM_PAGE* pg = &pages[p];
  DM_LAYOUT_LEVEL* level = dmLayoutPushMatrix();
  level->y += 360.0f;
  // A current of -1 means that the page has no set playing, so nothing is drawn, but the level is
  // still popped.
  if (pg->current >= 0) {
    DM_LAYOUT_CLIP* c = pg->sets[pg->current].clip[0];
    if (c && dmClipActive(c)) {
      dmClipAdvance(c, dt);
      // The node times are set before the clip is evaluated so that they count in this frame. Node
      // 14 stands at time 1 once all special stages are cleared and at 0 before.
      dmClipSetNodeTime(c, 73, 0.0f);
      dmClipSetNodeTime(c, 14, dmAllSpecialClear() ? 1.0f : 0.0f);
      dmClipEvaluate(c);
    }
    // The language clip has its own active test, so it plays on even when the common one is
    // missing or inactive.
    DM_LAYOUT_CLIP* l = pg->sets[pg->current].clip[1];
    if (l && dmClipActive(l)) {
      dmClipAdvance(l, dt);
      dmClipSetNodeTime(l, 64, 0.0f);
      dmClipEvaluate(l);
    }
  }
  dmLayoutPopMatrix();
}

void dmManualOpen() {
  // dmOptionScreenOpen would start an existing chain again from its first state, so a running
  // visit is left alone.
  if (gManual.chain) return;
  dmOptionScreenOpen(&gManual, manualMake, dmManualEnd);
}

int dmManualIsClosed() {
  return dmOptionScreenIsClosed(&gManual);
}

void dmManualEnd() {
  dmOptionScreenEnd(&gManual);
}

DM_OPTION_SCREEN_GLOBALS* dmManualGlobals() {
  return &gManual;
}

void dmManualPreloadOps(DM_PRELOAD_KIND* kind) {
  dmOptionScreenPreloadOps<&gManual, manualMake>(kind);
}
