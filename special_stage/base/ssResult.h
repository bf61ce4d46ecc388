// The special stage's result record: what a run hands to the exit choice, the
// game's result screen and the achievements. Every writer also sets the
// game's ring count (gmRingCount) and stage time (gmActTime) that the HUD and
// the result screen show.
#pragma once
#include <cstdint>

struct SS_RESULT {
  int32_t recorded;       // 1 once a result was written for this run
  int32_t cleared;        // the emerald was reached with enough rings
  int32_t time;           // the run's time in frames (35999 in the quit and session-ended records)
  int32_t rings[2];       // player 1, player 2
  int32_t quit;           // the online session was lost before the results were agreed
  int32_t sessionEnded;   // the online co-op session ended during the run
  int32_t leftByChoice;   // with sessionEnded: the local player chose to leave
  int32_t bonus;          // special stage 0 with at least 314 rings in total
};
static_assert(sizeof(SS_RESULT) == 36);

extern SS_RESULT ssResult;

inline constexpr int32_t kSsTimeNone = 35999;
inline constexpr int32_t kSsBonusRings = 314;

// The whole record from a run: both ring counts, the time and whether it was
// cleared; gmRingCount the sum, gmActTime the time (35999 when not
// cleared); bonus on special stage 0 with a sum of at least 314.
void ssResultRecord(int32_t rings1, int32_t rings2, int32_t time, int32_t cleared);
// The run ended without agreed results: quit, time 35999, nothing else.
void ssResultRecordQuit();
// The online session ended: session ended, left by choice as given.
void ssResultRecordPeerLeft(int32_t leftByChoice);
// The empty result (recorded, every other word 0), unless a result is
// recorded already; gmRingCount 0, gmActTime 35999. 1 when it was written.
int ssResultRecordEmpty();
// The bonus rule.
int32_t ssResultBonus(int32_t ringTotal);
