/*
 * Runs pillars that swing or topple when struck, alone or in a row where each falling pillar
 * knocks over the next. Contact passes an accept function and a touch function to pillarHit; from
 * there breakPillarMain steps the states 0 rest, 1 knocked, 2 swinging back, 3 falling and 4 down.
 * Row pieces report their state to the row object, which lists itself in pillarRegistry. Trigger
 * areas search that list by key and knock a row's end pillar without any contact. The lean is a
 * 16-bit angle in which 0x4000 is a quarter turn.
 */
#include "game/gimmicks/breakable/gmGmkPillar.h"

#include <cstdlib>
#include <cstring>

#include "framework/gsSnd.h"
#include "framework/gsTask.h"
#include "game/gimmicks/common/gmGmkPly.h"
#include "game/gimmicks/common/gmGmkSolidShape.h"
#include "game/manager/base/gmDepth.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmEvtLayer.h"
#include "game/objects/gmEvtMgr.h"
#include "game/objects/gmModelSet.h"
#include "game/objects/gmObjSys.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/base/gmPlyWork.h"
#include "graphics/qxMath.h"

namespace {

// Where a state's record has kPillarTarget, the pieces between the two ends of a row get
// kPillarNoTarget in its place.
constexpr uint32_t kPillarNoTarget = 0x8000;
constexpr uint32_t kPillarTarget = 0x2000;

// Rows that a trigger can still start. An entry is emptied when its row is triggered, begins to
// fall or is destroyed, and a handle whose object has gone counts as free.
GM_OBJ_HANDLE pillarRegistry[kGmGmkPillarRows];

// The bits a state puts into each flag word, after those of PillarClears have been taken out.
struct PillarRecord {
  uint32_t obj, disp, move, box, solid, stage;
};
// By state 0-4, for the single pillar and the row pillars.
constexpr PillarRecord kPillarRecords[2][5] = {
    {{0, 0x400100, 0x100, 0x4, 0, 0x6000},
     {0x2, 0x1400100, 0x140, 0x4, 0, 0xC000},
     {0, 0x1400100, 0x140, 0x4, 0, 0x6000},
     {0x2, 0x1400100, 0x140, 0, 0x100, 0xC000},
     {0x2, 0x1400100, 0x140, 0, 0x100, 0xC000}},
    {{0x10, 0x400100, 0x100, 0x4, 0, 0x6000},
     {0x10, 0x1400100, 0x140, 0x4, 0, 0xC000},
     {0x10, 0x1400100, 0x140, 0x4, 0, 0x6000},
     {0x12, 0x1400100, 0x140, 0, 0x100, 0xC000},
     {0x10, 0x1400100, 0x140, 0, 0x100, 0xC000}},
};
struct PillarClears {
  uint32_t obj, disp, move, box, solid, stage;
};
// The mask for pieces leaves stage bit 0x2000 alone, so a piece that has once been given it keeps
// it in later states.
constexpr PillarClears kPillarClears[2] = {{0x2, 0x1400120, 0x340, 0x404, 0x100, 0xE000},
                                           {0x12, 0x1410120, 0x3C0, 0x404, 0x100, 0xC000}};

bool isPiece(const GM_GMK_PILLAR* w) { return gmGmkType(&w->so.obj) == kGmGmkPillarPieceType; }
GM_GMK_PILLAR* pillarOf(GM_OBJ_WORK* o) { return o ? gmGmkWork<GM_GMK_PILLAR>(o) : nullptr; }
GM_GMK_PILLAR* pillarAt(GM_OBJ_HANDLE h) { return pillarOf(gmObjGet(h)); }
// Null while a piece has no parent yet or when its row has gone, so callers have to test the
// result.
GM_GMK_PILLAR_ROW* pieceRow(GM_GMK_PILLAR* w) {
  GM_OBJ_WORK* r = gmObjGet(w->so.obj.parent);
  return r ? gmGmkWork<GM_GMK_PILLAR_ROW>(r) : nullptr;
}
// A piece answers with the flags of the row's record, so one record governs the whole row.
uint16_t pillarFlags(GM_GMK_PILLAR* w) {
  if (isPiece(w)) {
    GM_GMK_PILLAR_ROW* r = pieceRow(w);
    return r && r->so.rec ? r->so.rec->flags : 0;
  }
  return w->so.rec ? w->so.rec->flags : 0;
}
bool pieceIsEnd(GM_GMK_PILLAR* w) {
  GM_GMK_PILLAR_ROW* r = pieceRow(w);
  const GM_OBJ_HANDLE h = w->so.obj.handle;
  return r && (r->leftmost == h || r->rightmost == h);
}

void breakPillarMain(GM_OBJ_WORK* o);
void rowReport(GM_GMK_PILLAR* w);

// All state changes go through here, which keeps the flags, the top's solid and the row's progress
// in step with the state. The state indexes the record table and must be 0 to 4.
void pillarSetState(GM_GMK_PILLAR* w, int32_t state) {
  GM_OBJ_WORK* o = gmGmkObj(w);
  const int kind = isPiece(w) ? 1 : 0;
  const PillarRecord& r = kPillarRecords[kind][state];
  const PillarClears& c = kPillarClears[kind];
  w->state = state;
  o->flags = (o->flags & ~c.obj) | r.obj;
  o->dispFlags = (o->dispFlags & ~c.disp) | r.disp;
  o->moveFlags = (o->moveFlags & ~c.move) | r.move;
  GM_HIT_BOX& b = w->so.box[0];
  b.flags = (b.flags & ~c.box) | r.box;
  w->so.solid.flags = (w->so.solid.flags & ~c.solid) | r.solid;
  // The top is an object of its own with its own solid, so it has to be given the same bits.
  if (GM_OBJ_WORK* top = gmObjGet(w->top)) {
    GM_SOLID& ts = gmStageObj(top)->solid;
    ts.flags = (ts.flags & ~c.solid) | r.solid;
  }
  uint32_t stage = r.stage;
  if (kind == 1 && !pieceIsEnd(w) && (stage & kPillarTarget)) stage = (stage & ~kPillarTarget) | kPillarNoTarget;
  w->so.stageFlags = (w->so.stageFlags & ~c.stage) | stage;
  // From state 3 on there is no touch function, so a falling pillar takes no further hits from
  // players.
  b.onDefence = state <= 2 ? (kind ? gmGmkPieceTouch : gmGmkPillarTouch) : nullptr;
  if (kind == 1) rowReport(w);
}

// The lean goes into the model alone; the solid and the hit box keep their upright shape.
void pillarMatrix(GM_GMK_PILLAR* w) {
  GM_OBJ_WORK* o = gmGmkObj(w);
  if (!o->model) return;
  const QX_MATRIX m = gmGmkTiltMatrix(w->tilt);
  std::memcpy(&o->model->postMatrix, &m, sizeof m);
}

GM_PLY_WORK* pillarPlayer(GM_HIT_BOX* other) {
  GM_OBJ_WORK* po = other ? other->owner : nullptr;
  return po && po->kind == kGmObjKindPlayer ? gmPlyWork(po) : nullptr;
}

// State 19 passes whatever the movement. Otherwise a player without x movement, or exactly at the
// pillar's x, does not count as moving toward it.
bool movesToward(const GM_PLY_WORK* p, const GM_OBJ_WORK* o) {
  if (p->state == 19) return true;
  const float d = p->obj.moveDisp.x;
  return (o->pos.x > p->obj.pos.x && d > 0.0f) || (o->pos.x < p->obj.pos.x && d < 0.0f);
}

void pillarEffect(GM_GMK_PILLAR* w, int32_t column) {
  GM_OBJ_WORK* o = gmGmkObj(w);
  if (GM_EFF_WORK* e = gmEffSpawnZone(column, nullptr, 0)) {
    e->obj.pos = GM_VEC3{o->pos.x, o->pos.y, gmDepthEntry(4)};
    w->dust = e->obj.handle;
  }
}

// ---- the row ----

void rowUnregister(GM_OBJ_WORK* row) {
  for (GM_OBJ_HANDLE& h : pillarRegistry)
    if (h == row->handle) h = {};
}
// Takes the first entry without a living object. If there is none the row stays unlisted, and no
// trigger can start it.
void rowRegister(GM_OBJ_WORK* row) {
  for (const GM_OBJ_HANDLE& h : pillarRegistry)
    if (h == row->handle) return;
  for (GM_OBJ_HANDLE& h : pillarRegistry) {
    if (!gmObjGet(h)) {
      h = row->handle;
      return;
    }
  }
}

// Progress 1 means the fall has begun, 2 that a pillar with no neighbour in the fall direction is
// down. It only rises, so reports from pieces still at rest change nothing.
void rowReport(GM_GMK_PILLAR* w) {
  GM_GMK_PILLAR_ROW* r = pieceRow(w);
  if (!r) return;
  int32_t progress = 0;
  if (w->state == 3) progress = 1;
  // Neighbours count by their links, which outlive the pillars they name.
  if (w->state == 4) progress = (w->direction == 1 ? w->right : w->left) ? 1 : 2;
  if (progress <= r->progress) return;
  r->progress = progress;
  GM_OBJ_WORK* ro = gmGmkObj(r);
  if (progress == 1) {
    // The row is falling already, so triggers must not find it any more.
    rowUnregister(ro);
    ro->flags |= kGmObjNoCull;
  } else {
    r->so.stageFlags |= kGmStageObjGone;
  }
}

void rowDestroy(GS_TASK_HEAD* head) {
  // Done before the release, because it still reads the row's handle.
  if (auto* o = static_cast<GM_OBJ_WORK*>(head->extra)) rowUnregister(o);
  gmStageObjRelease(head);
}

// ---- hits ----

// The hit itself: hit points, target and state (474 and 769).
void pillarHit(GM_GMK_PILLAR* w, bool linked) {
  const uint16_t flags = pillarFlags(w);
  uint8_t& hp = w->so.hitPoints;
  if (linked) {
    hp = 0;
  } else if (hp > 0) {
    --hp;
  }
  // The two kinds code direction differently. Struck from the right is 1 for a single pillar and
  // -1 for a piece; struck from the left is 0 and 1.
  const bool fromRight = isPiece(w) ? w->direction == -1 : w->direction == 1;
  // Flag 0x1 keeps the pillar from falling to a hit from the right, 0x2 to one from the left. It
  // gets its last hit point back and only swings, even after a linked hit.
  if (hp == 0 && ((fromRight && (flags & 0x1)) || (!fromRight && (flags & 0x2)))) hp = 1;
  if (isPiece(w)) {
    // From rest, a falling piece needs two steps of 0x400 to reach 2048. One that holds has target
    // 0, so its first step already counts as passed and state 2 brings it back.
    w->target = hp > 0 ? 0 : int16_t(w->direction == 1 ? -2048 : 2048);
    if (hp == 0) {
      GM_OBJ_WORK* o = gmGmkObj(w);
      gmObjDetachModel(o);
      int32_t count = 0;
      const GM_MODEL* set = gmModelSetKept(kGmGmkPillarRowModelSlot, &count);
      gmGmkAttachModel(o, &w->model, set, count, 1, -1);
      if (GM_EFF_WORK* e = gmEffSpawnZone(79, nullptr, 0)) {
        e->obj.pos = GM_VEC3{o->pos.x, o->pos.y - 120.0f, gmDepthEntry(4)};
      }
    }
  } else {
    w->target = int16_t(w->direction == 1 ? 256 : -256);
  }
  w->tiltSpeed = 0;
  pillarSetState(w, 1);
}

void pillarStep(GM_GMK_PILLAR* w) {
  GM_OBJ_WORK* o = gmGmkObj(w);
  const bool piece = isPiece(w);
  switch (w->state) {
    case 1: {
      // A negative lean is to the right. Struck from the left, a piece (1) and a single pillar (0)
      // both step negative, away from the hitter.
      const int16_t step = piece ? (w->direction == 1 ? -0x400 : 0x400) : (w->direction == 1 ? 0x400 : -0x400);
      w->tilt = int16_t(w->tilt + step);
      pillarMatrix(w);
      const bool passed = step > 0 ? w->tilt >= w->target : w->tilt <= w->target;
      if (passed) pillarSetState(w, w->so.hitPoints > 0 ? 2 : 3);
      break;
    }
    case 2: {
      const int16_t lim = piece ? 8 : 4;
      // Both values must be small: a pillar swinging through the upright has almost no lean but
      // still has speed.
      if (std::abs(w->tilt) < lim && std::abs(w->tiltSpeed) < lim) {
        w->tilt = 0;
        w->tiltSpeed = 0;
        pillarMatrix(w);
        pillarSetState(w, 0);
        break;
      }
      if (piece) {
        // A tenth of the lean pulls back and an eighth of the speed is lost. Lean 1024 at speed 0
        // becomes speed -102 and lean 922, then -182 and 740.
        w->tiltSpeed = int16_t(w->tilt / -10 + w->tiltSpeed - w->tiltSpeed / 8);
        w->tilt = int16_t(w->tilt + w->tiltSpeed);
      } else {
        // Has to match the starting hit points set in gmGmkPillarCreate, since the damping depends
        // on the share that is left.
        const int8_t b6 = w->so.rec ? int8_t(w->so.rec->param[0]) : 0;
        gmGmkPillarSwingStep(&w->tilt, &w->tiltSpeed, w->so.hitPoints, b6 > 0 ? b6 : 3);
      }
      pillarMatrix(w);
      break;
    }
    case 3: {
      if (std::abs(int32_t(w->tilt)) < 0x4000) {
        w->tiltSpeed = piece ? gmGmkPieceFallSpeed(w->tilt, w->tiltSpeed, w->direction)
                             : gmGmkPillarFallSpeed(w->tilt, w->tiltSpeed, w->direction);
        w->tilt = int16_t(w->tilt + w->tiltSpeed);
        pillarMatrix(w);
        // Past about an eighth of a turn the piece strikes its neighbour, once only. It calls
        // pillarHit directly, because gmGmkPieceAccept refuses all hits once the row is falling.
        if (piece && !w->pushedNext && (w->tilt < -8191 || w->tilt > 8191)) {
          w->pushedNext = 1;
          GM_GMK_PILLAR* next = pillarAt(w->direction == 1 ? w->right : w->left);
          if (next && next->state == 0) {
            // Handing on the direction makes the next pillar fall the same way and strike the one
            // after it.
            next->direction = w->direction;
            pillarHit(next, false);
          } else if (!(w->direction == 1 ? w->right : w->left)) {
            if (GM_GMK_PILLAR_ROW* r = pieceRow(w)) r->so.stageFlags |= kGmStageObjGone;
          }
        }
      }
      // Tested again after the step, so the frame that reaches the quarter turn also changes the
      // state.
      if (std::abs(int32_t(w->tilt)) >= 0x4000) {
        pillarSetState(w, 4);
        pillarEffect(w, (piece ? 6 : 4) + (w->tilt <= 0 ? 1 : 0));
      }
      break;
    }
    case 4: {
      // pillarMake sets countdown to -1, which marks the first frame in this state. The sound and
      // the rumble come then, and the pillar is removed 30 frames later.
      if (w->countdown < 0) {
        pillarEffect(w, (piece ? 6 : 4) + (w->tilt <= 0 ? 1 : 0));
        gsSndPlayCue(nullptr, piece ? "B_Piller_D01" : "B_Piller01", 0);
        for (int32_t s = 0; s < 2; ++s) gmGmkRumble(s, kGmGmkRumbleStrength, 60.0f);
        w->countdown = 30;
        break;
      }
      if (--w->countdown > 0) break;
      o->flags |= kGmObjKillNext;
      if (piece) {
        w->so.stageFlags |= kGmStageObjGone;
        // Only a row of one pillar goes with it: the links of a longer row
        // stay set after their pillars have gone.
        if (!w->left && !w->right) {
          if (GM_GMK_PILLAR_ROW* r = pieceRow(w)) gmGmkObj(r)->flags |= kGmObjKillNext;
        }
      }
      break;
    }
    default: break;
  }
}

void breakPillarMain(GM_OBJ_WORK* o) { pillarStep(gmGmkWork<GM_GMK_PILLAR>(o)); }

void pillarRebound(GM_GMK_PILLAR* w, GM_PLY_WORK* p, bool piece) {
  const GM_OBJ_WORK* o = gmGmkObj(w);
  gmGmkPly().rebound(p);
  float away;
  if (piece) {
    away = p->state == 20 ? 2.0f : 6.0f;
  } else {
    p->status |= 0x20;
    p->controlLock = 30.0f;
    away = 2.0f;
  }
  // A player exactly at the pillar's x is sent right, which agrees with the side the touch
  // functions assume for him.
  p->obj.speed.x = p->obj.pos.x >= o->pos.x ? away : -away;
  if (p->slot < 2) gmGmkRumble(p->slot, kGmGmkRumbleStrength, 30.0f);
}

GM_GMK_PILLAR* pillarMake(GM_EVT_REC* rec, float x, float y, int32_t modelSlot, bool piece) {
  GM_GMK_CREATE c;
  c.moveSet = 0x2100;
  GM_GMK_PILLAR* w = gmGmkCreate<GM_GMK_PILLAR>(rec, x, y, c);
  if (!w) return nullptr;
  GM_OBJ_WORK* o = gmGmkObj(w);
  int32_t count = 0;
  const GM_MODEL* set = gmModelSetKept(modelSlot, &count);
  gmGmkAttachModel(o, &w->model, set, count, 0, 4);
  GM_SOLID& s = w->so.solid;
  s.owner = o;
  s.width = piece ? 40 : 60;
  s.height = piece ? 110 : 131;
  s.boxLeft = int16_t(piece ? -20 : -30);
  // The origin is at the foot, so the top edge is minus the height.
  s.boxTop = int16_t(piece ? -110 : -131);
  gmGmkSolidBlock(&s);
  gmGmkBoxOff(o, 1);
  gmGmkBoxOff(o, 2);
  GM_HIT_BOX& b = w->so.box[0];
  b.attackMask = 0;
  b.guardMask = piece ? 0xFFFD : 0xFFFE;
  b.strength = 0;
  b.resistance = piece ? 1 : 0;
  b.accept = piece ? gmGmkPieceAccept : gmGmkPillarAccept;
  // Only a band from 65 to 110 above the foot can be struck.
  gmHitBoxInit(&b, int16_t(piece ? -20 : -30), -110, int16_t(piece ? 20 : 30), -65);
  w->countdown = -1;
  o->main2 = breakPillarMain;
  return w;
}

}  // namespace

// Turns about a point 10 to one side of the middle, chosen by the sign of the lean, so the pillar
// tips over near an edge of its foot. The second translation undoes the first, which leaves an
// upright pillar in place.
QX_MATRIX gmGmkTiltMatrix(int16_t tilt) {
  const float p = tilt > 0 ? -10.0f : 10.0f;
  QX_MATRIX m;
  qxMatrixIdentity(&m);
  qxMatrixTranslate(&m, &m, p, 0.0f, 0.0f);
  qxMatrixRotateZ(&m, &m, uint16_t(tilt));
  qxMatrixTranslate(&m, &m, -p, 0.0f, 0.0f);
  return m;
}

// The pull grows with the lean beyond 256. Direction 0 at lean -1024 and speed 0 gives -768 / 200
// = -3, then -6 on the next step. A result that would stand still or run the wrong way becomes 16
// in the fall direction, so the fall cannot stall.
int16_t gmGmkPillarFallSpeed(int16_t tilt, int16_t speed, int32_t direction) {
  if (direction == 0) {
    const int32_t c = tilt + 256;
    const int32_t n = tilt <= 0 ? speed + c / 200 : speed - c / 200;
    return int16_t(n < 0 ? n : -16);
  }
  const int32_t c = tilt - 256;
  const int32_t n = tilt >= 0 ? speed + c / 200 : speed - c / 200;
  return int16_t(n > 0 ? n : 16);
}

// Works like gmGmkPillarFallSpeed with a divisor of 50, and here direction 1 is the negative fall.
// After the knock, lean -2048 at speed 0 gives -1792 / 50 = -35.
int16_t gmGmkPieceFallSpeed(int16_t tilt, int16_t speed, int32_t direction) {
  if (direction == 1) {
    const int32_t c = tilt + 256;
    const int32_t n = tilt <= 0 ? speed + c / 50 : speed - c / 50;
    return int16_t(n < 0 ? n : -16);
  }
  const int32_t c = tilt - 256;
  const int32_t n = tilt >= 0 ? speed + c / 50 : speed - c / 50;
  return int16_t(n > 0 ? n : 16);
}

// The damping follows the share of hit points left, so a battered pillar swings longer. With 2 of
// 3 left, lean 1024 at speed 0 becomes speed -102 and lean 922; the next step gives -102 - 92 + 34
// = -160 and lean 762.
void gmGmkPillarSwingStep(int16_t* tilt, int16_t* speed, int32_t hitPoints, int32_t k) {
  const float d = k != 0 ? float(hitPoints) / float(k) : 0.0f;
  *speed = int16_t(*speed + *tilt / -10 - int32_t(d * float(*speed / 2)));
  *tilt = int16_t(*tilt + *speed);
}

int gmGmkPillarAccept(GM_HIT_BOX* own, GM_HIT_BOX* other) {
  GM_PLY_WORK* p = pillarPlayer(other);
  if (!own || !own->owner || !p) return 0;
  if (!(p->box[kGmPlyBoxAttack].flags & kGmHitActive) && p->state != 19) return 0;
  if (p->state == 34 || p->state == 35 || p->state == 58) return 0;
  return movesToward(p, own->owner) ? 1 : 0;
}

void gmGmkPillarTouch(GM_HIT_BOX* own, GM_HIT_BOX* other) {
  GM_PLY_WORK* p = pillarPlayer(other);
  GM_GMK_PILLAR* w = own ? pillarOf(own->owner) : nullptr;
  if (!p || !w || w->state > 2) return;
  gsSndPlayCue(nullptr, "D_wall01", 0);
  // Set before pillarHit, which takes the side of the blow and the target lean from it.
  w->direction = p->obj.pos.x >= gmGmkObj(w)->pos.x ? 1 : 0;
  pillarHit(w, (p->mode & kGmPlyMdCoopHold) != 0);
  pillarRebound(w, p, false);
}

int gmGmkPieceAccept(GM_HIT_BOX* own, GM_HIT_BOX* other) {
  GM_PLY_WORK* p = pillarPlayer(other);
  GM_GMK_PILLAR* w = own ? pillarOf(own->owner) : nullptr;
  if (!p || !w || !movesToward(p, gmGmkObj(w))) return 0;
  GM_GMK_PILLAR_ROW* r = pieceRow(w);
  // Once any piece of the row has begun to fall, the others refuse hits as well; a piece without a
  // row accepts them.
  return !r || r->progress == 0 ? 1 : 0;
}

void gmGmkPieceTouch(GM_HIT_BOX* own, GM_HIT_BOX* other) {
  GM_PLY_WORK* p = pillarPlayer(other);
  GM_GMK_PILLAR* w = own ? pillarOf(own->owner) : nullptr;
  if (!p || !w || w->state > 2) return;
  gsSndPlayCue(nullptr, "D_wall01", 0);
  w->direction = gmGmkObj(w)->pos.x > p->obj.pos.x ? 1 : -1;
  pillarHit(w, false);
  pillarRebound(w, p, true);
}

GM_OBJ_WORK* gmGmkPillarCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  GM_GMK_PILLAR* w = pillarMake(rec, x, y, kGmGmkPillarModelSlot, false);
  if (!w) return nullptr;
  const int8_t b6 = rec ? int8_t(rec->param[0]) : 0;
  w->so.hitPoints = uint8_t(b6 > 0 ? b6 : 3);
  pillarSetState(w, 0);
  return gmGmkObj(w);
}

GM_OBJ_WORK* gmGmkPillarPieceCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  GM_GMK_PILLAR* w = pillarMake(rec, x, y, kGmGmkPillarRowModelSlot, true);
  if (!w) return nullptr;
  GM_OBJ_WORK* o = gmGmkObj(w);
  o->flags |= kGmObjNoCull;
  w->so.hitPoints = 1;
  // Spawned before the state is set, because pillarSetState also writes the flags of the top's
  // solid.
  if (GM_OBJ_WORK* top = gmEvtSpawnObj(kGmGmkPillarTopType, 0.0f, 0.0f, 0, nullptr, 0)) {
    top->parent = o->handle;
    top->pos = o->pos;
    w->top = top->handle;
  }
  // The piece has no parent yet and so counts as a middle one; gmGmkPillarRowCreate sets the state
  // again when the row is complete.
  pillarSetState(w, 0);
  return o;
}

GM_OBJ_WORK* gmGmkPillarTopCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  GM_GMK_CREATE c;
  c.moveSet = kGmMoveNoMap;
  c.moveClear = kGmMoveGravity;
  c.dispSet = kGmDispHidden;
  c.objSet = kGmObjNoCull | kGmObjFollowParent;
  GM_STAGE_OBJ_WORK* so = gmGmkCreateObj(rec, x, y, sizeof(GM_STAGE_OBJ_WORK), c);
  if (!so) return nullptr;
  GM_SOLID& s = so->solid;
  s.owner = &so->obj;
  s.width = 90;
  s.height = 21;
  s.boxLeft = -45;
  // Spans 131 to 110 above the foot (-131 + 21 = -110) and so rests directly on the piece's solid.
  s.boxTop = -131;
  gmGmkSolidBlock(&s);
  for (GM_HIT_BOX& b : so->box) b.flags &= ~kGmHitActive;
  return &so->obj;
}

GM_OBJ_WORK* gmGmkPillarRowCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  GM_GMK_CREATE c;
  c.moveSet = 0x2100;
  c.dispSet = kGmDispHidden;
  GM_GMK_PILLAR_ROW* r = gmGmkCreate<GM_GMK_PILLAR_ROW>(rec, x, y, c);
  if (!r) return nullptr;
  GM_OBJ_WORK* ro = gmGmkObj(r);
  ro->task->destroy = rowDestroy;
  for (GM_HIT_BOX& b : r->so.box) b.flags &= ~kGmHitActive;
  const int32_t left = rec ? std::max<int32_t>(int8_t(rec->param[0]), 0) : 0;
  const int32_t right = rec ? rec->param[2] : 0;
  GM_GMK_PILLAR* prev = nullptr;
  // Pillars stand 100 apart around the row's own position: left 2 and right 1 make four, from x -
  // 200 to x + 100.
  for (int32_t i = -left; i <= right; ++i) {
    GM_OBJ_WORK* po = gmEvtSpawnObj(kGmGmkPillarPieceType, x + 100.0f * float(i), y, 0, nullptr, 0);
    // A failed spawn leaves a gap, but prev is kept, so the neighbours on both sides are linked
    // across it.
    if (!po) continue;
    po->parent = ro->handle;
    GM_GMK_PILLAR* p = pillarOf(po);
    if (prev) {
      prev->right = po->handle;
      p->left = gmGmkObj(prev)->handle;
    } else {
      r->leftmost = po->handle;
    }
    r->rightmost = po->handle;
    prev = p;
  }
  // Waits until the row is complete: inside the loop each new piece is the rightmost for a moment
  // and would get kPillarTarget, which the clear mask for pieces does not remove.
  for (GM_OBJ_WORK* po = gmObjList(); po; po = po->next) {
    if (po->parent == ro->handle && gmGmkType(po) == kGmGmkPillarPieceType) pillarSetState(pillarOf(po), 0);
  }
  rowRegister(ro);
  return ro;
}

// ---- the trigger ----

namespace {

void triggerFire(GM_OBJ_WORK* t, int32_t slot) {
  const GM_EVT_REC* rec = gmStageObj(t)->rec;
  const uint8_t key = rec ? rec->param[1] : 0;
  const bool fromRight = rec && (rec->flags & 0x1);
  // The player in slot 1 counts only in an online game and in stages below 28.
  if (slot == 1 && !((gmGameFlags & kGmGfOnline) && gmStageNo < 28)) return;
  for (GM_OBJ_HANDLE& h : pillarRegistry) {
    GM_OBJ_WORK* ro = gmObjGet(h);
    if (!ro) continue;
    const GM_EVT_REC* rr = gmStageObj(ro)->rec;
    if ((rr ? rr->param[1] : 0) != key) continue;
    GM_GMK_PILLAR_ROW* r = gmGmkWork<GM_GMK_PILLAR_ROW>(ro);
    // Starting at the rightmost pillar with direction -1, or at the leftmost with 1, sends the
    // fall through the whole row.
    if (GM_GMK_PILLAR* p = pillarAt(fromRight ? r->rightmost : r->leftmost)) {
      if (p->state == 0) {
        p->direction = fromRight ? -1 : 1;
        pillarHit(p, false);
      }
    }
    // Emptied even if the end pillar was not at rest, so a row answers one trigger only.
    h = {};
  }
}

// Fires when a player seen in one half of the area has left it completely on the opposite side,
// for the directions the record allows. With flag 0x2 and an area from x 500 to 600, a player
// noted at 505 fires it when the left edge of his touch box is past 600.
void triggerStep(GM_OBJ_WORK* t) {
  uint32_t& players = t->word[0].u;
  uint32_t& sides = t->word[1].u;
  if (players == 0) {
    sides = 0;
    return;
  }
  const GM_EVT_REC* rec = gmStageObj(t)->rec;
  const uint16_t flags = rec ? rec->flags : 0;
  const GM_HIT_BOX& tb = gmStageObj(t)->box[0];
  const float tl = t->pos.x + float(tb.xMin), tr = t->pos.x + float(tb.xMax);
  const float tt = t->pos.y + float(tb.yMin), tbm = t->pos.y + float(tb.yMax);
  for (int32_t s = 0; s < 2; ++s) {
    if (!(players & (1u << s))) continue;
    GM_PLY_WORK* p = gmPlyOfSlot(s);
    if (!p) continue;
    const GM_HIT_BOX& pb = p->box[kGmPlyBoxTouch];
    const float pl = p->obj.pos.x + float(pb.xMin), pr = p->obj.pos.x + float(pb.xMax);
    const float pt = p->obj.pos.y + float(pb.yMin), pbm = p->obj.pos.y + float(pb.yMax);
    const bool fire = ((flags & 0x2) && (sides & 0x1) && pl > tr) || ((flags & 0x4) && (sides & 0x2) && pr < tl) ||
                      ((flags & 0x8) && (sides & 0x4) && pt > tbm) || ((flags & 0x10) && (sides & 0x8) && pbm < tt);
    if (fire) {
      triggerFire(t, s);
      players &= ~(1u << s);
      sides = 0;
    }
  }
}

// Lets every contact through; gmGmkPillarTriggerTouch then sorts out what is not a player.
int triggerAccept(GM_HIT_BOX*, GM_HIT_BOX*) { return 1; }

}  // namespace

// Only collects bits for triggerStep: the player's slot in word 0 and the halves he was seen in in
// word 1 (0x1 left, 0x2 right, 0x4 upper, 0x8 lower). They add up over several contacts.
void gmGmkPillarTriggerTouch(GM_HIT_BOX* own, GM_HIT_BOX* other) {
  GM_PLY_WORK* p = pillarPlayer(other);
  GM_OBJ_WORK* t = own ? own->owner : nullptr;
  if (!p || !t || p->slot > 1) return;
  t->word[0].u |= 1u << p->slot;
  const float cx = t->pos.x + float(own->xMin + own->xMax) * 0.5f;
  const float cy = t->pos.y + float(own->yMin + own->yMax) * 0.5f;
  t->word[1].u |= p->obj.pos.x < cx ? 0x1u : 0x2u;
  t->word[1].u |= p->obj.pos.y < cy ? 0x4u : 0x8u;
}

GM_OBJ_WORK* gmGmkPillarTriggerCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  GM_GMK_CREATE c;
  c.moveSet = 0x2100;
  c.moveClear = kGmMoveGravity;
  c.dispSet = kGmDispHidden;
  GM_STAGE_OBJ_WORK* so = gmGmkCreateObj(rec, x, y, sizeof(GM_STAGE_OBJ_WORK), c);
  if (!so) return nullptr;
  GM_OBJ_WORK* o = &so->obj;
  gmGmkBoxOff(o, 1);
  gmGmkBoxOff(o, 2);
  GM_HIT_BOX& b = so->box[0];
  b.guardMask = 0xFFFE;
  b.attackMask = 0;
  b.resistance = 0;
  b.accept = triggerAccept;
  b.onDefence = gmGmkPillarTriggerTouch;
  b.flags |= kGmHitActive;
  // The object's position is the upper left corner of the area. Without a record the area has no
  // size.
  gmHitBoxInit(&b, 0, 0, int16_t(rec ? rec->param[2] : 0), int16_t(rec ? rec->param[3] : 0));
  o->word[0].u = 0;
  o->word[1].u = 0;
  o->main2 = triggerStep;
  return o;
}

// Gives null for an index outside the registry as well as for an entry whose row has gone.
GM_OBJ_WORK* gmGmkPillarRowRegistered(int32_t i) {
  return i >= 0 && i < kGmGmkPillarRows ? gmObjGet(pillarRegistry[i]) : nullptr;
}
