/*
 * Gives zone-boss parts their shared life cycle, built on the GM_BOSS_WORK block at the start of
 * the object's work. gmBossPartInit tags the block, and later steps find it through gmBossPartOf,
 * which turns away untagged objects. Each update runs the current state's hook, then the timed
 * move, turn, timers and flash; state switches run the leave and enter tables. The node table
 * supplies node positions for boxes, pinned parts and children, while the override table feeds
 * matrices back into the model at draw time.
 */
#include "game/bosses/common/parts/gmBossPart.h"

#include <cstring>

#include "framework/gsTask.h"
#include "framework/kyMalloc.h"
#include "framework/kyTask.h"
#include "framework/kyTrace.h"
#include "game/bosses/common/gmBossNodePlace.h"
#include "game/bosses/common/gmBossPinChild.h"
#include "game/bosses/common/parts/gmBossPartFx.h"
#include "game/bosses/common/parts/gmBossPartMove.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEvtLayer.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmStageObj.h"

namespace {

// Node tables hold at most this many ids (their count is 16-bit).
constexpr int32_t kPartNodesMax = 0xFFFF;

// Clamped before the cast, since 65536 narrowed directly to 16 bits would become 0.
uint16_t partNodeCount(int32_t n) { return uint16_t(n < 0 ? 0 : (n > kPartNodesMax ? kPartNodesMax : n)); }

}  // namespace

GM_BOSS_WORK* gmBossPartOf(GM_OBJ_WORK* obj) {
  if (!obj || obj->workSize < sizeof(GM_BOSS_WORK)) return nullptr;
  GM_BOSS_WORK* w = gmBossWork(obj);
  return w->tag == kGmBossPartTag ? w : nullptr;
}

void gmBossPartInit(GM_OBJ_FUNC main, GM_OBJ_FUNC draw, GM_OBJ_WORK* obj, void (*destroy)(GS_TASK_HEAD*)) {
  if (!obj || obj->workSize < sizeof(GM_BOSS_WORK)) return;
  GM_BOSS_WORK* w = gmBossWork(obj);
  obj->flags |= kGmObjNoMain2;
  obj->dispFlags |= kGmDispHidden | kGmDispRenderState;
  obj->main2 = main;
  obj->draw = draw;
  if (obj->task) obj->task->destroy = destroy;
  // This helper checks only the work's size, not the tag, so it can run here before the tag is
  // written.
  gmBossPartNodeListInit(obj);
  w->stateBits = 0;
  w->eventBits = 0;
  // The zeroed record has count 0, so gmBossPartSetState does nothing until a count is filled in.
  // While current stays 0, a switch to state 0 counts as no change.
  w->states = GM_BOSS_PART_STATES{};
  w->update = nullptr;
  w->hitCount = 0;
  w->parentNode = 0;
  w->parentRotate = 0;
  w->parentExtraOn = 0;
  qxMatrixIdentity(&w->parentExtra);
  w->moveTarget = w->moveStart = QX_VECTOR{};
  w->moveDistance = 0.0f;
  w->moveFrame = w->moveLength = 0;
  w->turnStart = 0;
  w->turnDelta = w->turnFrame = w->turnLength = 0;
  w->boxOffTimer = w->noDamageTimer = 0;
  w->flash = GM_OBJ_FLASH{};
  w->cue = nullptr;
  w->tag = kGmBossPartTag;
}

void gmBossPartUpdate(GM_OBJ_WORK* obj) {
  GM_BOSS_WORK* w = gmBossPartOf(obj);
  if (!w) return;
  // The hook goes first, so a move or turn it starts is stepped in the same frame.
  if (w->update) w->update(obj);
  gmBossPartMoveStep(obj);
  gmBossPartRotateStep(obj);
  if (w->stateBits & kGmBossPartBoxOff) {
    // The frame that finds the timer at 0 ends the period: a timer of 3 is counted down on three
    // updates, and the boxes come back on the fourth.
    if (w->boxOffTimer > 0) {
      --w->boxOffTimer;
    } else {
      w->boxOffTimer = 0;
      w->so.box[0].flags |= kGmHitActive;
      w->so.box2[0].flags |= kGmHitActive;
      w->stateBits &= ~kGmBossPartBoxOff;
    }
  }
  if (w->stateBits & kGmBossPartNoDamage) {
    if (w->noDamageTimer > 0) {
      --w->noDamageTimer;
    } else {
      w->noDamageTimer = 0;
      w->stateBits &= ~kGmBossPartNoDamage;
    }
  }
  if ((w->stateBits & kGmBossPartFlashing) && gmObjFlashUpdate(&w->flash, obj)) {
    w->stateBits &= ~kGmBossPartFlashing;
  }
}

void gmBossPartDraw(GM_OBJ_WORK* obj) {
  GM_BOSS_WORK* w = gmBossPartOf(obj);
  if (!w) {
    if (obj) gmObjDraw(obj);
    return;
  }
  gmBossNodeTableToModel(&w->overrides, obj);
  gmBossPartFollowNode(obj);
  if ((w->stateBits & kGmBossPartTexAnim) && obj->model) {
    // The part steps its texture animation itself: the drawing's own step
    // is taken back.
    const float keep = obj->model->texAnimFrame;
    gmObjDraw(obj);
    obj->model->texAnimFrame = keep;
    gmBossPartTexAnimStep(obj);
  } else {
    gmObjDraw(obj);
  }
}

void gmBossPartDestroy(GS_TASK_HEAD* head) {
  auto* obj = head ? static_cast<GM_OBJ_WORK*>(head->extra) : nullptr;
  if (GM_BOSS_WORK* w = gmBossPartOf(obj)) {
    obj->parent = GM_OBJ_HANDLE{};
    if (obj->model) qxMatrixIdentity(&obj->model->postMatrix);
    w->stateBits &= ~kGmBossPartPinned;
    gmBossNodeListRelease(obj);
    GM_BOSS_NODE_TABLE& t = w->nodeTable;
    t.next = nullptr;
    t.prev = nullptr;
    t.count = 0;
    t.capacity = 0;
    kyHeapFree(t.entries);
    t.entries = nullptr;
    gmBossPartNodeTableRelease(obj);
    gmBossPartReleaseCue(obj);
    // The tag is cleared after the tables and the cue are given back, so gmBossPartOf still finds
    // the part during those steps and returns null from here on.
    w->tag = 0;
  }
  // Runs for an object that is no part as well, and comes last because the steps above still read
  // the work.
  gmStageObjRelease(head);
}

void gmZoneBossPartUpdateCb(GM_OBJ_WORK* obj) { gmBossPartUpdate(obj); }
void gmZoneBossPartDrawCb(GM_OBJ_WORK* obj) { gmBossPartDraw(obj); }
void gmBossPartDestroyCb(GS_TASK_HEAD* head) { gmBossPartDestroy(head); }

void gmBossPartSetState(GM_OBJ_WORK* obj, int32_t n) {
  GM_BOSS_WORK* w = gmBossPartOf(obj);
  if (!w) return;
  GM_BOSS_PART_STATES& s = w->states;
  if (n < 0 || n >= s.count || n == s.current) return;
  // A current state outside the table, such as -1 before the first switch, has no leave to run.
  if (s.leave && s.current >= 0 && s.current < s.count && s.leave[s.current]) s.leave[s.current](obj);
  // A part is named by its task, else by its placed type.
  const char* task = obj->task && obj->task->task ? obj->task->task->name : nullptr;
  const GM_EVT_REC* rec = gmStageObj(obj)->rec;
  if (task && *task) {
    kyTrace("boss part %s state %d -> %d", task, int(s.current), int(n));
  } else {
    kyTrace("boss part of type %d state %d -> %d", rec ? int(rec->type) : -1, int(s.current), int(n));
  }
  // Set between the two calls: leave still sees the old state, while enter sees the new one and
  // may itself switch further.
  s.current = n;
  if (s.enter && s.enter[n]) s.enter[n](obj);
}

void gmBossPartNodeListInit(GM_OBJ_WORK* obj) {
  if (obj && obj->workSize >= sizeof(GM_BOSS_WORK)) gmBossNodeListInit(&gmBossWork(obj)->nodeList, obj);
}

void gmBossPartAddNodeTable(GM_OBJ_WORK* obj, int32_t* out, const int32_t* nodes, int32_t n) {
  GM_BOSS_WORK* w = gmBossPartOf(obj);
  if (!w) return;
  GM_BOSS_NODE_TABLE& t = w->nodeTable;
  const uint16_t count = partNodeCount(nodes ? n : 0);
  if (t.update) {
    // Already in the list: only its entries change.
    GM_BOSS_NODE_TABLE* next = t.next;
    void* prev = t.prev;
    kyHeapFree(t.entries);
    // The links are saved and put back around the new init, so the table keeps its place in the
    // list and is not added twice.
    gmBossNodeTableInit(&t, count);
    t.next = next;
    t.prev = prev;
  } else {
    gmBossNodeTableInit(&t, count);
    gmBossNodeListAdd(&w->nodeList, &t);
  }
  for (int32_t i = 0; i < n; ++i) {
    // Tested before nodes is read: a null nodes asks for a table of 0 entries, and with no
    // capacity each out slot gets -1.
    const bool kept = i < t.capacity;
    if (kept) {
      t.entries[i].node = nodes[i];
      t.count = uint16_t(i + 1);
    }
    if (out) out[i] = kept ? i : -1;
  }
}

void gmBossPartInitNodeTable(GM_OBJ_WORK* obj, int32_t* out, const int32_t* nodes, int32_t n) {
  GM_BOSS_WORK* w = gmBossPartOf(obj);
  if (!w) return;
  gmBossNodeOverrideRelease(&w->overrides);
  gmBossNodeOverrideInit(&w->overrides, partNodeCount(nodes ? n : 0));
  GM_BOSS_NODE_OVERRIDE& o = w->overrides;
  // The entries count as in use from the start, but each stays without effect until it is enabled,
  // as gmBossPartSetNodeMatrix does.
  o.count = o.capacity;
  gmBossNodeHookInstall(obj);
  for (int32_t i = 0; i < n; ++i) {
    const bool kept = i < o.capacity;
    if (kept) o.entries[i].node = nodes[i];
    if (out) out[i] = kept ? i : -1;
  }
}

void gmBossPartSetNodeMatrix(GM_OBJ_WORK* obj, int32_t i, const KY_MATRIX* matrix) {
  GM_BOSS_WORK* w = gmBossPartOf(obj);
  if (!w || !matrix || i < 0 || i >= w->overrides.capacity) return;
  GM_BOSS_NODE_OVERRIDE_ENTRY& e = w->overrides.entries[i];
  // The matrix is copied, so the caller's may be temporary, but a later change to it needs another
  // call.
  e.matrix = *matrix;
  e.mode = kGmBossOverrideOnTop;
  e.flags |= kGmBossOverrideRelative | kGmBossOverrideSlotParent;
  e.enabled = 1;
}

GM_BOSS_PIN_CHILD_WORK* gmBossPartPinChild(GM_OBJ_WORK* obj, int32_t i, int32_t source, uint32_t size) {
  GM_BOSS_WORK* w = gmBossPartOf(obj);
  if (!w) return nullptr;
  GM_BOSS_PIN_CHILD_WORK* child = gmBossPinChildCreate(obj, &w->overrides, i, &w->nodeTable, source, size);
  if (!child) return nullptr;
  // An index outside the table skips only this setup; the child is still returned. Otherwise the
  // entry is made a replacement before the first follow step below.
  if (i >= 0 && i < w->overrides.capacity) {
    GM_BOSS_NODE_OVERRIDE_ENTRY& e = w->overrides.entries[i];
    e.mode = kGmBossOverrideReplace;
    e.flags &= ~kGmBossOverrideRelative;
  }
  gmBossPinChildFollowNode(&child->eff.obj);
  child->enabled = 1;
  return child;
}

void gmBossPartBoxToNode(GM_OBJ_WORK* obj, int32_t i) {
  GM_BOSS_WORK* w = gmBossPartOf(obj);
  if (!w || !w->nodeTable.entries || i < 0 || i >= w->nodeTable.capacity) return;
  // A node the model lacks (or not posed yet): the box stays on the part.
  GM_VEC3 p = obj->pos;
  gmBossNodePos(&w->nodeTable, i, &p);
  float* offset = w->so.box[1].offset;
  // p starts as the part's own position, so if it is left unchanged the offset is 0; a node at x
  // 130 on a part at x 100 gives 30.
  offset[0] = p.x - obj->pos.x;
  offset[1] = p.y - obj->pos.y;
  offset[2] = p.z - obj->pos.z;
  gmStageObjSetHitSide(&w->so, 0);
}

void gmBossPartFollowNode(GM_OBJ_WORK* obj) {
  GM_BOSS_WORK* w = gmBossPartOf(obj);
  if (!w || !(w->stateBits & kGmBossPartPinned)) return;
  // The parent is looked up through its handle at each draw; when it is gone or is no part, this
  // one stays where it was and keeps its pin bit.
  GM_BOSS_WORK* parent = gmBossPartOf(gmObjGet(obj->parent));
  if (!parent) return;
  gmBossPlaceAtNode(obj, &parent->nodeTable, w->parentNode, w->parentRotate,
                    w->parentExtraOn ? &w->parentExtra : nullptr);
}

void gmBossPartNodeTableRelease(GM_OBJ_WORK* obj) {
  if (!obj || obj->workSize < sizeof(GM_BOSS_WORK)) return;
  gmBossNodeHookRelease(obj, &gmBossWork(obj)->overrides);
}
