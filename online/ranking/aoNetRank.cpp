/*
 * Runs one leaderboard operation at a time over asynchronous service calls. Upload and Request
 * first look up the board by name; the answer arrives in onOnline, which starts the actual upload
 * or download according to the mode. The callbacks store results and set done flags, and the
 * steps, run once a frame, read those flags and start the next upload or return to idle. An error
 * leads to StepError, and once no step is left Update deletes the object.
 */
#include "online/ranking/aoNetRank.h"

#include <algorithm>
#include <cstdio>

#include "framework/kyMalloc.h"
#include "framework/kyPad.h"
#include "online/net/aoContext.h"
#include "platform/online/plOnlineApi.h"
#include "platform/plOnline.h"
#include "shell/gsSysSettings.h"
#include "ui/dmNotice.h"

void aoNetRankRowRead(const PL_ONLINE_ENTRY& entry, const int32_t* details, const char* name, AO_RANK_ROW* row) {
  *row = AO_RANK_ROW{};
  aoNameCopy(row->name, kAoPersonaNameSize, name);
  // Only as many details are read as the service reports. A missing region becomes -1 and so ends
  // up as 3.
  const int32_t n = std::clamp(entry.detailCount, 0, 2);
  row->flag = n >= 1 && (details[0] & 2) ? 2 : 0;
  const int32_t region = n >= 2 ? details[1] : -1;
  row->region = region >= 0 && region <= 2 ? uint8_t(region) : 3;
  // World rank 1 is stored as 0, and rank 0 as -1. The 64-bit arithmetic lets the clamp act before
  // the value is narrowed.
  const int64_t rank = int64_t(entry.globalRank) - 1;
  row->rank = row->rankCopy = int32_t(std::clamp<int64_t>(rank, -1, INT32_MAX));
  row->score = entry.score;
  row->user = entry.user;
}

int32_t aoNetRankRegionCode(int32_t region, int32_t altRegion) {
  switch (region) {
    case 0: return 0;
    case 1: return altRegion ? 3 : 1;
    case 2: return 2;
    default: return 3;
  }
}

void* aoNetRank::operator new(size_t size) noexcept { return kyNew(size); }
void aoNetRank::operator delete(void* p) { kyDelete(p); }

aoNetRank::aoNetRank() {
  SetStep(&aoNetRank::StepSignIn);
  Bind("aoNetRank::Main", 0);
}

aoNetRank::~aoNetRank() {
  if (aoCtx().rank == this) aoCtx().rank = nullptr;
  // The three call results were set with this object as their handler, so they are cleared before
  // it goes.
  found_.Clear(this);
  downloaded_.Clear(this);
  uploaded_.Clear(this);
  Unbind();
}

int aoNetRank::Update(int) {
  if (!CurrentStep()) {
    Unbind();
    delete this;
    return 1;
  }
  StepUpdate();
  // The callbacks run after the step, so a flag they set is acted on in the next frame.
  plOnlineRunCallbacks();
  return 0;
}

void aoNetRank::Fail() {
  // The first error is kept; a later failure does not replace it.
  if (!error) error = 1;
  SetStep(&aoNetRank::StepError);
}

// When this returns false it has already switched to StepError, so the caller must return without
// setting another step.
bool aoNetRank::Healthy() {
  if (error) {
    mode = kIdle;
    SetStep(&aoNetRank::StepError);
    return false;
  }
  if (!plOnlineLoggedOn()) {
    error = 2;
    aoCtx().rankNotSignedIn = 1;
    SetStep(&aoNetRank::StepError);
    return false;
  }
  return true;
}

void aoNetRank::AddScore(int32_t value, int32_t recordIndex, int32_t board, int32_t method) {
  // A score is dropped without notice while an upload is running or once 16 are queued.
  if (mode == kSending || queueCount >= kAoRankQueueMax) return;
  queue[queueCount++] = AO_RANK_UPLOAD{board, method, value, recordIndex};
}

void aoNetRank::Upload() {
  if (mode != kIdle) return;
  mode = kSending;
  sendDone = 0;
  SetStep(&aoNetRank::StepSending);
  if (queueCount == 0) {
    sendDone = 1;
    return;
  }
  SendFirst();
}

void aoNetRank::SendFirst() {
  sendStarted = 1;
  sendDone = 0;
  // The entry stays at the head of the queue until its upload has succeeded.
  FindBoard(queue[0].board, queue[0].method);
}

void aoNetRank::Request(int32_t method, int32_t first, int32_t board) {
  if (mode != kIdle) return;
  mode = kFetching;
  fetchDone = fetchStarted = 0;
  kind = first == -1 ? kPlEntriesAroundUser : first == -2 ? kPlEntriesFriends : kPlEntriesGlobal;
  fetchMethod = method;
  fetchFirst = first;
  fetchBoard = board;
  SetStep(&aoNetRank::StepFetching);
  fetchStarted = 1;
  FindBoard(board, method);
}

// The board's number in decimal is its name. A nonzero method ranks high values first and shows
// numbers; zero ranks low values first and shows seconds.
void aoNetRank::FindBoard(int32_t board, int32_t method) {
  char name[16];
  snprintf(name, sizeof name, "%d", board);
  const int sort = method ? kPlSortDescending : kPlSortAscending;
  const int display = method ? kPlDisplayNumeric : kPlDisplaySeconds;
  found_.Set(this, plOnlineFindOrCreateLeaderboard(name, sort, display));
}

void aoNetRank::onOnline(int id, const void* data, bool ioFailure) {
  switch (id) {
    case kPlOnlineBoardFound: {
      found_.call = 0;
      const auto* r = static_cast<const PL_ONLINE_BOARD_FOUND*>(data);
      if (ioFailure || !r || !r->found) return Fail();
      boardHandle = r->board;
      if (mode == kSending && queueCount > 0) {
        const AO_RANK_UPLOAD& u = queue[0];
        const int32_t details[2] = {u.recordIndex ? 2 : 0, aoNetRankRegionCode(gsRegion, aoCtx().altRegion)};
        uploaded_.Set(this, plOnlineUploadLeaderboardScore(boardHandle, kPlUploadKeepBest, u.value, details, 2));
      } else if (mode == kFetching) {
        // The range is nine positions counted from 1: first 0 asks for 1 to 9, and first 18 for 19
        // to 27. Around the user, first is -1, which gives 0 to 8.
        downloaded_.Set(this,
                        plOnlineDownloadLeaderboardEntries(boardHandle, kind, fetchFirst + 1, fetchFirst + kAoRankPage));
      }
      return;
    }
    case kPlOnlineScoreUploaded: {
      uploaded_.call = 0;
      const auto* r = static_cast<const PL_ONLINE_SCORE_UPLOADED*>(data);
      if (ioFailure || !r || !r->success) return Fail();
      if (queueCount > 0) {
        // Moves the remaining entries down one place, so that StepSending finds the next one at
        // queue[0].
        std::copy(queue + 1, queue + queueCount, queue);
        --queueCount;
      }
      sendDone = 1;
      return;
    }
    case kPlOnlineEntriesDownloaded: {
      downloaded_.call = 0;
      const auto* r = static_cast<const PL_ONLINE_ENTRIES*>(data);
      if (ioFailure || !r) return Fail();
      const int32_t count = std::clamp(r->count, 0, kAoRankRows);
      entryCount = 0;
      for (int32_t i = 0; i < count; ++i) {
        PL_ONLINE_ENTRY e{};
        int32_t details[2] = {};
        // An entry that cannot be read is skipped. entryCount grows only for rows that were
        // filled, so the rows have no gaps.
        if (!plOnlineGetDownloadedLeaderboardEntry(r->entries, i, &e, details, 2)) continue;
        aoNetRankRowRead(e, details, plOnlineGetFriendPersonaName(e.user), &rows[entryCount++]);
      }
      fetchDone = 1;
      // The owner can see the finished page before StepFetching has run. A Request made in between
      // clears fetchDone again.
      mode = kIdle;
      return;
    }
    default: return;
  }
}

void aoNetRank::StepSignIn() {
  if (plOnlineLoggedOn()) return SetStep(&aoNetRank::StepIdle);
  if (!error) error = 2;
  aoCtx().rankNotSignedIn = 1;
  SetStep(&aoNetRank::StepError);
}

void aoNetRank::StepIdle() { Healthy(); }

void aoNetRank::StepSending() {
  if (!Healthy() || !sendDone) return;
  // Each board needs its own lookup, so the queue is worked off one entry at a time.
  if (queueCount > 0) return SendFirst();
  mode = kIdle;
  SetStep(&aoNetRank::StepIdle);
}

void aoNetRank::StepFetching() {
  if (!Healthy() || !fetchDone) return;
  mode = kIdle;
  SetStep(&aoNetRank::StepIdle);
}

void aoNetRank::StepError() {
  // With no main pad there is nobody to dismiss a notice, so the step ends without one.
  if (gsMainPadIndex < 0) return StepEnd();
  if (FramesBefore() == 0 && !dmNoticeCurrent) dmNoticeOpenCurrent(kAoRankNoticeKind);
  if (dmNoticePoll()) StepEnd();
}

void aoNetRankCreate() {
  // The noexcept operator new turns a full heap into a null pointer; the calls below then do
  // nothing.
  if (!aoCtx().rank) aoCtx().rank = new aoNetRank();
}

aoNetRank* aoNetRankGet() { return aoCtx().rank; }

void aoNetRankAddScore(const int32_t detail[2], int32_t board, int32_t method) {
  if (aoCtx().rank) aoCtx().rank->AddScore(detail[0], detail[1], board, method);
}

void aoNetRankUpload() {
  if (aoCtx().rank) aoCtx().rank->Upload();
}

void aoNetRankRequest(int32_t method, int32_t first, int32_t board) {
  if (aoCtx().rank) aoCtx().rank->Request(method, first, board);
}
