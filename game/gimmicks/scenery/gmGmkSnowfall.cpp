/*
 * Fills the view with flakes worked out afresh each frame instead of moved one by one. The step
 * only advances a counter per layer; the draw turns it into a fall distance, finds the grid cells
 * that meet the view, puts their flakes into a shared ring, makes vertices of them and empties the
 * ring for the next layer. Floor records never become objects: each adds a span to the live
 * controller's list, so the controller has to exist before they are created.
 */
#include "game/gimmicks/scenery/gmGmkSnowfall.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "framework/gsTask.h"
#include "framework/kyDraw.h"
#include "framework/kyRender.h"
#include "framework/kyRenderState.h"
#include "game/manager/scenery/gmWater.h"
#include "game/objects/gmCamera.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEvtLayer.h"
#include "game/objects/gmModelSet.h"
#include "game/objects/gmObjSys.h"
#include "graphics/qxPrim.h"
#include "shell/gsNoise.h"

const GM_SNOW_LAYER gmSnowLayers[2] = {
    {6.0f, 8192.0f, 8192.0f, 128, 128, -512.0f, 32.0f, 64.0f, 64.0f, 2.0f, 0.005f, 0.2f, 2, 1},
    {6.0f, 8192.0f, 8192.0f, 128, 128, 0.0f, 32.0f, 64.0f, 64.0f, 2.0f, 0.005f, 0.2f, 2, 0},
};
const uint32_t gmSnowLayerKeys[2] = {14, 38};

namespace {

using SNOW = GM_GMK_SNOWFALL;

GM_GMK_ONE<SNOW> gSnowLive;

// The one hash of the jitter, on 32-bit integers with wrap-around.
float snowHash(uint32_t d) {
  d ^= d << 13;
  // h keeps 31 bits, 0 to 2147483647, so dividing by 2 to the 30th and taking the result from 1
  // gives a value between -1 and 1.
  const uint32_t h = (d * (d * d * 15761u + 789251u) - 771171059u) & 0x7FFFFFFFu;
  return 1.0f - float(h) * (1.0f / 1073741824.0f);
}

void snowPush(GM_SNOW_RING* ring, float x, float y, float z, const float c[4], float a) {
  // A full ring drops the new flake and keeps the old ones. The count goes up first, so the slot
  // is head + count - 1, wrapped at 512.
  if (ring->count >= kGmSnowRingSize) return;
  ++ring->count;
  GM_SNOW_FLAKE& f = ring->flake[(ring->head + ring->count - 1) % kGmSnowRingSize];
  f = GM_SNOW_FLAKE{x, y, z, {c[0], c[1], c[2], c[3] * a}};
}

// Each channel cut toward zero (the conversion to an integer cuts).
uint32_t snowPack(const float c[4]) {
  auto b = [](float v) { return uint32_t(int32_t(255.0f * v)) & 0xFFu; };
  return uint32_t(int32_t(255.0f * c[0])) << 24 | b(c[1]) << 16 | b(c[2]) << 8 | b(c[3]);
}

// The jitter of column i in row m (the row within the tile).
void snowJitter(uint32_t m, int32_t i, const GM_SNOW_LAYER& l, float* dx, float* dy) {
  const uint32_t ui = uint32_t(i);
  *dx = snowHash(ui * 228047u + m * 548341u + 17989u) * l.jitterX;
  *dy = snowHash(m * 260639u + ui * 324659u + 24077u) * l.jitterY;
}

void snowInitPeriods(SNOW* w) {
  for (int n = 0; n < 2; ++n) {
    w->layer[n].counter = 0;
    // The frames the grid needs to fall by one tile: 8192 / 2 = 4096.
    w->layer[n].period = int32_t(qxRoundAway(gmSnowLayers[n].tileH / gmSnowLayers[n].fall));
  }
}

void snowStep(GM_OBJ_WORK* o) {
  SNOW* w = gmGmkWork<SNOW>(o);
  for (auto& l : w->layer)
    if (++l.counter >= l.period) l.counter = 0;
}

void snowDrawLayer(SNOW* w, int n, uint32_t key) {
  const uint32_t count = w->ring->count;
  if (count == 0) return;
  // A frame without draw memory leaves the layer out.
  auto* verts = static_cast<GM_SNOW_VERT*>(kyDrawAlloc(count * 6 * sizeof(GM_SNOW_VERT)));
  if (!verts) return;
  const uint32_t total = gmGmkSnowfallMakeVerts(w->ring, gmSnowLayers[n].size, verts);
  gmDrawSetCameraIdx(gmObjSys.camIndex, gmObjSys.camMode, key);
  QX_MATRIX id;
  qxMatrixTranslation(&id, 0.0f, 0.0f, 0.0f);
  gmDrawPushMatrix(reinterpret_cast<const KY_MATRIX*>(&id), key);
  const GM_MODEL* m = w->so.obj.model;
  // 768 vertices are 128 whole flakes, so a batch never cuts a flake in two; a full ring of 512
  // flakes makes 3072 vertices and four batches.
  for (uint32_t first = 0; first < total; first += kGmSnowBatchVerts) {
    KY_PRIM_BATCH b{};
    b.vertices = verts + first;
    b.count = int32_t(std::min<uint32_t>(total - first, kGmSnowBatchVerts));
    b.kind = QX_PRIM3D_COLOR_TEX;
    b.primType = 1;
    b.texList = m ? m->texList : nullptr;
    b.texIndex = m && m->texList ? 0 : -1;
    b.blend = 1;
    b.srcFactor = 770;
    b.dstFactor = 771;
    b.equation = 32774;
    // Depth tested (less or equal), no depth writes, no alpha test, unsorted.
    b.depthTest = 515;
    b.noDepthWrite = 1;
    b.alphaTest = 0;
    b.noSort = 1;
    kyDrawPushMatrixBlock(key, &b);
  }
  gmDrawPopMatrix(key);
}

void snowDraw(GM_OBJ_WORK* o) {
  SNOW* w = gmGmkWork<SNOW>(o);
  if ((o->dispFlags & kGmDispHidden) || !w->ring) return;
  const GM_CAMERA* cam = gmCameraGet(gmObjSys.camIndex);
  for (int n = 0; n < 2; ++n) {
    if (cam) {
      float view[4];
      gmGmkScreenCornersToWorld(reinterpret_cast<const QX_MATRIX*>(&cam->view),
                                reinterpret_cast<const QX_MATRIX*>(&cam->projection), gmSnowLayers[n].depth, view);
      gmGmkSnowfallGenerate(w, n, view);
      snowDrawLayer(w, n, gmSnowLayerKeys[n]);
    }
    // Emptied here so that the far layer's flakes are not drawn again with the near layer, which
    // then has all 512 places.
    w->ring->count = 0;
  }
}

void snowDestroy(GS_TASK_HEAD* head) {
  if (auto* o = static_cast<GM_OBJ_WORK*>(head->extra)) {
    SNOW* w = gmGmkWork<SNOW>(o);
    // The live pointer is dropped and both lists are freed before the release, since w is part of
    // the object being released.
    gSnowLive.forget(o);
    delete w->floors;
    delete w->ring;
    w->floors = nullptr;
    w->ring = nullptr;
  }
  gmStageObjRelease(head);
}

}  // namespace

GM_GMK_SNOWFALL* gmGmkSnowfallLive() { return gSnowLive.get(); }

void gmGmkSnowfallJitter(int32_t j, int32_t i, const GM_SNOW_LAYER& l, float* dx, float* dy) {
  snowJitter(uint32_t(j % l.rows), i, l, dx, dy);
}

int gmGmkSnowFloorAdd(GM_GMK_SNOWFALL* w, const GM_EVT_REC* rec, float height, float left, float right) {
  if (!w || !w->floors || !rec || (rec->x == 255 && rec->y == 255)) return 0;
  GM_SNOW_FLOOR_LIST& l = *w->floors;
  for (uint32_t k = 0; k < l.count; ++k)
    if (l.floor[k].key == rec) return 0;
  if (l.count >= kGmSnowFloorMax) return 0;
  l.floor[l.count++] = GM_SNOW_FLOOR{rec, rec, height, left, right};
  return 1;
}

void gmGmkSnowfallGenerate(GM_GMK_SNOWFALL* w, int n, const float view[4]) {
  const GM_SNOW_LAYER& L = gmSnowLayers[n];
  // The fall as a share of the tile: counter 1024 of 4096 gives 0.25, a shift of 2048 units or 32
  // rows.
  const float phase = std::clamp(float(w->layer[n].counter) / float(w->layer[n].period), 0.0f, 1.0f);
  const float cw = L.tileW / float(L.columns), ch = L.tileH / float(L.rows);
  const bool water = gmWaterLevel != kGmWaterNone;
  const float waterBest = water ? -float(gmWaterLevel) : -std::numeric_limits<float>::max();
  // The floors the view can meet.
  const GM_SNOW_FLOOR* cand[kGmSnowFloorMax];
  uint32_t nc = 0;
  if (!L.noFloors && w->floors)
    for (uint32_t k = 0; k < w->floors->count; ++k) {
      const GM_SNOW_FLOOR& f = w->floors->floor[k];
      if ((f.left < view[0] && f.right < view[0]) || (f.left > view[1] && f.right > view[1])) continue;
      cand[nc++] = &f;
    }
  const float half = L.size / 2.0f;
  const float shift = phase * L.tileH;
  // Solves the flake's x for the column and widens the view by jitter, sway and half a flake, so
  // that flakes displaced into the view from cells outside it are kept. For a view from 0 to 1280
  // the margin is 64 + 32 + 3 = 99, giving columns -1 to 21.
  const int32_t i0 = int32_t(std::ceil((view[0] - (L.jitterX + L.sway) - half) / cw));
  const int32_t i1 = int32_t(std::floor((view[1] + (L.jitterX + L.sway) + half) / cw));
  // The shift is added because the grid has moved down by it: the row now at height y has the
  // number (y + shift) / 64.
  const int32_t j0 = int32_t(std::ceil((view[2] + shift - L.jitterY - half) / ch));
  const int32_t j1 = int32_t(std::floor((view[3] + shift + L.jitterY + half) / ch));
  for (int32_t i = i0; i <= i1; ++i) {
    for (int32_t j = j0; j <= j1; ++j) {
      if (w->ring->count >= kGmSnowRingSize) return;
      // The row within the tile, for the jitter and the sway's seed.
      const int32_t m = j % L.rows;
      float dx = 0.0f, dy = 0.0f;
      snowJitter(uint32_t(m), i, L, &dx, &dy);
      float x = float(i) * cw + dx;
      const float y = float(j) * ch - shift + dy;
      float a = 1.0f;
      if (!L.noFloors) {
        bool found = water;
        float best = waterBest;
        for (uint32_t k = 0; k < nc; ++k) {
          const GM_SNOW_FLOOR& f = *cand[k];
          // Picks the highest surface whose span holds x; a floor below the water loses to it. x
          // is still without its sway here, so the sway cannot change which floor a flake meets.
          if (f.height >= best && f.left <= x && x <= f.right) {
            found = true;
            best = f.height;
          }
        }
        if (found) {
          // Alpha fades over the last 16 units above the surface: 8 above gives about 0.5, 16 or
          // more gives 1, and a flake below the surface is skipped.
          const float t = (y - best) / ((best + 16.0f) - best);
          if (t < 0.0f) continue;
          a = t > 1.0f ? 1.0f : t;
          if (a == 0.0f) continue;
        }
      }
      x += L.sway * gsFractalNoise(m * 31 + i * 797, L.noiseFreq * y, 0, L.noiseBase, L.octaves);
      snowPush(w->ring, x, y, L.depth, w->colour, a);
    }
  }
}

uint32_t gmGmkSnowfallMakeVerts(const GM_SNOW_RING* ring, float size, GM_SNOW_VERT* out) {
  const float h = size / 2.0f;
  // The first and last corners are doubled, which makes triangles of no area that join one flake
  // to the next in a single strip. v is 1 at the bottom, since y points up.
  constexpr float kCorner[6][4] = {{-1, -1, 0, 1}, {-1, -1, 0, 1}, {-1, 1, 0, 0},
                                   {1, -1, 1, 1},  {1, 1, 1, 0},   {1, 1, 1, 0}};
  uint32_t n = 0;
  for (uint32_t k = 0; k < ring->count; ++k) {
    const GM_SNOW_FLAKE& f = ring->flake[(ring->head + k) % kGmSnowRingSize];
    const uint32_t c = snowPack(f.c);
    for (const auto& q : kCorner) out[n++] = GM_SNOW_VERT{f.x + q[0] * h, f.y + q[1] * h, f.z, c, q[2], q[3]};
  }
  return n;
}

GM_OBJ_WORK* gmGmkSnowfallCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  SNOW* w = gmGmkCreate<SNOW>(rec, x, y, GM_GMK_CREATE{.objSet = 0x12});
  if (!w) return nullptr;
  GM_OBJ_WORK* o = &w->so.obj;
  w->ring = new (std::nothrow) GM_SNOW_RING{};
  w->floors = new (std::nothrow) GM_SNOW_FLOOR_LIST{};
  if (!w->ring || !w->floors) {
    delete w->ring;
    delete w->floors;
    w->ring = nullptr;
    w->floors = nullptr;
    // With either list missing, the object is marked to be killed before its step, draw and
    // destroy hooks are set, and it never becomes the live controller.
    o->flags |= kGmObjKill;
    return o;
  }
  int32_t count = 0;
  const GM_MODEL* set = gmModelSetKept(kGmGmkSnowfallModelSlot, &count);
  gmGmkAttachModel(o, &w->model, set, count, 0, -1);
  for (float& c : w->colour) c = 1.0f;
  o->main2 = snowStep;
  o->draw = snowDraw;
  o->task->destroy = snowDestroy;
  snowInitPeriods(w);
  gSnowLive.set(w);
  return o;
}

GM_OBJ_WORK* gmGmkSnowFloorCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  SNOW* w = gSnowLive.get();
  if (!w || !rec) return nullptr;
  // A signed offset and an unsigned width, both in steps of 8 units: bytes 254 and 10 at x 100
  // give a floor from 84 to 164.
  const float left = x + 8.0f * float(int8_t(rec->param[0]));
  gmGmkSnowFloorAdd(w, rec, -y, left, left + 8.0f * float(rec->param[2]));
  // Marks the record as used, even when the list refused it. Without a controller the code has
  // already returned and the record stays unmarked.
  rec->x = 255;
  return nullptr;
}
