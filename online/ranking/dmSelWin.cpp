/*
 * Runs the stage selection window: a table of 36 records builds the clips, two move tables drive
 * the cursor, and four states lead from opening through input and confirm to closing. OpenWindow
 * sets the flags and texture views first, because the build methods it then calls for each record
 * read them. Update dispatches the state, updates the clips and last steers the markers from the
 * cursor; Draw queues the clips. Closing goes through ResetSlots, which clears the shown and open
 * bits, so IsClosed turns true while the cursor and the cancelled byte stay readable.
 */
#include "online/ranking/dmSelWin.h"

#include "framework/gsSnd.h"
#include "framework/kyPad.h"
#include "game/manager/base/gmGameHooks.h"
#include "online/gmNetProgress.h"
#include "shell/gsSysSettings.h"
#include "ui/dmLayout.h"

namespace {

constexpr int8_t N = kDmSelWinNoMove;
constexpr float kSlotZ = -50.0f;
// Layout adds this to each record's depth: placed slots end at -50 - 100 = -150, the plain ones,
// with depth 0, at -100.
constexpr float kPlaceDepth = -100.0f;

// Rows of the stages, left to right.
constexpr float kStageX[4] = {397.0f, 521.0f, 645.0f, 769.0f};
constexpr float kRowY(int row) { return 348.0f + 32.0f * static_cast<float>(row); }

constexpr DM_SEL_WIN_RECORD plain(int track, uint8_t alternate) {
  return {alternate, 1, {0, 0}, track, &dmSelWin::NodeClip, 0.0f, 0.0f, 0.0f, kDmSelWinRandom};
}
// The position is the zone's first stage; NodeClipTyped turns it into the zone number, so
// header(2, 8) gets clip time 2.
constexpr DM_SEL_WIN_RECORD header(int row, int position) {
  return {0, 0, {0, 0}, 145, &dmSelWin::NodeClipTyped, 480.0f, kRowY(row), kSlotZ, position};
}
constexpr DM_SEL_WIN_RECORD stage(int track, float x, int row, int position) {
  return {0, 0, {0, 0}, track, &dmSelWin::NodeClipEx, x, kRowY(row), kSlotZ, position};
}
constexpr DM_SEL_WIN_RECORD special(int k) {
  return stage(147, 370.0f + 71.0f * static_cast<float>(k), 5, 18 + k);
}

void menuCue(const char* name) { gsSndPlayCue(nullptr, name, 0); }

// Sets a node's time (its children follow); nothing for a missing node.
void setNodeTime(er::script::CLayoutObject* l, uint32_t id, float t) {
  if (!l || !l->Tree()) return;
  DM_LAYOUT_NODE* n = dmLayoutFindNode(l->Tree(), id);
  if (!n) return;
  n->time = t;
  n->flags |= kDmNodeTimeChanged;
  if (n->child) dmLayoutSetTime(n->child, t);
}

void showNode(er::script::CLayoutObject* l, uint32_t id, bool show) {
  if (!l || !l->Tree()) return;
  DM_LAYOUT_NODE* n = dmLayoutFindNode(l->Tree(), id);
  if (!n) return;
  n->flags = show ? n->flags & ~uint32_t{kDmNodeHidden} : n->flags | kDmNodeHidden;
}

}  // namespace

// Record i describes slot i for both OpenWindow and Layout. The rows must add up to 5 plain + 6
// headers + 25 stages = 36.
const DM_SEL_WIN_RECORD dmSelWinRecords[kDmSelWinSlots] = {
    plain(72, 0), plain(74, 0), plain(74, 1), plain(73, 0), plain(73, 1),
    header(0, 0),
    stage(146, kStageX[0], 0, 0), stage(146, kStageX[1], 0, 1), stage(146, kStageX[2], 0, 2), stage(146, kStageX[3], 0, 3),
    header(1, 4),
    stage(146, kStageX[0], 1, 4), stage(146, kStageX[1], 1, 5), stage(146, kStageX[2], 1, 6), stage(146, kStageX[3], 1, 7),
    header(2, 8),
    stage(146, kStageX[0], 2, 8), stage(146, kStageX[1], 2, 9), stage(146, kStageX[2], 2, 10), stage(146, kStageX[3], 2, 11),
    header(3, 12),
    stage(146, kStageX[0], 3, 12), stage(146, kStageX[1], 3, 13), stage(146, kStageX[2], 3, 14), stage(146, kStageX[3], 3, 15),
    header(4, 16),
    stage(146, kStageX[0], 4, 16), stage(146, kStageX[3], 4, 17),
    header(5, 18),
    special(0), special(1), special(2), special(3), special(4), special(5), special(6),
};

// A row's ends lead to each other, and 36 links the top row with the special row: up from 0 is 36,
// up from 36 is 18. Move also searches rows through the left column, so the left links of a row
// must form a closed ring.
const DM_SEL_WIN_MOVES dmSelWinWrapMoves = {
    {3, 36, 1, 4},    {0, 36, 2, 5},    {1, 36, 3, 6},    {2, 36, 0, 7},
    {7, 0, 5, 8},     {4, 1, 6, 9},     {5, 2, 7, 10},    {6, 3, 4, 11},
    {11, 4, 9, 12},   {8, 5, 10, 13},   {9, 6, 11, 14},   {10, 7, 8, 15},
    {15, 8, 13, 16},  {12, 9, 14, 16},  {13, 10, 15, 17}, {14, 11, 12, 17},
    {17, 12, 17, 18}, {16, 15, 16, 24},
    {24, 16, 19, 36}, {18, 16, 20, 36}, {19, 16, 21, 36}, {20, 16, 22, 36},
    {21, 17, 23, 36}, {22, 17, 24, 36}, {23, 17, 18, 36},
    // 25 to 35 are no positions: nothing moves from them.
    {N, N, N, N}, {N, N, N, N}, {N, N, N, N}, {N, N, N, N}, {N, N, N, N}, {N, N, N, N},
    {N, N, N, N}, {N, N, N, N}, {N, N, N, N}, {N, N, N, N}, {N, N, N, N},
    {N, 18, N, 0},
};

// The same grid with its ends cut, so a held key stops at the edge: left from 4 is N here but 7 in
// the wrap table.
const DM_SEL_WIN_MOVES dmSelWinStopMoves = {
    {N, 36, 1, 4},    {0, 36, 2, 5},    {1, 36, 3, 6},    {2, 36, N, 7},
    {N, 0, 5, 8},     {4, 1, 6, 9},     {5, 2, 7, 10},    {6, 3, N, 11},
    {N, 4, 9, 12},    {8, 5, 10, 13},   {9, 6, 11, 14},   {10, 7, N, 15},
    {N, 8, 13, 16},   {12, 9, 14, 16},  {13, 10, 15, 17}, {14, 11, N, 17},
    {N, 12, 17, 18},  {16, 15, N, 24},
    {N, 16, 19, N},   {18, 16, 20, N},  {19, 16, 21, N},  {20, 16, 22, N},
    {21, 17, 23, N},  {22, 17, 24, N},  {23, 17, N, N},
    {N, N, N, N}, {N, N, N, N}, {N, N, N, N}, {N, N, N, N}, {N, N, N, N}, {N, N, N, N},
    {N, N, N, N}, {N, N, N, N}, {N, N, N, N}, {N, N, N, N}, {N, N, N, N},
    {N, N, N, 0},
};

// Position 9 gives row 2, column4 1; position 20 gives row 5, column7 2. 17 takes column 3, the x
// place of its slot. On false, out is left untouched.
bool dmSelWinPlace(int32_t p, DM_SEL_WIN_PLACE* out) {
  if (p >= 0 && p <= 15) {
    *out = {p / 4, p % 4, -1};
  } else if (p == 16 || p == 17) {
    *out = {4, p == 16 ? 0 : 3, -1};
  } else if (p >= 18 && p <= 24) {
    *out = {5, -1, p - 18};
  } else if (p == kDmSelWinRandom) {
    *out = {6, -1, -1};
  } else {
    return false;
  }
  return true;
}

int32_t dmSelWinZoneTab(int32_t p) {
  if (p >= 0 && p <= 15) return p / 4;
  if (p == 16 || p == 17) return 4;
  if (p >= 18 && p <= 24) return 5;
  return p == kDmSelWinRandom ? 6 : -1;
}

dmSelWin::dmSelWin() {
  state.object = this;
  for (DM_TEX_HOLDER& v : views_) dmTexHolderInit(&v);
}

dmSelWin::~dmSelWin() { ResetSlots(); }

void dmSelWin::Release() { ResetSlots(); }

// Does nothing unless the window is shown, so Release, the destructor, StClosing and a reopening
// may all call it, in whatever order.
void dmSelWin::ResetSlots() {
  if (!(flags & kDmSelWinShown)) return;
  flags &= ~kDmSelWinShown;
  for (DM_SEL_WIN_SLOT& s : slots) {
    s.clip.Release();
    s.flags = 0;
  }
  flags &= ~kDmSelWinOpen;
}

bool dmSelWin::IsSelectable(int32_t p) const {
  if (p < 0 || p > 24) return false;
  // Co-op rules: open for the pair; otherwise open in the own record.
  if (flags & kDmSelWinCoopRules) return gmNetProgressIsOpen(0, p) && gmNetProgressIsOpen(1, p);
  return ((gmNetProgress[0].openMask >> p) & 1u) != 0;
}

bool dmSelWin::ZoneSelectable(int32_t p) const {
  if (p < 0 || p > 24) return false;
  int32_t first = 18, last = 24;
  if (p <= 15) {
    first = p / 4 * 4;
    last = first + 3;
  } else if (p <= 17) {
    first = 16;
    last = 17;
  }
  for (int32_t s = first; s <= last; ++s) {
    if (IsSelectable(s)) return true;
  }
  return false;
}

// Follows the table from p until it meets a position that may be chosen. When it runs into N or
// out of steps it returns p, so callers detect a failed move by comparing.
int32_t dmSelWin::Move(int32_t p, int32_t d, bool fresh) const {
  if (p < 0 || p >= kDmSelWinNoMove || d < 0 || d > 3) return p;
  const DM_SEL_WIN_MOVES& table = fresh ? dmSelWinWrapMoves : dmSelWinStopMoves;
  const bool random = (flags & kDmSelWinRandomItem) != 0;
  const bool vertical = d == kDmSelUp || d == kDmSelDown;
  int32_t at = p;
  for (int32_t step = 0; step < kDmSelWinWalkSteps; ++step) {
    const int32_t next = table[at][d];
    if (next >= kDmSelWinNoMove) return p;
    at = next;
    // If the random item is not offered, 36 is just passed through: a fresh up from 0 goes on to
    // 18, while the repeat table ends there.
    if (next == kDmSelWinRandom) {
      if (random) return kDmSelWinRandom;
      continue;
    }
    if (IsSelectable(next)) return next;
    if (!vertical) continue;
    // The target's row, leftwards.
    int32_t q = next;
    for (int32_t k = 0; k < kDmSelWinWalkSteps; ++k) {
      // Uses the wrap table even for a held key, so the whole row is searched: from 5 it tries 4,
      // 7, 6 and 5 again. Seven steps also cover the seven special stages. If none is open, the
      // outer walk goes on from next.
      q = dmSelWinWrapMoves[q][kDmSelLeft];
      if (q >= kDmSelWinNoMove) return p;
      if (q == kDmSelWinRandom) {
        if (random) return kDmSelWinRandom;
        continue;
      }
      if (IsSelectable(q)) return q;
    }
  }
  return p;
}

// Assigns the slot flags instead of adding to them, so NodeClipEx and NodeClipTyped must call it
// before setting their own bits. The clip keeps a pointer into views_.
void dmSelWin::NodeClip(DM_SEL_WIN_SLOT& s, int32_t record) {
  const DM_SEL_WIN_RECORD& r = dmSelWinRecords[record];
  s.clip.file = r.alternate ? altLayout : layout;
  s.clip.holder = r.alternate ? &views_[1] : &views_[0];
  s.clip.clip = r.track;
  s.clip.flags = er::script::kLayoutObjectTrack;
  s.clip.startTime = 0.0f;
  s.flags = r.ownColour ? kDmSelSlotOwnColour : 0u;
  s.clip.Restart();
}

void dmSelWin::NodeClipEx(DM_SEL_WIN_SLOT& s, int32_t record) {
  NodeClip(s, record);
  const DM_SEL_WIN_RECORD& r = dmSelWinRecords[record];
  s.x = r.x;
  s.y = r.y;
  s.z = r.z;
  s.flags |= kDmSelSlotPlaced;
  if (IsSelectable(r.position)) s.flags |= kDmSelSlotEnabled;
}

void dmSelWin::NodeClipTyped(DM_SEL_WIN_SLOT& s, int32_t record) {
  NodeClip(s, record);
  const DM_SEL_WIN_RECORD& r = dmSelWinRecords[record];
  s.x = r.x;
  s.y = r.y;
  s.z = r.z;
  s.flags |= kDmSelSlotPlaced;
  if (ZoneSelectable(r.position)) s.flags |= kDmSelSlotEnabled;
  s.clip.SetTime(static_cast<float>(dmSelWinZoneTab(r.position)));
}

int dmSelWin::OpenWindow() {
  ResetSlots();
  if (flags & kDmSelWinOpen) return 0;
  // Drops all older bits. It must come before the builders run, because IsSelectable reads the
  // co-op bit to decide which slots are enabled.
  flags = kDmSelWinOpen | (randomRequest ? kDmSelWinRandomItem : 0u) | (coopRequest ? kDmSelWinCoopRules : 0u);
  // A negative initial position is no position either.
  cursor = initial >= 0 && initial <= kDmSelWinRandom ? static_cast<uint32_t>(initial) : 0u;
  cancelled = 0;
  for (int32_t i = 0; i < 2; ++i) {
    QX_TEXLIST* list = i == 0 ? texList : altTexList;
    dmTexHolderInit(&views_[i]);
    views_[i].list.texList = list;
    views_[i].list.job = -1;
    // A given list counts as loaded at once, with no load job behind it.
    if (list) views_[i].state = kDmTexLoaded;
  }
  for (int32_t i = 0; i < kDmSelWinSlots; ++i) (this->*dmSelWinRecords[i].build)(slots[i], i);
  state.Set(&dmSelWin::StOpening);
  menuCue("Window");
  flags |= kDmSelWinShown;
  return 1;
}

void dmSelWin::Layout() {
  for (int32_t i = 0; i < kDmSelWinSlots; ++i) {
    DM_SEL_WIN_SLOT& s = slots[i];
    const DM_SEL_WIN_RECORD& r = dmSelWinRecords[i];
    s.x = r.x;
    s.y = r.y;
    s.z = r.z + kPlaceDepth;
  }
}

// Keeps the settings' pointers without copying what they point to, so the owner must keep the
// layouts and lists alive while the window uses them.
void dmSelWin::Open(const GM_SEL_WIN_SETTINGS& settings) {
  layout = static_cast<const DM_LAYOUT_FILE*>(settings.layout);
  texList = static_cast<QX_TEXLIST*>(const_cast<void*>(settings.texList));
  altLayout = static_cast<const DM_LAYOUT_FILE*>(settings.langLayout);
  altTexList = static_cast<QX_TEXLIST*>(const_cast<void*>(settings.langTexList));
  randomRequest = settings.flag0;
  coopRequest = settings.flag1;
  initial = kDmSelWinRandom;
  if (!OpenWindow()) return;
  // Added after OpenWindow, which would otherwise wipe the bit.
  flags |= settings.flagWord & kDmSelWinOwnerSubmits;
  Layout();
}

// Input starts once state.frame has reached 20, as 20 + 1 meets the 21 opening frames.
void dmSelWin::StOpening() {
  if (state.frame + 1 >= kDmSelWinOpeningFrames) state.Set(&dmSelWin::StInput);
}

// Decide is tested before cancel and wins if both are pressed in one frame. With no valid main pad
// the window simply stays open.
void dmSelWin::StInput() {
  const int32_t main = gsMainPadIndex;
  if (main < 0 || main >= kKyPadCount) return;
  const KY_PAD& pad = kyPads[main];
  if (pad.pressed & gsButtonDecide) {
    menuCue("Ok");
    cancelled = 0;
    state.Set(&dmSelWin::StConfirm);
    return;
  }
  if (pad.pressed & gsButtonCancel) {
    menuCue("Cancel");
    // Selected then reports the starting position, not the place the cursor had moved to.
    cursor = static_cast<uint32_t>(initial);
    cancelled = 1;
    state.Set(&dmSelWin::StConfirm);
    return;
  }
  const uint32_t before = cursor;
  auto p = static_cast<int32_t>(cursor);
  // A direction that is also in pressed may wrap; one that is only in repeat stops at the edge. A
  // vertical and a horizontal step can both happen in one frame, the second starting where the
  // first ended.
  const auto walk = [&](uint16_t bit, int32_t d) { p = Move(p, d, (pad.pressed & bit) != 0); };
  if (pad.repeat & kKyPadUp) {
    walk(kKyPadUp, kDmSelUp);
  } else if (pad.repeat & kKyPadDown) {
    walk(kKyPadDown, kDmSelDown);
  }
  if (pad.repeat & kKyPadLeft) {
    walk(kKyPadLeft, kDmSelLeft);
  } else if (pad.repeat & kKyPadRight) {
    walk(kKyPadRight, kDmSelRight);
  }
  cursor = static_cast<uint32_t>(p);
  if (cursor != before) menuCue("Cursol");
}

void dmSelWin::StConfirm() {
  if (state.frame >= 1) state.Set(&dmSelWin::StClosing);
}

void dmSelWin::StClosing() {
  if (state.frame == 1) ResetSlots();
}

// Dispatching the state first lets a cursor move reach MarkCursor in the same call.
void dmSelWin::Update() {
  if (!(flags & kDmSelWinShown) || (flags & kDmSelWinNoUpdate)) return;
  dmStateDispatch(&state);
  if (mainLayout) mainLayout->Update();
  const uint32_t colour = mainLayout ? mainLayout->NodeColor(71) : 0xFFFFFFFFu;
  for (DM_SEL_WIN_SLOT& s : slots) {
    if (!(s.flags & kDmSelSlotOwnColour) || !s.clip.IsReady()) s.colour = colour;
    if (!s.clip.IsReady()) continue;
    s.clip.offsetX = s.x;
    s.clip.offsetY = s.y;
    s.clip.offsetZ = s.z;
    if (!(s.flags & kDmSelSlotOwnColour)) s.clip.mulColour = s.colour;
    s.clip.Update();
  }
  if (cursorLayout) cursorLayout->Evaluate();
  if (mainLayout) mainLayout->Evaluate();
  MarkCursor();
}

// A position without a place, such as 30, leaves the row and column markers as they were, but all
// seven tabs still go to time 1.
void dmSelWin::MarkCursor() {
  const bool random = (flags & kDmSelWinRandomItem) != 0;
  const float offered = random ? 0.0f : 1.0f;
  setNodeTime(cursorLayout, 589, offered);
  setNodeTime(cursorLayout, 598, offered);
  showNode(cursorLayout, 590, random);
  showNode(mainLayout, 590, random);
  const auto p = static_cast<int32_t>(cursor);
  DM_SEL_WIN_PLACE place{};
  if ((p <= 24 || p == kDmSelWinRandom) && dmSelWinPlace(p, &place)) {
    setNodeTime(cursorLayout, 601, static_cast<float>(place.row));
    showNode(cursorLayout, 603, place.column4 >= 0);
    if (place.column4 >= 0) setNodeTime(cursorLayout, 603, static_cast<float>(place.column4));
    showNode(cursorLayout, 605, place.column7 >= 0);
    if (place.column7 >= 0) setNodeTime(cursorLayout, 605, static_cast<float>(place.column7));
    // Of the places dmSelWinPlace gives, only the random item's has neither column.
    showNode(cursorLayout, 607, place.column4 < 0 && place.column7 < 0);
  }
  const int32_t tab = dmSelWinZoneTab(p);
  for (int32_t t = 0; t < 7; ++t) setNodeTime(mainLayout, kDmSelWinTabNodes[t], t == tab ? 0.0f : 1.0f);
}

// If the owner submits, the clips join the list as it stands. Otherwise the window empties the
// shared list before and after, so nothing from elsewhere is drawn with it and nothing is left
// over.
void dmSelWin::Draw() {
  if (!(flags & kDmSelWinShown) || (flags & kDmSelWinNoDraw)) return;
  const bool own = (flags & kDmSelWinOwnerSubmits) == 0;
  if (own) dmLayoutDrawCount = 0;
  for (DM_SEL_WIN_SLOT& s : slots) s.clip.Draw();
  if (own) {
    dmLayoutSortDrawList();
    dmLayoutSubmit();
    dmLayoutDrawCount = 0;
  }
}

void aoSelWinGameHooksFill(GM_GAME_HOOKS* h) {
  h->selWinNew = []() -> gm::CResultSelWin* { return new dmSelWin(); };
}
