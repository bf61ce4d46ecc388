// The world map's notices: the messages (and silent marks) that announce
// newly opened stages. Notice n (1 to 21) is pending while its condition
// holds and its save flag is not yet set in both exchanged progress records;
// marking it sets that flag in both records' copies and in the main (and,
// when there is one, the sub) player's save record, which the save-data
// program writes when the map is left. Notices without a message only make a
// map play its opening effect; they are marked at once.
#pragma once
#include <cstdint>

class dmMsgBox;

inline constexpr int kDmWorldMapNoticeFirst = 1;
inline constexpr int kDmWorldMapNoticeLast = 21;

struct DM_WORLDMAP_NOTICE {
  int8_t offlineOnly;  // 1: pending only outside online play
  int8_t stage;        // pending once this stage is open (dmStageOpenBoth)
  int8_t flag;         // save flag k
  int8_t kind;         // message kind (dmMsgKindNames row), -1 none
};
// Rows 1 to 21 (row 0 unused).
extern const DM_WORLDMAP_NOTICE dmWorldMapNoticeTable[kDmWorldMapNoticeLast + 1];

// Whether notice n is pending; false for any n outside 1..21.
bool dmWorldMapNoticePending(int n);
// The first pending notice, 23 (kDmNoticeNone) when none is.
int dmWorldMapFirstNotice();
// Marks notice n (see above); nothing for n outside 1..21.
void dmWorldMapMarkNotice(int n);
// Opens notice n's message in the box (selection style 1, cursor 0, mode
// -1). False when n is 22 or more (or below 1), when the box is busy (its
// task runs), or when the notice has no message.
bool dmWorldMapOpenNotice(dmMsgBox* box, int n);
// Whether any of the zone notices (10, 14, 17, 20, 1, 3, 5) is pending.
bool dmWorldMapZoneNoticePending();
// Hint k: 0 "WORLDMAP001", 1 "WORLDMAP002", 2 "MULTIPLAY001", selection
// style 2, opened only while the box rests. False otherwise (also for
// another k).
bool dmWorldMapOpenHint(dmMsgBox* box, int k);

// Message kinds of the hints (dmMsgKindNames rows).
inline constexpr int32_t kDmHintKinds[3] = {5, 6, 78};
