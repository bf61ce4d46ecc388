/*
 * Connects the graphics library to the layers below it by filling tables of function pointers and
 * handing each one over. The draw backend table is built in a local, completed by the object and
 * motion parts, and then set. The request hooks are read back and changed in two slots, while the
 * render hooks and init hooks start from empty braces. Nothing is drawn or created here: the
 * resource functions are only stored for qxInit to run, so the installation has to come before it.
 */
#include "graphics/qxRenderBackend.h"

#include "framework/kyDevice.h"
#include "framework/kyRender.h"
#include "framework/kyRenderRequest.h"
#include "framework/kyRenderState.h"
#include "graphics/qxCamera.h"
#include "graphics/qxColorPass.h"
#include "graphics/qxDebugText.h"
#include "graphics/qxDevice.h"
#include "graphics/qxFog.h"
#include "graphics/qxMaterialCallback.h"
#include "graphics/qxMeshSetup.h"
#include "graphics/qxMotionLink.h"
#include "graphics/qxObject.h"
#include "graphics/qxPrim.h"
#include "graphics/qxStreakDraw.h"
#include "graphics/qxTexture.h"
#include "graphics/qxVertexFormat.h"

namespace {

// The result points into the list's own array, so it is good only as long as that array is. With a
// count of 3, indexes 0 to 2 give an entry; -1 and 3 give null.
const QX_TEXINFO* texListEntry(const QX_TEXLIST* list, int index) {
  if (!list || !list->entries || index < 0 || index >= list->count) return nullptr;
  return &list->entries[index];
}

}  // namespace

void qxRenderBackendInstall() {
  KY_DRAW_BACKEND b{};
  b.setDiffuseOverride = qxSetDiffuseOverride;
  b.setAmbientOverride = qxSetAmbientOverride;
  b.setSpecularOverride = qxSetSpecularOverride;
  b.setAlphaOverride = qxSetAlphaOverride;
  b.setTexMatrixOverride = qxSetTexMatrixOverride;
  b.setBlendOverride = qxSetBlendOverride;
  b.setTexOffsetOverride = qxSetTexOffsetOverride;
  b.fogEnable = qxFogEnable;
  b.fogSetColor = qxFogSetColor;
  b.fogSetRange = qxFogSetRange;
  b.setDepthState = qxSetDepthState;
  // The lambda takes the state as a plain integer and casts it without a range check, so callers
  // must pass PlRenderState values.
  b.setRenderState = [](uint32_t state, uint32_t value) { qxSetRenderState(static_cast<PlRenderState>(state), value); };
  b.setProjection = qxSetProjection;
  b.matrixOrtho = qxMatrixOrtho;
  b.matrixPerspective = qxMatrixPerspective;
  b.setTexList = qxSetTexList;
  b.texListEntry = texListEntry;
  b.applyTexFilter = qxApplyTexFilter;
  b.setKeepSamplerFilter = qxSetKeepSamplerFilter;
  b.vertexDeclInvalidate = qxVertexDeclInvalidate;

  b.primSetTexture = qxPrimSetTexture;
  b.primSetDefaultTexture = qxPrimSetDefaultTexture;
  b.primSetTextureMode = qxPrimSetTextureMode;
  b.primSetMatrix = qxPrimSetMatrix;
  // These rows are filled by position. The two test enables and the depth mask share one
  // signature, so swapping them would still compile.
  b.prim2D = {qxPrim2DAlphaTestEnable, qxPrim2DSetAlphaFunc, qxPrim2DDepthTestEnable,
              qxPrim2DSetDepthFunc,    qxPrim2DDepthMask,    qxPrim2DSetBlendFunc};
  b.prim3D = {qxPrim3DAlphaTestEnable, qxPrim3DSetAlphaFunc, qxPrim3DDepthTestEnable,
              qxPrim3DSetDepthFunc,    qxPrim3DDepthMask,    qxPrim3DSetBlendFunc};
  b.prim2DBegin = qxPrim2DBegin;
  b.prim2DDraw = qxPrim2DDraw;
  b.prim3DBegin = qxPrim3DBegin;
  b.prim3DDraw = qxPrim3DDraw;
  b.primEnd = qxPrimEnd;

  b.setMaterialCallback = qxSetMaterialCallback;

  b.debugTextPrint = qxDebugTextPutString;
  b.debugTextSetColor = qxDebugTextSetColor;
  b.drawStreak = qxStreakDraw;
  // Both calls add slots to the same local table, so they have to run before kyDrawBackendSet
  // receives it.
  qxObjectBackendFill(&b);
  qxMotionBackendFill(&b);
  kyDrawBackendSet(b);
  qxMotionHooksInstall();

  KY_RENDER_HOOKS r{};
  r.debugTextCellSize = qxDebugTextSetCharSize;
  r.debugTextFlush = qxDebugTextDraw;
  kyRenderHooksSet(r);

  // Starts from the hooks already installed, so the slots not assigned below keep their values.
  KY_RENDER_REQUEST_HOOKS requests = kyRenderRequestHooks();
  // On the device the requests run on: the framework's, gone once it is
  // released.
  requests.unbindDeviceState = [] { qxDeviceStateUnbind(kyDevice()); };
  requests.forgetTexture = qxTextureSlotsForget;
  kyRenderRequestHooksSet(requests);

  QX_INIT_HOOKS init{};
  init.createPrimResources = qxPrimResourcesCreate;
  init.releasePrimResources = [] {
    qxPrimResourcesRelease();
    qxStreakShadersRelease();  // made on first use, kept until the device goes
  };
  init.createStripDecls = qxStripDeclsCreate;
  init.releaseStripDecls = qxStripDeclsRelease;
  qxSetInitHooks(init);

  qxMeshHooksInstall();
}
