/*
 * Draws glow sprites and looks after the texture list they share. A load fills gFlareTex, and each
 * draw call polls it first, publishing gmFlareTexList once the render request is done. gmFlareDraw
 * then turns a kind, position and scale into a quad and queues it, and flareCb builds the vertices
 * from that quad. Release runs the other way: gmFlareTexturesFree hides the list and starts the
 * release, then gmFlareTexturesFreed has to be called until it answers 1, since the storage is
 * freed there and a new load is refused until then.
 */
#include "game/manager/scenery/gmFlare.h"

#include <cstring>

#include "framework/kyMalloc.h"
#include "framework/kyRender.h"
#include "framework/kyTexList.h"
#include "game/objects/gmEffInst.h"
#include "game/objects/gmResTable.h"
#include "framework/kyRenderImmediate.h"
#include "framework/kyRenderState.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmObjSys.h"
#include "graphics/qxMath.h"

QX_TEXLIST* gmFlareTexList;

namespace {

// The glow texture list while it builds and while it is released.
struct FlareTextures {
  GM_RES_SLOT slot;  // the list, once made
  void* buffer;      // its storage
  KY_REQUEST_TICKET ticket;
  int32_t releasing;
};
// Ticket -1 stands for no request, which flareTicketDone counts as done. gmFlareTexturesFreed puts
// this same state back.
FlareTextures gFlareTex{{}, nullptr, -1, 0};

bool flareTicketDone(KY_REQUEST_TICKET t) { return t < 0 || kyRenderRequestDone(t); }

// The list becomes usable once its textures are made.
void flareTexturesPoll() {
  // During a release the ticket is the release's own, so its completion must not be taken to mean
  // that the list is built.
  if (gmFlareTexList || gFlareTex.releasing || !gFlareTex.slot.data) return;
  if (flareTicketDone(gFlareTex.ticket)) gmFlareTexList = static_cast<QX_TEXLIST*>(gFlareTex.slot.data);
}

constexpr int32_t kFlareFirstType = 14;

const GM_FLARE_ROW kFlareWarm{0xFFF0B9FFu, 40.0f, 1.0f, 1, 0.0f};
const GM_FLARE_ROW kFlareRed{0xFF353FFFu, 40.0f, 1.0f, 1, 0.0f};
const GM_FLARE_ROW kFlareGreen{0xACEE54FFu, 40.0f, 1.0f, 1, 0.0f};
const GM_FLARE_ROW kFlareOrange{0xFF976CFFu, 40.0f, 1.0f, 1, 0.0f};
const GM_FLARE_ROW kFlareWhite{0xFFFFFFFFu, 200.0f, 1.0f, 1, 10.0f};

struct FlareCmd {
  GM_FLARE_QUAD quad;
  QX_TEXLIST* texList;
};

void flareCb(void* arg, uint32_t, uint32_t) {
  const auto* c = static_cast<const FlareCmd*>(arg);
  struct {
    float p[3];
    uint32_t color;
    float u, v;
  } verts[4];
  const float uv[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
  const uint32_t rgba = c->quad.color;
  // The colour's alpha byte is scaled by the sprite's alpha, then the word goes from RGBA to ARGB:
  // 0xFFF0B9FF with alpha 128 gives 0x80FFF0B9.
  const uint32_t a = uint32_t(float(rgba & 0xFF) * c->quad.alpha / 255.0f);
  const uint32_t argb = a << 24 | (rgba >> 8);
  for (int i = 0; i < 4; ++i) {
    std::memcpy(verts[i].p, c->quad.v[i], sizeof verts[i].p);
    verts[i].color = argb;
    verts[i].u = uv[i][0];
    verts[i].v = uv[i][1];
  }
  KY_MATRIX identity;
  qxMatrixIdentity(reinterpret_cast<QX_MATRIX*>(&identity));
  KY_PRIM_BATCH b{};
  b.matrix = &identity;
  b.vertices = verts;
  b.kind = 4;
  b.primType = 1;
  b.count = 4;
  b.texList = c->texList;
  b.texIndex = 0;
  b.blend = 1;
  b.noSort = 1;
  kyBlendPreset(c->quad.blend ? 1 : 0, &b);
  b.depthTest = 1;
  b.noDepthWrite = 1;
  kyDrawPrim3DNow(&b, 0, 0);
}

}  // namespace

const GM_FLARE_ROW* gmFlareRow(int32_t type) {
  switch (type) {
    case 14:
    case 109:
      return &kFlareWarm;
    case 15:
      return &kFlareRed;
    case 16:
    case 110:
      return &kFlareGreen;
    case 54:
      return &kFlareOrange;
    case 255:
      return &kFlareWhite;
    default:
      return nullptr;
  }
}

int gmFlareQuadBuild(GM_FLARE_QUAD* out, int32_t type, const GM_VEC3& p, float xScale, float yScale,
                     uint8_t alpha) {
  const GM_FLARE_ROW* row = gmFlareRow(type);
  if (!row) return 0;
  // Half extents: size 40 at scale 1 reaches 20 each way, so a sprite at (100, 200) is centred on
  // (110, 190) and spans x 90 to 130, y 170 to 210. For kind 255 the yAdd of 10 cancels the 10
  // taken off y.
  const float hx = row->size * 0.5f * row->scale * xScale, hy = row->size * 0.5f * row->scale * yScale;
  const float cx = p.x + 10.0f, cy = p.y - 10.0f + row->yAdd;
  // The corner order has to match the uv table in flareCb, which pairs them by index.
  const float v[4][3] = {
      {cx - hx, cy + hy, p.z}, {cx + hx, cy + hy, p.z}, {cx - hx, cy - hy, p.z}, {cx + hx, cy - hy, p.z}};
  std::memcpy(out->v, v, sizeof v);
  out->color = row->color;
  out->blend = row->blend;
  out->alpha = float(alpha);
  return 1;
}

void gmFlareTexturesLoad(KY_ARCHIVE* textures) {
  if (gFlareTex.slot.data || gFlareTex.releasing || !textures) return;
  gFlareTex.ticket = gmResLoadTexList(&gFlareTex.slot, textures, &gFlareTex.buffer);
}

void gmFlareTexturesFree() {
  if (!gFlareTex.slot.data || gFlareTex.releasing) return;
  // A list still building is released after its textures are made.
  gFlareTex.ticket = kyTexListRelease(static_cast<QX_TEXLIST*>(gFlareTex.slot.data));
  gFlareTex.releasing = 1;
  gmFlareTexList = nullptr;
}

int gmFlareTexturesFreed() {
  // With no release started, a list that exists answers 0, so waiting here without
  // gmFlareTexturesFree first would not end.
  if (!gFlareTex.releasing) return gFlareTex.slot.data ? 0 : 1;
  if (!flareTicketDone(gFlareTex.ticket)) return 0;
  kyHeapFree(gFlareTex.buffer);
  gFlareTex = FlareTextures{{}, nullptr, -1, 0};
  return 1;
}

int gmFlareDraw(int32_t type, const GM_VEC3& p, uint32_t key, float xScale, float yScale, uint8_t alpha) {
  flareTexturesPoll();
  if (!gmFlareTexList || type < kFlareFirstType) return 0;
  FlareCmd cmd{};
  if (!gmFlareQuadBuild(&cmd.quad, type, p, xScale, yScale, alpha)) return 0;
  cmd.texList = gmFlareTexList;
  // The camera is queued ahead of the quad at the same key, so that the quad is drawn with it.
  gmDrawSetCameraIdx(gmObjSys.camIndex, gmObjSys.camMode, key);
  kyDrawPushCall(key, flareCb, &cmd, sizeof cmd);
  return 1;
}
