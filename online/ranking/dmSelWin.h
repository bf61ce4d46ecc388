// The stage selection window: the 25 stages as a grid (four stages for each
// of the four zones, the two of the final zone, the row of the seven special
// stages), optionally a random item, and a cursor that the main player moves
// over the stages that may be chosen. The act-clear results of a co-op game
// and the lobby open it to pick the next stage; it ends with the chosen
// position (0 to 24, 36 for random) or the cancelled byte.
//
// The owner supplies the layouts and texture lists (and may point it at its
// main and cursor layouts), opens it, calls Update and Draw each frame and
// polls IsClosed. The results screen reaches it through gm::CResultSelWin.
// Game thread only.
#pragma once
#include <cstdint>

#include "game/manager/screens/gmResultServices.h"
#include "ui/dmPart.h"
#include "ui/dmProgram.h"
#include "ui/dmTexHolder.h"
#include "ui/erLayoutObject.h"

struct DM_LAYOUT_FILE;
struct QX_TEXLIST;
struct GM_GAME_HOOKS;

// Positions: 0 to 24 stages (gmStageNo numbering), 36 the random item, 37
// the navigation tables' no-move marker.
inline constexpr int32_t kDmSelWinSlots = 36;
inline constexpr int32_t kDmSelWinRandom = 36;
inline constexpr int32_t kDmSelWinNoMove = 37;
inline constexpr int32_t kDmSelWinOpeningFrames = 21;
inline constexpr int32_t kDmSelWinWalkSteps = 7;

// Flag bits.
enum : uint32_t {
  kDmSelWinOpen = 0x1,
  kDmSelWinShown = 0x2,
  kDmSelWinNoUpdate = 0x4,
  kDmSelWinNoDraw = 0x8,
  kDmSelWinOwnerSubmits = 0x10,  // the owner sorts and submits the draw list
  kDmSelWinRandomItem = 0x20,
  kDmSelWinCoopRules = 0x40,     // selectable stages from the co-op progress
};

// Slot flag bits.
enum : uint32_t {
  kDmSelSlotOwnColour = 0x2,
  kDmSelSlotPlaced = 0x4,
  kDmSelSlotEnabled = 0x8,
};

// Directions: the columns of the navigation tables.
enum : int32_t { kDmSelLeft = 0, kDmSelUp = 1, kDmSelRight = 2, kDmSelDown = 3 };

// One slot: a layout clip of the owner's layout file with its texture list,
// flags, placement and colour.
struct DM_SEL_WIN_SLOT {
  er::script::CLayoutObject clip;
  uint32_t flags = 0;
  float x = 0, y = 0, z = 0;
  uint32_t colour = 0xFFFFFFFFu;
};

class dmSelWin;
using DM_SEL_WIN_BUILD = void (dmSelWin::*)(DM_SEL_WIN_SLOT& slot, int32_t record);

// A row of the slot table.
struct DM_SEL_WIN_RECORD {
  uint8_t alternate;  // use the alternate picture
  uint8_t ownColour;  // keeps its own colour
  uint8_t zero[2];
  int32_t track;      // the clip
  DM_SEL_WIN_BUILD build;
  float x, y, z;
  int32_t position;   // 36: none
};
extern const DM_SEL_WIN_RECORD dmSelWinRecords[kDmSelWinSlots];

// The navigation tables: {left, up, right, down} by position 0 to 36.
using DM_SEL_WIN_MOVES = int8_t[kDmSelWinRandom + 1][4];
extern const DM_SEL_WIN_MOVES dmSelWinWrapMoves;  // a fresh press
extern const DM_SEL_WIN_MOVES dmSelWinStopMoves;  // auto-repeat

// The cursor placement of a position: zone row, column among four, column
// among seven (-1 hides the marker); false for positions without a marker.
struct DM_SEL_WIN_PLACE {
  int32_t row, column4, column7;
};
bool dmSelWinPlace(int32_t position, DM_SEL_WIN_PLACE* out);
// The zone tab of a position (0 to 6), -1 for none; and the main layout's
// tab nodes by tab.
int32_t dmSelWinZoneTab(int32_t position);
inline constexpr uint32_t kDmSelWinTabNodes[7] = {67, 68, 69, 70, 71, 72, 66};

// The six parts of the window's scene-object shape.
class dmSelWinShownPart : public virtual gm::CBase {
 public:
  virtual bool IsShown() const = 0;
};
class dmSelWinClosedPart : public virtual gm::CBase {
 public:
  virtual bool IsClosed() const = 0;
};
class dmSelWinEmptyPart : public virtual gm::CBase {};

class dmSelWin final : public gm::CResultSelWin,
                       public gm::CReleasePart,
                       public dmSelWinShownPart,
                       public dmSelWinClosedPart,
                       public dmSelWinEmptyPart,
                       public gm::CUpdatePart,
                       public gm::CDrawPart {
 public:
  // Six parts, 36 empty slots, no state (the record points at the window).
  dmSelWin();
  // Resets and destroys the slots.
  ~dmSelWin() override;

  // The parts.
  void Release() override;  // dmSelWinResetSlots
  bool IsShown() const override { return (flags & kDmSelWinShown) != 0; }
  bool IsClosed() const override { return (flags & kDmSelWinOpen) == 0; }
  void Update() override;   // dmSelWinUpdate
  void Draw() override;     // dmSelWinDraw

  // What the results screen uses (gm::CResultSelWin): the settings' layouts,
  // lists and the two requests, initial position 36, open, the owner-submits
  // bit from the flag word, then the layout.
  void Open(const GM_SEL_WIN_SETTINGS& settings) override;
  bool IsReleased() const override { return IsClosed(); }
  int32_t Selected() const override { return static_cast<int32_t>(cursor); }
  int32_t Cancelled() const override { return cancelled; }

  // The window's own operations.
  int OpenWindow();     // dmSelWinOpen
  void Layout();        // dmSelWinLayout
  void ResetSlots();    // dmSelWinResetSlots
  bool IsSelectable(int32_t position) const;
  bool ZoneSelectable(int32_t position) const;
  // The position a move from p in direction d reaches (p when none).
  int32_t Move(int32_t p, int32_t direction, bool fresh) const;

  void NodeClip(DM_SEL_WIN_SLOT& slot, int32_t record);
  void NodeClipEx(DM_SEL_WIN_SLOT& slot, int32_t record);
  void NodeClipTyped(DM_SEL_WIN_SLOT& slot, int32_t record);

  void StOpening();
  void StInput();
  void StConfirm();
  void StClosing();

  uint32_t flags = 0;
  DM_STATE<dmSelWin> state;
  int32_t initial = kDmSelWinRandom;
  // Set by the owner before opening.
  const DM_LAYOUT_FILE* layout = nullptr;
  QX_TEXLIST* texList = nullptr;
  const DM_LAYOUT_FILE* altLayout = nullptr;
  QX_TEXLIST* altTexList = nullptr;
  uint8_t randomRequest = 0;
  uint8_t coopRequest = 0;
  uint32_t cursor = 0;
  uint8_t cancelled = 0;
  DM_SEL_WIN_SLOT slots[kDmSelWinSlots];
  // Stand-in: no owner gives these layouts, so the zone tabs, markers and the
  // slots' colour are not steered.
  // The owner's layouts the window steers (null: none): the cursor layout
  // (markers) and the main layout (zone tabs, the slots' colour).
  er::script::CLayoutObject* cursorLayout = nullptr;
  er::script::CLayoutObject* mainLayout = nullptr;

 private:
  // The texture lists as the slots' clips take them.
  DM_TEX_HOLDER views_[2];
  void MarkCursor();
};

// The results screen's maker (GM_GAME_HOOKS::selWinNew).
void aoSelWinGameHooksFill(GM_GAME_HOOKS* hooks);
