/*
 * Builds the chain of segments that forms a wall's water jet, then moves it, shows it, hides it
 * and tests it against the players. gmGmkJetBuild makes a holder and its segments; from then on
 * the wall runs the follow step, the extend or retract step and the catch, in that order. A
 * segment hangs from the node position that the one before it stored when last posed, so the
 * posing draw feeds the next follow. The holder's segState drives the steps and is mirrored into
 * the segments for the player's ride. Objects are looked up through handles, so a vanished holder
 * or segment reads as null.
 */
#include "game/gimmicks/zone/gmGmkJet.h"

#include <cmath>
#include <cstdlib>

#include "game/gimmicks/zone/gmGmkJetWall.h"
#include "game/gimmicks/common/gmGmkNodePos.h"
#include "game/gimmicks/common/gmGmkPly.h"
#include "framework/kyMatrixStack.h"
#include "framework/kyRenderTarget.h"
#include "game/manager/scenery/gmWater.h"
#include "game/objects/gmCamera.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEvtMgr.h"
#include "game/objects/gmModelNode.h"
#include "game/objects/gmModelSet.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmResTable.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/base/gmPlyWork.h"
#include "graphics/qxDevice.h"
#include "graphics/qxShaderSelect.h"

namespace {

using SEG = GM_GMK_JET_SEG;
using HOLDER = GM_GMK_JET_HOLDER;

// Indexed by segKind, so row 1 is the base: model 3, motion 2 to extend, motion 3 to retract,
// texture animation 1.
struct KindRow {
  int32_t model, extend, retract, texAnim;
};
constexpr KindRow kKinds[3] = {{2, 0, 1, 0}, {3, 2, 3, 1}, {4, 4, 5, 2}};

// Offsets in world units with y down, picked by the blow direction: 0 up, 1 left, 2 down, 3 right.
// The base sits 10 units behind the wall's position, against the flow. The shift also points back
// towards the wall and the tip offset points on along the jet.
struct JetDirRow {
  float baseX, baseY;
  float shiftX, shiftY;
  float tip[3];
};
constexpr JetDirRow kJetDirs[4] = {
    {0, 10, 0, 2.55f, {-2.5f, -3, 8}},
    {10, 0, 2.55f, 0, {3, -2.5f, 8}},
    {0, -10, 0, -2.55f, {-2.5f, 3, 8}},
    {-10, 0, -2.55f, 0, {-3, -2.5f, 8}},
};

constexpr uint32_t kSegMatEnded = 0x2000000;
constexpr uint32_t kSegNoHoming = 0x8000;

// The timer lives in the object's general word 2; it paces both the extension and the retraction.
float& segTimer(SEG* g) { return g->ride.so.obj.word[2].f; }
GM_OBJ_WORK* segObj(SEG* g) { return &g->ride.so.obj; }

// State changes after the build go through here so that segState and the copy in ride.kind cannot
// drift apart.
void segSetState(HOLDER* h, int i, uint16_t state) {
  h->segState[i] = state;
  if (GM_OBJ_WORK* o = gmObjGet(h->column.seg[i])) reinterpret_cast<SEG*>(o)->ride.kind = uint8_t(state);
}

// A retract or extend motion that cannot end (no model or no motions)
// counts as ended.
bool segMotionEnded(SEG* g) {
  const GM_OBJ_WORK* o = segObj(g);
  return !o->model || !o->model->motion || (o->dispFlags & 0x8u);
}

void segBlend(SEG* g, int32_t motion) {
  GM_OBJ_WORK* o = segObj(g);
  // The motion-ended flag is cleared too; otherwise segMotionEnded would report the end of the
  // previous motion for the new one.
  o->dispFlags &= ~(kGmDispLoop | 0x8u);
  if (o->model) gmModelBlendMotion(o->model, uint32_t(motion));
}

// The model's node hook (game thread, every posed draw).
void segNodes(KY_MOTION* motion, QX_OBJECT* obj, void* arg) {
  // This stored position is the far end of the segment: the next segment hangs from it and the
  // touch box reaches to it.
  gmGmkNodePos(static_cast<SEG*>(arg)->node, motion, obj, 1);
}

// What a segment's draw hands the render thread, copied when recording:
// whether the water copies the screen this frame (the render thread binds
// that copy as the refraction texture) and the water's shader constants of
// the frame.
struct JetSegDrawCopy {
  int32_t copy;
  GM_WATER_CONSTS consts;
};

void jetSegDrawRt(const JetSegDrawCopy* c) {
  const KY_RENDER_TARGET* target = c->copy ? gmWaterScreenCopyRt() : nullptr;
  PlBaseTexture* texture = nullptr;
  if (target) texture = target->texture[0];
  gmGmkWaterBind(texture, c->consts);
}

// The jet shows only while the water surface is drawn (it refracts the
// screen behind it); otherwise it is posed and animated but not drawn.
void segDraw(GM_OBJ_WORK* o) {
  const bool water = gmWater.surface && gmWater.surface->enabled && gmWaterLevel != kGmWaterNone;
  if (!water) {
    // The hidden bit is saved, forced and put back, so a segment that was already hidden stays
    // hidden. gmObjDraw still has to run, because posing refreshes the node positions that
    // gmGmkJetFollow reads.
    const uint32_t hidden = o->dispFlags & kGmDispHidden;
    o->dispFlags |= kGmDispHidden;
    gmObjDraw(o);
    o->dispFlags = (o->dispFlags & ~kGmDispHidden) | hidden;
    return;
  }
  const uint32_t key = o->model ? o->model->drawKey : 0;
  gmDrawSetCameraIdx(gmObjSys.camIndex, gmObjSys.camMode, key);
  // Zeroed first, so the constants handed over are defined even when there is no camera.
  JetSegDrawCopy copy{};
  copy.copy = gmWater.screenCopy;
  if (const GM_CAMERA* cam = gmCameraGet(0)) {
    gmWaterSetShaderConsts(&copy.consts, reinterpret_cast<const QX_MATRIX*>(&cam->view), cam->eye.x);
  }
  // Recorded under the model's own draw key and ahead of gmObjDraw, so the texture and constants
  // are bound before the segment is drawn.
  gmGmkDrawCall<JetSegDrawCopy, jetSegDrawRt>(key, copy);
  gmObjDraw(o);
}

void holderMain(GM_OBJ_WORK* o) {
  HOLDER* h = gmGmkWork<HOLDER>(o);
  if (h->state) h->state(h);
}

}  // namespace

int32_t gmGmkJetSegCount(uint32_t flags) {
  // The lowest set bit wins: flags 0xC match at k = 1 (0x4) and give 4, although 0x8 alone would
  // give 5.
  for (int32_t k = 0; k < 6; ++k)
    if (flags & (0x2u << k)) return 3 + k;
  return 3;
}

GM_OBJ_WORK* gmGmkJetHolderCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  GM_GMK_CREATE c;
  c.objSet = kGmObjNoCull;
  // The holder has nothing to show; it only carries the column and the states, and is exempt from
  // culling so the jet does not lose them.
  c.dispSet = kGmDispHidden;
  HOLDER* h = gmGmkCreate<HOLDER>(rec, x, y, c);
  if (!h) return nullptr;
  h->state = nullptr;
  h->so.obj.main2 = holderMain;
  return &h->so.obj;
}

GM_GMK_JET_HOLDER* gmGmkJetHolderOf(GM_GMK_JETWALL* w) {
  GM_OBJ_WORK* o = w ? gmObjGet(w->holder) : nullptr;
  return o ? gmGmkWork<HOLDER>(o) : nullptr;
}

GM_GMK_JET_SEG* gmGmkJetSeg(GM_GMK_JETWALL* w, int i) {
  HOLDER* h = gmGmkJetHolderOf(w);
  // The range check lets callers ask for the neighbour i + 1 of the last segment and simply get
  // null.
  if (!h || i < 0 || i >= kGmJetSegments) return nullptr;
  GM_OBJ_WORK* o = gmObjGet(h->column.seg[i]);
  return o ? reinterpret_cast<SEG*>(o) : nullptr;
}

void gmGmkJetBuild(GM_GMK_JETWALL* w) {
  GM_OBJ_WORK* wo = gmGmkJetWallObj(w);
  const int32_t n = gmGmkJetSegCount(w->ride.flags);
  const uint8_t params[4] = {};
  GM_OBJ_WORK* ho = gmEvtSpawnObj(kGmGmkJetHolderType, wo->pos.x, wo->pos.y, uint16_t(w->ride.flags), params, 0);
  // The wall then has no holder, which gmGmkJetIsGone reports as gone.
  if (!ho) return;
  HOLDER* h = gmGmkWork<HOLDER>(ho);
  w->holder = ho->handle;
  // A plain pointer into the holder, unlike the handle beside it, so it must be cleared when the
  // holder is killed.
  w->ride.column = &h->column;
  ho->parent = wo->handle;
  h->column = GM_JET_COLUMN{};
  // Entries past the last segment made must read as gone. Left at 0 they would mean built, and
  // gmGmkJetIsGone could not become true.
  for (uint16_t& st : h->segState) st = kGmJetSegGone;
  const uint8_t dir = uint8_t(w->ride.blowDir & 3u);
  int32_t count = 0;
  const GM_MODEL* set = gmModelSetKept(kGmGmkJetWallModelSlot, &count);
  GM_RES_SLOT* motions = gmResSlot(kGmGmkJetWallMotionSlot);
  GM_RES_SLOT* mats = gmResSlot(kGmGmkJetWallMatSlot);
  // A segment that cannot be made is left out and the list closed up, so
  // the follow, the catch and the tip never meet a gap.
  int made = 0;
  for (int32_t i = 0; i < n; ++i) {
    // With n = 3 the kinds come out as 1, 0, 2: base, middle, tip.
    const int32_t kind = i == 0 ? 1 : i == n - 1 ? 2 : 0;
    GM_GMK_CREATE c;
    c.moveSet = kGmMoveNoMoveCb | kGmMoveNoMap | 0x340u;
    c.objSet = kGmObjNoCull;
    GM_STAGE_OBJ_WORK* so = gmGmkCreateObj(nullptr, ho->pos.x, ho->pos.y, sizeof(SEG), c);
    if (!so) continue;
    SEG* g = reinterpret_cast<SEG*>(so);
    GM_OBJ_WORK* o = &so->obj;
    so->stageFlags |= kSegNoHoming;
    o->parent = ho->handle;
    g->segKind = kind;
    GM_MODEL* m = gmGmkAttachModel(o, &g->model, set, count, kKinds[kind].model, -1);
    if (m) {
      o->flags |= kGmObjModelCopy;
      if (motions && motions->data) gmModelLoadMotion(nullptr, m, 0, 1, motions, nullptr, 0, 64, 16);
      if (mats && mats->data) gmModelLoadTexAnimSlot(kKinds[kind].texAnim, mats, o, nullptr);
      m->preDrawCb = segNodes;
      m->preDrawArg = g;
      m->drawKey = 4;
    }
    o->draw = segDraw;
    o->angle[1] = wo->angle[1];
    o->angle[2] = wo->angle[2];
    o->pos = GM_VEC3{wo->pos.x + kJetDirs[dir].baseX, wo->pos.y + kJetDirs[dir].baseY, wo->pos.z - 1.0f};
    for (int b = 0; b < 3; ++b) gmGmkBoxOff(o, b);
    segBlend(g, kKinds[kind].extend);
    gmObjSetTexAnim(o, 0);
    // Segments after the first keep these two flags until gmGmkJetExtendStep clears them on their
    // turn.
    if (made >= 1) o->dispFlags |= 0x30u;
    segTimer(g) = 10.0f;
    // Until the first posed draw the node is the segment's own position (y flipped), so the follow
    // and the touch test start from the port and not from the world origin.
    g->node[0] = o->pos.x;
    g->node[1] = -o->pos.y;
    g->node[2] = o->pos.z;
    g->ride.dir = dir;
    g->ride.offset[0] = o->pos.x - wo->pos.x;
    g->ride.offset[1] = -(o->pos.y - wo->pos.y);
    h->column.seg[made] = o->handle;
    segSetState(h, made, made == 0 ? kGmJetSegOut : kGmJetSegBuilt);
    ++made;
  }
}

void gmGmkJetFollow(GM_GMK_JETWALL* w) {
  HOLDER* h = gmGmkJetHolderOf(w);
  if (!h) return;
  GM_OBJ_WORK* wo = gmGmkJetWallObj(w);
  const JetDirRow& d = kJetDirs[w->ride.blowDir & 3u];
  SEG* prev = nullptr;
  for (int i = 0; i < kGmJetSegments; ++i) {
    SEG* g = gmGmkJetSeg(w, i);
    // Later segments depend on this one's node, so the chain stops at the first missing segment.
    if (!g) break;
    GM_OBJ_WORK* o = segObj(g);
    if (!prev) {
      o->pos.x = wo->pos.x + d.baseX;
      o->pos.y = wo->pos.y + d.baseY;
    } else {
      // Once the previous segment has begun to retract, this one is pulled 2.55 back towards the
      // wall. Blowing up, a previous node at (100, -50) puts it at y 50, then at 52.55.
      const bool shift = h->segState[i - 1] >= kGmJetSegTurn;
      o->pos.x = prev->node[0] + (shift ? d.shiftX : 0.0f);
      o->pos.y = -prev->node[1] + (shift ? d.shiftY : 0.0f);
    }
    g->ride.offset[0] = o->pos.x - wo->pos.x;
    g->ride.offset[1] = -(o->pos.y - wo->pos.y);
    prev = g;
  }
}

void gmGmkJetExtendStep(GM_GMK_JETWALL* w) {
  HOLDER* h = gmGmkJetHolderOf(w);
  if (!h) return;
  for (int i = 0; i < kGmJetSegments; ++i) {
    SEG* g = gmGmkJetSeg(w, i);
    if (!g) break;
    GM_OBJ_WORK* o = segObj(g);
    if (o->dispFlags & kSegMatEnded) gmObjSetTexAnim(o, 0);
    if (h->segState[i] != kGmJetSegOut) continue;
    // The timer counts only while the segment is out. A segment brought out below is visited later
    // in the same pass, so its own count starts on that frame.
    segTimer(g) = gmTimerDec(segTimer(g));
    if (segTimer(g) > 0.0f) continue;
    SEG* next = gmGmkJetSeg(w, i + 1);
    // Also stops a segment whose timer has run out from starting its neighbour again on later
    // frames.
    if (!next || h->segState[i + 1] != kGmJetSegBuilt) continue;
    GM_OBJ_WORK* no = segObj(next);
    no->dispFlags &= ~0x30u;
    segSetState(h, i + 1, kGmJetSegOut);
    segBlend(next, kKinds[next->segKind].extend);
    gmObjSetTexAnim(no, 0);
    // Taking over the texture frame keeps the flowing water in step across the joint.
    if (no->model && o->model) no->model->texAnimFrame = o->model->texAnimFrame;
  }
}

void gmGmkJetRetractStart(GM_GMK_JETWALL* w) {
  HOLDER* h = gmGmkJetHolderOf(w);
  w->ride.scaleMode = kGmJetPhaseClosing;
  // Set even without a holder, so the wall still passes through its retracting state and can
  // close.
  w->state = gmGmkJetWallRetracting;
  if (!h) return;
  int last = -1;
  for (int i = 0; i < kGmJetSegments; ++i) {
    SEG* g = gmGmkJetSeg(w, i);
    if (!g) continue;
    segSetState(h, i, kGmJetSegWaiting);
    // This count runs only in the turn state, so waiting segments keep their full 20 until they
    // are reached.
    segTimer(g) = 20.0f;
    last = i;
  }
  if (last < 0) return;
  SEG* g = gmGmkJetSeg(w, last);
  segSetState(h, last, kGmJetSegTurn);
  segBlend(g, kKinds[g->segKind].retract);
}

void gmGmkJetRetractStep(GM_GMK_JETWALL* w) {
  HOLDER* h = gmGmkJetHolderOf(w);
  if (!h) return;
  // Runs from the tip to the base. A neighbour given its turn here is visited next in the same
  // pass and starts counting at once.
  for (int i = kGmJetSegments - 1; i >= 0; --i) {
    SEG* g = gmGmkJetSeg(w, i);
    if (!g) continue;
    GM_OBJ_WORK* o = segObj(g);
    if (!(o->dispFlags & kGmDispHidden) && (o->dispFlags & kSegMatEnded)) gmObjSetTexAnim(o, 0);
    if (h->segState[i] == kGmJetSegHanded) {
      // Handing on and vanishing are separate: the segment stays visible until its retract motion
      // ends, even though its neighbour is already shrinking.
      if (segMotionEnded(g)) {
        o->dispFlags |= kGmDispHidden;
        segSetState(h, i, kGmJetSegGone);
      }
    } else if (h->segState[i] == kGmJetSegTurn) {
      segTimer(g) = gmTimerDec(segTimer(g));
      if (segTimer(g) > 0.0f) continue;
      if (i >= 1) {
        if (SEG* p = gmGmkJetSeg(w, i - 1)) {
          segBlend(p, kKinds[p->segKind].retract);
          segSetState(h, i - 1, kGmJetSegTurn);
        }
      }
      segSetState(h, i, kGmJetSegHanded);
    }
  }
}

int gmGmkJetIsGone(GM_GMK_JETWALL* w) {
  HOLDER* h = gmGmkJetHolderOf(w);
  // Lets a wall whose holder could not be made, or has vanished, finish its retraction.
  if (!h) return 1;
  for (uint16_t st : h->segState)
    if (st != kGmJetSegGone) return 0;
  return 1;
}

int gmGmkJetCanCatch(const GM_PLY_WORK* p) {
  if (!p) return 0;
  if (p->status & kGmPlyStCarried) return 0;
  // World y points down, so a positive speed means falling.
  if (p->state == 22 && !(p->obj.speed.y > 0.0f)) return 0;
  if (p->obj.flags & kGmObjDefeated) return 0;
  if (!(p->box[kGmPlyBoxTouch].flags & kGmHitActive)) return 0;
  if (p->state >= 46 && p->state <= 49) return 0;
  return 1;
}

// Tests the player's body box against a strip from the segment's position to its node, 16 units
// across. Blowing left from (200, 300) with the node at x 160, the strip is x 160 to 200, y 292 to
// 308. Touching edges count as a hit.
int gmGmkJetSegTouch(const GM_PLY_WORK* p, const GM_GMK_JET_SEG* g) {
  if (!gmGmkJetCanCatch(p) || !g) return 0;
  const GM_HIT_BOX& b = p->box[kGmPlyBoxBody];
  const int32_t pl = int32_t(p->obj.pos.x + float(b.xMin));
  const int32_t pt = int32_t(p->obj.pos.y + float(b.yMin));
  // Adding the absolute edges gives the true width only when the box spans the player's origin: -6
  // to 6 gives 12.
  const int32_t pw = std::abs(int32_t(b.xMin)) + std::abs(int32_t(b.xMax));
  const int32_t ph = std::abs(int32_t(b.yMin)) + std::abs(int32_t(b.yMax));
  const GM_OBJ_WORK& o = g->ride.so.obj;
  const float dx = std::fabs(g->node[0] - o.pos.x);
  const float dy = std::fabs(-g->node[1] - o.pos.y);
  float ox, w, oy, h;
  switch (g->ride.dir & 3u) {
    case 0: ox = -8, w = 16, oy = -dy, h = dy; break;
    case 1: ox = -dx, w = dx, oy = -8, h = 16; break;
    case 2: ox = -8, w = 16, oy = 0, h = dy; break;
    default: ox = 0, w = dx, oy = -8, h = 16; break;
  }
  const int32_t sl = int32_t(ox) + int32_t(o.pos.x), st = int32_t(oy) + int32_t(o.pos.y);
  const int32_t sw = int32_t(w), sh = int32_t(h);
  return pl <= sl + sw && sl <= pl + pw && pt <= st + sh && st <= pt + ph;
}

void gmGmkJetCatchPlayers(GM_GMK_JETWALL* w) {
  HOLDER* h = gmGmkJetHolderOf(w);
  if (!h) return;
  for (int slot = 0; slot < 2; ++slot) {
    GM_PLY_WORK* p = gmPlyOfSlot(slot);
    int found = -1;
    // The search goes outwards from the wall, so a player touching two segments gets the one
    // nearer the port.
    for (int j = 0; p && j < kGmJetSegments && found < 0; ++j) {
      SEG* g = gmGmkJetSeg(w, j);
      if (g && h->segState[j] != kGmJetSegGone && gmGmkJetSegTouch(p, g)) found = j;
    }
    if (found >= 0) {
      w->ride.slot[slot].startSeg = uint8_t(found);
      // startSeg is refreshed on every touching frame, but the catch call is made only when this
      // player is not yet the one held.
      if (gmObjGet(w->held[slot]) != &p->obj) {
        w->held[slot] = p->obj.handle;
        gmGmkPly().jetCatch(p, gmGmkJetWallObj(w));
      }
    } else if (gmObjGet(w->held[slot])) {
      // Only the wall's record is dropped here; the player's state is left alone.
      w->held[slot] = {};
      w->ride.slot[slot].startSeg = kGmJetNoSegment;
    }
  }
}

bool gmGmkJetTipPos(GM_GMK_JETWALL* w, GM_VEC3* out) {
  HOLDER* h = gmGmkJetHolderOf(w);
  if (!h) return false;
  for (int i = kGmJetSegments - 1; i >= 0; --i) {
    SEG* g = gmGmkJetSeg(w, i);
    // Relies on the order of the state values: built (0) lies below the range and gone (5) above
    // it.
    if (!g || h->segState[i] < kGmJetSegOut || h->segState[i] > kGmJetSegHanded) continue;
    // Blowing up with the node at (100, -50, 0), the tip is (97.5, 47, 8).
    const float* t = kJetDirs[w->ride.blowDir & 3u].tip;
    *out = GM_VEC3{g->node[0] + t[0], -g->node[1] + t[1], g->node[2] + t[2]};
    return true;
  }
  return false;
}
