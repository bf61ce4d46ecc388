// The heading panels of the act-clear result screen: the act title and the
// special-stage title, with the rules that pick their clips.
#include "game/manager/demos/gmClearDemoPanel.h"
#include "game/manager/screens/gmResultRecord.h"
#include "game/manager/base/gmGameGlobals.h"
#include "shell/gsSysSettings.h"
#include "ui/dmLayout.h"

namespace gm::clear_demo {

namespace {

using er::script::CLayoutObject;
using er::script::kLayoutPaused;

// Italian and German take the alternative heading clips.
bool altLanguage() { return gsLanguage == kGsLangItalian || gsLanguage == kGsLangGerman; }

bool bossStage(int32_t s) { return s == 3 || s == 7 || s == 11 || s == 15; }

int32_t titleClip2(const GM_DEMO_ROW&) { return altLanguage() ? 4 : 2; }
int32_t titleClip3(const GM_DEMO_ROW&) { return altLanguage() ? 5 : 3; }
int32_t titleHeading(const GM_DEMO_ROW&) {
  if (bossStage(gmStageNo)) return 5;
  if (gmStageNo == 17) return 6;
  return altLanguage() ? 7 : 4;
}
int32_t titleActNumber(const GM_DEMO_ROW&) {
  const int32_t base = altLanguage() ? 11 : 8;
  const int32_t s = gmStageNo;
  if (bossStage(s) || s == 17) return -1;
  if (s >= 0 && s <= 16) return base + s % 4;
  return base;
}

constexpr GM_DEMO_ROW kTitleRows[6] = {
    {6, 0, 1, 0, nullptr},       {8, 0, 1, 1, nullptr},        {6, -1, 0, 0, titleClip2},
    {6, -1, 0, 0, titleClip3},   {8, -1, 0, 1, titleHeading},  {6, -1, 0, 0, titleActNumber},
};

// The special-stage index of the stage (0 to 6), -1 outside special stages.
int32_t specialIndex() {
  const int32_t k = gmStageNo - 18;
  return k >= 0 && k <= 6 ? k : -1;
}
bool won() { return specialIndex() >= 0 && gmResultSpecialWon(); }

// The row's clip when this is a first win in order, else none.
int32_t specialFirstWin(const GM_DEMO_ROW& row) {
  return won() && specialIndex() == gmResultSpecialClearCount() ? row.clip : -1;
}
// Two clips in one word: the low half when won, else the high half; 0xFFFF
// is none.
int32_t specialOutcome(const GM_DEMO_ROW& row) {
  const uint32_t word = static_cast<uint32_t>(row.clip);
  const uint32_t clip = won() ? (word & 0xFFFF) : (word >> 16);
  return clip == 0xFFFF ? -1 : static_cast<int32_t>(clip);
}
int32_t specialNumber(const GM_DEMO_ROW&) { return specialIndex() < 0 ? -1 : 45 + specialIndex(); }
// Row k: special stage k's mark, cleared or this one's outcome.
int32_t specialMark(const GM_DEMO_ROW& row) {
  const int32_t k = row.clip;
  if (gmResultSpecialCleared(k)) return 55 + k;
  if (specialIndex() == k) return won() ? 55 + k : 170 + k;
  return -1;
}
// Row k: the new mark of a first win of special stage k.
int32_t specialNewMark(const GM_DEMO_ROW& row) {
  const int32_t k = row.clip;
  return specialIndex() == k && won() && !gmResultSpecialCleared(k) ? 184 + k : -1;
}

constexpr int32_t kOutcomeClips = (36 << 16) | 7;

constexpr GM_DEMO_ROW kSpecialRows[21] = {
    {6, 6, 1, 0, specialFirstWin},
    {8, 6, 1, 1, specialFirstWin},
    {6, kOutcomeClips, 1, 0, specialOutcome},
    {6, -1, 0, 0, specialNumber},
    {8, kOutcomeClips, 1, 1, specialOutcome},
    {6, 8, 1, 0, specialFirstWin},
    {8, 8, 1, 1, specialFirstWin},
    {6, 0, 0, 0, specialMark},
    {6, 1, 0, 0, specialMark},
    {6, 2, 0, 0, specialMark},
    {6, 3, 0, 0, specialMark},
    {6, 4, 0, 0, specialMark},
    {6, 5, 0, 0, specialMark},
    {6, 6, 0, 0, specialMark},
    {6, 0, 0, 0, specialNewMark},
    {6, 1, 0, 0, specialNewMark},
    {6, 2, 0, 0, specialNewMark},
    {6, 3, 0, 0, specialNewMark},
    {6, 4, 0, 0, specialNewMark},
    {6, 5, 0, 0, specialNewMark},
    {6, 6, 0, 0, specialNewMark},
};

// The node of the outcome layouts whose subtree the outcome clips leave out.
constexpr uint32_t kOutcomeSkippedNode = 51;

}  // namespace

// --- the act title --------------------------------------------------------------

void CTitlePanel::OnBuild() { BuildRows(kTitleRows, nullptr); }

void CTitlePanel::OnSettled() {
  ShowRange(0, 5);
  SetState(PanelState(&CTitlePanel::StPlay));
}

void CTitlePanel::StPlay() {
  if (LayoutsDone(0, 5)) Finish();
}

void CTitlePanel::UpdateLayouts() {
  // The act number and the heading follow layout 3's animation: it is
  // evaluated first without advancing, and its root placed under 4 and 5.
  CLayoutObject& lead = PanelLayout(3);
  if (lead.IsReady()) {
    const uint32_t kept = lead.flags;
    lead.flags |= kLayoutPaused;
    lead.Update();
    lead.flags = kept;
  }
  for (int32_t i = 0; i < 6; ++i) {
    CLayoutObject& l = PanelLayout(i);
    if (i == 4 || i == 5) {
      const er::script::LAYOUT_POINT p = lead.RootPosition();
      l.offsetX = p.x;
      l.offsetY = p.y;
      l.offsetZ = p.z;
    }
    l.Update();
  }
}

// --- the special-stage title -------------------------------------------------------

void CSpecialTitlePanel::OnBuild() {
  BuildRows(kSpecialRows, nullptr);
  for (int32_t i : {2, 4}) {
    CLayoutObject& l = PanelLayout(i);
    if (!l.IsReady()) continue;
    if (DM_LAYOUT_NODE* n = dmLayoutFindNode(l.Tree(), kOutcomeSkippedNode)) n->flags |= kDmNodeSkipped;
  }
}

void CSpecialTitlePanel::OnSettled() {
  ShowRange(0, 13);
  SetState(PanelState(&CSpecialTitlePanel::StPlay));
}

void CSpecialTitlePanel::StPlay() {
  for (int32_t i = 0; i < PanelLayoutCount(); ++i) {
    if (!LayoutHidden(i) && !LayoutDone(i)) return;
  }
  ShowRange(14, 20);
  Finish();
}

}  // namespace gm::clear_demo
