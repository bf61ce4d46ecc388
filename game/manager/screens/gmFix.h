// The HUD ("GM_FIX_MGR"): up to eleven parts, each owning a few element
// objects that play one clip of the cockpit layout, whose frame the part sets
// every frame to show a digit, glyph or icon. The layout and its textures come
// from the cockpit archives the stage loader keeps; a missing archive or
// sub-archive loads no texture list and its parts are built without them.
#pragma once
#include <cstdint>

#include "game/objects/gmEffInst.h"
#include "game/objects/gmObjWork.h"
#include "shell/aoTexList.h"

struct GS_TASK_HEAD;
struct GM_FIX_WORK;

inline constexpr int kGmFixParts = 11;
inline constexpr int kGmFixMaxElements = 34;
inline constexpr int kGmFixTexLists = 5;
// The part slot of the bonus panel the player's double-move tally drives.
inline constexpr int kGmFixPartBonus = 8;

// GM_FIX_WORK flags.
inline constexpr uint32_t kGmFixHidden = 0x2;
inline constexpr uint32_t kGmFixSpecial = 0x4;
// Part state flags.
inline constexpr uint32_t kGmFixPartActive = 0x1;
inline constexpr uint32_t kGmFixPartNoApply = 0x2;
inline constexpr uint32_t kGmFixPartBlink = 0x4;
inline constexpr uint32_t kGmFixPartBlinkOff = 0x8;
// Element display flag the name plates set: drawn while the HUD is hidden.
inline constexpr uint32_t kGmFixShowHidden = 0x10;

// A HUD element: the object and its layout-clip instance.
struct GM_FIX_ELEMENT {
  GM_OBJ_WORK obj;
  GM_KYA_INST kya;
};

struct GM_FIX_PART;
using GM_FIX_PART_FUNC = void (*)(GM_FIX_PART* part);

struct GM_FIX_PART {
  GM_FIX_WORK* owner;
  int32_t slot;
  uint32_t state;
  int32_t blinkCount;
  int32_t blinkOff;
  int32_t blinkOn;
  GM_FIX_PART_FUNC update;
  GM_FIX_PART_FUNC apply;
  int32_t count;  // elements
  // The element objects, read through their handles before each step: an
  // element killed by someone else (a stage restart kills every object)
  // reads as null from then on instead of leaving a pointer to freed memory.
  GM_FIX_ELEMENT* elements[kGmFixMaxElements];
  GM_OBJ_HANDLE handles[kGmFixMaxElements];
  // the part's own values
  int32_t digits[9];
  int32_t variant;       // time: the warning look (play mode 1 and special stages)
  int32_t lastSeconds;   // time: the seconds shown last while warning; -1 none
  int32_t pulsePhase;    // time: -1 none, 0 growing, 1 fading
  float pulseAlpha;
  float pulseScale;
  // bonus panel: position, the tally's five digits (ones first) and value,
  // the slide and tick counters and the four triggers the player's bonus
  // tally writes (start, second, third, fourth); its state
  float panelX;
  float panelY;
  int32_t bonusDigits[5];
  int32_t value;
  int32_t slide;
  int32_t tick;
  int32_t trigger[4];
  int32_t bonusState;  // kGmFixBonus...
  // name plates: alpha 0..255 and its step, the show flag and its timer,
  // the state (0 idle, 1 showing)
  int32_t plateAlpha;
  int32_t plateStep;
  int32_t plateShow;
  int32_t plateTimer;
  int32_t plateState;
  // card rows: per row the pending, merge and finish counts the cards
  // gimmick adds to and the icon used last; the shared card count; per icon
  // (row x 12 + k) its state and number
  int32_t cardPending[2];
  int32_t cardMerge[2];
  int32_t cardFinish[2];
  int32_t cardLast[2];
  int32_t cardCount;
  uint8_t cardActive[24];
  uint8_t cardMerging[24];
  uint8_t cardFinishing[24];
  int32_t cardNo[24];
  float cardMergeX[24];
};

enum : int32_t { kGmFixBonusWaiting, kGmFixBonusSliding, kGmFixBonusShown, kGmFixBonusClosing };

struct GM_FIX_WORK {
  uint32_t flags;
  uint32_t requests;  // bit 0: restart the time display's pulse
  void (*frame)(GM_FIX_WORK* work);
  GM_FIX_PART* slots[kGmFixParts];
  GM_FIX_PART parts[kGmFixParts];
};

// The task's work while the HUD runs, else null.
extern GM_FIX_WORK* gmFixWork;

// The digit frame table: entries 0..9 and 10..19 hold 0..9, entry 20 holds 10.
extern const float gmFixDigitFrames[21];

// --- resources (a stage client) ---
void gmFixLoad();
int gmFixIsLoaded();
void gmFixRelease();
int gmFixFree();
// Texture list n (0..3 the language's rows of the cockpit archive, 4 the
// second archive's), null when not loaded.
QX_TEXLIST* gmFixTexList(int32_t n);
// Installs the four as the HUD's stage client.
void gmFixStageClientInstall();

// --- the task ---
// Creates "GM_FIX_MGR" and builds the parts of the stage and play mode.
GS_TASK_HEAD* gmFixCreate();
// Ends the task (the teardown); gmFixWork becomes null.
void gmFixEnd();
// A HUD element object; clip `clip` of entry `entry` of the cockpit archive
// with the texture list (may be null).
GM_FIX_ELEMENT* gmFixElementCreate(int32_t entry, int32_t clip, QX_TEXLIST* texList);
// The same on entry `entry` of another archive (the game-over overlays).
GM_FIX_ELEMENT* gmFixElementCreateOn(KY_ARCHIVE* archive, int32_t entry, int32_t clip, QX_TEXLIST* texList);
void gmFixElementDraw(GM_OBJ_WORK* obj);
// Whether gmFixElementDraw draws the element: only while the HUD runs, and
// while it is hidden only with kGmFixShowHidden (the name plates).
bool gmFixElementDrawn(const GM_OBJ_WORK* obj);
// Shows the online name plates for `frames` frames (the main post task on
// the back button).
void gmFixOnlineShow(int32_t frames);
// A card of face 1 or 2 turned face up: one more pending icon in the card
// row of that face (row 0 face 1, row 1 face 2). Nothing without the HUD or
// its card rows, or for another face.
void gmFixCardFlipped(int32_t face);
// One frame of the task's main (the frame callback, then the parts).
void gmFixStep();
