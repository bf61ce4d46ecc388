#include "shell/gsSaveData.h"

namespace {

// Calls fn on every word of the record in file order. Reading and writing go
// through this one walk, so the two can never disagree about the layout.
template <typename Record, typename Fn>
void forEachWord(Record& r, Fn&& fn) {
  fn(r.state);
  fn(r.spare);
  fn(r.eventFlags);
  fn(r.progress);
  fn(r.settings);
  for (auto& set : r.stage) {
    for (auto& entry : set) {
      for (auto& result : entry.result) {
        fn(result.score);
        fn(result.time);
        fn(result.flags);
      }
      fn(entry.flags);
    }
  }
  for (auto& set : r.special) {
    for (auto& result : set) {
      fn(result.score);
      fn(result.time);
      fn(result.flags);
    }
  }
}

}  // namespace

void gsSaveDataWrite(const GS_SAVE_DATA& record, uint8_t* out) {
  size_t at = 0;
  forEachWord(record, [&](uint32_t v) {
    out[at] = static_cast<uint8_t>(v);
    out[at + 1] = static_cast<uint8_t>(v >> 8);
    out[at + 2] = static_cast<uint8_t>(v >> 16);
    out[at + 3] = static_cast<uint8_t>(v >> 24);
    at += 4;
  });
}

bool gsSaveDataRead(const uint8_t* bytes, size_t size, GS_SAVE_DATA* record) {
  if (size != kGsSaveDataSize) return false;
  size_t at = 0;
  forEachWord(*record, [&](uint32_t& v) {
    v = static_cast<uint32_t>(bytes[at]) | static_cast<uint32_t>(bytes[at + 1]) << 8 |
        static_cast<uint32_t>(bytes[at + 2]) << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
    at += 4;
  });
  return true;
}

namespace {

// Why a result is impossible, or null: every store clamps the score to
// kGsScoreMax and the time to kGsTimeMax, and a reset sets both.
const char* resultFault(const GS_SAVE_RESULT& r) {
  if (r.score > kGsScoreMax) return "a best score above 1000000000";
  if ((r.time & kGsTimeMask) > kGsTimeMax) return "a best time above 36000 frames";
  return nullptr;
}

}  // namespace

const char* gsSaveDataCheck(const GS_SAVE_DATA& r) {
  if (((r.state & kGsCounterMask) >> kGsCounterShift) > kGsCounterMax) return "an event counter above 50";
  if (r.eventFlags >> (kGsEventFlagMax + 1)) return "event flags beyond flag 27";
  if ((r.progress & kGsStoryMask) > 8) return "a story level above 8";
  if (((r.progress & kGsCampaignMask) >> kGsCampaignShift) > 4) return "a campaign level above 4";
  if ((r.settings & kGsMusicLevelMask) > 10) return "a music level above 10";
  if (((r.settings & kGsEffectsLevelMask) >> kGsEffectsLevelShift) > 10) return "an effects level above 10";
  for (const auto& set : r.stage) {
    for (const GS_SAVE_STAGE& entry : set) {
      for (const GS_SAVE_RESULT& res : entry.result) {
        if (const char* fault = resultFault(res)) return fault;
      }
    }
  }
  for (const auto& set : r.special) {
    for (const GS_SAVE_RESULT& res : set) {
      if (const char* fault = resultFault(res)) return fault;
      if (((res.flags & kGsSpecialActMask) >> kGsSpecialActShift) > kGsActNone) return "a special stage's act above 13";
    }
  }
  return nullptr;
}
