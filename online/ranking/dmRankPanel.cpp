/*
 * Tracks in three states what the ranking has pushed on the menu kit's panel stack, and wraps the
 * kit's arrows, scroll, pager and frame. Build fills the bindings and pushes the first set, a
 * ShowMode call pushes a second over it, and Back or CloseDone lowers the state once the stack
 * rests. The stack is given slots that live inside the panel object, so deletion takes them off it
 * first. The functions that report rest or completion do not block; callers poll them until they
 * return 1.
 */
#include "online/ranking/dmRankPanel.h"

#include "frontend/boot/dmTitleSound.h"
#include "framework/kyMalloc.h"
#include "ui/dmMenuInput.h"
#include "ui/dmTexHolder.h"

namespace {

dmRankPanel* gRankPanel = nullptr;

// One line per set, in the order enter, leave, back, forward. The first set has all four; the mode
// sets have only enter and leave (39 and 42, or 40 and 43), and their zeros mean no animation.
constexpr int32_t kSetNodes[3][kDmRankBindRows] = {{38, 41, 44, 45}, {39, 42, 0, 0}, {40, 43, 0, 0}};

// Hands set s to the highlight: its four rows become the slot's enter,
// leave, back and forward animations.
void handOver(dmRankPanel* p, int s) {
  dmMenuPanel& slot = p->slots[s];
  for (int r = 0; r < kDmRankBindRows; ++r) {
    DM_RANK_BIND* row = p->sets[s].GetRow(r);
    DM_LAYOUT_CLIP* c[kDmRankBindColumns] = {};
    for (int k = 0; k < kDmRankBindColumns; ++k) {
      // A column whose clip is not active is bound as null, such as one that Fill left without a
      // file.
      if (row[k].enabled && dmClipActive(&row[k].clip)) c[k] = &row[k].clip;
    }
    dmClipSetBind(&slot.sets[r], c[0], c[1], c[2], 0);
  }
  dmMenuPanelStackGet()->Push(&slot);
}

bool highlightRests() { return dmMenuPanelStackGet()->IsIdle() != 0; }

}  // namespace

dmRankBindSet::dmRankBindSet() {
  for (auto& row : entries) {
    for (DM_RANK_BIND& e : row) dmClipInit(&e.clip);
  }
}

DM_RANK_BIND* dmRankBindSet::GetRow(int32_t r) {
  if (r < 0 || r >= kDmRankBindRows) r = 0;
  for (DM_RANK_BIND& e : entries[r]) e.changed = 0;
  return entries[r];
}

void dmRankBindSet::Fill(const DM_LAYOUT_FILE* const (&layouts)[kDmRankBindColumns],
                         DM_TEX_HOLDER* const (&texLists)[kDmRankBindColumns],
                         const int32_t (&nodes)[kDmRankBindRows]) {
  for (int r = 0; r < kDmRankBindRows; ++r) {
    for (int k = 0; k < kDmRankBindColumns; ++k) {
      DM_RANK_BIND& e = entries[r][k];
      e.layout = layouts[k];
      e.node = nodes[r];
      e.texList = texLists[k];
      e.changed = 1;
      // Set for empty columns too, so enabled alone does not mean there is something to play;
      // handOver also tests the clip.
      e.enabled = 1;
      dmClipInit(&e.clip);
      // Node 0 is no animation: the row stays empty in that column.
      if (!e.layout || e.node == 0) continue;
      e.clip.file = e.layout;
      e.clip.index = e.node;
      e.clip.object = 0;
      // The texture list is read once, here, so the holders have to be loaded before the panel is
      // built. A null holder leaves the clip without textures.
      e.clip.texList = e.texList ? e.texList->list.texList : nullptr;
    }
  }
}

dmRankPanel* dmRankPanelFind() { return gRankPanel; }

dmRankPanel* dmRankPanelGet() {
  if (!gRankPanel) gRankPanel = new dmRankPanel();
  return gRankPanel;
}

void dmRankPanelDelete() {
  if (!gRankPanel) return;
  // The highlight may still hold the panel's slots: they leave it at once
  // (emptied, so their leave animation is over) before the memory goes.
  for (dmMenuPanel& s : gRankPanel->slots) {
    for (DM_CLIP_SET& set : s.sets) dmClipSetInit(&set);
  }
  dmMenuPanelStack* stack = dmMenuPanelStackGet();
  auto ours = [](const dmMenuPanel* q) {
    for (const dmMenuPanel& s : gRankPanel->slots) {
      if (q == &s) return true;
    }
    return false;
  };
  // Only slots of this panel are popped, from the top down; the loop stops at the first panel that
  // belongs to someone else.
  while (stack->Count() > 0 && ours(stack->Panel(stack->Count() - 1))) {
    stack->Pop();
    stack->Update();
  }
  for (auto& set : gRankPanel->sets) {
    for (auto& row : set.entries) {
      for (DM_RANK_BIND& e : row) {
        if (e.clip.instance) dmClipStop(&e.clip);
      }
    }
  }
  delete gRankPanel;
  gRankPanel = nullptr;
}

void dmRankPanelBuild(const DM_LAYOUT_FILE* const (&layouts)[kDmRankBindColumns],
                      DM_TEX_HOLDER* const (&texLists)[kDmRankBindColumns]) {
  dmRankPanel* p = dmRankPanelGet();
  // A second build would refill clips the highlight is using and push the slot twice.
  if (p->state != dmRankPanel::kNotBuilt) return;
  for (int s = 0; s < 3; ++s) p->sets[s].Fill(layouts, texLists, kSetNodes[s]);
  handOver(p, 0);
  p->state = dmRankPanel::kFirstSet;
}

int dmRankPanelIsReady() {
  const dmRankPanel* p = dmRankPanelGet();
  // An unbuilt panel counts as ready, so nobody waits for an animation that was never started.
  return p->state == dmRankPanel::kNotBuilt || highlightRests() ? 1 : 0;
}

void dmRankPanelClose() {
  if (dmRankPanelGet()->state != dmRankPanel::kNotBuilt) dmMenuPanelStackGet()->Pop();
}

// Finishes what dmRankPanelClose began, one level at a time. From kModeSet, the first call that
// finds the stack at rest drops to kFirstSet, pops again and returns 0; a later one at rest sets
// kNotBuilt and returns 1. From kFirstSet one rest is enough. Ending in kNotBuilt lets the next
// dmRankPanelBuild work.
int dmRankPanelCloseDone() {
  dmRankPanel* p = dmRankPanelGet();
  if (p->state == dmRankPanel::kNotBuilt) return 1;
  if (!highlightRests()) return 0;
  if (p->state == dmRankPanel::kFirstSet) {
    p->state = dmRankPanel::kNotBuilt;
    return 1;
  }
  p->state = dmRankPanel::kFirstSet;
  dmMenuPanelStackGet()->Pop();
  return 0;
}

void dmRankPanelShowMode0() {
  dmRankPanel* p = dmRankPanelGet();
  // A mode set goes only on top of the first set; in the other states the call does nothing, so a
  // repeated call cannot push twice.
  if (p->state != dmRankPanel::kFirstSet) return;
  handOver(p, 1);
  p->state = dmRankPanel::kModeSet;
}

void dmRankPanelShowMode1() {
  dmRankPanel* p = dmRankPanelGet();
  if (p->state != dmRankPanel::kFirstSet) return;
  handOver(p, 2);
  p->state = dmRankPanel::kModeSet;
}

// Pops nothing itself: the caller pops the mode set first, as the mode select's StepStart does,
// and then polls this until the stack rests. Below kModeSet there is nothing to wait for.
int dmRankPanelBack() {
  dmRankPanel* p = dmRankPanelGet();
  if (p->state < dmRankPanel::kModeSet) return 1;
  if (!highlightRests()) return 0;
  p->state = dmRankPanel::kFirstSet;
  return 1;
}

// --- the kit parts -------------------------------------------------------------

namespace {
// Both sides are reduced to true or false, so any nonzero value of shown means shown.
bool glyphRests(dmMenuGlyph* g, int shown) { return g->IsDone() && (g->IsIn() != 0) == (shown != 0); }
}  // namespace

void dmRankArrow1Show(int32_t pose) {
  dmMenuGlyph* g = dmMenuArrow1Get();
  g->glyphType = pose;
  g->Play0();
}

void dmRankArrow1Hide(int32_t pose) {
  dmMenuGlyph* g = dmMenuArrow1Get();
  // The pose is stored even when no animation is started, because dmRankArrow1Rests compares it: a
  // wait for pose 4 would not end while the glyph still had pose 0.
  g->glyphType = pose;
  if (g->CurrentPair() != -1 && g->CurrentPair() != 1) g->Play1();
}

void dmRankArrow2Show() {
  dmMenuGlyph* g = dmMenuArrow2Get();
  g->glyphType = 3;
  g->Play0();
}

void dmRankArrow2Hide() {
  dmMenuGlyph* g = dmMenuArrow2Get();
  g->glyphType = 3;
  if (g->CurrentPair() != -1 && g->CurrentPair() != 1) g->Play1();
}

int dmRankArrow1Rests(int32_t pose, int shown) {
  dmMenuGlyph* g = dmMenuArrow1Get();
  return g->glyphType == pose && glyphRests(g, shown) ? 1 : 0;
}

int dmRankArrow2Rests(int shown) {
  dmMenuGlyph* g = dmMenuArrow2Get();
  return g->glyphType == 3 && glyphRests(g, shown) ? 1 : 0;
}

void dmRankScrollShow(int shown) {
  dmMenuGlyph* g = dmMenuScrollGet();
  if (shown) {
    // Show starts nothing in pairs 0 and 2, hide nothing in pairs -1 and 1, so a request for the
    // state the glyph already has does not restart its animation.
    if (!(g->CurrentPair() == 0 || g->CurrentPair() == 2)) g->Play0();
  } else if (g->CurrentPair() != -1 && g->CurrentPair() != 1) {
    g->Play1();
  }
}

int dmRankScrollRests(int shown) { return glyphRests(dmMenuScrollGet(), shown) ? 1 : 0; }

void dmRankPagerSet(int32_t page, int32_t timeBoard) {
  dmMenuPager* p = dmMenuPagerGet();
  p->SetMode(page);
  p->SetStyle(timeBoard);
}

void dmRankPagerShow(int shown) {
  dmMenuPager* p = dmMenuPagerGet();
  if (shown) {
    if (!(p->CurrentPair() == 0 || p->CurrentPair() == 2)) p->Play0();
  } else if (p->CurrentPair() != -1 && p->CurrentPair() != 1) {
    p->Play1();
  }
}

int dmRankPagerRests(int shown) {
  dmMenuPager* p = dmMenuPagerGet();
  return p->IsDone() && (p->IsIn() != 0) == (shown != 0) ? 1 : 0;
}

void dmRankFrameMove(float a, float b) { dmMenuFrameGet()->MoveTo(a, b); }
int dmRankFrameRests() { return dmMenuFrameGet()->IsArrived(); }

void dmRankCursorCue() { dmTitleSoundPlay("Cursol"); }
