/*
 * Runs burning fuse lines and the dynamite on them as small state machines held in each object's
 * second main. Pieces enter themselves in gmFuseLines under their line and index, and the fire
 * passes by setting the lit bit on the entry at index + 1, which that piece's wait state polls. An
 * end piece reports its blast through the line's burntTo, which dynamite of the same index polls,
 * so neither holds a pointer to the other. Two spark effects follow the lowest piece still lit. A
 * model set must be handed in before pieces are created, because models are attached at creation.
 */
#include "game/gimmicks/machinery/gmGmkFuse.h"

#include <algorithm>

#include "framework/gsSnd.h"
#include "framework/gsTask.h"
#include "framework/kyMotion.h"
#include "game/gimmicks/common/gmGmkSlotAnims.h"
#include "game/gimmicks/common/gmGmkSolidShape.h"
#include "game/gimmicks/common/gmGmkTouchBox.h"
#include "game/manager/base/gmDepth.h"
#include "game/manager/scenery/gmFlare.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmEffInst.h"
#include "game/objects/gmEvtLayer.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmResTable.h"

// Shared by pieces, dynamite and sparks. Both dimensions hold 33 entries, matching the 0 to 32
// range that fuseClampByte gives for line and index.
GM_GMK_FUSE_LINE gmFuseLines[kGmGmkFuseLines];

namespace {

const GM_MODEL* gFuseSet = nullptr;
int32_t gFuseSetCount = 0;

constexpr int32_t kFuseFxRow = 8;
constexpr int32_t kFuseSparkGlowColumn = 18, kFuseSparkColumn = 19;
constexpr int32_t kFuseEndFlashColumn = 0;
constexpr int32_t kFuseEndBlastOdd = 12, kFuseEndBlastEven = 13;
constexpr int32_t kFuseDynamiteFx[2][3] = {{48, 49, 50}, {44, 45, 46}};
constexpr int32_t kFuseDepthEntry = 24;
constexpr float kFuseNormalDepth = 16.0f;
constexpr int32_t kFuseGlowDepthEntry = 21;
constexpr int32_t kFuseGlowKind = 255;
constexpr uint32_t kFuseGlowKey = 18;
constexpr float kFuseSparkGlowSize = 0.3f;
constexpr int32_t kFuseGlowStart = 38;
constexpr int32_t kFuseFlashFrames = 4;
constexpr int32_t kFuseBlastShort = 10, kFuseBlastLong = 30;
// The growth lasts 32 frames because each of the 8 rows of kDynamiteGrowth is held for 4; change
// these together.
constexpr int32_t kDynamiteDelayFrames = 10, kDynamiteGrowFrames = 32;
constexpr uint32_t kFuseDispFlags = 0x400000;
constexpr uint32_t kFuseBlastBoxFlags = kGmHitOnce | kGmHitActive;
constexpr uint32_t kFuseTouched = 0x1;  // general word 1
constexpr int32_t kFuseModelDynamite = 25, kFuseModelBlown = 26;

// Indexed by in * 4 + out. In 2 (right) and out 1 (up) give entry 9, which is model 18 and
// animation 18; in 0 and out 0 give model 22 but animation 1, so the two tables are not
// interchangeable.
constexpr int32_t kFuseNormalModels[16] = {22, 9, 4, 16, 17, 20, 10, 14, 6, 18, 23, 11, 8, 12, 19, 21};
constexpr int32_t kFuseNormalAnims[16] = {1, 9, 4, 16, 17, 3, 10, 12, 5, 18, 0, 11, 8, 14, 19, 2};
constexpr int32_t kFuseStartModels[4] = {7, 13, 5, 15};
constexpr int32_t kFuseStartAnims[4] = {7, 15, 6, 13};
constexpr int32_t kFuseEndModels[4] = {2, 0, 3, 1};

// Path points by direction (x, y from the piece's position).
constexpr float kFuseEdge[4][2] = {{0, -16}, {16, -32}, {32, -16}, {16, 0}};
constexpr float kFuseStartPoint[2] = {16, -16};
// A piece whose in and out are equal takes two legs through a middle point instead of one straight
// line.
constexpr float kFuseLegIn[4][2] = {{0, -16}, {0, -16}, {32, -16}, {32, -16}};
constexpr float kFuseLegMid[2] = {20, -16};
constexpr float kFuseLegOut[4][2] = {{40, -32}, {40, 0}, {-8, -32}, {-8, 0}};

// First index: 0 for an even out direction, 1 for an odd one. Each row is x0, y0, x1, y1 from the
// dynamite's position, and both sets move towards larger y as they widen from 160 to 184.
constexpr int16_t kDynamiteGrowth[2][8][4] = {
    {{-80, -128, 80, -64},
     {-80, -112, 80, -56},
     {-82, -96, 82, -32},
     {-84, -56, 84, 8},
     {-86, 0, 86, 64},
     {-88, 64, 88, 128},
     {-90, 128, 90, 192},
     {-92, 192, 92, 255}},
    {{-80, -32, 80, 32},
     {-80, 0, 80, 56},
     {-82, 32, 82, 96},
     {-84, 72, 84, 136},
     {-86, 128, 86, 192},
     {-88, 192, 88, 256},
     {-90, 256, 90, 320},
     {-92, 320, 92, 383}},
};

GM_GMK_FUSE* fuseOf(GM_OBJ_WORK* o) { return gmGmkWork<GM_GMK_FUSE>(o); }

int32_t fuseClampByte(const GM_EVT_REC* rec, int i) {
  return rec ? std::clamp<int32_t>(int8_t(rec->param[i]), 0, kGmGmkFuseLastIndex) : 0;
}

// The lowest set bit of a nibble as a direction; 4 without one.
uint16_t fuseDirOf(uint32_t nibble) {
  // With several bits set the lowest wins: 0x6 gives 1 (up).
  for (uint16_t d = 0; d < 4; ++d)
    if (nibble & (1u << d)) return d;
  return kGmGmkFuseNoDir;
}

GM_GMK_FUSE_LINE& fuseLine(const GM_GMK_FUSE* w) { return gmFuseLines[w->line]; }

GM_GMK_FUSE* fusePiece(int32_t line, int32_t index) {
  // The index is checked here so that callers may probe index + 1 or a dynamite's index; an empty
  // or stale entry is also reported as null.
  if (line < 0 || line >= kGmGmkFuseLines || index < 0 || index > kGmGmkFuseLastIndex) return nullptr;
  GM_OBJ_WORK* o = gmObjGet(gmFuseLines[line].piece[index]);
  return o ? fuseOf(o) : nullptr;
}

// A record that is never culled (its flag 0x800) stays so.
void fuseKeepWhileInUse(GM_GMK_FUSE* w) {
  const bool always = w->so.rec && (w->so.rec->flags & 0x800);
  if (always || gmGmkFuseLineInUse(w->line)) {
    w->so.obj.flags |= kGmObjNoCull;
  } else {
    // Worked out afresh on each call, so a piece can be culled again once its line is unlit and
    // has no start piece.
    w->so.obj.flags &= ~kGmObjNoCull;
  }
}

bool fuseHasAnim(const GM_OBJ_WORK* o) { return o->model && o->model->motion && kyMatAnimRecord(o->model->motion); }

void fuseZoneEffect(int32_t column, float x, float y, float z) {
  if (GM_EFF_WORK* e = gmEffSpawnZone(column, nullptr, kFuseFxRow)) e->obj.pos = GM_VEC3{x, y, z};
}

// Lights piece `index` of the line (none past the last index).
GM_GMK_FUSE* fuseLight(int32_t line, int32_t index) {
  GM_GMK_FUSE* next = fusePiece(line, index);
  if (next) next->own |= kGmGmkFuseLit;
  return next;
}

void fuseSparkGlow(GM_OBJ_WORK* e) {
  // The game's y grows downwards and the flare's upwards, hence the negation; subtracting 12 first
  // lifts the glow, so y 100 is drawn at -88.
  gmFlareDraw(kFuseGlowKind, GM_VEC3{e->pos.x, -(e->pos.y - 12.0f), gmDepthEntry(kFuseGlowDepthEntry)}, kFuseGlowKey,
              kFuseSparkGlowSize, kFuseSparkGlowSize, 255);
}

void fuseEndGlow(GM_OBJ_WORK* o) {
  GM_GMK_FUSE* w = fuseOf(o);
  // The countdown runs in the draw callback, so it needs its own test of the stop flag to hold
  // still while the game is stopped.
  if (!(gmObjSys.sysFlags & kGmSysStop) && w->glow > 0) --w->glow;
  const float s = gmGmkFuseGlowSize(w->glow);
  gmFlareDraw(kFuseGlowKind, GM_VEC3{o->pos.x, -(o->pos.y - 12.0f), gmDepthEntry(kFuseGlowDepthEntry)}, kFuseGlowKey,
              s, s, 255);
}

// The delay of an end piece: at its end the next piece is lit.
void fuseEndDelay(GM_GMK_FUSE* w) {
  // Called from both the flash and the blast state, so one countdown spans them. A delay that
  // starts at 0 never lights a following piece.
  if (w->delay <= 0) return;
  if (--w->delay == 0 && w->index < kGmGmkFuseLastIndex) fuseLight(w->line, w->index + 1);
}

void fuseBlastBox(GM_HIT_BOX* b, int16_t x0, int16_t y0, int16_t x1, int16_t y1) {
  gmHitBoxSet(b, x0, y0, x1, y1, -500, 500);
  // Assigned rather than or-ed: each call drops whatever flags the box had and makes it active
  // again.
  b->flags = kFuseBlastBoxFlags;
}

// Member `entry` of the burning animations into the model's animation 0.
void fuseBindAnim(GM_MODEL* m, int32_t entry) {
  GM_RES_SLOT* slot = gmResSlot(kGmGmkFuseMatSlot);
  if (!m || !slot || !slot->data) return;
  gmModelLoadTexAnim(static_cast<KY_ARCHIVE*>(slot->data), m, 0, nullptr, nullptr, entry, 64, 16);
}

GM_MODEL* fuseAttach(GM_GMK_FUSE* w, int32_t n, int32_t depthEntry) {
  return gmGmkAttachModel(&w->so.obj, &w->model, gFuseSet, gFuseSetCount, n, depthEntry);
}

}  // namespace

void gmGmkFuseDestroy(GS_TASK_HEAD* head) {
  if (auto* o = static_cast<GM_OBJ_WORK*>(head->extra)) {
    GM_GMK_FUSE* w = fuseOf(o);
    gmGmkCueRelease(&w->cue);
    GM_OBJ_HANDLE& entry = gmFuseLines[w->line].piece[w->index];
    // A piece created later with the same line and index takes over the entry; clearing it
    // unconditionally would cut that newer piece out of the line.
    if (entry == o->handle) entry = {};
  }
  gmStageObjRelease(head);
}

void gmGmkFuseReset() {
  for (GM_GMK_FUSE_LINE& l : gmFuseLines) l = GM_GMK_FUSE_LINE{{}, 0, -1};
}

int gmGmkFuseLineInUse(int32_t line) {
  if (line < 0 || line >= kGmGmkFuseLines) return 0;
  // The lit marker outlives the start piece, which is removed once it has burnt, so the rest of
  // the line still counts as in use.
  return gmFuseLines[line].lit != 0 || gmObjGet(gmFuseLines[line].piece[0]) ? 1 : 0;
}

void gmGmkFuseSetModels(const GM_MODEL* set, int32_t count) {
  // Only the pointer is kept, so the array must outlive every later attach, including the one for
  // the blown shell.
  gFuseSet = set;
  gFuseSetCount = set ? count : 0;
}

int32_t gmGmkFuseModelOf(uint32_t own, uint16_t in, uint16_t out) {
  if (out > 3) return -1;
  if (own & kGmGmkFuseStart) return kFuseStartModels[out];
  if (own & kGmGmkFuseEnd) return kFuseEndModels[out];
  return in > 3 ? -1 : kFuseNormalModels[in * 4 + out];
}

int32_t gmGmkFuseAnimOf(uint32_t own, uint16_t in, uint16_t out) {
  if (out > 3 || (own & kGmGmkFuseEnd)) return -1;
  if (own & kGmGmkFuseStart) return kFuseStartAnims[out];
  return in > 3 ? -1 : kFuseNormalAnims[in * 4 + out];
}

GM_VEC3 gmGmkFuseSparkAt(const GM_GMK_FUSE* w, float t) {
  const float* from = kFuseStartPoint;
  const float* to = kFuseStartPoint;
  const uint16_t in = w->in, out = w->out;
  // With in 0 and out 0, t 0.25 is halfway along the first leg, (10, -16), and t 0.75 is halfway
  // along the second, (30, -24).
  if ((w->own & kGmGmkFuseSame) && in < 4 && out < 4) {
    if (t < 0.5f) {
      from = kFuseLegIn[in];
      to = kFuseLegMid;
      t *= 2.0f;
    } else {
      from = kFuseLegMid;
      to = kFuseLegOut[out];
      t = t * 2.0f - 1.0f;
    }
  } else {
    // A start piece, or a side without a direction, keeps the centre point (16, -16), so its spark
    // runs between the centre and one edge.
    if (!(w->own & kGmGmkFuseStart) && in < 4) from = kFuseEdge[in];
    if (out < 4) to = kFuseEdge[out];
  }
  return GM_VEC3{from[0] + t * (to[0] - from[0]), from[1] + t * (to[1] - from[1]), 0.0f};
}

const int16_t* gmGmkDynamiteGrowth(int turned, int32_t step) {
  return kDynamiteGrowth[turned ? 1 : 0][std::clamp<int32_t>(step, 0, 7)];
}

float gmGmkFuseGlowSize(int32_t n) {
  // The countdown is decremented before its first draw, so the size starts at 37: 11 / 24 * 6 =
  // 2.75. It peaks at 6 when n is 24 and then shrinks to 0.
  const float f = n >= 25 ? float(48 - n) / 24.0f : float(n) / 24.0f;
  return 6.0f * f;
}

GM_OBJ_WORK* gmGmkFuseCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  GM_GMK_FUSE* w = gmGmkCreate<GM_GMK_FUSE>(rec, x, y, GM_GMK_CREATE{.dispSet = kFuseDispFlags});
  if (!w) return nullptr;
  GM_OBJ_WORK* o = gmGmkObj(w);
  const uint16_t type = rec ? rec->type : kGmGmkFuseType;
  const uint16_t flags = rec ? rec->flags : 0;
  w->line = fuseClampByte(rec, 0);
  w->index = fuseClampByte(rec, 1);
  if (w->index == 0) w->own |= kGmGmkFuseStart;
  if (type == kGmGmkFuseEndType || type == kGmGmkFuseEndType2) w->own |= kGmGmkFuseEnd;
  const bool whole = (w->own & (kGmGmkFuseStart | kGmGmkFuseEnd)) != 0;
  // Start and end pieces keep the raw nibble here, as their model and animation are chosen by out
  // alone.
  w->in = whole ? uint16_t(flags & 0xF) : fuseDirOf(flags & 0xF);
  w->out = fuseDirOf((flags >> 4) & 0xF);
  if (w->in == w->out) w->own |= kGmGmkFuseSame;
  const int32_t byte2 = rec ? rec->param[2] : 0;
  // The same byte has two uses: frames of delay on an end piece, and tenths of burning speed on
  // the others, so 5 burns at 0.5.
  w->delay = byte2;
  const bool normal = !(w->own & (kGmGmkFuseStart | kGmGmkFuseEnd));
  const int32_t depth = kFuseDepthEntry;
  fuseAttach(w, gmGmkFuseModelOf(w->own, w->in, w->out), depth);
  if (normal) o->pos.z += kFuseNormalDepth;
  const int32_t anim = gmGmkFuseAnimOf(w->own, w->in, w->out);
  if (o->model && anim >= 0) {
    fuseBindAnim(o->model, anim);
    gmGmkSelectMatAnim(o->model, 0);
    // The burning speed; a byte of 0 burns at the standard speed rather
    // than never.
    if (!(w->own & kGmGmkFuseEnd) && byte2 != 0) o->model->texAnimSpeed = float(byte2) / 10.0f;
  }
  // The animation waits for the light.
  o->dispFlags |= kGmDispHeld;
  gmGmkBoxOff(o, 0);
  gmGmkBoxOff(o, 1);
  if (w->own & kGmGmkFuseStart) {
    GM_HIT_BOX& b = w->so.box[2];
    // This 16 by 16 box is centred on (16, -16), the point the spark starts from.
    gmHitBoxSet(&b, 8, -24, 24, -8, -16, 16);
    gmGmkTouchBox(&b, 0, 1, gmGmkFuseTouch);
    b.owner = o;
    // A start piece made unlit starts its line afresh.
    GM_GMK_FUSE_LINE& l = fuseLine(w);
    l.lit = 0;
    l.burntTo = -1;
  } else {
    gmGmkBoxOff(o, 2);
  }
  o->word[1].u = 0;
  // From here on neighbours, sparks and dynamite can find the piece; an earlier piece with the
  // same line and index loses its entry.
  fuseLine(w).piece[w->index] = gmObjHandle(o);
  o->main2 = (w->own & kGmGmkFuseStart) ? gmGmkFuseStartWait
             : (w->own & kGmGmkFuseEnd) ? gmGmkFuseEndWait
                                        : gmGmkFuseWait;
  o->task->destroy = gmGmkFuseDestroy;
  return o;
}

void gmGmkFuseTouch(GM_HIT_BOX* own, GM_HIT_BOX* other) {
  if (!own || !own->owner || !other || !other->owner || other->owner->kind != kGmObjKindPlayer) return;
  // Only a bit is left for gmGmkFuseStartWait, which does the lighting in the object's own update.
  own->owner->word[1].u |= kFuseTouched;
}

void gmGmkFuseStartWait(GM_OBJ_WORK* o) {
  if (!(o->word[1].u & kFuseTouched)) return;
  GM_GMK_FUSE* w = fuseOf(o);
  w->own |= kGmGmkFuseLit;
  o->dispFlags &= ~kGmDispHeld;
  w->so.stageFlags |= kGmStageObjGone;
  fuseLine(w).lit = 1;
  o->main2 = gmGmkFuseBurn;
  if (GM_EFF_WORK* e = gmEffSpawnZone(kFuseSparkGlowColumn, o, kFuseFxRow)) {
    e->obj.flags |= kGmObjKeepOnParentKill;
    // The line number travels with the spark because its parent changes as pieces burn out.
    e->obj.word[0].i = w->line;
    e->obj.main2 = gmGmkFuseSparkMain;
    e->obj.draw2 = fuseSparkGlow;
  }
  if (GM_EFF_WORK* e = gmEffSpawnZone(kFuseSparkColumn, o, kFuseFxRow)) {
    e->obj.word[0].i = w->line;
    e->obj.main2 = gmGmkFuseSparkMain;
  }
  gmGmkCuePlay(&w->cue, "Fuse");
}

void gmGmkFuseWait(GM_OBJ_WORK* o) {
  GM_GMK_FUSE* w = fuseOf(o);
  fuseKeepWhileInUse(w);
  if (!(w->own & kGmGmkFuseLit)) return;
  w->so.stageFlags |= kGmStageObjGone;
  // Clearing the held flag lets the texture animation run, and its end is what gmGmkFuseBurn waits
  // for.
  o->dispFlags &= ~kGmDispHeld;
  o->main2 = gmGmkFuseBurn;
}

void gmGmkFuseBurn(GM_OBJ_WORK* o) {
  // A piece without its burning animation has nothing to wait for.
  if (fuseHasAnim(o) && !(o->dispFlags & kGmDispTexAnimEnded)) return;
  GM_GMK_FUSE* w = fuseOf(o);
  // Index 32 is the line's last piece: nothing follows it.
  GM_GMK_FUSE* next = w->index < kGmGmkFuseLastIndex ? fuseLight(w->line, w->index + 1) : nullptr;
  if (next && !(next->own & kGmGmkFuseEnd)) {
    // The cue moves by pointer and must have one owner: the next piece's old cue is released
    // before being overwritten, and this piece's pointer is nulled so its destroy cannot free the
    // moved one. Before an end piece, or where the line breaks off, the sound ends here.
    gmGmkCueRelease(&next->cue);
    next->cue = w->cue;
    w->cue = nullptr;
  } else {
    gmGmkCueRelease(&w->cue);
  }
  o->main2 = nullptr;
  o->flags |= kGmObjKillNext;
}

void gmGmkFuseEndWait(GM_OBJ_WORK* o) {
  GM_GMK_FUSE* w = fuseOf(o);
  fuseKeepWhileInUse(w);
  if (!(w->own & kGmGmkFuseLit)) return;
  w->so.stageFlags |= kGmStageObjGone;
  o->draw2 = fuseEndGlow;
  w->glow = kFuseGlowStart;
  fuseZoneEffect(kFuseEndFlashColumn, o->pos.x + 24.0f, o->pos.y, o->pos.z + 64.0f);
  w->count = kFuseFlashFrames;
  o->main2 = gmGmkFuseEndFlash;
}

void gmGmkFuseEndFlash(GM_OBJ_WORK* o) {
  GM_GMK_FUSE* w = fuseOf(o);
  fuseEndDelay(w);
  // The count starts at 4, so the fourth call goes on to the blast.
  if (--w->count > 0) return;
  const bool odd = (w->out & 1) != 0;
  // Odd out directions (up, down) blast from y -16 to 80, even ones from -80 to 16.
  fuseBlastBox(&w->so.box[1], -32, odd ? -16 : -80, 32, odd ? 80 : 16);
  fuseZoneEffect(odd ? kFuseEndBlastOdd : kFuseEndBlastEven, o->pos.x + 24.0f, o->pos.y, o->pos.z);
  gsSndPlayCue(nullptr, "Dynamite", 0);
  w->blast[0] = kFuseBlastShort;
  w->blast[1] = kFuseBlastLong;
  o->main2 = gmGmkFuseEndBlast;
}

void gmGmkFuseEndBlast(GM_OBJ_WORK* o) {
  GM_GMK_FUSE* w = fuseOf(o);
  fuseEndDelay(w);
  if (w->blast[0] > 0 && --w->blast[0] == 0) {
    // On the tenth call the matching dynamite is set off. The piece is only hidden, since its box
    // stays active for 30 calls and the dynamite still reads its direction and position.
    fuseLine(w).burntTo = w->index;
    o->dispFlags |= kGmDispHidden;
  }
  if (w->blast[1] > 0 && --w->blast[1] == 0) w->so.box[1].flags &= ~kGmHitActive;
  // The delay may outlast the blast: a delay of 60 spends 4 calls in the flash and 56 here, so the
  // piece goes on the 56th call, the same one that lights its successor.
  if (w->delay <= 0 && w->blast[0] <= 0 && w->blast[1] <= 0) {
    o->main2 = nullptr;
    o->flags |= kGmObjKillNext;
  }
}

GM_OBJ_WORK* gmGmkDynamiteCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  GM_GMK_FUSE* w = gmGmkCreate<GM_GMK_FUSE>(rec, x, y, GM_GMK_CREATE{.dispSet = kFuseDispFlags});
  if (!w) return nullptr;
  GM_OBJ_WORK* o = gmGmkObj(w);
  w->line = fuseClampByte(rec, 0);
  w->index = fuseClampByte(rec, 1);
  w->own = kGmGmkFuseDynamite;
  w->in = w->out = kGmGmkFuseNoDir;
  for (int i = 0; i < 3; ++i) gmGmkBoxOff(o, i);
  // Byte 11 of the record is set to 1 when the dynamite blows up, so a dynamite made again from
  // that record comes back as the shell, with no solid and no state to run.
  const bool opened = rec && reinterpret_cast<const uint8_t*>(rec)[11] != 0;
  if (opened) {
    // The blown shell.
    if (rec->flags & 0x1) {
      o->dispFlags |= kGmDispHidden;
    } else {
      fuseAttach(w, kFuseModelBlown, -1);
    }
  } else {
    fuseAttach(w, kFuseModelDynamite, -1);
    GM_SOLID& s = w->so.solid;
    s.owner = o;
    // The block spans x -64 to 64 and stands on the object's position, from y -128 to 0.
    s.boxLeft = -64;
    s.boxTop = -128;
    s.width = 128;
    s.height = 128;
    gmGmkSolidBlock(&s);
    o->main2 = gmGmkDynamiteWait;
  }
  o->pos.z = (gmDepthEntry(2) + gmDepthEntry(22)) / 2.0f;
  return o;
}

void gmGmkDynamiteWait(GM_OBJ_WORK* o) {
  GM_GMK_FUSE* w = fuseOf(o);
  fuseKeepWhileInUse(w);
  // An exact match is needed, and a later end piece overwrites burntTo. The dynamite therefore has
  // to be running when its own index appears, which is why it is kept from culling while the line
  // is in use.
  if (fuseLine(w).burntTo != w->index) return;
  GM_EVT_REC* rec = w->so.rec;
  if (rec) reinterpret_cast<uint8_t*>(rec)[11] = 1;
  w->so.solid.owner = nullptr;
  if (rec && (rec->flags & 0x1)) {
    o->dispFlags |= kGmDispHidden;
  } else {
    // The depth chosen at creation is carried over the attach, so the shell sits where the stick
    // did.
    const float z = o->pos.z;
    fuseAttach(w, kFuseModelBlown, -1);
    o->pos.z = z;
  }
  fuseBlastBox(&w->so.box[1], -80, -144, 80, 16);
  // If the end piece is already gone, no effects appear and the growth uses the even set.
  if (const GM_GMK_FUSE* piece = fusePiece(w->line, w->index)) {
    const int odd = piece->out < 4 && (piece->out & 1) ? 1 : 0;
    if (odd) w->own |= kGmGmkFuseTurned;
    const GM_VEC3& p = piece->so.obj.pos;
    for (int32_t column : kFuseDynamiteFx[odd]) fuseZoneEffect(column, p.x, p.y, gmDepthEntry(kFuseDepthEntry));
  }
  w->count = kDynamiteDelayFrames;
  o->main2 = gmGmkDynamiteDelay;
}

void gmGmkDynamiteDelay(GM_OBJ_WORK* o) {
  GM_GMK_FUSE* w = fuseOf(o);
  fuseKeepWhileInUse(w);
  if (--w->count > 0) return;
  // The counter is reused as the number of blast frames done, so it has to start from 0.
  w->count = 0;
  o->main2 = gmGmkDynamiteBlast;
}

void gmGmkDynamiteBlast(GM_OBJ_WORK* o) {
  GM_GMK_FUSE* w = fuseOf(o);
  fuseKeepWhileInUse(w);
  GM_HIT_BOX& b = w->so.box[1];
  // Frames 0 to 31 grow the box; the call that finds 32 switches it off and leaves the object
  // without a state, standing as the shell or hidden.
  if (w->count >= kDynamiteGrowFrames) {
    b.flags &= ~kGmHitActive;
    o->main2 = nullptr;
    return;
  }
  // The box changes on frames 0, 4 and so on up to 28, giving steps 0 to 7, and holds its size in
  // between.
  if (w->count % 4 == 0) {
    const int16_t* r = gmGmkDynamiteGrowth((w->own & kGmGmkFuseTurned) != 0, w->count / 4);
    fuseBlastBox(&b, r[0], r[1], r[2], r[3]);
  }
  ++w->count;
}

void gmGmkFuseSparkMain(GM_OBJ_WORK* e) {
  const int32_t line = e->word[0].i;
  GM_OBJ_WORK* parent = gmObjGet(e->parent);
  // A parent about to be killed is already refused, so the spark moves on to the piece that
  // gmGmkFuseBurn has just lit.
  if (!parent || (parent->flags & (kGmObjKill | kGmObjKillNext)) || !(fuseOf(parent)->own & kGmGmkFuseLit)) {
    // The burning piece is the lowest lit one the line still has.
    parent = nullptr;
    if (line >= 0 && line < kGmGmkFuseLines) {
      for (int32_t i = 0; i <= kGmGmkFuseLastIndex && !parent; ++i) {
        GM_GMK_FUSE* p = fusePiece(line, i);
        if (p && (p->own & kGmGmkFuseLit) && !(p->so.obj.flags & (kGmObjKill | kGmObjKillNext))) parent = &p->so.obj;
      }
    }
    // With no lit piece left on the line, the effect ends itself.
    if (!parent) {
      gmObjEffectStop(e);
      e->main2 = nullptr;
      e->flags |= kGmObjKill;
      return;
    }
    e->parent = gmObjHandle(parent);
  }
  const GM_GMK_FUSE* w = fuseOf(parent);
  float t = 0.0f;
  if (const GM_MODEL* m = parent->model; m && m->motion && kyMatAnimRecord(m->motion)) {
    const float length = kyMatAnimLastFrame(m->motion) - kyMatAnimFirstFrame(m->motion);
    // Frame 15 of a 60-frame animation gives t 0.25. Without an animation, or with one of zero
    // length, t stays 0 and the spark waits at the start of the piece's path.
    if (length > 0.0f) t = std::clamp(m->texAnimFrame / length, 0.0f, 1.0f);
  }
  const GM_VEC3 d = gmGmkFuseSparkAt(w, t);
  e->pos.x = parent->pos.x + d.x;
  e->pos.y = parent->pos.y + d.y;
}
