// The world map's choice window: asks the players to choose between options
// (usually two) while showing both players' name plates. A six-part scene
// layer (frontend/layers/dmSceneLayer.h); the menu layer fills the names
// (FillNames: dmPlayerPanelName of the main and the sub player), opens the
// window on the current option and reads the result once it is no longer
// busy.
//
//   Build -> ready (idle) -> Open -> opening (frame clip plays) -> input ->
//   confirm animation (result = option) or closing (result -1) -> idle;
//   Release -> released.
//
// Stand-in: only the clips below are built; the window's 32 further layout
// objects are not (their resources, texture lists and clips are not known).
// Window clips (layout objects built from the table below) start paused and
// hidden. Clip 0 is the frame; 1-6, 12 and 13 its contents; 7 the cursor;
// 8 and 9 the two highlights, held at times that mark the current option
// (option 0: 0 and 1; any other: 1 and 0); 10 and 11 the confirm animation.
// A clip whose layout cannot be found (its archive is missing) is left out:
// the window works without it. The cues ("Window", "Cursol", "Ok",
// "Cancel") play on the default cue player, over the effect sheet of the
// world map's sound object. In online play the sub player (pad 0 to 3) may
// choose too; the main player's directions come first.
#pragma once
#include <cstdint>

#include "frontend/layers/dmSceneLayer.h"
#include "frontend/worldmap/dmMapFont.h"
#include "frontend/worldmap/dmNamePlate.h"
#include "ui/dmTexHolder.h"
#include "ui/erLayoutObject.h"

class dmWorldMapAssets;
class dmWorldMapTexLists;

// Flags bits of the window beyond the family's (bit 2 here: texts not drawn).
inline constexpr uint32_t kDmChoiceOpen = 0x20;  // the choice is shown

inline constexpr int kDmChoiceClipCount = 14;
inline constexpr int kDmChoicePlateCount = 2;

// A row of the window clip table.
struct DM_CHOICE_CLIP_ROW {
  int16_t layoutRes;  // resource id of the layout (dmWorldMapResTable)
  int8_t texList;     // texture list of the texture-list set
  int8_t objectTrack;
  int32_t clip;
};
extern const DM_CHOICE_CLIP_ROW dmChoiceClipTable[kDmChoiceClipCount];

// The clips' roles.
inline constexpr int kDmChoiceFrameClip = 0;
inline constexpr int kDmChoiceCursorClip = 7;
inline constexpr int kDmChoiceHighlightClips[2] = {8, 9};
// The name plates' texts sit at these nodes of the frame clip.
inline constexpr uint32_t kDmChoicePlateNodes[kDmChoicePlateCount] = {1, 2};
// The user font's texture list (resource 19).
inline constexpr int kDmChoiceFontTexList = 3;
// The confirm animation's length before busy clears, in frames.
inline constexpr int32_t kDmChoiceConfirmFrames = 60;
inline constexpr int32_t kDmChoiceCloseFrames = 20;

class dmMapChoiceWindow final : public dmSceneLayer6<dmMapChoiceWindow> {
 public:
  dmMapChoiceWindow();
  ~dmMapChoiceWindow() override = default;

  // 0 while alive from an earlier build. Otherwise builds the clips from the
  // asset set and the texture-list set (either may be null: no clips) and
  // loads the plates' icons (the main player, and the sub player when there
  // is one); ready on the build state's run once all of them are.
  int Build(const dmWorldMapAssets* assets, const dmWorldMapTexLists* lists);
  // Fills both plates with dmPlayerPanelName (main, sub player).
  void FillNames();
  // Plate p (0 main, 1 sub), whose name the owner may also set itself.
  dmNamePlate& Plate(int p) { return plates_[p]; }
  const char* Name(int p) const { return plates_[p].Name(); }

  // Only when ready and not busy: the range {lower, upper, current}, result
  // -1, busy; the clips back to their rows at time 0, hidden; the frame
  // shown; "Window" on the default cue player; the opening state. false
  // otherwise.
  bool Open(int32_t lower, int32_t upper, int32_t current);

  // Steps the state, advances the clips, and while the choice is shown and
  // drawn (bits 2 and 3 clear) draws the plates' names.
  void Update() override;
  // When ready and drawing is on: the clips and the plates' icons.
  void Draw() override;

  bool IsBusy() const { return (flags & kDmLayerBusy) != 0; }
  bool IsOpen() const { return (flags & kDmChoiceOpen) != 0; }
  int32_t Result() const { return result_; }
  const DM_CURSOR_RANGE& Range() const { return range_; }
  const er::script::CLayoutObject& Clip(int i) const { return clips_[i]; }
  bool ClipBuilt(int i) const { return (built_ >> i) & 1u; }
  const dmPlayerIcon& Icon(int p) const { return plates_[p].icon; }
  // The font the names are drawn with (its recorded glyphs are flushed each
  // Update).
  dmMapFont& Font() { return font_; }

 private:
  void StateBuild();
  void StateIdle() {}
  void StateOpening();
  void StateInput();
  void StateConfirm();
  void StateClosing();

  void BuildClip(int i);
  void ShowClip(int i, bool shown);
  void SetHighlight();
  // One step left (-1) or right (+1) with the wrap rules; true when moved.
  bool StepChoice(uint32_t repeat, uint32_t pressed, uint32_t held);
  void DrawNames();

  const dmWorldMapAssets* assets_ = nullptr;
  const dmWorldMapTexLists* lists_ = nullptr;
  er::script::CLayoutObject clips_[kDmChoiceClipCount];
  DM_TEX_HOLDER views_[2] = {};  // the two texture lists as the clips draw them
  uint32_t built_ = 0;           // bit i: clip i has its layout
  dmNamePlate plates_[kDmChoicePlateCount];
  DM_CURSOR_RANGE range_;
  int32_t result_ = kDmLayerResultCancel;
  dmMapFont font_;
};
