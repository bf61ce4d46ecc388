// The build and release lists: two step tasks that make everything the
// special stage needs ready before play and take it down after the run, by
// running fixed, ordered lists of module operations one at a time.
//
// Each module offers the four operations of SS_MODULE_OPS. The build list
// ("ssReadyBuild", 0x2000) makes the shared objects, exchanges the start
// values in online co-op, waits for the file set, runs its 19 pairs (start,
// poll) and sets ssReadyBuilt; the release list ("ssReadyRelease", 0x1000)
// waits for a running build list, clears ssReadyBuilt, closes the message
// box, runs its 22 pairs and takes the shared objects down. A pair's start
// runs, then its poll from the next frame on until it answers non-zero; the
// next pair starts in the frame its predecessor's poll succeeded.
//
// A pair without a poll is done once its start has run. Each module fills
// its own row in the tables of ssReady.cpp.
#pragma once
#include <cstdint>

namespace gm {
class CStepTask;
}

struct SS_MODULE_OPS {
  void (*build)();
  int (*isBuilt)();
  void (*release)();
  int (*isReleased)();
};

struct SS_LIST_PAIR {
  const char* module;
  void (*start)();
  int (*poll)();
};

inline constexpr int32_t kSsBuildPairCount = 19;
inline constexpr int32_t kSsReleasePairCount = 22;
// The tables the lists run (tests may script rows; ssReadyPairsReset puts
// the program's rows back).
extern SS_LIST_PAIR ssBuildPairs[kSsBuildPairCount];
extern SS_LIST_PAIR ssReleasePairs[kSsReleasePairCount];
void ssReadyPairsReset();

// Non-null exactly while the list object exists.
extern gm::CStepTask* ssReadyBuildInst;
extern gm::CStepTask* ssReadyReleaseInst;
// Set when the build list has run all its pairs; cleared by the release
// list once no build list runs.
extern int32_t ssReadyBuilt;

// ssModeStart, then the build list (the fixed loading screen calls it with
// ssStageIndex, ssPlayModeFlag and ssCoopMode set).
void ssReadyStart();
// The release list (the entry object, once the loop has gone).
void ssReadyRelease();
// What the fixed loading screen waits for: neither list exists and the
// build is done.
int ssReadyIsReady();

// The online popup as the release list sees it: 0 while it runs its
// two-choice message state; 1 otherwise (free), also without a popup.
int ssIsPopupBusy();
// Asks a popup in its message state to close.
void ssPopupCloseRequest();
// The result screen's stop: with the screen finished or not running, the
// retry, running and finished bits are cleared; else a held screen is
// stopped and forgotten, and the bits cleared all the same (a stopped screen
// never finishes). Stopped once finished or not running.
void ssResultScreenStop();
int ssResultScreenStopped();

// The start values of online co-op as the build list adopts them: a stage
// index outside 0..6 and a play-mode flag outside 0..1 become 0.
int32_t ssStartIndexAdopt(int32_t index);
int32_t ssStartFlagAdopt(int32_t flag);
// A float seed to 32 bits: truncated toward zero, saturated at the range.
uint32_t ssSeedFromFloat(float seed);

struct DM_KIT_HOOKS;
// The fixed loading screen's slots: ssReadyStart with its start words, and
// ssReadyIsReady.
void ssKitHooksFill(DM_KIT_HOOKS* hooks);
