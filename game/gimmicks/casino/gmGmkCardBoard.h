// The card boards (types 302 to 304) and their cards (type 369). A board is
// a framed panel of face-down cards; an attack on a card turns it face up
// with a spin whose axis follows the lead's movement. The faces of a board's
// cards are chosen once, when the board is first made, and kept with the
// flipped marks in the shared pattern table under a slot that the board
// writes into byte 11 of its layout record, so a board that comes back into
// view shows the same cards, the flipped ones face up.
#pragma once
#include <cstdint>

#include "game/gimmicks/common/gmGmkCommon.h"

struct GM_EFF_WORK;
struct GM_EVT_REC;
struct GS_TASK_HEAD;

inline constexpr uint16_t kGmGmkCardBoardType = 302;  // full 4 x 4 board
inline constexpr uint16_t kGmGmkCardRowType = 303;    // one row of four
inline constexpr uint16_t kGmGmkCardColumnType = 304;  // one column of four
inline constexpr uint16_t kGmGmkCardType = 369;
// The material animations of the frame pieces: kinds 3 and 4 take the
// second slot, the others the first.
inline constexpr int32_t kGmGmkCardBoardMatSlot = 2143;
inline constexpr int32_t kGmGmkCardBoardMatSlotHalf = 2144;

inline constexpr int32_t kGmGmkCardBoardParts = 10;
inline constexpr int32_t kGmGmkCardPatternSlots = 128;
inline constexpr int32_t kGmGmkCardLockTimers = 64;
// Boards of kinds 0 to 2 take lock timers 8..63 in turn.
inline constexpr int32_t kGmGmkCardLockFirst = 8;
inline constexpr int32_t kGmGmkCardFlipFxMax = 8;

// The shared state, cleared by gmGmkCardReset.
// Per slot: byte 0 the faces of up to four cards (2 bits a card, card n in
// bits 2n), byte 1 their flipped marks (01 flipped), bytes 2 and 3 zero.
// Slot 0 is never handed out.
extern uint8_t gmCardPatternTable[kGmGmkCardPatternSlots][4];
extern int32_t gmCardPatternNext;  // the last slot handed out
extern int32_t gmCardLockTimers[kGmGmkCardLockTimers];
extern int32_t gmCardLockNext;
extern int32_t gmCardFlipFxCount;  // live flip effects
// The eight face patterns of the 4 x 4 board, one byte a row.
extern const uint8_t gmCardGridPatterns[8][4];

struct GM_GMK_CARD_BOARD {
  GM_STAGE_OBJ_WORK so;
  int32_t lockIndex;  // 0..63
  int32_t kind;       // 0..6
  GM_MODEL part[kGmGmkCardBoardParts];
  int32_t anim[kGmGmkCardBoardParts];  // material animation shown
  uint8_t lineFaces, lineFlipped;      // of the line being spawned
  int32_t turning;                     // one of its cards turns this frame
};

struct GM_GMK_CARD {
  GM_STAGE_OBJ_WORK so;
  GM_MODEL model;
  void (*state)(GM_GMK_CARD* w);
  int32_t face;     // 0..2
  int32_t place;    // 0..3 in its line
  int32_t row;      // 0..3 on a 4 x 4 board, else 0
  int32_t flipped;  // 0 or 1
  float speed;      // degrees a frame
  int32_t axis;     // 0..3
  int32_t frames;   // of the flip left
};

// The board set: elements 0 to 2 the card faces, 3 to 11 the frame pieces.
// No stage loads it: without it the boards and cards are made and run
// undrawn.
// Stand-in: only tests hand in these models; the program draws none.
void gmGmkCardBoardSetModels(const GM_MODEL* set, int32_t count);
// The set in force and its size (null and 0 without one).
const GM_MODEL* gmGmkCardBoardSet(int32_t* count);

GM_OBJ_WORK* gmGmkCardBoardCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
GM_OBJ_WORK* gmGmkCardRowCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
GM_OBJ_WORK* gmGmkCardColumnCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
// extra is the spawn byte: bit 0 flipped, bits 1-3 face, bits 4-5 place,
// bits 6-7 row.
GM_OBJ_WORK* gmGmkCardCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);

// The kind of a board type and its layout flags (-1: not a board).
int32_t gmGmkCardBoardKind(uint16_t type, uint16_t flags);
// A new slot for a 4 x 4 board (four slots, one a row) or a line (one).
int32_t gmGmkCardGridPattern();
int32_t gmGmkCardRowPattern();
// The stage-state reset of a rebuilt stage: the table, the lock timers and
// the counters back to their start.
void gmGmkCardReset();
// Called at the end of every flip. Matching pays nothing: it returns at once.
void gmGmkCardMatch(const GM_VEC3* pos, int32_t face, int32_t lockIndex);

void gmGmkCardBoardStep(GM_OBJ_WORK* obj);
void gmGmkCardHit(GM_HIT_BOX* own, GM_HIT_BOX* other);
void gmGmkCardFlipStart(GM_GMK_CARD* w, int32_t axis, float speed);
void gmGmkCardFlipStep(GM_GMK_CARD* w);
// The burst of a flip (zone effect column 7 of a row by the axis and the
// speed's sign, turned likewise), counted while it lives: null when none
// could be made. Its step ends it once more than eight live.
GM_EFF_WORK* gmGmkCardFlipFxSpawn(GM_GMK_CARD* w);
void gmGmkCardFlipFxStep(GM_OBJ_WORK* effect);
void gmGmkCardFlipFxDestroy(GS_TASK_HEAD* head);
// The z angle of a burst turned by `degrees`, truncated toward zero.
uint16_t gmGmkCardDegreesToAngle(int32_t degrees);
