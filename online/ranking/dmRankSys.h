// The ranking bookkeeping: while the ranking menus are open it sends the
// player's new stage records to the leaderboards, stores in the save record
// that they were sent, and fetches pages of a board for the board screen.
// It owns the leaderboard client for its lifetime. Also the current ranking
// selection (mode, stage, time or score, record kind).
#pragma once
#include <cstdint>

#include "platform/online/plOnlineTypes.h"
#include "shell/gmStepTask.h"

struct GS_SAVE_DATA;

inline constexpr int32_t kDmRankTopRows = 10;
inline constexpr int32_t kDmRankFriendRows = 101;
inline constexpr int32_t kDmRankNameSize = 20;
inline constexpr int32_t kDmRankStages = 25;
inline constexpr int32_t kDmRankNoStage = 26;
inline constexpr int32_t kDmRankNoMode = 3;
inline constexpr int32_t kDmRankNoScoreFlag = 3;
inline constexpr int32_t kDmRankNoKind = 4;

struct DM_RANK_ROW {
  int32_t globalRank;  // 1-based; 0 an empty row
  int32_t rank;        // 1-based
  char name[kDmRankNameSize];
  int32_t score;
  uint32_t second;  // the value is the stage's second record
  uint32_t entry;
  uint32_t icon;  // 0, 1, 2; 3 for any other detail
  PlOnlineId user;
};

// Which board and which part of it: the query and what each cache holds.
struct DM_RANK_QUERY {
  int32_t stage = kDmRankNoStage;
  int32_t mode = kDmRankNoMode;
  int32_t scoreFlag = kDmRankNoScoreFlag;
  int32_t kind = kDmRankNoKind;
  bool operator==(const DM_RANK_QUERY&) const = default;
};

class dmRankSys final : public gm::CStepTaskOwner {
 public:
  enum State : uint32_t { kStarting = 0, kSending = 1, kSaving = 2, kIdle = 3, kFetching = 4, kClosing = 5 };

  static void* operator new(size_t size) noexcept;
  static void operator delete(void* p);

  explicit dmRankSys(int32_t pad);
  ~dmRankSys() override;

  int32_t player = 0;
  uint32_t sub = 0;
  uint32_t state = kStarting;
  uint32_t closeRequest = 0;
  DM_RANK_QUERY query;
  uint32_t friends = 0;
  uint32_t send = 0;
  uint32_t start = 0;  // first wanted position + 1; 0: around the player

  DM_RANK_QUERY topHeld;
  uint32_t topValid = 0;
  uint32_t topAround = 0;
  uint32_t topCount = 0;
  DM_RANK_ROW top[kDmRankTopRows] = {};

  DM_RANK_QUERY friendsHeld;
  uint32_t friendsValid = 0;
  uint32_t friendsCursor = 0;
  uint32_t friendsCount = 0;
  DM_RANK_ROW friendRows[kDmRankFriendRows] = {};

  void StepWait();
  void StepIdle();
  void StepSend();
  void StepSendWait();
  void StepSave();
  void StepPage();
  void StepPageDone();
  void StepFriends();
  void StepFriendsDone();
  void StepAround();
  void StepAroundDone();
  void StepClosing();

  // Clears both caches and stores the query (see dmRankSysBegin).
  void Reset();
  // The rows of the current query: the friends' from the cursor, else the top list.
  const DM_RANK_ROW* Row(int32_t i) const;

 private:
  bool Closing();
  void Fail();
  // 0 while the client fetches; -1 when it failed (the object then closes); 1 done.
  int FetchDone();
  int32_t Board() const;
  void BuildRows(DM_RANK_ROW* rows, int32_t count, int32_t capacity) const;
};

// --- board ids and the save record -------------------------------------------

// The board id of stage s (0 to 24), mode m, score flag a and record kind k.
int32_t dmRankSysBoardId(int32_t stage, int32_t mode, int32_t scoreFlag, int32_t kind);
// The record slot of a stage: s for 0 to 17, s - 18 for 18 to 24.
int32_t dmRankSysStageSlot(int32_t stage);
// Record r: 0 the main player's save record, 1 the sub player's.
GS_SAVE_DATA* dmRankSysRecord(int32_t r);
int dmRankSysHasNewRecords(int32_t stage, int32_t r, int32_t mode);
int32_t dmRankSysRecordPick(int32_t stage, int32_t r, int32_t mode, int32_t score);
int32_t dmRankSysRecordValue(int32_t stage, int32_t r, int32_t score, int32_t mode, int32_t index);
void dmRankSysMarkSent(int32_t stage, int32_t r, int32_t mode);

// --- the object ----------------------------------------------------------------

void dmRankSysCreate(int32_t pad);
dmRankSys* dmRankSysGet();
// Ends the object (its next step closes it and the client).
void dmRankSysRequestClose();
void dmRankSysQuery(int32_t stage, int32_t mode, int32_t scoreFlag, int32_t kind, int32_t friends);
uint32_t dmRankSysBegin(int32_t send, int32_t stage, int32_t mode, int32_t scoreFlag, int32_t kind, int32_t friends);
void dmRankSysRequestPage(int32_t first);
void dmRankSysRequestAround();
int32_t dmRankSysRowCount();
int32_t dmRankSysHasRows();
int32_t dmRankSysRowPosition(int32_t i);
int32_t dmRankSysRowRank(int32_t i);
const char* dmRankSysRowName(int32_t i);
int32_t dmRankSysRowScore(int32_t i);
uint32_t dmRankSysRowIcon(int32_t i);
PlOnlineId dmRankSysRowUser(int32_t i);
uint32_t dmRankSysRowFlagA(int32_t i);
uint32_t dmRankSysRowFlagB(int32_t i);
// Whether the ranking menus can use the object: it exists, has started and
// the client is signed in.
int dmRankSysIsUsable();

// --- the selection -------------------------------------------------------------

class dmRankSelect {
 public:
  static void* operator new(size_t size) noexcept;
  static void operator delete(void* p);
  virtual ~dmRankSelect();

  uint32_t mode = 0;
  uint32_t stage = 0;
  uint32_t scoreFlag = 0;
  uint32_t kindSelector = 0;
};

// Created zeroed on first use.
dmRankSelect* dmRankSelectGet();
void dmRankSelectDelete();
// The board's record kind of a selector (0 → 1, 1 → 2, any other → 0); 1 for special stages.
int32_t dmRankSelectKind(uint32_t selector, uint32_t stage);
