// The card boards: kinds, frame pieces and their material animations, the
// pattern table and lock timers, and the spawning of the cards.
#include "game/gimmicks/casino/gmGmkCardBoard.h"

#include <cstring>

#include "framework/gsTask.h"
#include "game/gimmicks/common/gmGmkSlotAnims.h"
#include "game/manager/base/gmDepth.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEvtLayer.h"
#include "game/objects/gmEvtMgr.h"
#include "game/objects/gmRand.h"

uint8_t gmCardPatternTable[kGmGmkCardPatternSlots][4];
int32_t gmCardPatternNext = 0;
int32_t gmCardLockTimers[kGmGmkCardLockTimers];
int32_t gmCardLockNext = kGmGmkCardLockFirst;
int32_t gmCardFlipFxCount = 0;

// Card 0 sits in the lowest two bits: 0x25 reads as faces 1, 1, 2, 0 for cards 0 to 3.
const uint8_t gmCardGridPatterns[8][4] = {
    {0x01, 0x25, 0x19, 0x42}, {0x54, 0x08, 0x20, 0x95}, {0x00, 0x00, 0x00, 0x00}, {0x15, 0x40, 0x6A, 0x40},
    {0x20, 0x61, 0x61, 0x41}, {0x41, 0x14, 0x14, 0x41}, {0x14, 0x41, 0x41, 0x14}, {0x00, 0x10, 0x04, 0x01},
};

namespace {

const GM_MODEL* gBoardSet = nullptr;
int32_t gBoardSetCount = 0;

constexpr int32_t kNone = -1;
// The element of the board set per kind and part.
constexpr int32_t kBoardPartModels[7][kGmGmkCardBoardParts] = {
    {3, 3, 4, 4, 4, 4, 4, 4, 5, 5},
    {3, 3, 4, 4, 5, 5, kNone, kNone, kNone, kNone},
    {6, 6, 7, 7, 7, 7, 7, 7, 8, 8},
    {9, kNone, 10, kNone, 11, kNone, kNone, kNone, kNone, kNone},
    {kNone, 9, kNone, 10, kNone, 11, kNone, kNone, kNone, kNone},
    {6, 6, 7, 7, 7, 7, 7, 7, kNone, kNone},
    {kNone, kNone, 7, 7, 7, 7, 7, 7, 8, 8},
};
// Offsets of the parts from the board.
constexpr float kL1 = -63.7f, kL2 = -111.7f, kL3 = -119.7f, kR3 = 8.3f;
// Offsets are x, y, z. Empty entries belong to parts whose model entry is kNone, which drawing
// skips.
constexpr float kBoardPartOffsets[7][kGmGmkCardBoardParts][3] = {
    {{kL1, -160, 64}, {64, -160, 64}, {kL2, -64, 64}, {112, -64, 64}, {kL2, 0, 64},
     {112, 0, 64}, {kL2, 64, 64}, {112, 64, 64}, {kL1, 128, 64}, {64, 128, 64}},
    {{kL1, -96, 64}, {64, -96, 64}, {kL2, 0, 64}, {112, 0, 64}, {kL1, 64, 64}, {64, 64, 64}},
    {{kL1, -160, 64}, {64, -160, 64}, {kL1, -64, 64}, {64, -64, 64}, {kL1, 0, 64},
     {64, 0, 64}, {kL1, 64, 64}, {64, 64, 64}, {kL1, 128, 64}, {64, 128, 64}},
    {{kR3, -96, 64}, {}, {kL3, 0, 64}, {}, {kR3, 64, 64}},
    {{}, {-8, -96, 64}, {}, {120, 0, 64}, {}, {-8, 64, 64}},
    {{kL1, -164, 64}, {64, -164, 64}, {kL1, -68, 64}, {64, -68, 64}, {kL1, -4, 64},
     {64, -4, 64}, {kL1, 60, 64}, {64, 60, 64}},
    {{}, {}, {kL1, -68, 64}, {64, -68, 64}, {kL1, -4, 256},
     {64, -4, 256}, {kL1, 60, 64}, {64, 60, 64}, {kL1, 124, 64}, {64, 124, 64}},
};
// Even parts are drawn as they are, odd parts mirrored (bit 0x1).
constexpr uint32_t kPartDispEven = 0x4000004u, kPartDispOdd = 0x4000005u;
constexpr uint32_t kPartModelFlag = 0x20u;

constexpr float kRowStep = 36.0f, kColumnStep = 49.0f;
constexpr int32_t kBoardCardDepth = 21;

// The idle material animation of an element of the set (-1: none); the
// locked one is the next.
int32_t boardIdleAnim(int32_t element) {
  switch (element) {
    case 3:
    case 9: return 0;
    case 4:
    case 10: return 2;
    case 5:
    case 11: return 4;
    case 6: return 6;
    case 7: return 8;
    case 8: return 10;
    default: return kNone;
  }
}

// The animations lie in pairs, idle and then locked: element 7 idles with 8 and locks with 9. A
// part without a model stays at kNone in both cases.
int32_t partAnim(int32_t kind, int32_t i, bool locked) {
  const int32_t idle = boardIdleAnim(kBoardPartModels[kind][i]);
  return idle < 0 ? kNone : idle + (locked ? 1 : 0);
}

// A missing record reads as 0, the same as a record that holds no slot yet.
uint8_t boardRecByte11(const GM_EVT_REC* rec) { return rec ? uint8_t(rec->last >> 8) : 0; }
void recSetByte11(GM_EVT_REC* rec, int32_t v) {
  // The low byte is preserved: last 0x0034 with slot 5 becomes 0x0534.
  if (rec) rec->last = uint16_t((rec->last & 0xFF) | (uint32_t(v & 0xFF) << 8));
}

void boardSelect(GM_GMK_CARD_BOARD* w, int32_t i, int32_t anim) {
  w->anim[i] = anim;
  gmGmkSelectMatAnim(&w->part[i], anim);
  w->so.obj.dispFlags |= kGmDispLoop;
}

// Copies the frame pieces this kind uses out of the shared set and starts their idle animations.
// It reads w->kind and w->lockIndex, so boardInit sets both first.
void boardBuildParts(GM_GMK_CARD_BOARD* w) {
  const int32_t kind = w->kind;
  const int32_t matSlot = (kind == 3 || kind == 4) ? kGmGmkCardBoardMatSlotHalf : kGmGmkCardBoardMatSlot;
  for (int32_t i = 0; i < kGmGmkCardBoardParts; ++i) {
    const int32_t e = kBoardPartModels[kind][i];
    // An element beyond the set, or neither built nor being built, is passed over; the board then
    // runs without that piece.
    if (e < 0 || !gBoardSet || e >= gBoardSetCount || !(gBoardSet[e].flags & (kGmModelBuilt | kGmModelBuilding))) {
      continue;
    }
    GM_MODEL& m = w->part[i];
    gmModelCopy(&gBoardSet[e], &m);
    m.flags |= kPartModelFlag;
    const int32_t idle = boardIdleAnim(e);
    if (idle < 0) continue;
    gmGmkBindSlotMatAnims(&m, matSlot);
    gmGmkSelectMatAnim(&m, idle);
    w->so.obj.dispFlags |= kGmDispLoop;
    gmCardLockTimers[w->lockIndex] = 0;
  }
}

void cardBoardDraw(GM_OBJ_WORK* o) {
  GM_GMK_CARD_BOARD* w = gmGmkWork<GM_GMK_CARD_BOARD>(o);
  for (int32_t i = 0; i < kGmGmkCardBoardParts; ++i) {
    GM_MODEL& m = w->part[i];
    if (kBoardPartModels[w->kind][i] < 0 || !m.modelObj) continue;
    const float* d = kBoardPartOffsets[w->kind][i];
    const GM_VEC3 at{o->pos.x + d[0], o->pos.y + d[1], o->pos.z + d[2]};
    const bool mirrored = (i & 1) != 0;
    // The mirror image comes from the negative x scale, so kGmDispMirrorX is taken out of the
    // flags below and the piece is mirrored once. Of the board's own display flags only the hidden
    // one is handed on.
    const GM_VEC3 scale{mirrored ? -o->scale.x : o->scale.x, o->scale.y, o->scale.z};
    uint32_t flags = ((mirrored ? kPartDispOdd : kPartDispEven) & ~kGmDispMirrorX) | (o->dispFlags & kGmDispHidden);
    // The frame comes from the stage clock and not from a counter of the board, so pieces showing
    // the same animation keep step across boards.
    if (partAnim(w->kind, i, false) >= 0) gmGmkMatAnimAt(&m, float(uint32_t(gmStageFrame)));
    gmModelDraw(&at, &m, o->angle, &scale, &flags);
  }
}

// The parts' animations are released while the work is still there; gmStageObjRelease comes last
// for that reason.
void cardBoardDestroy(GS_TASK_HEAD* head) {
  if (auto* o = static_cast<GM_OBJ_WORK*>(head->extra)) {
    GM_GMK_CARD_BOARD* w = gmGmkWork<GM_GMK_CARD_BOARD>(o);
    for (int32_t i = 0; i < kGmGmkCardBoardParts; ++i) {
      if (partAnim(w->kind, i, false) >= 0) gmModelReleaseAnims(&w->part[i]);
    }
  }
  gmStageObjRelease(head);
}

// The line of four cards from pattern slot `slot` (as a row or a column).
void boardSpawnLine(GM_GMK_CARD_BOARD* w, float x, float y, int32_t row, bool asRow, int32_t slot) {
  w->lineFaces = gmCardPatternTable[slot][0];
  w->lineFlipped = gmCardPatternTable[slot][1];
  const uint8_t noParams[4] = {};
  for (int32_t n = 0; n < 4; ++n) {
    // Centres the four cards on the given point: a row puts them at -54, -18, 18 and 54, a column
    // at -73.5, -24.5, 24.5 and 73.5.
    const float off = (float(n) - 1.5f) * (asRow ? kRowStep : kColumnStep);
    const float cx = asRow ? x + off : x;
    const float cy = asRow ? y : y + off;
    const int32_t flipped = (w->lineFlipped >> (2 * n)) & 1;
    const int32_t face = (w->lineFaces >> (2 * n)) & 3;
    // The layout gmGmkCardCreate unpacks: a flipped card with face 2, place 1 and row 3 gives 1 +
    // 4 + 16 + 192 = 213.
    const int32_t spawn = flipped | (face << 1) | (n << 4) | (row << 6);
    GM_OBJ_WORK* card = gmEvtSpawnObj(kGmGmkCardType, cx, cy, 0, noParams, spawn);
    // A card that could not be made leaves a gap; the rest of the line is still spawned.
    if (!card) continue;
    card->pos.z = gmDepthEntry(kBoardCardDepth);
    // The parent is set only after the card's create function has returned, so that function
    // cannot look up its board. Hits and flips do so later through this handle.
    card->parent = gmObjHandle(&w->so.obj);
  }
}

// The slot a board's record keeps, or a new one written into it. A kept
// slot whose lines would run past the table counts as none.
int32_t boardSlot(GM_GMK_CARD_BOARD* w, int32_t lines) {
  int32_t s = boardRecByte11(w->so.rec);
  // With four lines, slot 124 still fits (124 to 127), while 125 would need slot 128 and is
  // replaced.
  if (s == 0 || s + lines > kGmGmkCardPatternSlots) {
    s = lines == 4 ? gmGmkCardGridPattern() : gmGmkCardRowPattern();
    // A board without a record still shows the new slot's cards, but nothing remembers the slot,
    // so cardSlot finds none and flips are not marked.
    recSetByte11(w->so.rec, s);
  }
  return s;
}

void boardSpawnCards(GM_GMK_CARD_BOARD* w) {
  const GM_OBJ_WORK* o = &w->so.obj;
  const float x = o->pos.x, y = o->pos.y;
  switch (w->kind) {
    case 0: {
      const int32_t s = boardSlot(w, 4);
      // Row i takes slot s + i, the same sum cardSlot uses to find the slot again from the card's
      // row.
      for (int32_t i = 0; i < 4; ++i) boardSpawnLine(w, x, y + (float(i) - 1.5f) * kColumnStep, i, true, s + i);
      break;
    }
    case 1:
    case 3:
    case 4: boardSpawnLine(w, x, y, 0, true, boardSlot(w, 1)); break;
    // Kind 5 has its frame pieces 4 units further toward negative y than kind 2, and its cards
    // move with them.
    case 5: boardSpawnLine(w, x, y - 4.0f, 0, false, boardSlot(w, 1)); break;
    default: boardSpawnLine(w, x, y, 0, false, boardSlot(w, 1)); break;
  }
}

// Common creation for all seven kinds. The lock timer and the kind are settled before the parts
// and cards are made, since both steps read them from the work.
GM_OBJ_WORK* boardInit(GM_EVT_REC* rec, float x, float y, int32_t kind) {
  if (kind < 0) return nullptr;
  GM_GMK_CARD_BOARD* w = gmGmkCreate<GM_GMK_CARD_BOARD>(rec, x, y);
  if (!w) return nullptr;
  GM_OBJ_WORK* o = gmGmkObj(w);
  gmGmkBoxOff(o, 0);
  gmGmkBoxOff(o, 1);
  // Kinds 0 to 2 each take the next timer, running from 8 to 63 and back to 8. The half boards
  // name theirs in the record's first parameter, so two halves with the same number share one
  // timer. Only 0 to 7 are accepted; a byte of 0xFF reads as -1 and becomes 0.
  if (kind <= 2) {
    w->lockIndex = gmCardLockNext;
    if (++gmCardLockNext >= kGmGmkCardLockTimers) gmCardLockNext = kGmGmkCardLockFirst;
  } else {
    const int32_t b = rec ? int8_t(rec->param[0]) : 0;
    w->lockIndex = (b >= 0 && b < kGmGmkCardLockFirst) ? b : 0;
  }
  // The timer may carry a count from an earlier user, so a new board sets it back and starts
  // unlocked.
  gmCardLockTimers[w->lockIndex] = 0;
  o->main2 = gmGmkCardBoardStep;
  o->task->destroy = cardBoardDestroy;
  w->kind = kind;
  boardBuildParts(w);
  o->draw = cardBoardDraw;
  boardSpawnCards(w);
  return o;
}

}  // namespace

// Only the pointer is kept, so the array must outlive its use by boards and cards made later. A
// null set forces the count to 0 whatever was passed.
void gmGmkCardBoardSetModels(const GM_MODEL* set, int32_t count) {
  gBoardSet = set;
  gBoardSetCount = set ? count : 0;
}

// The count is written without a check, so the pointer must not be null.
const GM_MODEL* gmGmkCardBoardSet(int32_t* count) {
  *count = gBoardSetCount;
  return gBoardSet;
}

int32_t gmGmkCardBoardKind(uint16_t type, uint16_t flags) {
  // Bit 0x1 wins when both are set: a row with flags 0x3 is kind 3, not 4.
  const int32_t half = (flags & 0x1) ? 1 : (flags & 0x2) ? 2 : 0;
  switch (type) {
    case kGmGmkCardBoardType: return 0;
    case kGmGmkCardRowType: return half == 0 ? 1 : half == 1 ? 3 : 4;
    case kGmGmkCardColumnType: return half == 0 ? 2 : half == 1 ? 5 : 6;
    default: return -1;
  }
}

GM_OBJ_WORK* gmGmkCardBoardCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  return boardInit(rec, x, y, 0);
}
GM_OBJ_WORK* gmGmkCardRowCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  // Without a record the flags count as 0, which gives the full row.
  return boardInit(rec, x, y, gmGmkCardBoardKind(kGmGmkCardRowType, rec ? rec->flags : 0));
}
GM_OBJ_WORK* gmGmkCardColumnCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  return boardInit(rec, x, y, gmGmkCardBoardKind(kGmGmkCardColumnType, rec ? rec->flags : 0));
}

int32_t gmGmkCardGridPattern() {
  int32_t a = gmCardPatternNext + 1;
  // The four slots must be consecutive. After slot 123 the start would be 124, and 124 + 4 reaches
  // 128, so it goes back to 1; the lines handed out there earlier are overwritten.
  if (a + 4 >= kGmGmkCardPatternSlots) a = 1;
  // Stores the last of the four slots, so the next pattern of either sort begins right after it.
  gmCardPatternNext = a + 3;
  const uint8_t* rows = gmCardGridPatterns[gmRand() & 7];
  for (int32_t i = 0; i < 4; ++i) {
    uint8_t faces = rows[i];
    if (gmPlayMode == 1) {
      // Face 2 (bits 10) becomes face 1 (bits 01).
      for (int32_t n = 0; n < 4; ++n) {
        // In play mode 1 the row 0x25 (faces 1, 1, 2, 0) becomes 0x15 (1, 1, 1, 0).
        if (((faces >> (2 * n)) & 3) == 2) faces = uint8_t((faces & ~(3 << (2 * n))) | (1 << (2 * n)));
      }
    }
    uint8_t* slot = gmCardPatternTable[a + i];
    slot[0] = faces;
    // A slot can come round again, so the flipped marks of its former board are wiped.
    slot[1] = slot[2] = slot[3] = 0;
  }
  return a;
}

// Hands out one slot, from 1 to 127 and then from 1 again, with a random face for each card. Draws
// of 1, 0, 2, 1 pack to 0x61.
int32_t gmGmkCardRowPattern() {
  int32_t a = gmCardPatternNext + 1;
  if (a >= kGmGmkCardPatternSlots) a = 1;
  gmCardPatternNext = a;
  // Play mode 1 draws faces 0 and 1 only, in line with the grid pattern, which turns face 2 into
  // 1.
  const uint32_t kinds = gmPlayMode == 1 ? 2 : 3;
  uint8_t faces = 0;
  for (int32_t n = 0; n < 4; ++n) faces = uint8_t(faces | ((gmRand() % kinds) << (2 * n)));
  uint8_t* slot = gmCardPatternTable[a];
  slot[0] = faces;
  slot[1] = slot[2] = slot[3] = 0;
  return a;
}

void gmGmkCardReset() {
  std::memset(gmCardLockTimers, 0, sizeof(gmCardLockTimers));
  std::memset(gmCardPatternTable, 0, sizeof(gmCardPatternTable));
  gmCardPatternNext = 0;
  gmCardFlipFxCount = 0;
  gmCardLockNext = kGmGmkCardLockFirst;
}

void gmGmkCardMatch(const GM_VEC3*, int32_t, int32_t) {}

void gmGmkCardBoardStep(GM_OBJ_WORK* o) {
  GM_GMK_CARD_BOARD* w = gmGmkWork<GM_GMK_CARD_BOARD>(o);
  // Culling is held off only while a card turns: the flag is used and cleared here, and a card
  // still in its flip sets it again.
  o->flags = w->turning ? (o->flags | kGmObjNoCull) : (o->flags & ~kGmObjNoCull);
  w->turning = 0;
  int32_t& timer = gmCardLockTimers[w->lockIndex];
  // Kinds 4 and 6 are second halves that may share a timer with a kind 3 or 5 board. They only
  // read it, since counting in both halves would make it run twice as fast.
  if (w->kind != 4 && w->kind != 6 && timer > 0) --timer;
  const bool locked = timer > 0;
  for (int32_t i = 0; i < kGmGmkCardBoardParts; ++i) {
    const int32_t anim = partAnim(w->kind, i, locked);
    // An animation is selected only when it changes, that is when the lock begins or ends, and not
    // on every frame.
    if (anim >= 0 && anim != w->anim[i]) boardSelect(w, i, anim);
  }
}
