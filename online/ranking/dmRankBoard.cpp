/*
 * Shows the ranking board and keeps its rows, header and cursor in step with the data. A page turn
 * or a change of list goes round one loop: Transition plays the old rows out, StepRefresh starts
 * the fetcher and waits for it, Animate plays the new rows in, and StepMain takes input again. The
 * fetcher is a task of its own that copies the results of dmRankSys into a fixed array, and the
 * board draws from that copy. The chosen stage, mode, kind and score switch live in the shared
 * dmRankSelect, while the view, page and cursor belong to the board.
 */
#include "online/ranking/dmRankBoard.h"

#include <algorithm>
#include <cstring>

#include "framework/kyInput.h"
#include "frontend/boot/dmTitleSound.h"
#include "framework/kyMalloc.h"
#include "framework/kyRender.h"
#include "online/net/aoContext.h"
#include "online/ranking/dmRankPanel.h"
#include "online/ranking/dmRankSys.h"
#include "platform/online/plOnlineApi.h"
#include "shell/gsSysSettings.h"
#include "ui/dmLayout.h"

namespace {

dmRankBoard* gBoard = nullptr;

enum { kBoardMain = 0, kBoardLanguage = 1, kBoardFont = 2 };

const char* boardPath(int n) {
  // The buffer is shared by all calls, so a language path holds only until the next one is built.
  static char language[64];
  switch (n) {
    case kBoardMain:
      return "DEMO/RANKMENU/D_RANK03.KYB";
    case kBoardLanguage:
      return dmRankLanguagePath("DEMO/RANKMENU/D_RANK03", language);
    default:
      return "DEMO/USER_FONT/D_USER_FONT.KYB";
  }
}

constexpr uint16_t kBoardY = 0x8000;
constexpr uint16_t kBoardX = 0x4000;
constexpr uint16_t kBoardLb = 0x100;
constexpr uint16_t kBoardRb = 0x200;
constexpr uint16_t kBoardBack = 0x20;
constexpr uint16_t kBoardUp = 0x1, kBoardDown = 0x2, kBoardLeft = 0x4, kBoardRight = 0x8;
constexpr int32_t kBoardPageMax = 999999;
constexpr int32_t kBoardWaitTrack = 84;

// Transition tracks by type: even rows (and their highlight), odd rows, the
// highlights, the flagged row unselected and selected.
struct BoardRowTracks {
  int32_t even, odd, evenHighlight, oddHighlight, flagged, flaggedSelected;
};
// The type is the index. Type 2 is the resting state of StepMain, 7 to 10 play before a fetch and
// 3 to 6 after it, paired as 7 with 3, 8 with 4, 9 with 5 and 10 with 6. A track of -1 leaves the
// instance empty.
constexpr BoardRowTracks kBoardTracks[11] = {
    {-1, -1, -1, -1, -1, -1},  // 0 unused
    {-1, -1, -1, -1, -1, -1},  // 1 closing: no rows
    {7, 19, 6, 18, 43, 42},    {10, 22, 10, 22, 46, 46}, {12, 24, 12, 24, 48, 48}, {16, 28, 16, 28, 52, 52},
    {14, 26, 14, 26, 50, 50},  {11, 23, 11, 23, 47, 47}, {9, 21, 9, 21, 45, 45},   {13, 25, 13, 25, 49, 49},
    {15, 27, 15, 27, 51, 51},
};

bool rankSysUsable() { return dmRankSysIsUsable() != 0; }
// A missing dmRankSys counts as not busy, so the fetch steps test for it before they ask this.
bool rankSysBusy() {
  const dmRankSys* s = dmRankSysGet();
  return s && (s->state == dmRankSys::kSending || s->state == dmRankSys::kSaving || s->state == dmRankSys::kFetching);
}

// The header's nodes (track ids of the board's main and language layouts).
constexpr uint32_t kHeaderTabs[3] = {20, 21, 22};
constexpr uint32_t kHeaderMarks[3] = {23, 24, 25};
constexpr uint32_t kHeaderIndicator[2] = {30, 31};
constexpr uint32_t kHeaderPrompts[2] = {32, 33};
constexpr uint32_t kHeaderKind = 34;
constexpr uint32_t kHeaderKindCounter = 35;
constexpr uint32_t kHeaderUp = 36;
constexpr uint32_t kHeaderDown = 37;
constexpr uint32_t kPlateZone = 60;
constexpr uint32_t kPlateAct = 61;
constexpr uint32_t kToggleScore = 65;
constexpr uint32_t kToggleTime = 67;

// For these stages StepMain ignores the kind button.
bool boardSpecial(uint32_t stage) { return stage >= 18 && stage <= 24; }

}  // namespace

void dmRankRowInit(DM_RANK_FETCH_ROW* row) { *row = DM_RANK_FETCH_ROW{}; }

// Turns the selection into fixed node times. The chosen tab is held at 1.5 and the others at 0.5.
// The kind depends on the mode as well: selector 2 gives 2.5 in mode 0 but 4.5 in any other, while
// selector 1 gives 1.5 in both.
DM_RANK_HEADER dmRankBoardHeaderTimes(int32_t view, uint32_t scoreFlag, uint32_t mode, uint32_t selector,
                                      bool keyboard) {
  DM_RANK_HEADER h{};
  for (int i = 0; i < 3; ++i) {
    h.tab[i] = i == view ? 1.5f : 0.5f;
    h.markShown[i] = i == view;
  }
  h.indicator[0] = scoreFlag ? 1.5f : 0.5f;
  h.indicator[1] = scoreFlag ? 0.5f : 1.5f;
  h.prompt = keyboard ? 3.0f : 1.5f;
  if (mode == 0) {
    h.kind = selector == 1 ? 1.5f : selector == 2 ? 2.5f : 0.5f;
  } else {
    h.kind = selector == 1 ? 1.5f : selector == 2 ? 4.5f : 3.5f;
  }
  return h;
}

// Stages 0 to 15 are four zones of four: stage 6 gives zone 1.5 and act 2.5. Stages 16 and 17
// share zone 4.5, and from 18 on the zone is 5.5 with acts from 4.5 to 10.5. A stage above 24 is
// shown as 24.
void dmRankBoardStagePlate(uint32_t stage, float* zone, float* act) {
  if (stage <= 15) {
    *zone = float(stage / 4) + 0.5f;
    *act = float(stage % 4) + 0.5f;
  } else if (stage == 16) {
    *zone = 4.5f;
    *act = 0.5f;
  } else if (stage == 17) {
    *zone = 4.5f;
    *act = 3.5f;
  } else {
    *zone = 5.5f;
    *act = float(std::min<uint32_t>(stage, 24) - 18) + 4.5f;
  }
}

bool dmRankBoardCanMoveUp(uint32_t cursor, int32_t pageStart) { return cursor != 0 || pageStart != 0; }

bool dmRankBoardCanMoveDown(uint32_t cursor, int32_t pageStart, uint32_t count) {
  // On the ninth row a move down means a page turn, so the position limit decides and not the row
  // count.
  if (cursor > 7) return pageStart + 8 < 999999;
  // Adding to the cursor, not subtracting from the count, keeps an empty page from wrapping the
  // unsigned value.
  return cursor + 1 < count;
}

// --- the fetcher ---------------------------------------------------------------

dmRankFetch::dmRankFetch() { ResetRows(); }

dmRankFetch::~dmRankFetch() { Unbind(); }

int dmRankFetch::Update(int) {
  // The fetcher is a member of the board, so at its end it only unbinds and is never deleted here.
  // Fetch binds it again for the next page.
  if (!CurrentStep()) {
    Unbind();
    return 0;
  }
  StepUpdate();
  return 0;
}

const DM_RANK_FETCH_ROW& dmRankFetch::Row(int32_t i) const {
  // An index outside the fetched rows gives the shared empty row, so callers can ask for any row
  // of the page without a check of their own.
  return i >= 0 && uint32_t(i) < count && i < kDmRankFetchRows ? rows[i] : empty;
}

void dmRankFetch::ResetRows() {
  for (DM_RANK_FETCH_ROW& r : rows) dmRankRowInit(&r);
  dmRankRowInit(&empty);
}

void dmRankFetch::StepStart() {
  const dmRankSys* s = dmRankSysGet();
  if (!rankSysUsable()) return SetStep(nullptr);
  // Another operation is still using dmRankSys; this step repeats until it is free.
  if (s->state == dmRankSys::kSending || s->state == dmRankSys::kSaving || s->state == dmRankSys::kFetching) return;
  if (changed) return SetStep(&dmRankFetch::StepQuery);
  SetStep(&dmRankFetch::StepPage);
}

void dmRankFetch::StepQuery() {
  if (FramesBefore() == 0) {
    dmRankSysQuery(stage, mode, scoreFlag, kind, friends ? 1 : 0);
    // The friends list is held whole: it is not asked for again.
    if (friends) changed = false;
  }
  if (!dmRankSysGet()) return SetStep(nullptr);
  if (rankSysBusy()) return;
  SetStep(&dmRankFetch::StepPage);
}

void dmRankFetch::StepPage() {
  if (FramesBefore() == 0) {
    // The board asks with -1 when it wants the page that holds the player, whose position is not
    // known yet.
    if (requested == -1) {
      dmRankSysRequestAround();
    } else {
      dmRankSysRequestPage(requested);
    }
  }
  if (!dmRankSysGet()) return SetStep(nullptr);
  if (rankSysBusy()) return;
  // If a numbered page comes back empty, the old rows and their first position are kept.
  // StepRefresh then returns the board to the page it came from.
  if (requested == -1 || dmRankSysHasRows()) {
    ResetRows();
    count = uint32_t(std::clamp(dmRankSysRowCount(), 0, kDmRankFetchRows));
    if (count) first = uint32_t(dmRankSysRowPosition(0));
    for (int32_t i = 0; i < int32_t(count); ++i) {
      DM_RANK_FETCH_ROW& r = rows[i];
      r.position = dmRankSysRowPosition(i);
      r.rank = uint32_t(dmRankSysRowRank(i));
      if (const char* name = dmRankSysRowName(i)) {
        // One byte is held back for the terminator, so a longer name is cut to fit.
        const size_t n = strnlen(name, sizeof r.name - 1);
        std::memcpy(r.name, name, n);
        r.name[n] = '\0';
      }
      r.score = dmRankSysRowScore(i);
      r.icon = dmRankSysRowIcon(i);
      r.second = uint8_t(dmRankSysRowFlagA(i) ? 1 : 0);
      r.entry = uint8_t(dmRankSysRowFlagB(i) ? 1 : 0);
      r.user = dmRankSysRowUser(i);
    }
  }
  SetStep(nullptr);
}

// --- the board -----------------------------------------------------------------

void* dmRankBoard::operator new(size_t size) noexcept { return kyNew(size); }
void dmRankBoard::operator delete(void* p) { kyDelete(p); }

dmRankBoard::dmRankBoard() : dmRankScreen("RankMenuBoard", boardPath, "the ranking board") {}

dmRankBoard::~dmRankBoard() {
  // The fetcher writes into a member of this object, so it is taken out of the task list before
  // anything is released.
  fetch.Unbind();
  ReleaseAllInstances();
  if (gBoard == this) gBoard = nullptr;
}

void dmRankBoard::Start(int32_t pad) {
  player = pad;
  busy = true;
  cancel = false;
  dmRankSelect* sel = dmRankSelectGet();
  // Each start begins with the score list and kind selector 2; the stage and mode stay as the
  // shared selection has them.
  sel->scoreFlag = 1;
  sel->kindSelector = 2;
  SetStep(&dmRankBoard::StepStart);
}

int dmRankBoard::Update(int) {
  if (StepUpdate()) return 1;
  // The counter stops at its largest value. Wrapping to 0 would start the animation of the kind
  // node again.
  if (kindCounter != 0xFFFFFFFFu) ++kindCounter;
  // A cancel from outside ends the board at once, without the closing animation that Close plays.
  if (busy && cancel) {
    ReleaseAllInstances();
    busy = false;
    SetStep(&dmRankScreen::StepIdle);
  }
  return 0;
}

void dmRankBoard::MakeInstance(er::script::CLayoutObject& o, int layout, int32_t track) {
  o.Release();
  // With a negative track the instance stays released, which is how a type without rows is made.
  if (track < 0) return;
  o.file = Layout(layout);
  o.clip = track;
  o.holder = TexList(layout);
  o.Restart();
}

void dmRankBoard::ReleaseRows() {
  for (auto& r : rows_) {
    for (auto& o : r) o.Release();
  }
  for (auto& p : highlight_) {
    for (auto& o : p) o.Release();
  }
  for (auto& p : flagged_) {
    for (auto& o : p) o.Release();
  }
  waitMark_.Release();
}

void dmRankBoard::ReleaseAllInstances() {
  ReleaseRows();
  for (auto& o : frame_) o.Release();
  for (auto& o : header_) o.Release();
}

void dmRankBoard::ReleaseInstances() { ReleaseAllInstances(); }

void dmRankBoard::MakeRows(int32_t type) {
  ReleaseRows();
  const BoardRowTracks& t = kBoardTracks[std::clamp(type, 0, 10)];
  for (int i = 0; i < kDmRankBoardRows; ++i) {
    // Each row is a pair of instances, one from the main layout and one from the language layout,
    // and odd rows use a different track from even ones.
    for (int l = 0; l < 2; ++l) MakeInstance(rows_[i][l], l, i % 2 ? t.odd : t.even);
  }
  for (int l = 0; l < 2; ++l) {
    // The highlights and flagged pairs belong to no row. DrawRows lends a pair to the row that
    // needs it and moves it there.
    MakeInstance(highlight_[0][l], l, t.evenHighlight);
    MakeInstance(highlight_[1][l], l, t.oddHighlight);
    MakeInstance(flagged_[0][l], l, t.flagged);
    MakeInstance(flagged_[1][l], l, t.flaggedSelected);
  }
}

// An instance is done when its own clip has played out; the parts below it
// that the board holds at a picked time do not count.
bool dmRankBoard::RowsDone() const {
  for (const auto& r : rows_) {
    for (const auto& o : r) {
      // An instance without a tree counts as done; otherwise a type without tracks would hold
      // StepAnimate for ever.
      if (!o.IsDone() && o.Tree() && !dmLayoutIsDone(o.Tree())) return false;
    }
  }
  return true;
}

void dmRankBoard::UpdateHeader() {
  const dmRankSelect* sel = dmRankSelectGet();
  const DM_RANK_HEADER times =
      dmRankBoardHeaderTimes(view, sel->scoreFlag, sel->mode, sel->kindSelector, kyInputIsKeyboard() != 0);
  // The arrows show only while the player can move the cursor.
  const bool inMain = CurrentStep() == StepOf(&dmRankBoard::StepMain);
  const uint32_t count = std::min<uint32_t>(fetch.count, kDmRankBoardRows);
  const bool up = inMain && dmRankBoardCanMoveUp(cursor, pageStart);
  const bool down = inMain && dmRankBoardCanMoveDown(cursor, pageStart, count);
  float zone = 0, act = 0;
  dmRankBoardStagePlate(sel->stage, &zone, &act);
  // The time/score switch runs on the toggle counter: below 16 node 67
  // follows it, from 16 on node 65 follows counter - 16.
  if (toggleCounter < 32) ++toggleCounter;
  for (auto& h : header_) {
    if (!h.IsReady()) continue;
    DM_LAYOUT_NODE* tree = h.Tree();
    for (int i = 0; i < 3; ++i) {
      dmRankNodeTime(tree, kHeaderTabs[i], times.tab[i]);
      dmRankNodeHide(tree, kHeaderMarks[i], !times.markShown[i]);
    }
    dmRankNodeTime(tree, kHeaderIndicator[0], times.indicator[0]);
    dmRankNodeTime(tree, kHeaderIndicator[1], times.indicator[1]);
    for (uint32_t p : kHeaderPrompts) dmRankNodeTime(tree, p, times.prompt);
    dmRankNodeTime(tree, kHeaderKind, times.kind);
    // The cap keeps the time exact as a float, however long the counter has been running.
    dmRankNodeTime(tree, kHeaderKindCounter, float(std::min<uint32_t>(kindCounter, 0xFFFFu)));
    dmRankNodeHide(tree, kHeaderUp, !up);
    dmRankNodeHide(tree, kHeaderDown, !down);
    dmRankNodeTime(tree, kPlateZone, zone);
    dmRankNodeTime(tree, kPlateAct, act);
    if (toggleCounter < 16) {
      dmRankNodeTime(tree, kToggleTime, float(toggleCounter));
    } else {
      dmRankNodeTime(tree, kToggleScore, float(toggleCounter - 16));
    }
    h.Update();
  }
  for (auto& f : frame_) {
    if (f.IsReady()) f.Update();
  }
}

bool dmRankBoard::HeaderDone() const {
  for (const auto& h : header_) {
    if (h.Tree() && !dmLayoutIsDone(h.Tree())) return false;
  }
  return true;
}

// With empty set, every row is drawn blank and without text. The transitions and the fetch wait
// use this, since the rows then in memory may belong to the old page.
void dmRankBoard::DrawRows(bool empty) {
  const uint32_t mode = dmRankSelectGet()->mode;
  er::script::CLayoutObject* drawn[kDmRankBoardRows] = {};
  for (int i = 0; i < kDmRankBoardRows; ++i) {
    const DM_RANK_FETCH_ROW& row = empty ? fetch.empty : fetch.Row(i);
    const bool isEmpty = row.position < 0;
    const bool current = uint32_t(i) == cursor;
    er::script::CLayoutObject* pair = rows_[i];
    // The flagged pair goes before the highlight, and the highlight before the plain row. A
    // flagged row under the cursor uses the selected version of its own pair.
    if (!isEmpty && row.entry) {
      pair = flagged_[current ? 1 : 0];
    } else if (current) {
      pair = highlight_[i % 2];
    }
    drawn[i] = pair;
    if (current && cursorMoved_) {
      for (int l = 0; l < 2; ++l) {
        // The shared pair may be partway through its clip from the last row, so it starts over
        // when the cursor moves.
        if (pair[l].IsReady()) pair[l].SetTime(0);
      }
    }
    const uint32_t icon = isEmpty ? 5 : row.icon;
    const uint32_t style = isEmpty ? 4 : (row.second ? 2 : 1);
    const float iconTime = icon == 0 ? 1.5f : icon == 1 ? 2.5f : icon == 2 ? 3.5f : 0.5f;
    const float styleTime = style == 2 ? 1.5f : (mode == 0 ? 0.5f : 3.5f);
    for (int l = 0; l < 2; ++l) {
      er::script::CLayoutObject& o = pair[l];
      if (!o.IsReady()) continue;
      DM_LAYOUT_NODE* tree = o.Tree();
      if (l == kBoardLanguage) {
        dmRankNodeTime(tree, 56, iconTime);
        dmRankNodeTime(tree, 57, iconTime);
        dmRankNodeHide(tree, 56, isEmpty);
        dmRankNodeHide(tree, 57, isEmpty);
      } else {
        dmRankNodeTime(tree, 74, styleTime);
        dmRankNodeTime(tree, 75, styleTime);
        dmRankNodeHide(tree, current ? 74 : 75, isEmpty);
        for (uint32_t n : {76u, 77u, 78u}) dmRankNodeHide(tree, n, true);
      }
      o.offsetX = 478.0f;
      // The rows are 32 units apart: row 0 lies at 332 and row 3 at 428.
      o.offsetY = 332.0f + 32.0f * float(i);
    }
  }
  cursorMoved_ = false;
  // Every instance advances one frame a draw, shown or not, so a
  // transition ends on all of them together.
  for (auto& r : rows_) {
    for (auto& o : r) o.Update();
  }
  for (auto& p : highlight_) {
    for (auto& o : p) o.Update();
  }
  for (auto& p : flagged_) {
    for (auto& o : p) o.Update();
  }
  // Drawing uses the pairs noted in the first loop, so it comes after the updates and shows this
  // frame's state.
  for (er::script::CLayoutObject* pair : drawn) {
    for (int l = 0; l < 2; ++l) pair[l].Draw();
  }
  if (!empty) DrawText();
}

void dmRankBoard::DrawText() const {
  // TexList is not a const method, hence the cast.
  const DM_TEX_HOLDER* sheet = const_cast<dmRankBoard*>(this)->TexList(kBoardFont);
  if (!sheet) return;
  const bool score = dmRankSelectGet()->scoreFlag != 0;
  for (int i = 0; i < kDmRankBoardRows; ++i) {
    const DM_RANK_FETCH_ROW& row = fetch.Row(i);
    if (row.position < 0) continue;
    // The text is drawn later by a draw task, so the record must outlive this call and cannot live
    // on the stack.
    auto* r = static_cast<DM_RANK_TEXT_RECORD*>(kyDrawAlloc(sizeof(DM_RANK_TEXT_RECORD)));
    // When the draw memory runs out, the rest of the rows go without text for this frame.
    if (!r) return;
    r->x = 132.0f;
    r->y = 320.0f + 32.0f * float(i);
    r->depth = 1.0f;
    r->sheet = *sheet;
    dmRankBoardRankText(int32_t(row.rank), r->rank);
    dmRankBoardNameText(row.name, r->name);
    // The same field holds a score or a time; the switch picks the format and the column.
    if (score) {
      dmRankBoardScoreText(row.score, r->value);
      r->valueX = 533.0f;
    } else {
      dmRankBoardTimeText(row.score, r->value);
      r->valueX = 547.0f;
    }
    r->highlight = uint32_t(i) == cursor || row.entry ? 1 : 0;
    kyDrawTaskPush(
        [](KY_TCB* task) {
          // The lambda captures nothing, so it converts to a plain function pointer, and the
          // record travels in the task's user word.
          dmRankBoardDrawRecord(*reinterpret_cast<const DM_RANK_TEXT_RECORD*>(kyDrawTaskUser(task)[0]));
          return 0;
        },
        kDmRankTextPriority, reinterpret_cast<uintptr_t>(r));
  }
}

void dmRankBoardDrawRecord(const DM_RANK_TEXT_RECORD& record) {
  const uint32_t colour = record.highlight ? 0xFFFFFFFFu : 0x808080FFu;
  auto print = [&](const char* text, float x) {
    for (const char* c = text; *c; ++c, x += kDmRankGlyphAdvance) {
      // A space draws nothing but still advances, because the step is in the loop header.
      if (*c == ' ') continue;
      // The cast keeps characters above 0x7F from turning negative.
      const DM_RANK_GLYPH_UV uv = dmRankBoardGlyphUv(uint8_t(*c));
      dmTexHolderDrawImage(&record.sheet, 0, colour, x, record.y, kDmRankGlyphWidth, kDmRankGlyphHeight, uv.u0,
                           uv.v0, uv.u1 - uv.u0, uv.v1 - uv.v0);
    }
  };
  print(record.rank, record.x);
  print(record.name, 269.0f);
  print(record.value, record.valueX);
}

// --- steps -----------------------------------------------------------------------

void dmRankBoard::StepStart() {
  if (FramesBefore() == 0) {
    view = 0;
    pageStart = 0;
    cursor = 0;
    MakeInstance(frame_[0], kBoardMain, 1);
    MakeInstance(frame_[1], kBoardLanguage, 1);
    MakeInstance(header_[0], kBoardMain, 0);
    MakeInstance(header_[1], kBoardLanguage, 0);
  }
  UpdateHeader();
  for (auto& h : header_) h.Draw();
  // The first fetch waits until the header has finished its opening animation.
  if (!HeaderDone()) return;
  // The first fetch settles with the page-up animation.
  settleType_ = 6;
  afterPageDown_ = false;
  SetStep(&dmRankBoard::StepRefresh);
}

void dmRankBoard::Fetch() {
  const dmRankSelect* sel = dmRankSelectGet();
  const int32_t stage = sel->stage <= 24 ? int32_t(sel->stage) : 0;
  const int32_t mode = int32_t(sel->mode);
  const int32_t scoreFlag = int32_t(sel->scoreFlag);
  const int32_t kind = dmRankSelectKind(sel->kindSelector, uint32_t(stage));
  const bool friends = view == 2;
  // Another list makes the old rows meaningless, so they are dropped before the fetch. A mere page
  // turn keeps them, as the fetcher falls back on them when the new page is empty.
  if (fetch.stage != stage || fetch.mode != mode || fetch.scoreFlag != scoreFlag || fetch.kind != kind ||
      fetch.friends != friends) {
    fetch.ResetRows();
    fetch.count = 0;
    fetch.changed = true;
  }
  fetch.stage = stage;
  fetch.mode = mode;
  fetch.scoreFlag = scoreFlag;
  fetch.kind = kind;
  fetch.friends = friends;
  fetch.requested = pageStart;
  fetch.SetStep(&dmRankFetch::StepStart);
  // The fetcher is used again for each page, so its step, its frame counter and its binding are
  // all set anew.
  fetch.SetFrameCounter(0);
  fetch.Bind("board", 0);
}

void dmRankBoard::StepRefresh() {
  if (FramesBefore() == 0) Fetch();
  // The mark appears from the fourth frame on, so a quick fetch shows none.
  if (FramesBefore() >= 3) {
    if (!waitMark_.IsReady()) {
      MakeInstance(waitMark_, kBoardMain, kBoardWaitTrack);
      waitMark_.offsetZ = -10.0f;
    }
    waitMark_.Update();
    waitMark_.Draw();
  }
  UpdateHeader();
  DrawRows(true);
  if (fetch.Running()) {
    // The player can leave while the rows are still on their way; StepClosing then waits for the
    // fetch.
    if (PadPressed() & gsButtonCancel) {
      dmTitleSoundPlay("Cancel");
      Close();
    }
    return;
  }
  waitMark_.Release();
  // The page takes its start from the rows that came, not from what was asked. This turns the -1
  // of the player's page into a real position.
  pageStart = fetch.count ? int32_t(fetch.first) : 0;
  if (afterPageDown_) {
    // The row after the one the page ended on, kept on the page.
    const int32_t row = int32_t(pageTarget) + 1 - pageStart;
    // After a page that ended at 8, the target is 9. If the new page starts at 9 the cursor is 0,
    // and if it starts at 5 it is 4. If nothing came and the page is still at 0, it is 9, which
    // the limit below brings back to the last row.
    cursor = uint32_t(std::max(row, 0));
    afterPageDown_ = false;
  }
  // The count is tested first because subtracting 1 from an unsigned 0 would wrap.
  const uint32_t last = fetch.count ? std::min<uint32_t>(fetch.count, kDmRankBoardRows) - 1 : 0;
  cursor = std::min(cursor, last);
  Animate(settleType_, StepOf(&dmRankBoard::StepMain));
}

void dmRankBoard::Animate(int32_t type, Step next) {
  animType_ = type;
  animNext_ = next;
  SetStep(&dmRankBoard::StepAnimate);
}

void dmRankBoard::StepAnimate() {
  // The instances are made once, on the first frame; making them again would restart the clips and
  // the step would not end.
  if (FramesBefore() == 0) MakeRows(animType_);
  UpdateHeader();
  DrawRows(true);
  if (!RowsDone()) return;
  SetStep(animNext_);
}

void dmRankBoard::Transition(int32_t t, int32_t s) {
  dmRankCursorCue();
  // The second type is kept until the fetch is over, when StepRefresh plays the new rows in with
  // it.
  settleType_ = s;
  Animate(t, StepOf(&dmRankBoard::StepRefresh));
}

void dmRankBoard::ResetPage() {
  pageStart = view == 1 ? -1 : 0;
  cursor = 0;
}

void dmRankBoard::PageUp() {
  // A page start of 18 goes to 9, and one of 5 goes to 0 and not below it. The cursor enters at
  // the bottom row, and StepRefresh lowers it if the page is shorter.
  pageStart = pageStart < 10 ? 0 : pageStart - 9;
  cursor = 8;
  Transition(10, 6);
}

void dmRankBoard::PageDown() {
  // The last position of the old page is noted before the start moves, so that StepRefresh can put
  // the cursor on the row after it wherever the new page begins.
  pageTarget = uint32_t(pageStart + 8);
  pageStart += 9;
  if (pageStart + 8 > kBoardPageMax - 1) pageStart = kDmRankPageLast;
  cursor = 0;
  afterPageDown_ = true;
  Transition(9, 5);
}

void dmRankBoard::Close() {
  SetStep(&dmRankBoard::StepClosing);
}

void dmRankBoard::StepMain() {
  if (FramesBefore() == 0) MakeRows(2);
  UpdateHeader();
  DrawRows(false);
  const uint16_t pressed = PadPressed();
  const uint16_t held = PadHeld();
  const uint16_t repeat = PadRepeat();
  dmRankSelect* sel = dmRankSelectGet();
  const uint32_t count = std::min<uint32_t>(fetch.count, kDmRankBoardRows);
  // The tests form one chain, so a frame carries out at most one action, and cancel comes before
  // the rest.
  if (pressed & gsButtonCancel) {
    dmTitleSoundPlay("Cancel");
    Close();
  } else if (pressed & kBoardY) {
    sel->scoreFlag ^= 1;
    toggleCounter = 0;
    ResetPage();
    Transition(8, 4);
  } else if ((pressed & kBoardX) && !boardSpecial(sel->stage)) {
    // The selector goes round from 0 to 1 to 2 and back to 0.
    sel->kindSelector = sel->kindSelector == 0 ? 1 : sel->kindSelector == 1 ? 2 : 0;
    kindCounter = 0;
    ResetPage();
    Transition(8, 4);
  } else if (repeat & kBoardUp) {
    if (cursor > 0) {
      --cursor;
      cursorMoved_ = true;
    } else if (pageStart > 0) {
      PageUp();
    }
  } else if (repeat & kBoardDown) {
    if (cursor >= 8) {
      if (pageStart + 8 < kBoardPageMax) PageDown();
    } else if (count == 0) {
      cursor = 0;
    } else if (cursor + 1 < count) {
      ++cursor;
      cursorMoved_ = true;
    }
  } else if (held & kBoardLb) {
    // Adding 24 modulo 25 steps back by one without going below zero: 0 becomes 24 and 5 becomes
    // 4.
    sel->stage = (sel->stage + 24) % 25;
    ResetPage();
    Transition(8, 4);
  } else if (held & kBoardRb) {
    sel->stage = (sel->stage + 1) % 25;
    ResetPage();
    Transition(7, 3);
  } else if (repeat & kBoardLeft) {
    view = (view + 2) % 3;
    ResetPage();
    Transition(8, 4);
  } else if (repeat & kBoardRight) {
    view = (view + 1) % 3;
    ResetPage();
    Transition(7, 3);
  } else if (pressed & kBoardBack) {
    const DM_RANK_FETCH_ROW& row = fetch.Row(int32_t(cursor));
    // An empty row has no user to open the overlay for.
    if (row.position >= 0) {
      dmRankCursorCue();
      plOnlineActivateOverlayToUser("steamid", row.user);
    }
  }
}

void dmRankBoard::StepClosing() {
  if (FramesBefore() == 0) {
    ReleaseRows();
    for (auto& h : header_) h.Release();
    MakeInstance(frame_[0], kBoardMain, 2);
    MakeInstance(frame_[1], kBoardLanguage, 2);
    animType_ = 1;
  }
  for (auto& f : frame_) {
    if (f.IsReady()) {
      f.Update();
      f.Draw();
    }
  }
  // A fetch still running is waited for: its rows land in this board.
  if (fetch.Running()) return;
  for (const auto& f : frame_) {
    if (f.Tree() && !dmLayoutIsDone(f.Tree())) return;
  }
  ReleaseAllInstances();
  // This comes only after the fetch and the closing animation have ended, so a board that is no
  // longer busy has nothing left to play.
  busy = false;
  SetStep(&dmRankScreen::StepIdle);
}

dmRankBoard* dmRankBoardFind() { return gBoard; }

dmRankBoard* dmRankBoardGet() {
  // If the allocation fails the result is null, and the next call tries again.
  if (!gBoard) gBoard = new dmRankBoard();
  return gBoard;
}

// Without a board this does nothing. The destructor clears gBoard, so a second call is harmless.
void dmRankBoardDelete() { delete gBoard; }
