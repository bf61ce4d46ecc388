// The cards of the card boards: face down with a live box, the flip an
// attack starts (its axis and speed from the lead's movement), its burst
// effect, and face up for good.
#include <cstdint>

#include "framework/gsSnd.h"
#include "framework/gsTask.h"
#include "game/gimmicks/casino/gmGmkCardBoard.h"
#include "game/gimmicks/common/gmGmkTouchBox.h"
#include "game/manager/screens/gmFix.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmEvtLayer.h"
#include "game/objects/gmObjSys.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/base/gmPlyWork.h"

namespace {

// One unit short of the half turn 0x8000, so a card at rest has its back to the viewer.
constexpr uint16_t kCardFaceDown = 0x7FFF;
// At 15 degrees a frame, 108 frames make 1620 degrees, four and a half turns, and the odd half
// brings a face-down card round to its face. The slanted flip begins at angle 0 and so needs whole
// turns: 96 frames make 1440 degrees, four of them.
constexpr int32_t kCardFlipFrames = 108, kCardSlantFlipFrames = 96;
constexpr float kCardDegrees = 182.04443359375f;  // angle units a degree
constexpr float kCardSpeed = 15.0f;
constexpr float kCardMove = 2.0f;  // movement a frame beyond which the flip slants
constexpr int32_t kFlipFxColumn = 7;
constexpr float kFlipFxDz = 32.0f;
constexpr uint32_t kCardNoFacing = 0x4000000u;

// The parent handle is resolved anew on each call and the type checked against 302 to 304, so
// callers get null once the board is gone or when the parent is something else.
GM_GMK_CARD_BOARD* cardBoard(const GM_GMK_CARD* w) {
  GM_OBJ_WORK* b = gmObjGet(w->so.obj.parent);
  if (!b) return nullptr;
  const int32_t type = gmGmkType(b);
  return type >= kGmGmkCardBoardType && type <= kGmGmkCardColumnType ? gmGmkWork<GM_GMK_CARD_BOARD>(b) : nullptr;
}

// The card's line in the pattern table, or -1 when its board has none.
int32_t cardSlot(const GM_GMK_CARD* w, const GM_GMK_CARD_BOARD* board) {
  if (!board || !board->so.rec) return -1;
  // The board's record holds its first slot in the high byte of last; a 4 x 4 board owns four
  // slots in a row, so with first slot 5 a card of row 2 uses slot 7.
  const int32_t s = int32_t(board->so.rec->last >> 8) + (board->kind == 0 ? w->row : 0);
  // Slot 0 stands for no slot yet, and the upper bound keeps the index inside the table.
  return s > 0 && s < kGmGmkCardPatternSlots ? s : -1;
}

// Shared by cards created already flipped and by the end of a flip. Dropping the post matrix and
// the angles removes what is left of the spin, so the card rests exactly square.
void cardFaceUp(GM_GMK_CARD* w) {
  GM_OBJ_WORK* o = &w->so.obj;
  o->flags |= kGmObjDefeated;
  o->dispFlags &= ~kGmDispPostMatrix;
  o->angle[0] = o->angle[1] = o->angle[2] = 0;
  w->state = nullptr;
  w->frames = 0;
}

}  // namespace

GM_OBJ_WORK* gmGmkCardCreate(GM_EVT_REC* rec, float x, float y, int32_t extra) {
  GM_GMK_CREATE c;
  c.objSet = kGmObjNoCull;
  c.dispSet = kCardNoFacing;
  GM_GMK_CARD* w = gmGmkCreate<GM_GMK_CARD>(rec, x, y, c);
  if (!w) return nullptr;
  GM_OBJ_WORK* o = gmGmkObj(w);
  gmGmkBoxOff(o, 0);
  gmGmkBoxOff(o, 1);
  // For example extra 0x65 unpacks to flipped 1, face 2, place 2 and row 1.
  w->flipped = extra & 1;
  w->face = (extra >> 1) & 7;
  w->place = (extra >> 4) & 3;
  w->row = (extra >> 6) & 3;
  // A face value other than 1 or 2 shows element 0, while w->face keeps the value as it came.
  const int32_t element = (w->face == 1 || w->face == 2) ? w->face : 0;
  int32_t count = 0;
  const GM_MODEL* set = gmGmkCardBoardSet(&count);
  gmGmkAttachModel(o, &w->model, set, count, element, -1);
  GM_HIT_BOX& b = w->so.box[2];
  gmHitBoxSet(&b, -16, -16, 16, 16, -500, 500);
  gmGmkTouchBox(&b, kGmHitOnce, 1, gmGmkCardHit);
  // Per-frame work goes through w->state, which gmGmkCardFlipStart sets and cardFaceUp clears.
  o->main2 = gmGmkRunState<GM_GMK_CARD>;
  if (w->flipped) {
    cardFaceUp(w);
  } else {
    o->flags &= ~kGmObjDefeated;
    o->angle[1] = kCardFaceDown;
  }
  return o;
}

void gmGmkCardHit(GM_HIT_BOX* own, GM_HIT_BOX*) {
  GM_OBJ_WORK* o = own ? own->owner : nullptr;
  if (!o) return;
  GM_GMK_CARD* w = gmGmkWork<GM_GMK_CARD>(o);
  const GM_GMK_CARD_BOARD* board = cardBoard(w);
  // The mark is stored before the flip runs, so a board made again in the middle of it already
  // gets this card face up.
  if (const int32_t s = cardSlot(w, board); s >= 0) {
    uint8_t& marks = gmCardPatternTable[s][1];
    // Only this card's two bits change: with marks 0x01 and place 2 the result is 0x11.
    marks = uint8_t((marks & ~(3 << (2 * w->place))) | (1 << (2 * w->place)));
  }
  float dx = 0.0f, dy = 0.0f;
  if (const GM_PLY_WORK* lead = gmPlyOfSlot(0)) {
    dx = lead->obj.pos.x - lead->obj.prevPos.x;
    dy = lead->obj.pos.y - lead->obj.prevPos.y;
  }
  int32_t axis = 0;
  float speed = 0.0f;
  // A slanted flip needs both components beyond 2. Otherwise any sideways movement decides, even a
  // small one: dx 3 and dy 1 give axis 0 at speed 15, while dy counts only when dx is exactly 0.
  if (dx > kCardMove && dy > kCardMove) {
    axis = 3, speed = kCardSpeed;
  } else if (dx > kCardMove && dy < -kCardMove) {
    axis = 2, speed = -kCardSpeed;
  } else if (dx < -kCardMove && dy < -kCardMove) {
    axis = 3, speed = -kCardSpeed;
  } else if (dx < -kCardMove && dy > kCardMove) {
    axis = 2, speed = kCardSpeed;
  } else if (dx > 0.0f) {
    speed = kCardSpeed;
  } else if (dx < 0.0f) {
    speed = -kCardSpeed;
  } else if (dy != 0.0f) {
    axis = 1, speed = dy > 0.0f ? kCardSpeed : -kCardSpeed;
  } else {
    // Standing still: back face down at rest, then a flip without spin.
    o->flags &= ~kGmObjDefeated;
    w->state = nullptr;
    o->angle[0] = o->angle[2] = 0;
    o->angle[1] = kCardFaceDown;
  }
  // The flip has to start before the effect is spawned, because the effect picks its row and angle
  // from the axis and speed stored here.
  gmGmkCardFlipStart(w, axis, speed);
  gmGmkCardFlipFxSpawn(w);
  if (w->face == 1 || w->face == 2) gmFixCardFlipped(w->face);
  gsSndPlayCue(gsSndDefaultCue(), "Cards1", 0);
}

void gmGmkCardFlipStart(GM_GMK_CARD* w, int32_t axis, float speed) {
  GM_OBJ_WORK* o = &w->so.obj;
  w->state = gmGmkCardFlipStep;
  if (axis >= 2) {
    o->angle[1] = 0;
    w->frames = kCardSlantFlipFrames;
  } else {
    w->frames = kCardFlipFrames;
  }
  o->flags |= kGmObjDefeated;
  w->speed = speed;
  w->axis = axis;
  // Each flip step multiplies into this matrix, so a rotation left in it would be carried into the
  // new flip.
  if (o->model) qxMatrixIdentity(&o->model->postMatrix);
}

// Adds one frame's rotation to the model's post matrix and counts the flip down. The count does
// not depend on a model, so an undrawn card also ends face up.
void gmGmkCardFlipStep(GM_GMK_CARD* w) {
  GM_OBJ_WORK* o = &w->so.obj;
  // Set anew on each frame of the flip, because gmGmkCardBoardStep clears it after using it to
  // hold off culling.
  if (GM_GMK_CARD_BOARD* board = cardBoard(w)) board->turning = 1;
  float ax = 0.0f, ay = 1.0f, az = 0.0f;
  switch (w->axis) {
    case 1: {
      // 24 frames of 15 degrees are one full turn, of which remainders 7 to 18 are the half that
      // shows the front. The half turn about y reverses the x axis, so ax changes sign along with
      // it.
      const int32_t r = w->frames % 24;
      const bool front = r >= 7 && r <= 18;
      ax = front ? 1.0f : -1.0f;
      ay = 0.0f;
      o->angle[1] = front ? 0 : 0x8000;
      break;
    }
    case 2: ax = 2.0f, ay = -3.0f; break;
    case 3: ax = 2.0f, ay = 3.0f; break;
    default: break;
  }
  o->dispFlags |= kGmDispPostMatrix;
  if (o->model) {
    QX_QUATERNION q;
    qxQuatFromAxisAngle(&q, ax, ay, az, QX_ANGLE(int32_t(w->speed * kCardDegrees)));
    qxMatrixRotateQuat(&o->model->postMatrix, &o->model->postMatrix, &q);
  }
  // The count drops before the test, so a flip of 108 frames takes 108 steps and the last one also
  // lays the card face up.
  if (--w->frames > 0) return;
  cardFaceUp(w);
  const GM_GMK_CARD_BOARD* board = cardBoard(w);
  gmGmkCardMatch(&o->pos, w->face, board ? board->lockIndex : 0);
}

// The cast through int32_t lets negative degrees wrap round: -25 gives -4551, which is stored as
// 60985.
uint16_t gmGmkCardDegreesToAngle(int32_t degrees) { return uint16_t(int32_t(float(degrees) * kCardDegrees)); }

void gmGmkCardFlipFxDestroy(GS_TASK_HEAD* head) {
  // gmGmkCardReset can zero the count while effects still live; the test keeps their later ends
  // from taking it below zero.
  if (gmCardFlipFxCount > 0) --gmCardFlipFxCount;
  gmObjDestroy(head);
}

void gmGmkCardFlipFxStep(GM_OBJ_WORK* e) {
  if (gmCardFlipFxCount > kGmGmkCardFlipFxMax) {
    e->flags |= kGmObjKillNext;
    // This effect is taken off the count here, so its destroy call is changed to the plain one, or
    // it would be counted off twice.
    e->task->destroy = gmObjDestroy;
    --gmCardFlipFxCount;
  }
  if (e->dispFlags & kGmDispEnded) e->flags |= kGmObjKill;
}

GM_EFF_WORK* gmGmkCardFlipFxSpawn(GM_GMK_CARD* w) {
  static constexpr struct {
    int32_t row;
    int32_t degrees;
  } kFx[4][2] = {
      {{4, 0}, {3, 0}},
      {{0, 0}, {5, 0}},
      {{5, 205}, {5, 25}},
      {{5, -205}, {5, -25}},
  };
  // Rows go by axis and columns by the sign of the speed; a speed of 0 takes the second column.
  const auto& fx = kFx[w->axis & 3][w->speed > 0.0f ? 0 : 1];
  GM_EFF_WORK* e = gmEffSpawnZone(kFlipFxColumn, nullptr, fx.row);
  if (!e) return nullptr;
  const GM_OBJ_WORK* o = &w->so.obj;
  e->obj.pos = GM_VEC3{o->pos.x, o->pos.y, o->pos.z + kFlipFxDz};
  e->obj.angle[2] = gmGmkCardDegreesToAngle(fx.degrees);
  e->obj.main2 = gmGmkCardFlipFxStep;
  // The counting destroy call and the increment belong together: each counted effect must be taken
  // off once.
  e->obj.task->destroy = gmGmkCardFlipFxDestroy;
  ++gmCardFlipFxCount;
  return e;
}

