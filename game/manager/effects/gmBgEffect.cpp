/*
 * Captures part of the frame in a render target and draws it back as a coloured mesh through its
 * own shaders. A request claims the single output slot and fixes the draw keys; a load then
 * creates the target and shaders, and polling turns the effect ready when their tickets are done.
 * From then on, each frame queues the capture callbacks and the mesh draw while the parameters are
 * on. Release works through tickets of its own and is polled to its end. The mesh and colour
 * functions keep no state: they work from the parameters, with coordinates from 0 to 1 across the
 * screen.
 */
#include "game/manager/effects/gmBgEffect.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "framework/kyDraw.h"
#include "framework/kyMalloc.h"
#include "framework/kyScreen.h"
#include "framework/kyShaderRequest.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmObjSys.h"
#include "shell/gsNoise.h"

GM_BG_EFFECT* gmBgEffect = nullptr;

namespace {

// The output slot: one effect at a time draws through it.
const GM_BG_EFFECT* gBgSlotOwner = nullptr;

// A negative ticket has nothing to wait for, and a finished one becomes -1 so that it is not asked
// about again. The loop does not stop at an unfinished ticket, so both are checked on each call.
bool bgTicketsDone(KY_REQUEST_TICKET (&tickets)[2]) {
  bool done = true;
  for (KY_REQUEST_TICKET& t : tickets) {
    if (t < 0) continue;
    if (kyRenderRequestDone(t)) {
      t = -1;
    } else {
      done = false;
    }
  }
  return done;
}

// Forgets the shaders and tickets without releasing them, so whatever the effect holds must be
// released first. The parameters are left alone and survive a new request.
void bgReset(GM_BG_EFFECT* e) {
  e->ready = e->requested = e->loadPending = e->releasePending = e->mode = 0;
  e->beginKey = e->endKey = e->drawKey = 0;
  e->useCount = 0;
  e->loadTicket[0] = e->loadTicket[1] = e->releaseTicket[0] = e->releaseTicket[1] = -1;
  e->vs = nullptr;
  e->ps = nullptr;
  e->texList = nullptr;
  if (gBgSlotOwner == e) gBgSlotOwner = nullptr;
}

uint32_t bgArgb(const float c[4]) {
  // Without the clamp, a value above 1 would spill into the neighbouring channel. The cast drops
  // the fraction: 0.5 gives 127, so red 1, green 0.5, blue 0 and alpha 1 pack to 0xFFFF7F00.
  auto b = [](float x) { return uint32_t(std::clamp(x, 0.0f, 1.0f) * 255.0f); };
  return (b(c[3]) << 24) | (b(c[0]) << 16) | (b(c[1]) << 8) | b(c[2]);
}

float bgNoise(const GM_BG_EFFECT_PARAMS& p, float at) {
  // The period is cut to a whole number: frequency 0.5 over 8 columns gives 4. The lower limit of
  // 1 keeps a small frequency from giving a period of 0.
  const int32_t period = std::max(1, int32_t(p.noiseFrequency * float(p.columns)));
  const float n = gsFractalNoise(p.seed, at, period, p.noiseBase, p.noiseOctaves);
  // Maps noise from -1..1 to 0..1, so -0.5 becomes 0.25; the clamp catches sums beyond that range.
  return std::clamp((n + 1.0f) * 0.5f, 0.0f, 1.0f);
}

GM_BG_VERTEX bgVertex(const GM_BG_EFFECT_PARAMS& p, int32_t column, int32_t row, float x, float y) {
  float c[4];
  gmBgEffectVertexColour(p, column, row, y, c);
  return GM_BG_VERTEX{x, y, 0.0f, 1.0f, bgArgb(c), x, y};
}

}  // namespace

void gmBgEffectParamsInit(GM_BG_EFFECT_PARAMS* p) {
  *p = GM_BG_EFFECT_PARAMS{};
  p->texIndex = -1;
  p->strengthX = p->strengthY = 1.0f;
  p->depthScale = 1.0f;
  // The kinds are tested only against 1, so -1 here means no colour noise and, for meshKind below,
  // the plain grid.
  p->colourKind = -1;
  p->noiseFrequency = 1.0f;
  p->noiseOctaves = 1;
  p->meshKind = -1;
  for (float& v : p->base) v = 1.0f;
  p->columns = p->rows = 1;
  p->noiseBase = 1.0f;
  for (float& v : p->bandA) v = 1.0f;
  for (float& v : p->bandB) v = 1.0f;
}

GM_BG_EFFECT* gmBgEffectCreate() {
  auto* e = new (std::nothrow) GM_BG_EFFECT{};
  if (!e) return nullptr;
  bgReset(e);
  gmBgEffectParamsInit(&e->params);
  return e;
}

void gmBgEffectDestroy(GM_BG_EFFECT* e) {
  if (!e) return;
  // Starts a release still owed but does not wait for it. The tickets go with the object, so poll
  // gmBgEffectReleasePoll to 1 beforehand.
  if (e->requested) gmBgEffectReleaseStart(e);
  if (gBgSlotOwner == e) gBgSlotOwner = nullptr;
  delete e;
}

int gmBgEffectRequest(GM_BG_EFFECT* e, int32_t mode, int32_t beginKey, int32_t endKey, int32_t drawKey) {
  // Gives 0 while another effect holds the slot; the caller has to ask again after that one lets
  // go.
  if (!e || (gBgSlotOwner && gBgSlotOwner != e)) return 0;
  bgReset(e);
  e->mode = uint8_t(mode);
  e->beginKey = beginKey;
  e->endKey = endKey;
  e->drawKey = drawKey;
  e->requested = 1;
  gBgSlotOwner = e;
  return 1;
}

void gmBgEffectLoad(GM_BG_EFFECT* e) {
  // Does nothing while a load is in flight or once the effect is ready, so it may be called each
  // frame.
  if (!e || !e->requested || e->ready || e->loadPending) return;
  const PlFormat formats[1] = {PL_FMT_A8R8G8B8};
  // The target takes the render size of this moment; a later change of size does not reach it
  // until the next load.
  e->loadTicket[0] = kyRenderTargetCreate(&e->capture, int32_t(kyScreen.renderWidth), int32_t(kyScreen.renderHeight),
                                          1, formats, PL_FMT_D24S8, 1);
  const GM_PFX_SHADER_CODE c = gmBgEffectShaderCode();
  e->loadTicket[1] = kyShaderRequest9(c.vertexCode, c.vertexSize, c.pixelCode, c.pixelSize, &e->vs, &e->ps, nullptr,
                                      nullptr);
  e->loadPending = 1;
  e->useCount = 1;
}

// A result of 1 means that nothing is in flight, not that the effect can draw. For that, ready is
// set only when both the surface and the pixel shader exist.
int gmBgEffectPoll(GM_BG_EFFECT* e) {
  if (!e) return 1;
  if (e->loadPending && bgTicketsDone(e->loadTicket)) {
    e->loadPending = 0;
    e->ready = e->capture.surface[0] && e->ps ? 1 : 0;
  }
  if (e->releasePending && bgTicketsDone(e->releaseTicket)) e->releasePending = 0;
  return !e->loadPending && !e->releasePending;
}

void gmBgEffectGetParams(GM_BG_EFFECT_PARAMS* out, const GM_BG_EFFECT* e) {
  if (out && e) *out = e->params;
}

void gmBgEffectSetParams(GM_BG_EFFECT* e, const GM_BG_EFFECT_PARAMS* p) {
  if (e && p) e->params = *p;
}

void gmBgEffectQueueCapture(GM_BG_EFFECT* e) {
  // The poll comes before the ready test because it is the poll that turns a finished load into
  // ready.
  if (!e || !e->requested || !e->params.on || !gmBgEffectPoll(e) || !e->ready) return;
  GM_BG_DRAW target{};
  target.capture = &e->capture;
  target.mode = e->mode;
  gmDrawPushCallback(sizeof target, gmBgEffectBeginCb, &target, uint32_t(e->beginKey));
  gmDrawPushCallback(sizeof target, gmBgEffectEndCb, &target, uint32_t(e->endKey));
}

void gmBgEffectQueueDraw(GM_BG_EFFECT* e) {
  if (!e || !e->requested || !e->params.on || !gmBgEffectPoll(e) || !e->ready) return;
  const GM_BG_EFFECT_PARAMS& p = e->params;
  const int32_t count = p.meshKind == 1 ? gmBgEffectBandCounts() : gmBgEffectGridCounts(p.columns, p.rows);
  if (count <= 0) return;
  // The builders write straight into this block. When there is no room, the effect is not drawn
  // this frame.
  auto* v = static_cast<GM_BG_VERTEX*>(kyDrawAlloc(uint32_t(sizeof(GM_BG_VERTEX)) * uint32_t(count)));
  if (!v) return;
  GM_BG_DRAW d{};
  d.capture = &e->capture;
  d.mode = e->mode;
  d.texList = e->texList;
  d.texIndex = p.texIndex;
  d.vertices = v;
  if (p.meshKind == 1) {
    if (gmBgEffectBuildBands(p, v, count) != count) return;
    // Each band is a strip of its own, so its length is kept as a separate run and no triangles
    // join two bands. The grid is one continuous strip and needs a single run.
    for (int32_t run : kGmBgBandRuns) d.runs[d.runCount++] = run;
  } else {
    d.runs[d.runCount++] = gmBgEffectBuildGrid(p, v, count);
  }
  d.strengthX = p.strengthX;
  d.strengthY = p.strengthY;
  std::memcpy(d.scroll, p.scroll, sizeof d.scroll);
  d.offsetX = p.offsetX;
  d.offsetY = p.offsetY;
  d.angle[0] = p.angle[0];
  d.angle[1] = p.angle[1];
  d.depthScale = p.depthScale;
  d.vs = e->vs;
  d.ps = e->ps;
  gmDrawPushCallback(sizeof d, gmBgEffectDrawCb, &d, uint32_t(e->drawKey));
}

void gmBgEffectReleaseStart(GM_BG_EFFECT* e) {
  if (!e || !e->requested || e->releasePending) return;
  // A load in flight finishes first; the release is asked for again then.
  if (e->loadPending && !gmBgEffectPoll(e)) return;
  // An effect requested but never loaded has a useCount of 0: it skips the render requests and
  // only gives up the slot.
  if (e->useCount > 0 && --e->useCount == 0) {
    e->releaseTicket[0] = kyRenderTargetRelease(&e->capture);
    // With no shaders to release, -1 makes bgTicketsDone pass over this ticket.
    e->releaseTicket[1] = e->vs || e->ps ? kyShaderRequest10(e->vs, e->ps) : -1;
    e->vs = nullptr;
    e->ps = nullptr;
    e->releasePending = 1;
  }
  e->ready = 0;
  e->requested = 0;
  // The slot is free at once, before the release tickets are done.
  if (gBgSlotOwner == e) gBgSlotOwner = nullptr;
}

int gmBgEffectReleasePoll(GM_BG_EFFECT* e) {
  if (!e) return 1;
  if (e->requested) gmBgEffectReleaseStart(e);  // a load was still in flight
  // requested is tested again because gmBgEffectReleaseStart leaves it set while a load is
  // unfinished.
  if (e->requested || !gmBgEffectPoll(e)) return 0;
  bgReset(e);
  return 1;
}

// ---------------------------------------------------------------------------
// The mesh.

int32_t gmBgEffectGridCounts(int32_t columns, int32_t rows) {
  // A size outside 1 to 256 gives 0, which gmBgEffectQueueDraw takes as nothing to draw. Each row
  // needs two vertices per column edge: 4 columns by 3 rows give 3 * 2 * 5 = 30.
  if (columns < 1 || rows < 1 || columns > 256 || rows > 256) return 0;
  return rows * 2 * (columns + 1);
}

int32_t gmBgEffectBuildGrid(const GM_BG_EFFECT_PARAMS& p, GM_BG_VERTEX* out, int32_t capacity) {
  const int32_t count = gmBgEffectGridCounts(p.columns, p.rows);
  if (count <= 0 || capacity < count) return 0;
  int32_t n = 0;
  for (int32_t r = 0; r < p.rows; ++r) {
    // Even rows run left to right with the upper point first, odd rows back
    // with the lower point first: every triangle keeps its turn.
    const bool back = (r & 1) != 0;
    for (int32_t k = 0; k <= p.columns; ++k) {
      const int32_t c = back ? p.columns - k : k;
      const float x = float(c) / float(p.columns);
      // Turning back joins the rows without a visible triangle. With 2 columns, row 0 ends at
      // column 2 with points 0 and 1, and row 1 starts there with points 2 and 1; the two joining
      // triangles lie on one vertical line and have no area.
      const int32_t first = back ? r + 1 : r, second = back ? r : r + 1;
      out[n++] = bgVertex(p, c, first, x, float(first) / float(p.rows));
      out[n++] = bgVertex(p, c, second, x, float(second) / float(p.rows));
    }
  }
  return n;
}

int32_t gmBgEffectBandCounts() {
  int32_t n = 0;
  for (int32_t run : kGmBgBandRuns) n += run;
  return n;
}

int32_t gmBgEffectBuildBands(const GM_BG_EFFECT_PARAMS& p, GM_BG_VERTEX* out, int32_t capacity) {
  const int32_t count = gmBgEffectBandCounts();
  if (capacity < count) return 0;
  // Row heights: the top, the four band edges (kept in order) and the
  // bottom; each run is a strip between two neighbouring rows, its vertex
  // pairs spread evenly across the screen.
  float rows[6] = {0.0f, p.edges[0], p.edges[1], p.edges[2], p.edges[3], 1.0f};
  // An edge below the one before it is raised to it: 0.3, 0.2, 0.7, 0.8 become 0.3, 0.3, 0.7, 0.8,
  // and the second band has no height.
  for (int i = 1; i < 6; ++i) rows[i] = std::clamp(rows[i], rows[i - 1], 1.0f);
  int32_t n = 0;
  for (int band = 0; band < 5; ++band) {
    const int32_t pairs = kGmBgBandRuns[band] / 2;
    for (int32_t k = 0; k < pairs; ++k) {
      // Dividing by pairs - 1 puts the last pair exactly at 1: four pairs stand at 0, 1/3, 2/3 and
      // 1. A single pair would divide by zero, so it stays at 0.
      const float x = pairs > 1 ? float(k) / float(pairs - 1) : 0.0f;
      out[n++] = bgVertex(p, k, band, x, rows[band]);
      out[n++] = bgVertex(p, k, band + 1, x, rows[band + 1]);
    }
  }
  return n;
}

void gmBgEffectBandColour(const GM_BG_EFFECT_PARAMS& p, float v, float out[4]) {
  int band = 4;  // above the last edge: colour A
  for (int i = 0; i < 4; ++i)
    if (p.edges[i] >= v) {
      band = i;
      break;
    }
  auto blend = [&](const float* from, const float* to, float lo, float hi) {
    const float t = hi == lo ? 1.0f : std::clamp((v - lo) / (hi - lo), 0.0f, 1.0f);
    for (int k = 0; k < 4; ++k) out[k] = from[k] + (to[k] - from[k]) * t;
  };
  switch (band) {
    case 1: blend(p.bandA, p.bandB, p.edges[0], p.edges[1]); break;
    case 2: std::memcpy(out, p.bandB, sizeof p.bandB); break;
    case 3: blend(p.bandB, p.bandA, p.edges[2], p.edges[3]); break;
    default: std::memcpy(out, p.bandA, sizeof p.bandA); break;
  }
}

void gmBgEffectVertexColour(const GM_BG_EFFECT_PARAMS& p, int32_t column, int32_t row, float v, float out[4]) {
  std::memcpy(out, p.base, sizeof p.base);
  if (p.colourKind == 1) {
    // Noise changes red and green only, with different factors so that they vary apart. It depends
    // on the column and row numbers, so a grid point shared by two strip rows gets the same colour
    // in both and no seam shows.
    const float x = float(column), y = float(row), seed = float(p.seed);
    out[0] = bgNoise(p, (y * 5519.0f + x * 4273.0f) * 5000.0f + seed) * p.base[0];
    out[1] = bgNoise(p, (y * 6719.0f + x * 2281.0f) * 5000.0f + seed) * p.base[1];
  }
  if (p.flags & kGmBgBandColours) {
    float band[4];
    gmBgEffectBandColour(p, v, band);
    // The band colour multiplies what is there, so it tints the base and the noise instead of
    // replacing them.
    for (int k = 0; k < 4; ++k) out[k] *= band[k];
  }
}

void gmBgEffectScrollStep(float scroll[4], const float speed[4]) {
  for (int i = 0; i < 4; ++i) {
    scroll[i] += speed[i];
    // One turn is taken off per call, so speeds are meant to stay within 1: 0.95 plus 0.1 gives
    // 0.05. A value of exactly 1 stays, and values below 0 are not wrapped.
    if (scroll[i] > 1.0f) scroll[i] -= 1.0f;
  }
}

int32_t gmBgEffectAngle(float degrees) {
  // The factor is just under 65536 / 360, so a full turn is about 65536 units. The cast drops the
  // fraction, and 90 degrees gives 16383.
  return int32_t(degrees * 182.04443359375f);
}
