/*
 * Fills a zeroed local record for each kind of ending and hands it to one writer, which replaces
 * the shared record whole and sets the ring count and stage time with it, so no word of an earlier
 * result survives.
 */
#include "special_stage/base/ssResult.h"

#include "game/manager/base/gmMain.h"
#include "special_stage/base/ssMode.h"

SS_RESULT ssResult{};

namespace {

void resultWrite(const SS_RESULT& r, int32_t time) {
  ssResult = r;
  const int32_t total = r.rings[0] + r.rings[1];
  gmRingCount = static_cast<int16_t>(total);
  gmActTime = time;
}

}  // namespace

int32_t ssResultBonus(int32_t ringTotal) {
  return ssStageIndex == 0 && ringTotal >= kSsBonusRings ? 1 : 0;
}

void ssResultRecord(int32_t rings1, int32_t rings2, int32_t time, int32_t cleared) {
  SS_RESULT r{};
  r.recorded = 1;
  r.cleared = cleared;
  r.time = time;
  r.rings[0] = rings1;
  r.rings[1] = rings2;
  r.bonus = ssResultBonus(rings1 + rings2);
  // A failed run keeps its real time in the record; only gmActTime becomes 35999.
  resultWrite(r, cleared ? time : kSsTimeNone);
}

void ssResultRecordQuit() {
  SS_RESULT r{};
  r.recorded = 1;
  r.time = kSsTimeNone;
  r.quit = 1;
  resultWrite(r, kSsTimeNone);
}

void ssResultRecordPeerLeft(int32_t leftByChoice) {
  SS_RESULT r{};
  r.recorded = 1;
  r.time = kSsTimeNone;
  r.sessionEnded = 1;
  r.leftByChoice = leftByChoice;
  resultWrite(r, kSsTimeNone);
}

int ssResultRecordEmpty() {
  if (ssResult.recorded) return 0;
  SS_RESULT r{};
  r.recorded = 1;
  resultWrite(r, kSsTimeNone);
  return 1;
}
