// Announcements between stages: the save scene and the next-stage scene make
// an announce object that tells the player, once each, about three milestones
// of the save data (message kinds 32 to 34). Each shows in a message box with
// an OK button; a save flag records it before the box opens, so it never
// shows again. The object loads the effect cue sheet for the box's sounds,
// shows every due announcement in turn, releases everything and deletes
// itself. Its owners wait until dmAnnounceActive() is null.
#pragma once
#include <cstdint>

class dmAnnounce;
class dmMsgBox;

constexpr int kDmAnnounceCount = 3;
constexpr int kDmAnnounceFirstKind = 32;      // message kinds 32, 33, 34
constexpr int kDmAnnounceFirstFlag = 15;      // save flags 15, 16, 17
constexpr uint32_t kDmAnnounceDrawKey = 72;   // the box's draw commands
constexpr uint16_t kDmAnnounceDrawPriority = 0xFFFE;
// Shown this long while the lobby's matching runs, a box accepts itself.
constexpr uint32_t kDmAnnounceMatchingFrames = 240;
constexpr int kDmAnnounceCueSheetSlot = 1;
inline constexpr const char* kDmAnnounceCueSheet = "SOUND/VI2_SND_FX_Z1.CSB";

// Makes the announce object (task "Announce", priority 0) and makes it the
// current one. `value` is kept, not read. Null when memory or the task pool
// ran out.
dmAnnounce* dmAnnounceCreate(int32_t value);
// The current announce object; null when none exists.
dmAnnounce* dmAnnounceActive();
// One step of the program's close: the current object closes the box it
// shows, opens no other, and gives everything back over the next frames.
// 1 once no object is left.
int dmAnnounceCloseStep();
// The object's message box (for tests and tools that look inside).
const dmMsgBox* dmAnnounceBox(const dmAnnounce* announce);

// Announcement i (0 to 2) is due: the lobby's matching is not running and
// the user is logged on to the online service, both exchanged progress
// records have stage i + 1 open, and save flag 15 + i is not set in both.
int dmAnnounceIsDue(int i);
