// The leaderboard client: sends the player's records to the boards (the
// service keeps the best) and downloads pages of a board (nine positions of
// the world list, the positions around the player, or the friends) with the
// names of the entries. Its owner (the ranking bookkeeping) queues uploads,
// asks for pages, and reads the mode, the error word, the entry count and
// the rows directly.
#pragma once
#include <cstdint>

#include "online/net/aoLobbySession.h"
#include "platform/online/plOnlineTypes.h"
#include "shell/gmStepTask.h"

inline constexpr int32_t kAoRankQueueMax = 16;
inline constexpr int32_t kAoRankRows = 101;
inline constexpr int32_t kAoRankPage = 9;
inline constexpr int32_t kAoRankNoticeKind = 4;

struct AO_RANK_UPLOAD {
  int32_t board;
  int32_t method;
  int32_t value;
  int32_t recordIndex;
};

struct AO_RANK_ROW {
  char name[kAoPersonaNameSize];
  uint8_t flag;    // bit 1: the entry's first detail has bit 1 set
  uint8_t region;  // the entry's second detail: 0, 1, 2, or 3 for any other value
  int32_t rank;    // global rank - 1
  int32_t rankCopy;
  int32_t score;
  PlOnlineId user;
};

// Fills a row from one downloaded entry, its details (detailCount of them,
// as the service reports) and its user's name.
void aoNetRankRowRead(const PL_ONLINE_ENTRY& entry, const int32_t* details, const char* name, AO_RANK_ROW* row);
// The region detail of an upload: 0, 1 (3 with the alternate-region flag), 2, else 3.
int32_t aoNetRankRegionCode(int32_t region, int32_t altRegion);

class aoNetRank final : public gm::CStepTaskOwner, public PlOnlineHandler {
 public:
  enum Mode : int32_t { kIdle = 1, kSending = 2, kFetching = 3 };

  static void* operator new(size_t size) noexcept;
  static void operator delete(void* p);

  aoNetRank();
  ~aoNetRank() override;

  int Update(int index) override;
  void onOnline(int id, const void* data, bool ioFailure) override;

  void AddScore(int32_t value, int32_t recordIndex, int32_t board, int32_t method);
  void Upload();
  void Request(int32_t method, int32_t first, int32_t board);

  uint64_t boardHandle = 0;
  int32_t kind = 0;
  int32_t mode = kIdle;
  int32_t error = 0;
  AO_RANK_UPLOAD queue[kAoRankQueueMax] = {};
  int32_t queueCount = 0;
  int32_t sendStarted = 0;
  int32_t sendDone = 0;
  int32_t fetchMethod = 0;
  int32_t fetchFirst = 0;
  int32_t fetchBoard = 0;
  int32_t fetchStarted = 0;
  int32_t fetchDone = 0;
  int32_t entryCount = 0;
  AO_RANK_ROW rows[kAoRankRows] = {};

  void StepSignIn();
  void StepIdle();
  void StepSending();
  void StepFetching();
  void StepError();

 private:
  bool Healthy();
  void Fail();
  void FindBoard(int32_t board, int32_t method);
  void SendFirst();

  AoCallResult found_;
  AoCallResult downloaded_;
  AoCallResult uploaded_;
};

void aoNetRankCreate();
aoNetRank* aoNetRankGet();
void aoNetRankAddScore(const int32_t detail[2], int32_t board, int32_t method);
void aoNetRankUpload();
void aoNetRankRequest(int32_t method, int32_t first, int32_t board);
