/*
 * Builds the controls screen, a paged option screen whose pages pair a clip of a common picture
 * with one of the current language's picture. The constructor picks the page slots by input device
 * and binds them; DrawPage then sets the marks, advances and draws the current set of one page.
 * Opening, the closed test, ending and preloading share one static record, and opening and
 * preloading use the same maker function.
 */
#include "frontend/options/dmControls.h"

#include "framework/kyInput.h"
#include "framework/kyPad.h"
#include "shell/gsSysSettings.h"
#include "shell/gsUser.h"
#include "ui/dmLayout.h"
#include "ui/dmPreload.h"

namespace {

const char* const kControlsLanguages[6] = {
    "DEMO/CONTROLS/D_CONTROLS_JP.KYB", "DEMO/CONTROLS/D_CONTROLS_US.KYB", "DEMO/CONTROLS/D_CONTROLS_FR.KYB",
    "DEMO/CONTROLS/D_CONTROLS_IT.KYB", "DEMO/CONTROLS/D_CONTROLS_GE.KYB", "DEMO/CONTROLS/D_CONTROLS_SP.KYB",
};

const DM_OPTION_SCREEN_DESC kControlsDesc = {.preloadSet = 6,
                                             .cursorSize = 279.0f,
                                             .cursorScroll = 1,
                                             .cursorArrow2 = -1,
                                             .cursorArrow1 = 3,
                                             .ownerGate = 0,
                                             .clearOnClose = 1};
const DM_PAGE_BOOK_DESC kControlsBook = {.numberNode = 31, .waitOpenPages = 1};

// The stage whose opening shows the page's mark.
constexpr int kMarkStage = 28;

DM_OPTION_SCREEN_GLOBALS gControls{};

dmOptionScreen* controlsMake() {
  return new (kDmScreenPriority) dmControls();
}

}  // namespace

const char* dmControlsLanguageArchive(int language) {
  return dmLanguagePath(kControlsLanguages, language);
}

// The two devices swap the slot bases 8 and 20 between the pictures, and the mark is node 28 with
// a keyboard, else 27.
DM_CONTROLS_LAYOUT dmControlsLayout(int keyboard) {
  return keyboard ? DM_CONTROLS_LAYOUT{8, 20, 28} : DM_CONTROLS_LAYOUT{20, 8, 27};
}

// The device is read once, when the screen is made, and the page bindings below rest on that
// choice.
dmControls::dmControls() : dmPageScreen(kControlsDesc, kControlsBook), layout(dmControlsLayout(kyInputIsKeyboard())) {
  // Slots 16 to 19 serve both devices; only the page slots depend on the layout.
  dmClipSetBind(&binding.sets[0], common.Clip(16), language.Clip(16), nullptr, 0);
  dmClipSetBind(&binding.sets[1], common.Clip(17), language.Clip(17), nullptr, 1);
  // Each page takes four slots in a row from its base: with a base of 8, set 2 of page 0 is slot
  // 10, and page 1 would start at slot 12.
  for (int p = 0; p < kDmControlsPages; ++p)
    for (int k = 0; k < 4; ++k)
      dmClipSetBind(&pages[p].sets[k], common.Clip(4 * p + layout.commonBase + k),
                    language.Clip(4 * p + layout.languageBase + k), nullptr, 0);
  newNumber.common = common.Clip(18);
  newNumber.language = language.Clip(18);
  oldNumber.common = common.Clip(19);
  oldNumber.language = language.Clip(19);
}

// Picture 0 is the common one; any other index gives the archive of the language set at the time
// of the call.
const char* dmControls::PicturePath(int i) {
  return i == 0 ? kDmControlsCommonArchive : dmControlsLanguageArchive(gsLanguage);
}

void dmControls::DrawPage(int p, float dt) {
  DM_PAGE* pg = &pages[p];
  if (pg->current < 0) return;
  DM_LAYOUT_CLIP* c = pg->sets[pg->current].clip[0];
  DM_LAYOUT_CLIP* l = pg->sets[pg->current].clip[1];
  const int allSpecial = dmAllSpecialClear();
  // The marks: node 18 and what lies below it wait for the special stages;
  // the mark node for stage 28.
  for (DM_LAYOUT_CLIP* clip : {c, l})
    if (clip && dmClipActive(clip)) dmClipHideGroup(clip, allSpecial ? 0 : 1);
  if (l && dmClipActive(l)) {
    // Nodes 26 and 27 get the same value first because 27 can itself be the mark node; the mark's
    // own call must come last so that its value stands.
    dmClipShowNode(l, 26, 1);
    dmClipShowNode(l, 27, 1);
    dmClipShowNode(l, static_cast<uint32_t>(layout.markNode), gsUserIsStageOpen(kMarkStage, gsMainPadIndex) ? 0 : 1);
  }
  DM_LAYOUT_LEVEL* level = dmLayoutPushMatrix();
  // The offset holds only up to the matching pop, so a return in between would leave it on the
  // matrix stack for later drawing.
  level->y += 360.0f;
  if (c && dmClipActive(c)) dmClipAdvance(c, dt);
  if (l && dmClipActive(l)) {
    dmClipAdvance(l, dt);
    // The mark's time follows the special stages, not the playing time: it is picked after the
    // advance, and the clip is then evaluated so that the pick takes effect in this frame.
    dmClipSetNodeTime(l, static_cast<uint32_t>(layout.markNode), allSpecial ? 1.0f : 0.0f);
    dmClipEvaluate(l);
  }
  dmLayoutPopMatrix();
}

void dmControlsOpen() {
  dmOptionScreenOpen(&gControls, controlsMake, dmControlsEnd);
}

int dmControlsIsClosed() {
  return dmOptionScreenIsClosed(&gControls);
}

void dmControlsEnd() {
  dmOptionScreenEnd(&gControls);
}

DM_OPTION_SCREEN_GLOBALS* dmControlsGlobals() {
  return &gControls;
}

void dmControlsPreloadOps(DM_PRELOAD_KIND* kind) {
  // The record and the maker are template arguments, so both must be known at compile time.
  dmOptionScreenPreloadOps<&gControls, controlsMake>(kind);
}
