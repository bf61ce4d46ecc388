// The shadow-map target's game side: the shadow parameters, the target's
// states and its 512 x 512 depth texture made through render requests, the
// frame's begin and end commands with the light's projection and view, and
// the look-at from a direction. The special stage drives its own instances.
#pragma once
#include <cstdint>

#include "framework/kyDraw.h"
#include "framework/kyRenderRequest.h"
#include "framework/kyRenderTarget.h"
#include "graphics/qxMath.h"

struct GM_SHADOW_PARAM {
  uint8_t enabled;
  float colour[3];
  float direction[3];
  float distance;
  float up[3];
  float left, right, bottom, top;
  float nearZ, farZ;
  float bias;
};
void gmShadowParamsDefault(GM_SHADOW_PARAM* p);
// The special stage's name for the record.
using GM_SHADOW_PARAMS = GM_SHADOW_PARAM;

using GM_SHADOW_CALLBACK = void (*)(uint32_t key);

struct GM_SHADOW_TARGET {
  uint8_t active, textureCreated;
  uint8_t buildPending, releasePending;
  KY_REQUEST_TICKET buildTicket, releaseTicket;
  int32_t beginKey, beginHandler, endKey, endHandler;
  GM_SHADOW_CALLBACK callback;  // run with the end key between the commands
  GM_SHADOW_PARAM params;
  float stored[7];  // distance and the six bounds (left, right, bottom, top, near, far) before the zoom
  KY_RENDER_TARGET texture;
};

// Draw data of the begin and end commands.
struct GM_SHADOW_CMD {
  QX_MATRIX projection, view;
  float colour[3];
  float bias;
  KY_RENDER_TARGET* texture;
};

void gmShadowTargetReset(GM_SHADOW_TARGET* t);
void gmShadowTargetSetParams(const GM_SHADOW_PARAM* p, GM_SHADOW_TARGET* t);
void gmShadowTargetGetParams(GM_SHADOW_PARAM* p, const GM_SHADOW_TARGET* t);
// Start with the draw settings and the callback; the texture is requested.
void gmShadowTargetStart(GM_SHADOW_TARGET* t, int32_t beginKey, int32_t beginHandler, int32_t endKey,
                         int32_t endHandler, GM_SHADOW_CALLBACK callback);
void gmShadowTargetCreateTexture(GM_SHADOW_TARGET* t);
void gmShadowTargetFreeTexture(GM_SHADOW_TARGET* t);
// Polls the pending requests; 1 once none is left.
int gmShadowTargetPoll(GM_SHADOW_TARGET* t);
// 1 when inactive, or when no texture is live and nothing is pending; the
// target is then reset.
int gmShadowTargetRelease(GM_SHADOW_TARGET* t);
// Keeps the distance and bounds the zoom scales (the stage's values).
void gmShadowTargetStore(GM_SHADOW_TARGET* t);
// Distance and the six bounds = the stored values x zoom.
void gmShadowTargetZoom(GM_SHADOW_TARGET* t, float zoom);
// The frame's commands for a target point (only when active, nothing is
// pending, the texture exists and the parameters are enabled).
void gmShadowTargetSetup(const QX_VECTOR* point, GM_SHADOW_TARGET* t);
// Whether the frame's commands are queued (the conditions of the set-up),
// and the key casters draw at to write the depth: the one after the begin
// key, before the end key.
bool gmShadowTargetCasting(const GM_SHADOW_TARGET* t);
inline uint32_t gmShadowCasterKey(const GM_SHADOW_TARGET* t) { return uint32_t(t->beginKey + 1); }
// eye = point - normalise(direction) x distance; a right-handed look-at from
// the eye to the point.
void gmLookAtFromDirection(const QX_VECTOR* point, const QX_VECTOR* up, QX_MATRIX* view, const QX_VECTOR* direction,
                           float distance);

// Render thread: executors 13 (the texture becomes the target, cleared to
// white at depth 1, with the light's projection and view) and 14 (the
// target before it again; shadow slot 0 gets the texture, the texture
// matrix and the colour, slot 1 the same with white).
void gmShadowExecBegin(const KY_DRAW_CMD* cmd, uint32_t a, uint32_t b);
void gmShadowExecEnd(const KY_DRAW_CMD* cmd, uint32_t a, uint32_t b);
// translate(0.5, 0.5, bias) x scale(0.5, -0.5, 1) x light projection x
// light view x inverse(camera view).
void gmShadowTexMatrix(QX_MATRIX* out, const GM_SHADOW_CMD* c, const QX_MATRIX* cameraView);

// --- the stage ---

// The stage's target (made once; null when the heap has no room), its
// release and deletion.
GM_SHADOW_TARGET* gmShadowTargetCreate();
GM_SHADOW_TARGET* gmShadowTarget();
void gmShadowTargetDestroy();
// The stage's start: begin at key 24 (executor 13), end at key 26 (executor
// 14), the game camera re-queued in between; the texture is requested.
void gmShadowStageStart();
// "GM_SHDW_UPDATE": made by the stage start. On stages below 28 the stage
// environment's shadow block gives the stored bounds and switches it on.
void gmShadowTaskCreate();
// The teardown: default parameters with enabled cleared written back, then
// the task ended.
void gmShadowTaskEnd();
// One frame of the task: zoom scaling, the target point, the commands.
void gmShadowTaskStep();
