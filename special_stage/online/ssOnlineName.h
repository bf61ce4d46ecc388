// The online name plates: in online co-op the two players' names on two
// plates that fade in when the local player presses Back, stay for three
// seconds and fade out. The plates and the glyphs are the layout of file
// slot 34 (entry 0; entry 1 its texture list): track 53 the plate of player
// slot 0, 54 of slot 1, and track 52 the glyphs, one frame per character.
//
// One object, made on first use, loads and releases its texture list
// through short-lived tasks; the loop runs the fade step each frame and
// draws the plates. Game thread only.
#pragma once
#include <cstdint>

#include "shell/aoTexList.h"
#include "special_stage/base/ssKeptStepTask.h"

struct DM_LAYOUT_NODE;

inline constexpr int32_t kSsOnlineNameFile = 34;
inline constexpr int32_t kSsOnlineNameHold = 180;   // frames at full alpha
inline constexpr uint32_t kSsOnlineNameAlphaStep = 10;
inline constexpr int32_t kSsOnlineNameChars = 16;  // bytes of a name drawn at most
inline constexpr float kSsOnlineNameGlyphStep = 18.0f;
inline constexpr int32_t kSsOnlineNameGlyphTrack = 52;
inline constexpr int32_t kSsOnlineNamePlateTrack = 53;  // slot 0; slot 1 is the next
// How far the plates sit left of the layout's place: on a wide display, else.
inline constexpr float kSsOnlineNameShiftWide = 200.0f;
inline constexpr float kSsOnlineNameShift = 230.0f;

namespace ss {

class COnlineName final : public CKeptStepTask {
 public:
  ~COnlineName() override;
  void StepLoad();
  void StepRelease();

  uint32_t alpha = 0;   // 0 to 255
  int32_t hold = 0;     // frames left at full alpha
  AO_TEX_LIST loader{nullptr, nullptr, -1, nullptr, nullptr, 0};
  int32_t built = 0;    // 1 from the start of the build to the start of the release
};

}  // namespace ss

extern ss::COnlineName* ssOnlineNameInst;

// The object, made first when none exists (null when it cannot be made).
ss::COnlineName* ssOnlineNameGet();
void ssOnlineNameCreate();
void ssOnlineNameDelete();
// The ready lists' module calls.
void ssOnlineNameStartBuild();
int ssOnlineNameIsBuilt();
void ssOnlineNameStartRelease();
int ssOnlineNameIsReleased();

// Back pressed: the plates show for a new 180 frames (also while showing).
void ssOnlineNameShow(ss::COnlineName* o);
// One frame of the fade: while held, up by 10 to 255, then the hold counts
// down; afterwards down by 10 to 0.
void ssOnlineNameFade(ss::COnlineName* o);
// The bytes of a name that are drawn: up to its end, at most 16.
int32_t ssOnlineNameLength(const char* name);
// Makes and collects the plates and the glyphs of both names (the layout's
// current level as it is), into nodes (at most `capacity`); returns how many.
int32_t ssOnlineNameCollect(const ss::COnlineName* o, const char* const names[2], DM_LAYOUT_NODE** nodes,
                            int32_t capacity);
// Draws both plates at the draw key (the loop: 31, 33 once the result is recorded).
void ssOnlineNameDraw(ss::COnlineName* o, uint32_t key, const char* name0, const char* name1);
