/*
 * Sends the player's unsent stage results to the leaderboards, records that in the save data, and
 * fetches and caches board rows for display. One step-driven object does the work: dmRankSysBegin
 * stores a query and starts any upload and save, and the page and around requests then start a
 * fetch. Both are accepted only in the idle state, and the row getters also give data only then,
 * so callers start work and wait for idle before reading. A requested close or a client failure
 * leads to StepClosing, which ends the object once the client is gone. The menu selection kept at
 * the end is a separate object with its own lifetime.
 */
#include "online/ranking/dmRankSys.h"

#include <algorithm>

#include "framework/kyMalloc.h"
#include "framework/kyPad.h"
#include "online/achievements/aoTrophy.h"
#include "online/net/aoContext.h"
#include "online/net/aoLobbyData.h"
#include "online/ranking/aoNetRank.h"
#include "shell/gsSysRecord.h"
#include "ui/aoSaveData.h"

namespace {

dmRankSys* gRankSys = nullptr;
dmRankSelect* gRankSelect = nullptr;

// The sent bits of a record's flag word (a new best clears them again).
constexpr uint32_t kRankSentScore = 0x1;
constexpr uint32_t kRankSentTime = 0x2;
// A stage entry's flag word: a score, a time of the stage was sent.
constexpr uint32_t kRankEntrySentScore = 0x8;
constexpr uint32_t kRankEntrySentTime = 0x10;
// A special-stage entry's flag word.
constexpr uint32_t kRankSpecialSentScore = 0x41;
// Both special masks contain the ordinary sent bit (0x41 = 0x40 + 0x1, 0x82 = 0x80 + 0x2), so
// rankValueState can test either sort of record the same way.
constexpr uint32_t kRankSpecialSentTime = 0x82;
constexpr int32_t kRankAchievementSent = 5;
// Negative values passed in place of a first position, which is 0 or more for an ordinary page.
constexpr int32_t kRankRequestAround = -1;
constexpr int32_t kRankRequestFriends = -2;

bool rankIsSpecial(int32_t stage) { return stage >= 18 && stage <= 24; }
bool rankValidStage(int32_t stage) { return stage >= 0 && stage <= 24; }

// One stored result: the score, the time, their new bits (a value stored
// since the record was reset) and their sent bits.
struct RankValue {
  bool isNew;
  bool sent;
};

// The valid bits of both values sit in the time word, the score's too; only the sent bits are in
// flags.
RankValue rankValueState(const GS_SAVE_RESULT& r, int32_t score) {
  if (score) return {(r.time & kGsScoreValid) != 0, (r.flags & kRankSentScore) != 0};
  return {(r.time & kGsTimeValid) != 0, (r.flags & kRankSentTime) != 0};
}

bool rankUnsent(const GS_SAVE_RESULT& r, int32_t score) {
  const RankValue v = rankValueState(r, score);
  return v.isNew && !v.sent;
}

// A special stage has one result per mode and ignores index; other stages have two. Null comes
// back only for a stage outside 0 to 24 or a mode other than 0 and 1, so callers that checked both
// may dereference it.
GS_SAVE_RESULT* rankResult(int32_t stage, int32_t r, int32_t mode, int32_t index) {
  GS_SAVE_DATA* record = dmRankSysRecord(r);
  if (!record || !rankValidStage(stage) || mode < 0 || mode > 1) return nullptr;
  const int32_t slot = dmRankSysStageSlot(stage);
  if (rankIsSpecial(stage)) return &record->special[mode][slot];
  return &record->stage[mode][slot].result[index & 1];
}

}  // namespace

// --- board ids and the save record -------------------------------------------

int32_t dmRankSysBoardId(int32_t stage, int32_t mode, int32_t scoreFlag, int32_t kind) {
  // Special stages have no separate boards per kind, so kind is ignored. The offset 144 makes the
  // ids continue without overlap: stage 17, mode 1, flag 1, kind 2 gives 71 * 3 + 2 = 215, and
  // stage 18 with zeros gives 72 + 144 = 216.
  if (rankIsSpecial(stage)) return 4 * stage + 2 * mode + scoreFlag + 144;
  return (4 * stage + 2 * mode + scoreFlag) * 3 + kind;
}

int32_t dmRankSysStageSlot(int32_t stage) { return rankIsSpecial(stage) ? stage - 18 : stage; }

GS_SAVE_DATA* dmRankSysRecord(int32_t r) { return &gsSysRecord.save.player[r == 1 ? 1 : 0]; }

int dmRankSysHasNewRecords(int32_t stage, int32_t r, int32_t mode) {
  if (!rankValidStage(stage) || mode < 0 || mode > 1) return 0;
  if (rankIsSpecial(stage)) {
    const GS_SAVE_RESULT& e = *rankResult(stage, r, mode, 0);
    return rankUnsent(e, 0) || rankUnsent(e, 1);
  }
  for (int32_t i = 0; i < 2; ++i) {
    const GS_SAVE_RESULT& e = *rankResult(stage, r, mode, i);
    if (rankUnsent(e, 0) || rankUnsent(e, 1)) return 1;
  }
  return 0;
}

// Tells which of a stage's two results holds the best value, from the entry's flags. Time and
// score have separate flags, so the best time may be in one result and the best score in the
// other.
int32_t dmRankSysRecordPick(int32_t stage, int32_t r, int32_t mode, int32_t score) {
  if (!rankValidStage(stage) || rankIsSpecial(stage) || mode < 0 || mode > 1) return 0;
  const uint32_t flags = dmRankSysRecord(r)->stage[mode][stage].flags;
  return (flags & (score ? kGsEntryBestScore : kGsEntryBestTime)) ? 1 : 0;
}

int32_t dmRankSysRecordValue(int32_t stage, int32_t r, int32_t score, int32_t mode, int32_t index) {
  const GS_SAVE_RESULT* e = rankResult(stage, r, mode, index);
  if (!e) return 0;
  // The mask strips the valid bits that share the time word.
  return score ? int32_t(e->score) : int32_t(e->time & kGsTimeMask);
}

// Sets the sent bits in memory only; StepSave has to follow for them to reach the save data.
// Ordinary stages also get a flag on the entry that holds both results.
void dmRankSysMarkSent(int32_t stage, int32_t r, int32_t mode) {
  if (!rankValidStage(stage) || mode < 0 || mode > 1) return;
  bool marked = false;
  const int32_t records = rankIsSpecial(stage) ? 1 : 2;
  for (int32_t i = 0; i < records; ++i) {
    GS_SAVE_RESULT& e = *rankResult(stage, r, mode, i);
    uint32_t* entryFlags = rankIsSpecial(stage) ? nullptr : &dmRankSysRecord(r)->stage[mode][stage].flags;
    // Only a value not sent before counts as marked: the new bits stay set
    // once a value is stored, so they alone would raise the event again on
    // every visit.
    marked = marked || rankUnsent(e, 0) || rankUnsent(e, 1);
    if (rankValueState(e, 0).isNew) {
      e.flags |= entryFlags ? kRankSentTime : kRankSpecialSentTime;
      if (entryFlags) *entryFlags |= kRankEntrySentTime;
    }
    if (rankValueState(e, 1).isNew) {
      e.flags |= entryFlags ? kRankSentScore : kRankSpecialSentScore;
      if (entryFlags) *entryFlags |= kRankEntrySentScore;
    }
  }
  // Raised at most once per call, and only for the main player's record in mode 1.
  if (marked && mode == 1 && r == 0 && gsMainPadIndex < 4) aoTrophyEvent(kRankAchievementSent);
}

// --- the object ----------------------------------------------------------------

void* dmRankSys::operator new(size_t size) noexcept { return kyNew(size); }
void dmRankSys::operator delete(void* p) { kyDelete(p); }

dmRankSys::dmRankSys(int32_t pad) {
  // The sub player is used only if the two pads differ; any pad other than the sub pad is replaced
  // by the main one.
  sub = pad == gsSubPadIndex && pad != gsMainPadIndex ? 1 : 0;
  player = sub ? pad : gsMainPadIndex;
  // Cleared so that a flag left by an earlier session does not make dmRankSysIsUsable return 0.
  aoCtx().rankNotSignedIn = 0;
  aoNetRankCreate();
  SetStep(&dmRankSys::StepWait);
  Bind("dmRankSys::Main", 0);
}

dmRankSys::~dmRankSys() {
  delete aoNetRankGet();
  if (gRankSys == this) gRankSys = nullptr;
  Unbind();
}

// The default query names stage 26 and mode 3, so an emptied cache cannot match a query for a real
// stage.
void dmRankSys::Reset() {
  topHeld = friendsHeld = DM_RANK_QUERY{};
  topValid = topAround = topCount = 0;
  friendsValid = friendsCursor = friendsCount = 0;
  std::fill(std::begin(top), std::end(top), DM_RANK_ROW{});
  std::fill(std::begin(friendRows), std::end(friendRows), DM_RANK_ROW{});
}

// Steps call this first and must return at once when it gives true, since the client is deleted
// and the closing step is already set.
bool dmRankSys::Closing() {
  if (!closeRequest) return false;
  // A requested close ends the client at once: its error path would show
  // the player a failure notice for an ordinary exit.
  delete aoNetRankGet();
  state = kClosing;
  SetStep(&dmRankSys::StepClosing);
  return true;
}

// Keeps an error the client already reported and sets 1 only if there was none. The client is not
// deleted here; StepClosing waits for it to go.
void dmRankSys::Fail() {
  if (aoNetRank* client = aoNetRankGet(); client && !client->error) client->error = 1;
  state = kClosing;
  SetStep(&dmRankSys::StepClosing);
}

int32_t dmRankSys::Board() const { return dmRankSysBoardId(query.stage, query.mode, query.scoreFlag, query.kind); }

// The state stays kStarting until the client exists, which holds off every query and request.
void dmRankSys::StepWait() {
  if (Closing() || !aoNetRankGet()) return;
  state = kIdle;
  SetStep(&dmRankSys::StepIdle);
}

// Only watches for a close; dmRankSysBegin and the request functions replace this step when there
// is work.
void dmRankSys::StepIdle() { Closing(); }

void dmRankSys::StepSend() {
  if (Closing()) return;
  aoNetRank* client = aoNetRankGet();
  if (!client) return Fail();
  // Entries left in the queue are dropped, unless the client is still sending them.
  if (client->mode != aoNetRank::kSending) client->queueCount = 0;
  const int32_t r = sub ? 1 : 0;
  const int32_t s = query.stage, m = query.mode;
  bool queued = false;
  auto add = [&](int32_t value, int32_t index, int32_t a, int32_t k) {
    const int32_t detail[2] = {value, index};
    aoNetRankAddScore(detail, dmRankSysBoardId(s, m, a, k), a);
    queued = true;
  };
  if (rankIsSpecial(s)) {
    for (int32_t a = 0; a < 2; ++a) {
      if (rankUnsent(*rankResult(s, r, m, 0), a)) add(dmRankSysRecordValue(s, r, a, m, 0), 0, a, 0);
    }
  } else if (rankValidStage(s) && m >= 0 && m <= 1) {
    // Times first (first record, second, best), then the scores alike.
    for (int32_t kind : {1, 2, 0, 4, 5, 3}) {
      // The number packs two choices: a is 0 for time and 1 for score, k the record kind. So 5
      // gives a = 1, k = 2, index 1: the score of the second result. Kind 0 takes whichever result
      // dmRankSysRecordPick names as best.
      const int32_t a = kind / 3, k = kind % 3;
      const int32_t index = k == 0 ? dmRankSysRecordPick(s, r, m, a) : k - 1;
      // The sent bits are not touched while queueing, so one new value can go both to its own
      // result's board and to the best board.
      if (rankUnsent(*rankResult(s, r, m, index), a)) add(dmRankSysRecordValue(s, r, a, m, index), index, a, k);
    }
  }
  if (queued) {
    aoNetRankUpload();
    return SetStep(&dmRankSys::StepSendWait);
  }
  // Nothing was queued, so there is no upload to wait for and the save step is skipped.
  dmRankSysMarkSent(s, r, m);
  state = kIdle;
  SetStep(&dmRankSys::StepIdle);
}

// Marks the results only after the client has left its sending mode without an error. A failed
// upload leaves them unsent, and a later query can send them again.
void dmRankSys::StepSendWait() {
  if (Closing()) return;
  aoNetRank* client = aoNetRankGet();
  if (!client || client->error) return Fail();
  if (client->mode == aoNetRank::kSending) return;
  dmRankSysMarkSent(query.stage, sub ? 1 : 0, query.mode);
  state = kSaving;
  SetStep(&dmRankSys::StepSave);
}

void dmRankSys::StepSave() {
  if (Closing()) return;
  // The save is started once and then polled each frame; any answer but 1 keeps the object in
  // kSaving, where new requests are ignored.
  if (FramesBefore() == 0) aoSaveDataStart();
  if (aoSaveDataPoll() != 1) return;
  state = kIdle;
  SetStep(&dmRankSys::StepIdle);
}

int dmRankSys::FetchDone() {
  aoNetRank* client = aoNetRankGet();
  if (!client || client->error) {
    Fail();
    return -1;
  }
  return client->mode == aoNetRank::kFetching ? 0 : 1;
}

// Clears all rows up to capacity and fills the first count from the client, so no old row remains
// behind a shorter answer. The client must exist, and callers clamp count to the rows they can
// take.
void dmRankSys::BuildRows(DM_RANK_ROW* rows, int32_t count, int32_t capacity) const {
  const aoNetRank* client = aoNetRankGet();
  for (int32_t i = 0; i < capacity; ++i) {
    DM_RANK_ROW& row = rows[i];
    row = DM_RANK_ROW{};
    if (i >= count) continue;
    const AO_RANK_ROW& in = client->rows[i];
    // The client's ranks start at 0; adding 1 leaves 0 free to mean an empty row.
    row.globalRank = in.rank + 1;
    row.rank = in.rankCopy + 1;
    aoNameCopy(row.name, kDmRankNameSize, in.name);
    row.score = in.score;
    // Bit 1 of the flag is the second-result mark and bit 0 the entry value, so a flag of 2 gives
    // second = 1, entry = 0.
    row.second = (in.flag >> 1) & 1;
    row.entry = in.flag & 1;
    row.icon = in.region <= 2 ? in.region : 3;
    row.user = in.user;
    // On the boards of kinds 1 and 2 the board itself tells which result it holds, so the bit from
    // the row is replaced; only kind 0 keeps it.
    if (query.kind == 1 || query.kind == 2) row.second = query.kind == 2 ? 1 : 0;
  }
}

void dmRankSys::StepPage() {
  if (Closing()) return;
  // start holds the position plus one: 21 requests position 20.
  aoNetRankRequest(query.scoreFlag, start ? int32_t(start) - 1 : 0, Board());
  SetStep(&dmRankSys::StepPageDone);
}

void dmRankSys::StepPageDone() {
  if (Closing()) return;
  const int done = FetchDone();
  // Covers both a running fetch (0) and a failed one (-1). After a failure the closing step is
  // already set, and going on would overwrite it.
  if (done <= 0) return;
  topValid = 1;
  const int32_t entries = std::clamp(aoNetRankGet()->entryCount, 0, kAoRankRows);
  // An empty answer, as for a page past the end, leaves the rows already held in place; just after
  // a new query that means none.
  if (entries > 0) {
    topHeld = query;
    topAround = 0;
    topCount = uint32_t(std::min(entries, kDmRankTopRows));
    BuildRows(top, int32_t(topCount), kDmRankTopRows);
  }
  state = kIdle;
  SetStep(&dmRankSys::StepIdle);
}

void dmRankSys::StepFriends() {
  if (Closing()) return;
  aoNetRankRequest(query.scoreFlag, kRankRequestFriends, Board());
  SetStep(&dmRankSys::StepFriendsDone);
}

void dmRankSys::StepFriendsDone() {
  if (Closing()) return;
  const int done = FetchDone();
  if (done <= 0) return;
  // The friends' list arrives in one fetch and start only places the cursor in it. With 8 entries
  // and start 21 the cursor becomes 7; with no entries it is 0, and Row then returns null.
  const int32_t entries = std::clamp(aoNetRankGet()->entryCount, 0, kDmRankFriendRows);
  friendsHeld = query;
  friendsCursor = uint32_t(std::clamp(start ? int32_t(start) - 1 : 0, 0, std::max(entries - 1, 0)));
  friendsCount = uint32_t(entries);
  BuildRows(friendRows, entries, kDmRankFriendRows);
  friendsValid = 1;
  state = kIdle;
  SetStep(&dmRankSys::StepIdle);
}

void dmRankSys::StepAround() {
  if (Closing()) return;
  aoNetRankRequest(query.scoreFlag, kRankRequestAround, Board());
  SetStep(&dmRankSys::StepAroundDone);
}

// Unlike a page, an empty answer here replaces the held rows with none. topAround keeps
// dmRankSysRequestPage from taking these rows for an ordinary page.
void dmRankSys::StepAroundDone() {
  if (Closing()) return;
  const int done = FetchDone();
  if (done <= 0) return;
  const int32_t entries = std::clamp(aoNetRankGet()->entryCount, 0, kAoRankRows);
  topValid = 1;
  topHeld = query;
  topAround = 1;
  topCount = uint32_t(std::min(entries, kDmRankTopRows));
  BuildRows(top, int32_t(topCount), kDmRankTopRows);
  state = kIdle;
  SetStep(&dmRankSys::StepIdle);
}

// Runs on every frame until the client is gone, so the object does not end while the client is
// still there.
void dmRankSys::StepClosing() {
  if (aoNetRankGet()) return;
  StepEnd();
}

// Returns null in any state but idle, so the getters below fall back to their defaults during an
// upload, a save or a fetch.
const DM_RANK_ROW* dmRankSys::Row(int32_t i) const {
  if (state != kIdle || i < 0) return nullptr;
  if (friends) {
    if (!friendsValid || friendsCursor >= friendsCount) return nullptr;
    const uint32_t n = std::min(friendsCount - friendsCursor, uint32_t(kDmRankTopRows));
    // The window is at most ten rows from the cursor: with 23 friends and the cursor at 20, i may
    // be 0 to 2.
    return uint32_t(i) < n ? &friendRows[uint32_t(i) + friendsCursor] : nullptr;
  }
  return topValid && uint32_t(i) < topCount ? &top[i] : nullptr;
}

// An existing object is kept, even if it was made for another pad.
void dmRankSysCreate(int32_t pad) {
  if (!gRankSys) gRankSys = new dmRankSys(pad);
}

dmRankSys* dmRankSysGet() { return gRankSys; }

void dmRankSysRequestClose() {
  if (gRankSys) gRankSys->closeRequest = 1;
}

void dmRankSysQuery(int32_t stage, int32_t mode, int32_t scoreFlag, int32_t kind, int32_t friends) {
  if (!gRankSys) return;
  const int32_t send = dmRankSysHasNewRecords(stage, gRankSys->sub ? 1 : 0, mode);
  dmRankSysBegin(send, stage, mode, scoreFlag, kind, friends);
}

// Returns kIdle both for a query taken with nothing to send and for one refused because the object
// is absent or busy, so the result alone does not show that the query was stored.
uint32_t dmRankSysBegin(int32_t send, int32_t stage, int32_t mode, int32_t scoreFlag, int32_t kind, int32_t friends) {
  dmRankSys* o = gRankSys;
  if (!o || o->state != dmRankSys::kIdle) return dmRankSys::kIdle;
  o->Reset();
  o->query = DM_RANK_QUERY{stage, mode, scoreFlag, kind};
  o->friends = friends ? 1 : 0;
  // The caller can hold back an upload but not force one: the sub player and a disabled main save
  // never send, and otherwise the record is checked again.
  if (o->sub || gsSysRecord.save.mainSaveEnable == 0) {
    send = 0;
  } else if (send) {
    send = dmRankSysHasNewRecords(stage, 0, mode);
  }
  o->send = send ? 1 : 0;
  if (o->send) {
    o->state = dmRankSys::kSending;
    o->SetStep(&dmRankSys::StepSend);
  } else {
    o->state = dmRankSys::kIdle;
    o->SetStep(&dmRankSys::StepIdle);
  }
  return o->state;
}

void dmRankSysRequestPage(int32_t first) {
  dmRankSys* o = gRankSys;
  if (!o || o->state != dmRankSys::kIdle || first < 0) return;
  if (o->friends) {
    // The whole list is already held, so paging only moves the cursor, without a fetch; a position
    // past the end leaves it where it was.
    if (o->friendsValid && o->friendsHeld == o->query) {
      if (uint32_t(first) < o->friendsCount) o->friendsCursor = uint32_t(first);
      return;
    }
    o->start = uint32_t(first) + 1;
    o->state = dmRankSys::kFetching;
    return o->SetStep(&dmRankSys::StepFriends);
  }
  // A held page counts as the wanted one if its first row has the matching rank: for first = 10
  // that is rank 11.
  if (o->topValid && o->topHeld == o->query && !o->topAround && o->topCount > 0 && o->top[0].globalRank == first + 1) {
    return;
  }
  o->start = uint32_t(first) + 1;
  o->state = dmRankSys::kFetching;
  o->SetStep(&dmRankSys::StepPage);
}

void dmRankSysRequestAround() {
  dmRankSys* o = gRankSys;
  if (!o || o->state != dmRankSys::kIdle) return;
  if (o->topValid && o->topAround && o->topHeld == o->query) return;
  o->start = 0;
  o->state = dmRankSys::kFetching;
  o->SetStep(&dmRankSys::StepAround);
}

// Uses the same limits as dmRankSys::Row; the two must change together, or callers would count
// rows that Row refuses.
int32_t dmRankSysRowCount() {
  const dmRankSys* o = gRankSys;
  if (!o || o->state != dmRankSys::kIdle) return 0;
  if (o->friends) {
    if (!o->friendsValid || o->friendsCursor >= o->friendsCount) return 0;
    return int32_t(std::min(o->friendsCount - o->friendsCursor, uint32_t(kDmRankTopRows)));
  }
  return o->topValid ? int32_t(o->topCount) : 0;
}

int32_t dmRankSysHasRows() { return gRankSys ? dmRankSysRowCount() : 0; }

// Zero-based: in the friends' list the place within that list, otherwise the row's rank less one.
// Without a row, i itself comes back.
int32_t dmRankSysRowPosition(int32_t i) {
  const DM_RANK_ROW* row = gRankSys ? gRankSys->Row(i) : nullptr;
  if (!row) return i;
  return gRankSys->friends ? i + int32_t(gRankSys->friendsCursor) : row->rank - 1;
}

int32_t dmRankSysRowRank(int32_t i) {
  const DM_RANK_ROW* row = gRankSys ? gRankSys->Row(i) : nullptr;
  return row ? row->globalRank - 1 : i;
}

const char* dmRankSysRowName(int32_t i) {
  const DM_RANK_ROW* row = gRankSys ? gRankSys->Row(i) : nullptr;
  return row ? row->name : nullptr;
}

int32_t dmRankSysRowScore(int32_t i) {
  const DM_RANK_ROW* row = gRankSys ? gRankSys->Row(i) : nullptr;
  return row ? row->score : 0;
}

uint32_t dmRankSysRowIcon(int32_t i) {
  const DM_RANK_ROW* row = gRankSys ? gRankSys->Row(i) : nullptr;
  return row ? row->icon : 3;
}

PlOnlineId dmRankSysRowUser(int32_t i) {
  const DM_RANK_ROW* row = gRankSys ? gRankSys->Row(i) : nullptr;
  return row ? row->user : 0;
}

uint32_t dmRankSysRowFlagA(int32_t i) {
  const DM_RANK_ROW* row = gRankSys ? gRankSys->Row(i) : nullptr;
  return row ? row->second : 0;
}

uint32_t dmRankSysRowFlagB(int32_t i) {
  const DM_RANK_ROW* row = gRankSys ? gRankSys->Row(i) : nullptr;
  return row ? row->entry : 0;
}

// Sending, saving, fetching and closing also count as usable, though requests made in those states
// are dropped.
int dmRankSysIsUsable() {
  return gRankSys && gRankSys->state != dmRankSys::kStarting && !aoCtx().rankNotSignedIn ? 1 : 0;
}

// --- the selection -------------------------------------------------------------

void* dmRankSelect::operator new(size_t size) noexcept { return kyNew(size); }
void dmRankSelect::operator delete(void* p) { kyDelete(p); }

dmRankSelect::~dmRankSelect() {
  if (gRankSelect == this) gRankSelect = nullptr;
}

dmRankSelect* dmRankSelectGet() {
  if (!gRankSelect) gRankSelect = new dmRankSelect();
  return gRankSelect;
}

void dmRankSelectDelete() { delete gRankSelect; }

// Special stages take kind 1 whatever the selector says, which makes BuildRows mark their rows as
// not the second record.
int32_t dmRankSelectKind(uint32_t selector, uint32_t stage) {
  if (stage >= 18 && stage <= 24) return 1;
  return selector == 0 ? 1 : selector == 1 ? 2 : 0;
}
