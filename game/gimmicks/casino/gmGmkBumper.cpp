/*
 * Four bumper types share this code; the type less 166 picks the box, the resting angle and the
 * launch direction. A player's touch runs bumperHit, which launches the player, lets bumperCount
 * take one hit off and note it in the record, and then awards the points. From then on
 * bumperHitMain waits for the motion to end and either goes back to rest, which is a null state,
 * or removes the bumper. Bit 0x1 of general word 1 tells the rest of a group that this bumper
 * still has hits.
 */
#include "game/gimmicks/casino/gmGmkBumper.h"

#include "framework/gsSnd.h"
#include "game/gimmicks/casino/gmGmkCasino.h"
#include "game/gimmicks/common/gmGmkPly.h"
#include "game/gimmicks/common/gmGmkSlotAnims.h"
#include "game/manager/base/gmDepth.h"
#include "game/manager/base/gmMain.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmEvtLayer.h"
#include "game/objects/gmModelSlots.h"
#include "game/player/base/gmPlyWork.h"

namespace {

constexpr int32_t kBumperModel = 3;
constexpr int32_t kBumperMotionSlot = kGmSlotGmkBumper + 2;
constexpr int32_t kBumperMatSlot = kGmSlotGmkBumper + 3;
constexpr uint16_t kBumperFace[4] = {0x0000, 0xE000, 0xC000, 0xA000};
constexpr int16_t kBumperBox[4][4] = {{-8, -4, 8, 4}, {-6, -6, 6, 6}, {-4, -8, 4, 8}, {-6, -6, 6, 6}};
// Indexed by the hits left, 1 to 3. Entry 0 is not reached, since a bumper with no hits left
// selects no animation.
constexpr int32_t kBumperMatByHits[4] = {4, 4, 5, 3};
// About 6 / sqrt(2), so a diagonal launch is as fast as a straight one at 6.
constexpr float kBumperDiag = 4.242f;
constexpr uint16_t kBumperRumble = 0x2000;

int32_t bumperOrientation(const GM_OBJ_WORK* o) { return gmGmkType(o) - int32_t(kGmGmkBumperType); }
int32_t bumperGroup(const GM_OBJ_WORK* o) {
  const GM_EVT_REC* rec = reinterpret_cast<const GM_STAGE_OBJ_WORK*>(o)->rec;
  return rec ? rec->param[1] : 0;
}
uint8_t bumperUsed(const GM_EVT_REC* rec) { return rec ? uint8_t(rec->last >> 8) : 0; }
int32_t bumperHitsAllowed(const GM_EVT_REC* rec) {
  const uint8_t p = rec ? rec->param[0] : 0;
  return p == 1 || p == 2 ? p : 3;
}

// The motion has ended, or there is none to wait for.
bool bumperMotionDone(const GM_OBJ_WORK* o) {
  return (o->dispFlags & kGmDispEnded) || !o->model || !o->model->motion;
}

void bumperHitMain(GM_GMK_BUMPER* w) {
  GM_OBJ_WORK* o = &w->so.obj;
  if (!bumperMotionDone(o)) return;
  gmGmkSetMotion(o, 0, false);
  w->state = nullptr;
  // bumperCount starts no motion for the last hit, so a used-up bumper goes when the motion
  // already running has ended.
  if (o->word[2].i > 0) return;
  gmGmkEffectAt(22, nullptr, o->pos.x, o->pos.y, gmDepthEntry(4) + 8.0f, 0);
  o->flags |= kGmObjKillNext;
}

void bumperCount(GM_GMK_BUMPER* w) {
  GM_OBJ_WORK* o = &w->so.obj;
  gsSndPlayCue(nullptr, "Casino7", 0);
  // Only the high byte counts up and the low byte is kept: 0x01FF becomes 0x02FF. The count has to
  // be in the record because gmGmkBumperCreate works out the hits left from there.
  if (GM_EVT_REC* rec = w->so.rec) rec->last = uint16_t((rec->last & 0xFF) | (uint16_t(bumperUsed(rec) + 1) << 8));
  o->word[2].i -= 1;
  if (o->word[2].i > 0) {
    gmGmkSelectMatAnim(o->model, kBumperMatByHits[o->word[2].i & 3]);
    gmGmkSetMotion(o, 1, false);
  }
  w->state = bumperHitMain;
}

void bumperHit(GM_HIT_BOX* own, GM_HIT_BOX* other) {
  GM_OBJ_WORK* b = own->owner;
  GM_OBJ_WORK* po = other->owner;
  if (!b || !po || po->kind != kGmObjKindPlayer) return;
  GM_GMK_BUMPER* w = gmGmkWork<GM_GMK_BUMPER>(b);
  GM_PLY_WORK* p = gmPlyWork(po);
  const int32_t k = bumperOrientation(b) & 3;
  b->angle[2] = kBumperFace[k];
  po->angle[2] = 0;
  const float dx = po->pos.x - b->pos.x;
  const float dy = po->pos.y - 3.0f - b->pos.y;
  float vx = 0.0f, vy = 0.0f;
  bool turn = false;
  // The player goes to the side already taken, with y growing downwards. The diagonals decide by
  // height alone: at 1 a player above goes up and left, one below down and right; at 3 a player
  // above goes up and right, one below down and left.
  switch (k) {
    case 0:
      vy = dy < 0.0f ? -6.0f : 6.0f;
      turn = dy >= 0.0f;
      break;
    case 1:
      vx = vy = dy < 0.0f ? -kBumperDiag : kBumperDiag;
      turn = dy >= 0.0f;
      break;
    case 2:
      vx = dx < 0.0f ? -6.0f : 6.0f;
      turn = dx >= 0.0f;
      break;
    default:
      turn = dy <= 0.0f;
      vx = turn ? kBumperDiag : -kBumperDiag;
      vy = turn ? -kBumperDiag : kBumperDiag;
      break;
  }
  // Half a turn faces the bumper to the launch side. The angle wraps at 16 bits, so 0xA000 becomes
  // 0x2000.
  if (turn) b->angle[2] = uint16_t(b->angle[2] + 0x8000);
  gmGmkPly().catchBounce(p, vx, vy, 5, 0, 0.0f);
  bumperCount(w);
  // bumperCount must have run by now, as the group check below reads the hits left. Clearing the
  // bit lets a later bumper of the group find itself the last.
  if (b->word[2].i <= 0) b->word[1].u &= ~1u;
  const int32_t points = gmGmkBumperIsLastOfGroup(b) ? 500 : 10;
  gmGmkPly().addScore(points, p, b->pos.x, b->pos.y);
  gmGmkEffectAt(19, b, po->pos.x, po->pos.y, gmDepthEntry(4) + 8.0f, uint16_t(0xC000 - gmGmkAtan2Angle(vy, vx)));
  gmGmkRumble(0, kBumperRumble, 30.0f);
}

void bumperDraw(GM_OBJ_WORK* obj) { gmGmkCasinoDraw(obj, nullptr, 0.0f); }

}  // namespace

int gmGmkBumperIsLastOfGroup(GM_OBJ_WORK* bumper) {
  const int32_t group = bumperGroup(bumper);
  // Group 0 means no group, so such a bumper scores 10 even with its last hit.
  if (bumper->word[2].i > 0 || group == 0) return 0;
  for (uint32_t type = kGmGmkBumperType; type < kGmGmkBumperType + 4; ++type) {
    for (GM_OBJ_WORK* o = gmGmkFind(kGmObjKindOther, type); o; o = gmGmkFind(kGmObjKindOther, type, o)) {
      if (o != bumper && bumperGroup(o) == group && (o->word[1].u & 1u)) return 0;
    }
  }
  return 1;
}

GM_OBJ_WORK* gmGmkBumperCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  const int32_t hits = bumperHitsAllowed(rec);
  const int32_t used = bumperUsed(rec);
  // With 2 hits allowed and 1 used the bumper comes back with 1 left; with 2 used it is not
  // created at all.
  if (used >= hits) return nullptr;
  GM_GMK_BUMPER* w = gmGmkCreate<GM_GMK_BUMPER>(rec, x, y);
  if (!w) return nullptr;
  GM_OBJ_WORK* o = gmGmkObj(w);
  gmGmkBoxOff(o, 0);
  gmGmkBoxOff(o, 1);
  int32_t count = 0;
  const GM_MODEL* set = gmGmkCasinoSet(kGmGmkCasinoSetSlot, &count);
  gmGmkAttachModel(o, &w->model, set, count, kBumperModel, -1);
  gmGmkBindSlotMotions(o->model, kBumperMotionSlot);
  gmGmkBindSlotMatAnims(o->model, kBumperMatSlot);
  const int32_t k = bumperOrientation(o) & 3;
  GM_HIT_BOX& b = w->so.box[2];
  gmHitBoxSet(&b, kBumperBox[k][0], kBumperBox[k][1], kBumperBox[k][2], kBumperBox[k][3], -500, 500);
  b.resistance = 1;
  b.guardMask = 0xFFFE;
  b.flags = (b.flags & ~kGmHitWasHit) | kGmHitActive | kGmHitOnce;
  b.onDefence = bumperHit;
  o->word[1].u |= 1u;
  o->moveFlags = kGmMoveNoMoveCb | kGmMoveNoMap;
  o->angle[2] = kBumperFace[k];
  o->word[2].i = hits - used;
  gmGmkSelectMatAnim(o->model, kBumperMatByHits[o->word[2].i & 3]);
  o->pos.z = -30.0f;
  o->move = nullptr;
  o->draw = bumperDraw;
  o->dispFlags = (o->dispFlags & ~(kGmDispLoop | kGmDispEnded)) | kGmDispNoFacing;
  gmGmkSetMotion(o, 0, false);
  w->state = nullptr;
  o->main2 = gmGmkRunState<GM_GMK_BUMPER>;
  return o;
}
