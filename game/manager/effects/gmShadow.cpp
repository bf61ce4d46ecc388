/*
 * Renders a shadow map from a directional light and binds it for what is drawn afterwards. Start
 * requests the texture, polling notices when it is built, and each setup then queues a begin
 * command, whatever the callback adds, and an end command. On the render thread begin switches to
 * the shadow texture and the light's matrices; end puts the earlier target back and binds the
 * texture. Teardown is a free, then release repeated until it returns 1.
 */
#include "game/manager/effects/gmShadow.h"

#include <cstring>

#include "framework/kyDraw.h"
#include "framework/kyRenderImmediate.h"
#include "framework/kyRenderState.h"
#include "graphics/qxDevice.h"

int gmShadowTargetPoll(GM_SHADOW_TARGET* t) {
  if (!t) return 1;
  if (t->buildPending && kyRenderRequestDone(t->buildTicket)) {
    t->buildPending = 0;
    t->buildTicket = -1;
    // A failed build leaves surface[0] null, so setup queues nothing and release can still finish.
    t->textureCreated = t->texture.surface[0] != nullptr;
  }
  if (t->releasePending && kyRenderRequestDone(t->releaseTicket)) {
    t->releasePending = 0;
    t->releaseTicket = -1;
  }
  return !t->buildPending && !t->releasePending ? 1 : 0;
}

namespace {

float shadowDot(const QX_VECTOR& a, const QX_VECTOR& b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}

QX_VECTOR shadowCross(const QX_VECTOR& a, const QX_VECTOR& b) {
  return QX_VECTOR{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

}  // namespace

void gmShadowParamsDefault(GM_SHADOW_PARAM* p) {
  *p = GM_SHADOW_PARAM{0,      {0.2f, 0.4f, 0.4f}, {0.47f, -0.6f, 0.5f}, 250.0f, {0.0f, 1.0f, 0.0f},
                       -256.0f, 256.0f, -256.0f, 256.0f, 5.0f, 500.0f, -0.01f};
}

// Does nothing on an active target, so active must already be 0, even on first use.
void gmShadowTargetReset(GM_SHADOW_TARGET* t) {
  if (!t || t->active) return;
  t->textureCreated = t->buildPending = t->releasePending = 0;
  t->buildTicket = t->releaseTicket = -1;
  t->beginKey = t->beginHandler = t->endKey = t->endHandler = 0;
  t->callback = nullptr;
  gmShadowParamsDefault(&t->params);
  gmShadowTargetStore(t);
}

void gmShadowTargetSetParams(const GM_SHADOW_PARAM* p, GM_SHADOW_TARGET* t) {
  if (p && t) t->params = *p;
}

void gmShadowTargetGetParams(GM_SHADOW_PARAM* p, const GM_SHADOW_TARGET* t) {
  if (p && t) *p = t->params;
}

void gmShadowTargetStart(GM_SHADOW_TARGET* t, int32_t beginKey, int32_t beginHandler, int32_t endKey,
                         int32_t endHandler, GM_SHADOW_CALLBACK callback) {
  if (!t || t->active) return;
  t->beginKey = beginKey;
  t->beginHandler = beginHandler;
  t->endKey = endKey;
  t->endHandler = endHandler;
  t->callback = callback;
  t->active = 1;
  gmShadowTargetCreateTexture(t);
}

void gmShadowTargetCreateTexture(GM_SHADOW_TARGET* t) {
  if (!t || t->textureCreated || t->buildPending) return;
  const PlFormat formats[1] = {PL_FMT_R32F};
  t->buildTicket = kyRenderTargetCreate(&t->texture, 512, 512, 1, formats, PL_FMT_D24S8, 1);
  t->buildPending = 1;
}

// During a build textureCreated is still 0 and this does nothing, so call it once the build is
// done. Clearing the flag at once keeps setup from queueing a texture that is being released.
void gmShadowTargetFreeTexture(GM_SHADOW_TARGET* t) {
  if (!t || !t->textureCreated) return;
  t->releaseTicket = kyRenderTargetRelease(&t->texture);
  t->releasePending = 1;
  t->textureCreated = 0;
}

int gmShadowTargetRelease(GM_SHADOW_TARGET* t) {
  if (!t || !t->active) return 1;
  // The texture is not freed here: the result stays 0 until gmShadowTargetFreeTexture was called
  // and its request is done.
  if (!gmShadowTargetPoll(t) || t->textureCreated) return 0;
  t->active = 0;
  gmShadowTargetReset(t);
  return 1;
}

void gmShadowTargetStore(GM_SHADOW_TARGET* t) {
  const GM_SHADOW_PARAM& p = t->params;
  const float v[7] = {p.distance, p.left, p.right, p.bottom, p.top, p.nearZ, p.farZ};
  static_assert(sizeof v == sizeof t->stored);
  std::memcpy(t->stored, v, sizeof v);
}

// Scales the stored values, so repeated calls do not add up: a stored distance of 250 with zoom 2
// gives 500 each time. gmShadowTargetSetParams does not store, so new parameters need
// gmShadowTargetStore before a zoom.
void gmShadowTargetZoom(GM_SHADOW_TARGET* t, float zoom) {
  if (!t) return;
  GM_SHADOW_PARAM& p = t->params;
  float* v[7] = {&p.distance, &p.left, &p.right, &p.bottom, &p.top, &p.nearZ, &p.farZ};
  for (int i = 0; i < 7; ++i) *v[i] = t->stored[i] * zoom;
}

// A distance of 0, or an up vector parallel to direction, leaves an axis undefined. The point
// lands at view z = -distance, so the default 250 puts it between near 5 and far 500.
void gmLookAtFromDirection(const QX_VECTOR* point, const QX_VECTOR* up, QX_MATRIX* view, const QX_VECTOR* direction,
                           float distance) {
  QX_VECTOR d;
  qxVecNormalize(&d, direction);
  const QX_VECTOR eye{point->x - d.x * distance, point->y - d.y * distance, point->z - d.z * distance};
  // Right-handed: the view looks down its -z axis, z points from the point
  // to the eye.
  QX_VECTOR z{eye.x - point->x, eye.y - point->y, eye.z - point->z};
  qxVecNormalize(&z, &z);
  QX_VECTOR x = shadowCross(*up, z);
  qxVecNormalize(&x, &x);
  const QX_VECTOR y = shadowCross(z, x);
  float* e = view->m;
  const QX_VECTOR axes[3] = {x, y, z};
  for (int r = 0; r < 3; ++r) {
    e[0 + r] = axes[r].x;
    e[4 + r] = axes[r].y;
    e[8 + r] = axes[r].z;
    e[12 + r] = -shadowDot(axes[r], eye);
  }
  e[3] = e[7] = e[11] = 0.0f;
  e[15] = 1.0f;
}

void gmShadowTargetSetup(const QX_VECTOR* point, GM_SHADOW_TARGET* t) {
  // The poll comes before the enabled test, so a finished build is noticed even while shadows are
  // off.
  if (!t || !point || !t->active || !gmShadowTargetPoll(t) || !t->textureCreated || !t->params.enabled) return;
  const GM_SHADOW_PARAM& p = t->params;
  // One allocation holds both commands, so when it fails neither is queued.
  auto* cmd = static_cast<GM_SHADOW_CMD*>(kyDrawAlloc(sizeof(GM_SHADOW_CMD) * 2));
  if (!cmd) return;
  GM_SHADOW_CMD& c = cmd[0];
  qxMatrixOrtho(&c.projection, p.left, p.right, p.bottom, p.top, p.nearZ, p.farZ);
  const QX_VECTOR up{p.up[0], p.up[1], p.up[2]}, dir{p.direction[0], p.direction[1], p.direction[2]};
  gmLookAtFromDirection(point, &up, &c.view, &dir, p.distance);
  std::memcpy(c.colour, p.colour, sizeof c.colour);
  c.bias = p.bias;
  c.texture = &t->texture;
  cmd[1] = c;
  kyDrawPush(uint32_t(t->beginKey), t->beginHandler, &cmd[0]);
  if (t->callback) t->callback(uint32_t(t->endKey));
  kyDrawPush(uint32_t(t->endKey), t->endHandler, &cmd[1]);
}

// Reads the flags as the last poll left them. Casters need a key between begin and end: 10 and 12
// leave 11, while 10 and 11 leave none.
bool gmShadowTargetCasting(const GM_SHADOW_TARGET* t) {
  return t && t->active && !t->buildPending && !t->releasePending && t->textureCreated && t->params.enabled &&
         t->endKey > t->beginKey + 1;
}

// ---------------------------------------------------------------------------
// Render thread.

namespace {

// The target current before the begin command (null: the back buffer).
KY_RENDER_TARGET* gShadowPrevious = nullptr;
// Null is a valid gShadowPrevious, so this flag tells end whether there is a target to restore.
bool gShadowBound = false;

}  // namespace

void gmShadowExecBegin(const KY_DRAW_CMD* cmd, uint32_t, uint32_t) {
  const auto* c = static_cast<const GM_SHADOW_CMD*>(cmd->data);
  if (!c || !c->texture) return;
  // Clears the R32F texture to 1.0, the value left wherever no caster draws.
  static constexpr KY_COLOR_BYTES kWhite = {255, 255, 255, 255};
  gShadowPrevious = kyRenderSetTarget(c->texture, PL_CLEAR_TARGET | PL_CLEAR_ZBUFFER, &kWhite, 1.0f, 0);
  gShadowBound = true;
  kyRenderSetProjection(&c->projection, 1);
  kyViewMatrix = c->view;
}

void gmShadowExecEnd(const KY_DRAW_CMD* cmd, uint32_t, uint32_t) {
  const auto* c = static_cast<const GM_SHADOW_CMD*>(cmd->data);
  if (!c || !c->texture) return;
  if (gShadowBound) kyRenderSetTarget(gShadowPrevious, 0, nullptr, 1.0f, 0);
  gShadowBound = false;
  QX_MATRIX m;
  gmShadowTexMatrix(&m, c, &kyViewMatrix);
  QX_SAMPLER_STATES border;
  qxSamplerStatesInitBorder(&border);
  PlBaseTexture* tex = kyRenderTargetTexture(c->texture, 0);
  qxSetShadowTexture(0, tex, &m, c->colour[0], c->colour[1], c->colour[2], &border);
  qxSetShadowTexture(1, tex, &m, 1.0f, 1.0f, 1.0f, &border);
}

// Takes view-space positions back to the world, then through the light's view and projection to
// texture coordinates. Scaling before the offset maps x from -1..1 to 0..1 and flips y, so 1
// becomes 0 and -1 becomes 1. The bias is added to depth: 0.5 with -0.01 gives 0.49.
void gmShadowTexMatrix(QX_MATRIX* out, const GM_SHADOW_CMD* c, const QX_MATRIX* cameraView) {
  QX_MATRIX bias, scale, lightVp, inverse, t, u;
  qxMatrixTranslation(&bias, 0.5f, 0.5f, c->bias);
  qxMatrixScaling(&scale, 0.5f, -0.5f, 1.0f);
  qxMatrixMultiply(&lightVp, &c->projection, &c->view);
  qxMatrixIdentity(&inverse);
  qxMatrixInverse(&inverse, cameraView);
  qxMatrixMultiply(&t, &bias, &scale);
  qxMatrixMultiply(&u, &t, &lightVp);
  qxMatrixMultiply(out, &u, &inverse);
}
