// The ranking board screen: nine rows of one leaderboard (rank, name, time
// or score) with the current row highlighted. Three views (the top of the
// board, the rows around the player, the player's friends); paging; Y
// switches time and score, X the record kind, the shoulders the stage, and
// BACK opens the service's profile of the selected row's player. Started by
// the ranking controller (task "RankMenuBoard") with the pad of the player
// who opened the ranking. The rows come from the ranking bookkeeping through
// the fetcher, a step task of its own bound to the task "board" while it
// fetches.
//
// The row texts are drawn by a render-thread draw task (priority 0x4001)
// from a record copied into the frame's draw memory, so the render thread
// reads nothing the game thread writes. Game thread otherwise.
#pragma once
#include <cstdint>

#include "online/ranking/dmRankBoardText.h"
#include "online/ranking/dmRankScreen.h"
#include "platform/online/plOnlineTypes.h"
#include "ui/erLayoutObject.h"

inline constexpr int kDmRankBoardRows = 9;
inline constexpr int kDmRankFetchRows = 50;
inline constexpr int32_t kDmRankPageLast = 999990;
inline constexpr uint16_t kDmRankTextPriority = 0x4001;

struct DM_RANK_FETCH_ROW {
  int32_t position = -1;  // -1: an empty row
  uint32_t rank = 1;      // global rank - 1
  char name[20] = {};
  int32_t score = 0;
  uint32_t icon = 3;
  uint8_t second = 0;
  uint8_t entry = 0;
  PlOnlineId user = 0;
};

// Resets a row to the empty row.
void dmRankRowInit(DM_RANK_FETCH_ROW* row);

class dmRankFetch final : public gm::CStepTask, public aoTaskOwner {
 public:
  dmRankFetch();
  ~dmRankFetch() override;
  // One frame; with no step left it lets go of its task (the object lives
  // inside the board).
  int Update(int index) override;

  // Row i of the page, the empty row beyond the count.
  const DM_RANK_FETCH_ROW& Row(int32_t i) const;
  void ResetRows();
  bool Running() const { return Task() != nullptr; }

  int32_t stage = 26, mode = 3, scoreFlag = 3, kind = 4;
  bool friends = false;
  bool changed = false;
  uint32_t first = 0;       // the position of the first fetched row
  int32_t requested = 0;    // the wanted first position; -1 around the player
  uint32_t count = 0;       // at most 50
  DM_RANK_FETCH_ROW rows[kDmRankFetchRows];
  DM_RANK_FETCH_ROW empty;

  void StepStart();
  void StepQuery();
  void StepPage();
};

class dmRankBoard final : public dmRankScreen {
 public:
  static void* operator new(size_t size) noexcept;
  static void operator delete(void* p);
  dmRankBoard();
  ~dmRankBoard() override;

  int Update(int index) override;
  // Pad index stored, busy, cancel cleared; the selection's score flag 1 and
  // kind selector 2; start step.
  void Start(int32_t pad);

  int32_t view = 0;       // 0 top, 1 around the player, 2 friends
  int32_t pageStart = 0;  // first position shown; -1 around the player
  uint32_t cursor = 0;    // 0 to 8
  dmRankFetch fetch;
  uint32_t toggleCounter = 16;
  uint32_t kindCounter = 0xFFFFFFFFu;
  uint32_t pageTarget = 0;

  void StepStart();
  void StepMain();
  void StepAnimate();
  void StepRefresh();
  void StepClosing();

  // The transition of type t (the row tracks), then `next`.
  void Animate(int32_t type, Step next);
  int32_t AnimType() const { return animType_; }

 protected:
  void ReleaseInstances() override;

 private:
  void Fetch();
  // A transition of type t, a refresh, then the settle of type s.
  void Transition(int32_t t, int32_t s);
  void PageUp();
  void PageDown();
  void ResetPage();
  void Close();
  void ReleaseRows();
  void ReleaseAllInstances();
  void MakeRows(int32_t type);
  bool RowsDone() const;
  void UpdateHeader();
  bool HeaderDone() const;
  void DrawRows(bool empty);
  void DrawText() const;
  void MakeInstance(er::script::CLayoutObject& o, int layout, int32_t track);

  int32_t animType_ = 0;
  int32_t settleType_ = 0;
  bool afterPageDown_ = false;
  bool cursorMoved_ = false;
  Step animNext_ = nullptr;
  er::script::CLayoutObject frame_[2];
  er::script::CLayoutObject header_[2];
  er::script::CLayoutObject rows_[kDmRankBoardRows][2];
  er::script::CLayoutObject highlight_[2][2];  // [parity][layout]
  er::script::CLayoutObject flagged_[2][2];    // [unselected, selected][layout]
  er::script::CLayoutObject waitMark_;
};

// The header's node times (view tabs, their marks, the time/score
// indicator, the button prompts, the kind picture, the arrows) for a board
// state; the stage plate's zone and act pictures of a stage.
struct DM_RANK_HEADER {
  float tab[3];
  bool markShown[3];
  float indicator[2];
  float prompt;
  float kind;
  bool up, down;
};
DM_RANK_HEADER dmRankBoardHeaderTimes(int32_t view, uint32_t scoreFlag, uint32_t mode, uint32_t selector,
                                      bool keyboard);
void dmRankBoardStagePlate(uint32_t stage, float* zone, float* act);
// Whether the cursor can go up or down from where it is.
bool dmRankBoardCanMoveUp(uint32_t cursor, int32_t pageStart);
bool dmRankBoardCanMoveDown(uint32_t cursor, int32_t pageStart, uint32_t count);

dmRankBoard* dmRankBoardGet();
dmRankBoard* dmRankBoardFind();
void dmRankBoardDelete();

// What the render thread prints for one row: everything copied.
struct DM_RANK_TEXT_RECORD {
  float x, y, depth;
  DM_TEX_HOLDER sheet;
  char rank[kDmRankRankChars + 1];
  char name[kDmRankNameChars + 1];
  char value[kDmRankScoreChars + 1];
  float valueX;
  uint32_t highlight;
};
// Render thread: the glyph quads of one record.
void dmRankBoardDrawRecord(const DM_RANK_TEXT_RECORD& record);
