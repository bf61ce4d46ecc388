/*
 * Runs a board that opens for a nearby player, shows its picture and, once it has stayed open long
 * enough, sets a move flag for the stage. The hit callbacks only note who is near; the main
 * routine reads and clears those notes, picks the state and runs the current step function.
 * Drawing matters to the logic, because it advances the cover's animation and the steps wait for
 * that to end. Scale and kind reach the material callbacks as a copy made for the draw.
 */
#include "game/gimmicks/course/gmGmkTBoard.h"

#include <cmath>

#include "framework/gsTask.h"
#include "framework/kyMotion.h"
#include "framework/kyRender.h"
#include "game/gimmicks/common/gmGmkTouchBox.h"
#include "game/manager/play/gmCoopMoves.h"
#include "game/manager/base/gmDepth.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEvtLayer.h"
#include "game/objects/gmEvtMgr.h"
#include "game/objects/gmModelSet.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmResTable.h"
#include "game/objects/gmStageHooks.h"
#include "game/player/base/gmPlyWork.h"
#include "graphics/qxMeshSetup.h"
#include "graphics/qxModelFormat.h"
#include "graphics/qxObject.h"
#include "graphics/qxShaderMatrix.h"


namespace {

constexpr uint32_t kBoardDepthMoved = 0x20000000;
constexpr uint32_t kBoardDisp = 0x400004;
constexpr uint32_t kBoardGroupShader = 0x10000000, kBoardGroupLong = 0x20000000;

GM_GMK_TBOARD* boardOf(GM_OBJ_WORK* o) { return gmGmkWork<GM_GMK_TBOARD>(o); }

// Model entries (picture, cover) by kind; -1 none.
void boardEntries(int32_t kind, int32_t* picture, int32_t* cover) {
  *picture = *cover = -1;
  // Kinds 2 to 4 share one picture model and one cover model; gmGmkTBoardPictureMaterial sorts out
  // the meshes by kind. Entry 0 is the frame.
  if (kind >= 2 && kind <= 4) *picture = 1, *cover = 2;
  if (kind == 5) *picture = 3, *cover = 4;
}

const GM_MODEL* boardSet(int32_t* count) { return gmModelSetKept(kGmGmkTBoardModelSlot, count); }

bool boardPartLive(const GM_MODEL* m) { return m->modelObj != nullptr || m->buildSource != nullptr; }

// The cover has played its animation through (a cover without one has
// nothing to wait for).
bool coverEnded(const GM_GMK_TBOARD* w) {
  // The ended bit comes from boardPartDraw, which steps the cover only in state 1 and not while
  // the game is paused, so a step function waiting on it waits through a pause too.
  return !w->cover.model.motion || (w->cover.dispFlags & kGmDispTexAnimEnded);
}

void coverRestart(GM_GMK_TBOARD* w) {
  // Frame and ended bit are reset together: with the bit left over from the last run, the next
  // opening or closing would finish at once.
  w->cover.model.texAnimFrame = 0.0f;
  w->cover.dispFlags &= ~kGmDispTexAnimEnded;
}

void boardInitBox(GM_GMK_TBOARD* w) {
  GM_OBJ_WORK* o = &w->so.obj;
  const int16_t r = gmGmkTBoardKindSeen(w->kind) ? 160 : 96;
  GM_HIT_BOX& b = w->so.box[2];
  gmHitBoxSet(&b, int16_t(-r), int16_t(-r), r, r, int16_t(-r), r);
  gmGmkTouchBox(&b, kGmHitAbsolute, 1, gmGmkTBoardHit, gmGmkTBoardAccept);
  // The centre is lifted by 3.2 sphere radii: y grows downward, so a radius of 10 puts it 32 units
  // above the board. Without a model the radius is 0 and the centre is the board's position.
  const float radius = w->model.modelObj ? w->model.modelObj->sphereRadius : 0.0f;
  b.offset[0] = o->pos.x;
  b.offset[1] = o->pos.y - 3.2f * radius;
  b.offset[2] = o->pos.z;
}

void boardPart(GM_GMK_TBOARD_PART* part, const GM_MODEL* set, int32_t count, int32_t entry, int32_t kind,
               float scale) {
  part->dispFlags = kBoardDisp;
  part->kind = kind;
  part->scale = scale;
  if (!set || entry < 0 || entry >= count || !boardPartLive(&set[entry])) return;
  gmModelCopy(&set[entry], &part->model);
  if (GM_RES_SLOT* mat = gmResSlot(kGmGmkTBoardMatSlot))
    gmModelLoadTexAnim(nullptr, &part->model, 0, mat, nullptr, entry, 64, 16);
}

GM_GMK_TBOARD_MAT* boardMatCopy(float scale, int32_t kind) {
  auto* m = static_cast<GM_GMK_TBOARD_MAT*>(kyDrawAlloc(sizeof(GM_GMK_TBOARD_MAT)));
  // If the allocation gives null, the callbacks get no data and use the default handling, without
  // texture scale or kind filter.
  if (m) *m = GM_GMK_TBOARD_MAT{scale, kind};
  return m;
}

void boardPartDraw(GM_OBJ_WORK* o, GM_GMK_TBOARD* w, GM_GMK_TBOARD_PART* part) {
  if (!boardPartLive(&part->model)) return;
  if (!(gmObjSys.sysFlags & kGmSysPaused) && part->model.motion)
    part->dispFlags |= gmModelStepTexAnim(&part->model, part->dispFlags);
  part->model.matCb = gmGmkTBoardPictureMaterial;
  part->model.matCbArg = boardMatCopy(part->scale, part->kind);
  const uint16_t angles[3] = {o->angle[0], o->angle[1], uint16_t(o->angle[2] + w->direction)};
  // Bits 0x30 are taken from the object in place of the part's own, so both parts follow the board
  // in them.
  uint32_t flags = (part->dispFlags & ~0x30u) | (o->dispFlags & 0x30u) | 0x1000;
  gmModelDraw(&o->pos, &part->model, angles, &o->scale, &flags);
}

void boardDraw(GM_OBJ_WORK* o) {
  GM_GMK_TBOARD* w = boardOf(o);
  if (o->model) {
    o->model->matCb = gmGmkTBoardFrameMaterial;
    o->model->matCbArg = boardMatCopy(w->scale, w->kind);
  }
  gmObjDraw(o);
  if (w->state != 0) boardPartDraw(o, w, &w->picture);
  if (w->state == 1) boardPartDraw(o, w, &w->cover);
}

bool boardTouched(const GM_GMK_TBOARD* w) {
  const bool u = gmGmkTBoardKindSeen(w->kind);
  // In online play below stage 28 a locked move needs both slots and an unlocked one either.
  // Otherwise slot 0 alone decides, and a second player cannot open the board.
  if (gmStageNo < 28 && gmIsOnlinePlay()) return u ? (w->touched[0] || w->touched[1]) : (w->touched[0] && w->touched[1]);
  return w->touched[0] != 0;
}

}  // namespace

void gmGmkTBoardBuild() {
  if (!gmModelSetKept(kGmGmkTBoardModelSlot)) gmModelSetRegisterSlot(kGmGmkTBoardModelSlot, 0);
}
void gmGmkTBoardRelease() { gmModelSetReleaseSlot(kGmGmkTBoardModelSlot); }

uint32_t gmGmkTBoardFlag(int32_t kind) {
  switch (kind) {
    case 2:
      return 1;
    case 3:
      return 4;
    case 4:
      return 2;
    default:
      return 0;
  }
}

bool gmGmkTBoardKindSeen(int32_t kind) {
  if (kind == 5) return true;
  const uint32_t f = gmGmkTBoardFlag(kind);
  // The test for 0 is needed because a kind without a flag would otherwise pass the mask
  // comparison and count as unlocked.
  return f != 0 && (gmCoopMoveFlags & f) == f;
}

float gmGmkTBoardScale() { return gmStageZone(gmStageNo) == 0 || gmStageNo == 5 ? 0.5f : 1.0f; }

namespace {

// The picture's and the cover's animations go with the board.
void boardDestroy(GS_TASK_HEAD* head) {
  auto* o = static_cast<GM_OBJ_WORK*>(head ? head->extra : nullptr);
  if (!o) {
    gmStageObjRelease(head);
    return;
  }
  GM_GMK_TBOARD* w = gmGmkWork<GM_GMK_TBOARD>(o);
  gmGmkSandBranchDestroy(head, w->picture.model, w->cover.model);
}

}  // namespace

GM_OBJ_WORK* gmGmkTBoardCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  const uint32_t type = rec ? rec->type : 706;
  // Types 706 to 708 give kinds 2 to 4; 726 lies outside that run and is mapped by hand. Without a
  // record the board is a 706.
  const int32_t kind = type == 726 ? 5 : int32_t(type) - 704;
  GM_GMK_CREATE c;
  c.dispSet = kBoardDisp;
  GM_GMK_TBOARD* w = gmGmkCreate<GM_GMK_TBOARD>(rec, x, y, c);
  if (!w) return nullptr;
  GM_OBJ_WORK* o = gmGmkObj(w);
  o->task->destroy = boardDestroy;
  int32_t count = 0;
  const GM_MODEL* set = boardSet(&count);
  if (GM_MODEL* m = gmGmkAttachModel(o, &w->model, set, count, 0, -1)) {
    m->flags |= 0x2000000;
    if (GM_RES_SLOT* mat = gmResSlot(kGmGmkTBoardMatSlot)) gmModelLoadTexAnim(nullptr, m, 0, mat, nullptr, 0, 64, 16);
  }
  switch (rec ? gmEvtRecLayer(rec) : 0) {
    case 1:
      o->pos.z = gmDepthEntry(20);
      break;
    case 2:
      o->pos.z = -56.0f;
      break;
    default:
      o->pos.z = gmDepthEntry(23);
      if (gmStageFlags & kBoardDepthMoved) o->flags &= ~kGmObjLayer1;
      break;
  }
  if (rec && (rec->flags & 4)) o->pos.z -= 8.0f;
  w->kind = kind;
  w->scale = gmGmkTBoardScale();
  // Taken after all depth changes and before the first bob, since gmGmkTBoardMain rebuilds x and y
  // from it.
  w->base = o->pos;
  w->direction = rec && (rec->flags & 3) ? uint16_t((rec->flags & 3) * 0x4000) : 0;
  gmGmkBoxOff(o, 0);
  gmGmkBoxOff(o, 1);
  boardInitBox(w);
  int32_t picture = -1, cover = -1;
  boardEntries(kind, &picture, &cover);
  boardPart(&w->picture, set, count, picture, kind, w->scale);
  boardPart(&w->cover, set, count, cover, kind, w->scale);
  if (w->cover.model.motion) {
    // Fits the cover's animation into 16 steps whatever its length: a span of 48 frames gives a
    // speed of 3. An empty span would divide by zero, so it gets 1.
    const float span = kyMatAnimLastFrame(w->cover.model.motion) - kyMatAnimFirstFrame(w->cover.model.motion);
    w->cover.model.texAnimSpeed = span > 0.0f ? 16.0f / span : 1.0f;
  }
  o->main2 = gmGmkTBoardMain;
  o->draw = boardDraw;
  return o;
}

void gmGmkTBoardMain(GM_OBJ_WORK* o) {
  GM_GMK_TBOARD* w = boardOf(o);
  const bool touched = boardTouched(w);
  // Both changes start from a settled state only, so a player who leaves during the opening is
  // acted on once it is done. Closing replaces the step, which drops an unfinished countdown: the
  // move stays locked and the next opening counts from the start.
  if (!touched && w->state == 2) {
    w->state = 1;
    coverRestart(w);
    w->picture.model.texAnimSpeed = 0.0f;
    w->step = gmGmkTBoardCloseStep;
  } else if (touched && w->state == 0) {
    w->state = 1;
    coverRestart(w);
    o->word[1].f = gmGmkTBoardKindSeen(w->kind) ? 120.0f : 0.0f;
    w->step = gmGmkTBoardOpenStep;
  }
  // Cleared after reading, so the hit callback has to set them again for as long as a player is
  // near.
  w->touched[0] = w->touched[1] = 0;
  // A step chosen above already runs in this call, so a board whose cover has no animation goes
  // from closed to open at once.
  if (w->step) w->step(w);
  // The bob around the base position.
  const uint16_t phase = uint16_t(int64_t(gmStageFrame % 120) * 0x10000 / 120);
  // Frame 30 of the 120 gives phase 0x4000 and a sine of 1: with direction 0 the board is 4 units
  // below its base, with direction 0x4000 its x is 4 less.
  const double a = double(phase) * kQxAngleToRadians;
  const double d = -double(w->direction) * kQxAngleToRadians;
  o->pos.x = w->base.x + float(4.0 * std::sin(a) * std::sin(d));
  o->pos.y = w->base.y + float(4.0 * std::sin(a) * std::cos(d));
}

void gmGmkTBoardOpenStep(GM_GMK_TBOARD* w) {
  if (!coverEnded(w)) return;
  GM_OBJ_WORK* o = &w->so.obj;
  w->state = 2;
  w->picture.model.texAnimFrame = o->word[1].f;
  w->picture.model.texAnimSpeed = 1.0f;
  o->word[2].i = kGmGmkTBoardCountdown;
  w->step = gmGmkTBoardSeenStep;
}

void gmGmkTBoardSeenStep(GM_GMK_TBOARD* w) {
  GM_OBJ_WORK* o = &w->so.obj;
  // From 30 the count reaches 0 on the thirtieth call; the thirty-first makes it negative and
  // unlocks the move.
  if (--o->word[2].i >= 0) return;
  gmCoopMoveFlags |= gmGmkTBoardFlag(w->kind);
  w->step = nullptr;
  // Has to follow the flag change, because the reach depends on gmGmkTBoardKindSeen: 96 before,
  // 160 from now on.
  boardInitBox(w);
}

void gmGmkTBoardCloseStep(GM_GMK_TBOARD* w) {
  if (!coverEnded(w)) return;
  w->state = 0;
  w->step = nullptr;
}

int gmGmkTBoardAccept(GM_HIT_BOX* own, GM_HIT_BOX* other) {
  GM_OBJ_WORK* o = own ? own->owner : nullptr;
  GM_OBJ_WORK* po = other ? other->owner : nullptr;
  if (!o || !po || po->kind != kGmObjKindPlayer) return 0;
  if ((gmStageFlags & kBoardDepthMoved) && ((o->flags ^ po->flags) & kGmObjLayer1)) return 0;
  const float dx = po->pos.x - own->offset[0], dy = po->pos.y - own->offset[1];
  // Narrows the square box to a circle: at reach 96 a player 80 away on both axes is inside the
  // square but about 113 from the centre, and is refused.
  return std::sqrt(dx * dx + dy * dy) <= float(own->xMax) ? 1 : 0;
}

void gmGmkTBoardHit(GM_HIT_BOX* own, GM_HIT_BOX* other) {
  GM_OBJ_WORK* o = own ? own->owner : nullptr;
  GM_OBJ_WORK* po = other ? other->owner : nullptr;
  if (!o || !po || po->kind != kGmObjKindPlayer) return;
  boardOf(o)->touched[gmPlyWork(po)->slot & 1] = 1;
}

uint32_t gmGmkTBoardMaterialId(const QX_DRAW_CONTEXT* ctx) {
  const QX_MATERIAL_ENTRY* e = ctx ? ctx->materialEntry : nullptr;
  if (!e || !(e->flags & kBoardGroupLong)) return 0;
  const QX_MATERIAL* mat = e->header.get();
  return mat ? mat->userProfile : 0;
}

namespace {

bool boardHandledGroup(const QX_DRAW_CONTEXT* ctx) {
  const QX_MATERIAL_ENTRY* e = ctx ? ctx->materialEntry : nullptr;
  if (!e) return false;
  const uint32_t g = e->flags & (kBoardGroupShader | kBoardGroupLong);
  // Holds when the entry has no bits besides these two; an entry with no bits at all passes as
  // well.
  return g == e->flags;
}

void boardTexScale(float s) {
  QX_MATRIX m;
  qxMatrixIdentity(&m);
  qxMatrixScale(&m, &m, s, s, s);
  qxShaderSetTextureMatrix(0, &m);
}

}  // namespace

int32_t gmGmkTBoardFrameMaterial(QX_DRAW_CONTEXT* ctx, void* arg) {
  const auto* d = static_cast<const GM_GMK_TBOARD_MAT*>(arg);
  if (d && boardHandledGroup(ctx) && (ctx->materialEntry->flags & kBoardGroupShader) &&
      gmGmkTBoardMaterialId(ctx) == 1)
    boardTexScale(d->scale);
  return qxMaterialCallbackDefault(ctx);
}

int32_t gmGmkTBoardPictureMaterial(QX_DRAW_CONTEXT* ctx, void* arg) {
  const auto* d = static_cast<const GM_GMK_TBOARD_MAT*>(arg);
  if (d && boardHandledGroup(ctx)) {
    // Returns before the default callback for a mesh of another kind, so kinds 2 to 4 can share
    // one model.
    if (gmGmkTBoardMaterialId(ctx) != uint32_t(d->kind)) return 0;
    if (ctx->materialEntry->flags & kBoardGroupShader) boardTexScale(d->scale);
  }
  return qxMaterialCallbackDefault(ctx);
}
