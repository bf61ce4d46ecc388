// The card boards and cards: the pattern slots and their wrap, the face
// patterns (play mode 1 without face 2), a board coming back with the same
// faces and its flipped cards face up, the flip's axis, speed and length
// from the lead's movement, the HUD counts, the lock timers, the burst
// count and the reset of a rebuilt stage.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/gimmicks/casino/gmGmkCardBoard.h"
#include "game/manager/screens/gmFix.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEvtLayer.h"
#include "game/objects/gmRand.h"
#include "game/player/base/gmPlyWork.h"
#include "tests/support/worlds/gmGmkWorld.h"

namespace gmktest {
namespace {

// The slot the test keeps the board set under (no stage has one).
constexpr int32_t kCardBoardSetSlot = 2140;

// A main seed whose next gmRand() & 7 is `pattern`.
uint32_t seedForPattern(uint32_t pattern) {
  // Tries seeds from 0 up. The step advances its argument, so it works on a copy and the seed
  // returned is the one before the draw.
  for (uint32_t s = 0;; ++s) {
    uint32_t copy = s;
    if ((gmRandStep(copy) & 7) == pattern) return s;
  }
}

// Two bits a card, the lowest pair first: 0x41 reads as faces 1, 0, 0, 1.
int faceOf(uint8_t faces, int n) { return (faces >> (2 * n)) & 3; }

TEST(GmkCardPatternTest, SlotsWrapBeforeTheTableEnds) {
  struct Case {
    bool grid;
    int32_t next, slot, nextAfter;
  };
  // The counter holds the last slot handed out. A grid takes four slots and a line one, and slot 0
  // is never given, since a 0 in the record means no slot yet. After 122 a grid gets 123 to 126;
  // after 123 it would need 124 to 127 and goes back to 1 instead, while lines run on to 127.
  for (const Case& c : {Case{true, 0, 1, 4}, Case{true, 122, 123, 126}, Case{true, 123, 1, 4},
                        Case{true, 126, 1, 4}, Case{false, 0, 1, 1}, Case{false, 126, 127, 127},
                        Case{false, 127, 1, 1}}) {
    SCOPED_TRACE(testing::Message() << c.grid << " " << c.next);
    gmGmkCardReset();
    gmCardPatternNext = c.next;
    EXPECT_EQ(c.grid ? gmGmkCardGridPattern() : gmGmkCardRowPattern(), c.slot);
    EXPECT_EQ(gmCardPatternNext, c.nextAfter);
  }
  gmGmkCardReset();
}

TEST(GmkCardPatternTest, GridRowsFromThePatternAndPlayModeOne) {
  // The mode and the seed are globals that other tests read too, so both are put back at the end.
  const int32_t savedMode = gmPlayMode;
  const uint32_t savedSeed = gmRandSeed;
  gmGmkCardReset();
  gmPlayMode = 0;
  gmRandSeed = seedForPattern(0);
  int32_t a = gmGmkCardGridPattern();
  // A grid's four slots hold one row each. Element 0 of a slot is the faces; element 1 marks the
  // cards already turned.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(gmCardPatternTable[a + i][0], gmCardGridPatterns[0][i]) << i;
  // Play mode 1: every face 2 becomes 1, the rest stays.
  gmPlayMode = 1;
  // The same seed again, so both modes start from pattern 0 and differ only by the replaced faces.
  gmRandSeed = seedForPattern(0);
  a = gmGmkCardGridPattern();
  // 0x15 reads as faces 1, 1, 1, 0 from the lowest pair up.
  const uint8_t mode1[4] = {0x01, 0x15, 0x15, 0x41};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(gmCardPatternTable[a + i][0], mode1[i]) << i;
  // Lines: faces 0..2, never 2 in play mode 1.
  bool sawTwo = false;
  for (int mode : {0, 1}) {
    gmPlayMode = mode;
    // 64 lines in each mode make 128, more than the slots left, so the counter also wraps on the
    // way.
    for (int k = 0; k < 64; ++k) {
      const uint8_t faces = gmCardPatternTable[gmGmkCardRowPattern()][0];
      for (int n = 0; n < 4; ++n) {
        EXPECT_LE(faceOf(faces, n), mode == 1 ? 1 : 2);
        sawTwo |= faceOf(faces, n) == 2;
      }
    }
  }
  // Without a 2 in mode 0 the limit checked for mode 1 would prove nothing.
  EXPECT_TRUE(sawTwo);
  gmPlayMode = savedMode;
  gmRandSeed = savedSeed;
  gmGmkCardReset();
}

TEST(GmkCardPatternTest, KindsOfTheBoardTypes) {
  struct Case {
    uint16_t type, flags;
    int32_t kind;
  };
  // Bit 0 of the flags wins over bit 1, so flags 3 on type 303 give the same kind as flags 1. Type
  // 302 ignores the flags, and a type that is no board gives -1.
  for (const Case& c : {Case{302, 0, 0}, Case{302, 3, 0}, Case{303, 0, 1}, Case{303, 1, 3}, Case{303, 3, 3},
                        Case{303, 2, 4}, Case{304, 0, 2}, Case{304, 1, 5}, Case{304, 2, 6}, Case{369, 0, -1}}) {
    EXPECT_EQ(gmGmkCardBoardKind(c.type, c.flags), c.kind) << c.type << " " << c.flags;
  }
}

TEST(GmkCardPatternTest, ResetClearsTheTablesAndCounters) {
  gmCardPatternTable[5][1] = 0x11;
  gmCardPatternNext = 40;
  gmCardLockTimers[9] = 30;
  gmCardLockNext = 20;
  gmCardFlipFxCount = 3;
  gmGmkCardReset();
  EXPECT_EQ(gmCardPatternTable[5][1], 0);
  EXPECT_EQ(gmCardPatternNext, 0);
  EXPECT_EQ(gmCardLockTimers[9], 0);
  // Starts at 8, not 0: timers 0 to 7 are left for the boards that name theirs in byte 6.
  EXPECT_EQ(gmCardLockNext, 8);
  EXPECT_EQ(gmCardFlipFxCount, 0);
}

TEST(GmkCardPatternTest, BurstAngles) {
  // Degrees times 65536 / 360 with the fraction dropped: 205 gives 37319.1, so 37319. Negative
  // angles drop it towards zero and then wrap, so -25 is -4551 and not -4552.
  EXPECT_EQ(gmGmkCardDegreesToAngle(205), 37319);
  EXPECT_EQ(gmGmkCardDegreesToAngle(25), 4551);
  EXPECT_EQ(gmGmkCardDegreesToAngle(-25), uint16_t(-4551));
  EXPECT_EQ(gmGmkCardDegreesToAngle(-205), uint16_t(-37319));
}

// Spawns boards at (1000, 1000) with both players far off, and flips cards by calling their hit
// handler directly instead of waiting for a contact. The pattern table, the lock timers and the
// burst count are globals, so they are reset on both sides of each test.
class GmkCardBoardTest : public GmkWorld {
 protected:
  void SetUp() override {
    GmkWorld::SetUp();
    gmGmkCardReset();
  }
  void TearDown() override {
    // Also done here for tests that stop early on a failed check, so that no later board draws
    // from this world's models.
    gmGmkCardBoardSetModels(nullptr, 0);
    if (started) settlePlayers();
    gmGmkCardReset();
    GmkWorld::TearDown();
  }
  // A byte11 of 0 lets the board take a new pattern slot, which it writes back to the record;
  // another value asks for that slot. The world starts on first use only, and its start seeds the
  // generator, so a test that needs a certain pattern calls begin itself and sets the seed after
  // it.
  GM_OBJ_WORK* board(uint16_t type, uint16_t flags = 0, uint8_t byte6 = 0, uint8_t byte11 = 0) {
    if (!started) begin();
    put(0, 400.0f);
    put(1, 360.0f);
    GmkRec r;
    r.type = type;
    r.y = 1000.0f;
    r.flags = flags;
    r.p[0] = byte6;
    r.byte11 = byte11;
    return spawn(r);
  }
  // The board's cards in spawn order.
  static std::vector<GM_GMK_CARD*> cardsOf(const GM_OBJ_WORK* b) {
    std::vector<GM_GMK_CARD*> out;
    // Goes through the list of all objects and keeps cards whose parent handle leads to this
    // board, so cards of other boards are left out.
    for (GM_OBJ_WORK* o = gmObjList(); o; o = o->next) {
      if (gmGmkType(o) == kGmGmkCardType && gmObjGet(o->parent) == b) out.push_back(gmGmkWork<GM_GMK_CARD>(o));
    }
    return out;
  }
  // A hit on the card with the lead moving by (dx, dy) in the last frame.
  void hit(GM_GMK_CARD* c, float dx, float dy) {
    GM_OBJ_WORK& o = ply[0]->obj;
    // The card takes the lead's movement as the difference between his position and the previous
    // one, so the old position is set first and the new one moved away from it.
    o.prevPos = o.pos;
    o.pos.x += dx;
    o.pos.y += dy;
    gmGmkCardHit(&c->so.box[2], &ply[0]->box[0]);
  }
};

TEST_F(GmkCardBoardTest, GridBoardComesBackWithItsFacesAndFlippedCards) {
  begin();  // the game start seeds the generator
  gmRandSeed = seedForPattern(0);
  GM_OBJ_WORK* b = board(kGmGmkCardBoardType);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(byte11(), 1);
  std::vector<GM_GMK_CARD*> cards = cardsOf(b);
  ASSERT_EQ(cards.size(), 16u);
  // Cards come row by row. Card 6 is row 1, place 2, at x 1000 + 0.5 * 36 = 1018 and y 1000 - 0.5
  // * 49 = 975.5.
  for (int i = 0; i < 16; ++i) {
    const GM_GMK_CARD* c = cards[size_t(i)];
    SCOPED_TRACE(i);
    EXPECT_EQ(c->row, i / 4);
    EXPECT_EQ(c->place, i % 4);
    EXPECT_EQ(c->face, faceOf(gmCardGridPatterns[0][i / 4], i % 4));
    EXPECT_FLOAT_EQ(c->so.obj.pos.x, 1000.0f + (float(i % 4) - 1.5f) * 36.0f);
    EXPECT_FLOAT_EQ(c->so.obj.pos.y, 1000.0f + (float(i / 4) - 1.5f) * 49.0f);
    EXPECT_EQ(c->so.obj.angle[1], 0x7FFF);
    EXPECT_EQ(c->so.obj.flags & kGmObjDefeated, 0u);
  }
  // Two cards turned: row 1 place 2 and row 3 place 0.
  hit(cards[6], 3.0f, 0.0f);
  hit(cards[12], 3.0f, 0.0f);
  // The board starts at slot 1, so row 1 is slot 2 and row 3 is slot 4. A turned card sets the low
  // bit of its pair: place 2 gives bit 4, 0x10, and place 0 gives 0x01.
  EXPECT_EQ(gmCardPatternTable[2][1], 0x10);
  EXPECT_EQ(gmCardPatternTable[4][1], 0x01);
  // Culled and back: no new slot, the same faces, the two face up.
  kill(gmObjHandle(b));
  EXPECT_TRUE(cardsOf(b).empty());
  // Spawns from the same record, whose byte11 now names slot 1. That byte and the table are all
  // that carries the board's faces and flips over.
  GM_OBJ_WORK* again = respawn();
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(byte11(), 1);
  EXPECT_EQ(gmCardPatternNext, 4);
  cards = cardsOf(again);
  ASSERT_EQ(cards.size(), 16u);
  for (int i = 0; i < 16; ++i) {
    const GM_GMK_CARD* c = cards[size_t(i)];
    SCOPED_TRACE(i);
    EXPECT_EQ(c->face, faceOf(gmCardGridPatterns[0][i / 4], i % 4));
    const bool up = i == 6 || i == 12;
    EXPECT_EQ(c->flipped, up ? 1 : 0);
    EXPECT_EQ((c->so.obj.flags & kGmObjDefeated) != 0, up) << "a face-up card's box is out of the hit pass";
    EXPECT_EQ(c->so.obj.angle[1], up ? 0 : 0x7FFF);
  }
}

TEST_F(GmkCardBoardTest, PatternTwoAndSlotsFromTheLayout) {
  begin();
  gmRandSeed = seedForPattern(2);
  GM_OBJ_WORK* b = board(kGmGmkCardBoardType);
  ASSERT_NE(b, nullptr);
  for (const GM_GMK_CARD* c : cardsOf(b)) EXPECT_EQ(c->face, 0);
  EXPECT_EQ(cardsOf(b).size(), 16u);
  kill(gmObjHandle(b));
  // A slot from the layout that would run past the table is none: the
  // board takes a new one.
  struct Case {
    uint16_t type;
    uint8_t byte11;
    uint8_t want;
  };
  // Slots 124 to 127 still hold a grid, but 125 would need a slot 128. The board above took 1 to
  // 4, so this one gets 5 to 8, and the line that asks for 200 gets 9. Slots accepted from the
  // record leave the counter alone.
  for (const Case& c : {Case{kGmGmkCardBoardType, 124, 124}, Case{kGmGmkCardBoardType, 125, 5},
                        Case{kGmGmkCardRowType, 127, 127}, Case{kGmGmkCardRowType, 200, 9}}) {
    SCOPED_TRACE(int(c.byte11));
    GM_OBJ_WORK* o = board(c.type, 0, 0, c.byte11);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(byte11(), c.want);
    EXPECT_EQ(cardsOf(o).size(), c.type == kGmGmkCardBoardType ? 16u : 4u);
    kill(gmObjHandle(o));
  }
}

TEST_F(GmkCardBoardTest, LinesOfTheHalfAndColumnBoards) {
  struct Case {
    uint16_t type, flags;
    bool asRow;
    float dy;
  };
  // Only the column with flag 1 is shifted, 4 up. The mirrored half boards place their cards where
  // the plain ones do.
  for (const Case& c : {Case{kGmGmkCardRowType, 0, true, 0.0f}, Case{kGmGmkCardRowType, 2, true, 0.0f},
                        Case{kGmGmkCardColumnType, 0, false, 0.0f}, Case{kGmGmkCardColumnType, 1, false, -4.0f},
                        Case{kGmGmkCardColumnType, 2, false, 0.0f}}) {
    SCOPED_TRACE(testing::Message() << c.type << " " << c.flags);
    GM_OBJ_WORK* o = board(c.type, c.flags);
    ASSERT_NE(o, nullptr);
    const auto cards = cardsOf(o);
    ASSERT_EQ(cards.size(), 4u);
    for (int n = 0; n < 4; ++n) {
      // The four cards are centred on the board, so the first is 54 to the left in a row or 73.5
      // above in a column.
      const float off = (float(n) - 1.5f) * (c.asRow ? 36.0f : 49.0f);
      EXPECT_FLOAT_EQ(cards[size_t(n)]->so.obj.pos.x, 1000.0f + (c.asRow ? off : 0.0f));
      EXPECT_FLOAT_EQ(cards[size_t(n)]->so.obj.pos.y, 1000.0f + c.dy + (c.asRow ? 0.0f : off));
      EXPECT_EQ(cards[size_t(n)]->row, 0);
    }
    kill(gmObjHandle(o));
  }
}

TEST_F(GmkCardBoardTest, FlipAxisSpeedAndLengthFromTheLeadsMovement) {
  struct Case {
    float dx, dy;
    int32_t axis;
    float speed;
    int32_t frames;
  };
  // Equal amounts on both axes turn the card about a diagonal in 96 frames: axis 3 when the signs
  // agree, 2 when they differ, with the speed's sign from dy. Otherwise a dx other than 0 gives
  // axis 0 and the sign, even when dy is larger as in (-1, 3); with dx 0 it is axis 1 and dy's
  // sign. No movement at all gives speed 0 but still runs the 108 frames.
  const Case cases[] = {
      {3, 3, 3, 15, 96},   {3, -3, 2, -15, 96}, {-3, -3, 3, -15, 96}, {-3, 3, 2, 15, 96},
      {3, 1, 0, 15, 108},  {-1, 3, 0, -15, 108}, {0, 3, 1, 15, 108},   {0, -0.5f, 1, -15, 108},
      {0, 0, 0, 0, 108},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dx << " " << c.dy);
    GM_OBJ_WORK* o = board(kGmGmkCardRowType);
    ASSERT_NE(o, nullptr);
    GM_GMK_CARD* card = cardsOf(o)[1];
    restart();
    hit(card, c.dx, c.dy);
    EXPECT_EQ(card->axis, c.axis);
    EXPECT_EQ(card->speed, c.speed);
    EXPECT_EQ(card->frames, c.frames);
    EXPECT_EQ(card->state, gmGmkCardFlipStep);
    EXPECT_NE(card->so.obj.flags & kGmObjDefeated, 0u) << "a card turns only once";
    EXPECT_EQ(cues(), (std::vector<std::string>{"Cards1"}));
    EXPECT_EQ(lines("eff z 7").size(), 1u);
    kill(gmObjHandle(o));
  }
}

TEST_F(GmkCardBoardTest, TurningCardKeepsItsBoardAndEndsFaceUp) {
  GM_OBJ_WORK* o = board(kGmGmkCardRowType);
  ASSERT_NE(o, nullptr);
  GM_GMK_CARD* card = cardsOf(o)[0];
  // No movement, so the flip takes 108 frames: the 2 and the 106 stepped below end exactly on its
  // last one.
  hit(card, 0.0f, 0.0f);
  steps(2);
  EXPECT_NE(o->flags & kGmObjNoCull, 0u) << "not culled while a card turns";
  EXPECT_NE(card->so.obj.dispFlags & kGmDispPostMatrix, 0u);
  steps(106);
  EXPECT_EQ(card->state, nullptr);
  EXPECT_EQ(card->frames, 0);
  EXPECT_EQ(card->so.obj.angle[1], 0);
  EXPECT_EQ(card->so.obj.dispFlags & kGmDispPostMatrix, 0u);
  // The board reads its cards' mark of the frame before.
  steps(2);
  EXPECT_EQ(o->flags & kGmObjNoCull, 0u);
  // Face up for good: another hit does nothing (its box is out of the pass).
  EXPECT_NE(card->so.obj.flags & kGmObjDefeated, 0u);
}

TEST_F(GmkCardBoardTest, HudCountsFacesOneAndTwoOnly) {
  board(kGmGmkCardRowType);  // the stage and its HUD
  ASSERT_NE(gmFixWork, nullptr);
  ASSERT_NE(gmFixWork->slots[4], nullptr);
  GM_FIX_PART* rows = gmFixWork->slots[4];
  // Face 2 comes twice, so its count is seen to grow from a value that is not 0 as well.
  for (int face : {0, 1, 2, 2}) {
    SCOPED_TRACE(face);
    // The counts go on adding up over the cards, so each case compares with the values just before
    // its hit.
    const int32_t before[2] = {rows->cardPending[0], rows->cardPending[1]};
    GmkRec r;
    r.type = kGmGmkCardType;
    r.y = 1000.0f;
    // The last argument carries the face from bit 1 up, so face 2 is passed as 4. The card has no
    // board here.
    GM_OBJ_WORK* c = gmEvtSpawnObj(kGmGmkCardType, 1200.0f, 1000.0f, 0, r.p, face << 1);
    ASSERT_NE(c, nullptr);
    hit(gmGmkWork<GM_GMK_CARD>(c), 1.0f, 0.0f);
    EXPECT_EQ(rows->cardPending[0] - before[0], face == 1 ? 1 : 0);
    EXPECT_EQ(rows->cardPending[1] - before[1], face == 2 ? 1 : 0);
    kill(gmObjHandle(c));
  }
  // Without the HUD a flip counts nothing and runs the same.
  GM_FIX_WORK* saved = gmFixWork;
  // Taken away only around the spawn and the hit, and put back before the world steps again.
  gmFixWork = nullptr;
  GM_OBJ_WORK* c = gmEvtSpawnObj(kGmGmkCardType, 1200.0f, 1000.0f, 0, nullptr, 1 << 1);
  ASSERT_NE(c, nullptr);
  restart();
  hit(gmGmkWork<GM_GMK_CARD>(c), 1.0f, 0.0f);
  gmFixWork = saved;
  EXPECT_EQ(gmGmkWork<GM_GMK_CARD>(c)->state, gmGmkCardFlipStep);
  EXPECT_EQ(cues(), (std::vector<std::string>{"Cards1"}));
  kill(gmObjHandle(c));
}

TEST_F(GmkCardBoardTest, LockTimersByKind) {
  // Kinds 0-2 take 8..63 in turn and wrap back to 8.
  gmCardLockNext = 62;
  // The counter was set to 62, so these three boards get 62, 63 and, past the end, 8.
  GM_OBJ_WORK* a = board(kGmGmkCardRowType);
  GM_OBJ_WORK* b = board(kGmGmkCardColumnType);
  GM_OBJ_WORK* c = board(kGmGmkCardBoardType);
  ASSERT_TRUE(a && b && c);
  EXPECT_EQ(gmGmkWork<GM_GMK_CARD_BOARD>(a)->lockIndex, 62);
  EXPECT_EQ(gmGmkWork<GM_GMK_CARD_BOARD>(b)->lockIndex, 63);
  EXPECT_EQ(gmGmkWork<GM_GMK_CARD_BOARD>(c)->lockIndex, 8);
  EXPECT_EQ(gmCardLockNext, 9);
  for (GM_OBJ_WORK* o : {a, b, c}) kill(gmObjHandle(o));
  // Kinds 3-6 take byte 6 when 0..7, else 0; kinds 4 and 6 never count it
  // down, 3 and 5 do.
  struct Case {
    uint16_t type, flags;
    uint8_t byte6;
    int32_t index;
    bool countsDown;
  };
  // Byte 6 is used as it stands for 5, while 8 and 0xFF are outside 0 to 7 and both give 0.
  for (const Case& k : {Case{kGmGmkCardRowType, 1, 5, 5, true}, Case{kGmGmkCardRowType, 2, 5, 5, false},
                        Case{kGmGmkCardColumnType, 1, 8, 0, true}, Case{kGmGmkCardColumnType, 2, 0xFF, 0, false}}) {
    SCOPED_TRACE(testing::Message() << k.type << " " << k.flags << " " << int(k.byte6));
    GM_OBJ_WORK* o = board(k.type, k.flags, k.byte6);
    ASSERT_NE(o, nullptr);
    GM_GMK_CARD_BOARD* w = gmGmkWork<GM_GMK_CARD_BOARD>(o);
    EXPECT_EQ(w->lockIndex, k.index);
    // Three frames take 10 down to 7 where the board runs the timer itself; for the other kinds it
    // stays at 10.
    gmCardLockTimers[k.index] = 10;
    steps(3);
    EXPECT_EQ(gmCardLockTimers[k.index], k.countsDown ? 7 : 10);
    // The cases share timers 5 and 0, so a value left over would reach the next board.
    gmCardLockTimers[k.index] = 0;
    kill(gmObjHandle(o));
  }
}

// With the board set: the frame pieces of the kind (mirrored half boards
// use the odd parts), the cards' models by face, the locked animations
// while the timer runs; drawn every frame.
TEST_F(GmkCardBoardTest, FramePiecesAndLockedAnimationsWithTheSet) {
  begin();
  GM_MODEL* set = modelSet(kCardBoardSetSlot, 12);
  ASSERT_NE(set, nullptr);
  gmGmkCardBoardSetModels(set, 12);
  struct Case {
    uint16_t type, flags;
    std::vector<int> parts;  // parts with a model
  };
  // Of the half boards, flag 1 keeps the even parts and flag 2 the odd ones. The mirrored column
  // has no parts 0 and 1.
  for (const Case& c : {Case{kGmGmkCardBoardType, 0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
                        Case{kGmGmkCardRowType, 0, {0, 1, 2, 3, 4, 5}}, Case{kGmGmkCardRowType, 1, {0, 2, 4}},
                        Case{kGmGmkCardRowType, 2, {1, 3, 5}}, Case{kGmGmkCardColumnType, 2, {2, 3, 4, 5, 6, 7, 8, 9}}}) {
    SCOPED_TRACE(testing::Message() << c.type << " " << c.flags);
    GM_OBJ_WORK* o = board(c.type, c.flags, 2);
    ASSERT_NE(o, nullptr);
    GM_GMK_CARD_BOARD* w = gmGmkWork<GM_GMK_CARD_BOARD>(o);
    for (int i = 0; i < kGmGmkCardBoardParts; ++i) {
      const bool want = std::find(c.parts.begin(), c.parts.end(), i) != c.parts.end();
      // Bit 0x20 is set on the parts that have a model.
      EXPECT_EQ((w->part[i].flags & 0x20u) != 0, want) << "part " << i;
    }
    for (const GM_GMK_CARD* card : cardsOf(o)) EXPECT_NE(card->so.obj.model, nullptr);
    steps(2);
    const int first = c.parts.front();
    // The idle animation differs from part to part, so the locked one is checked as the next
    // number after it.
    const int idle = w->anim[first];
    gmCardLockTimers[w->lockIndex] = 30;
    steps(2);
    EXPECT_EQ(w->anim[first], idle + 1) << "locked";
    // Cleared by hand, because some of these kinds never count their timer down and would stay
    // locked.
    gmCardLockTimers[w->lockIndex] = 0;
    steps(2);
    EXPECT_EQ(w->anim[first], idle);
    kill(gmObjHandle(o));
  }
  gmGmkCardBoardSetModels(nullptr, 0);
}

TEST_F(GmkCardBoardTest, NinthBurstEndsAtOnce) {
  begin();
  // Nine already includes the burst made below, which puts it one over the eight that may play at
  // once.
  gmCardFlipFxCount = 9;
  GM_OBJ_WORK* e = gmObjCreate(0x1500, 5, 0, sizeof(GM_OBJ_WORK));
  ASSERT_NE(e, nullptr);
  gmGmkCardFlipFxStep(e);
  EXPECT_NE(e->flags & kGmObjKillNext, 0u);
  EXPECT_EQ(gmCardFlipFxCount, 8);
  // Its destroy no longer counts it again.
  EXPECT_EQ(e->task->destroy, gmObjDestroy);
  GM_OBJ_WORK* f = gmObjCreate(0x1500, 5, 0, sizeof(GM_OBJ_WORK));
  ASSERT_NE(f, nullptr);
  // A plain object does not count itself, so the burst's own destroy is set by hand. With the
  // count at 8 this one is allowed to play on.
  f->task->destroy = gmGmkCardFlipFxDestroy;
  gmGmkCardFlipFxStep(f);
  EXPECT_EQ(f->flags & (kGmObjKill | kGmObjKillNext), 0u);
  // Stands in for the animation reaching its end, since the object has no model to play.
  f->dispFlags |= kGmDispEnded;
  gmGmkCardFlipFxStep(f);
  EXPECT_NE(f->flags & kGmObjKill, 0u);
  // Lets both objects be destroyed. Only the second still has the counting destroy, so 8 becomes 7
  // and not 6.
  steps(3);
  EXPECT_EQ(gmCardFlipFxCount, 7);
}

}  // namespace
}  // namespace gmktest
