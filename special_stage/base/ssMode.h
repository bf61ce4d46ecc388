// The special-stage mode's shared words, under the names the whole mode uses,
// and its start.
//
// The fixed loading screen hands over three start words (its hook
// DM_KIT_HOOKS::ssReadyStart): the stage index, the play-mode flag and the
// co-op mode. They are one array, ssStartParams, known by those names:
//   ssStageIndex   = ssStartParams[0]  the special stage 0..6 (stage - 18)
//   ssPlayModeFlag = ssStartParams[1]  1 when the play mode is 1
//   ssCoopMode     = ssStartParams[2]  the player mode as the screen passes
//                                      it: 0 offline, 1 other online play,
//                                      2 online co-op (only 2 is online to
//                                      the special stage)
// Other names the game uses for this mode's parts:
//   ssEvMainCreate     the create function of sequence entry 15 (ssEvMain.h)
//   ssCourseTexIsReady the stage loader's course-ready poll (ssCourseTex.h)
//   ssCourseTexRelease the stage loader's map release (ssCourseTex.h), not
//                      the course map's own release object
#pragma once
#include <cstdint>

extern int32_t ssStartParams[3];
inline int32_t& ssStageIndex = ssStartParams[0];
inline int32_t& ssPlayModeFlag = ssStartParams[1];
inline int32_t& ssCoopMode = ssStartParams[2];

inline constexpr int32_t kSsStageCount = 7;
inline constexpr int32_t kSsStageFirst = 18;  // gmStageNo of special stage 0
inline constexpr int32_t kSsCoopOnline = 2;
// Mode 1: both player slots read pads of this machine, the two of the
// stage-start record.
inline constexpr int32_t kSsCoopLocal = 1;
// One player: the partner is steered from the lead's recorded input.
inline bool ssCoopOnePlayer() {
  return ssCoopMode != kSsCoopOnline && ssCoopMode != kSsCoopLocal;
}

// The mode starts (the build list's start): in gmGameFlags the bits of
// 0x7151E are cleared and 0x80 (special stage) set; gmStageNo = 18 +
// ssStageIndex for an index 0..6, else 18; the stage status words, the act
// time and the ring count are cleared.
void ssModeStart();

// A run's end: a running screen fade ends on its next frame, then a fade out
// to black over 60 frames starts.
void ssFadeOutStart();
