#include "game/manager/effects/gmDrawHooks.h"

#include "game/manager/effects/gmPfxRender.h"
#include "game/manager/effects/gmRipple.h"
#include "game/manager/effects/gmShadow.h"
#include "graphics/qxMeshSetup.h"
#include "graphics/qxModelFormat.h"
#include "graphics/qxObject.h"
#include "graphics/qxShaderKey.h"

int32_t gmRtDrawCallback(QX_DRAW_CONTEXT* ctx, void*) {
  const QX_MATERIAL_ENTRY* entry = ctx ? ctx->materialEntry : nullptr;
  if (!entry || !(entry->flags & (kQxMaterialShaded | kQxMaterialHasProfile)) || !entry->header.get())
    return qxMaterialCallbackDefault(ctx);
  // The model data is only read while it is drawn, on this thread: the bit
  // is changed for this set-up alone, which the forced flag makes run anew.
  QX_MATERIAL* material = entry->header.get();
  const uint32_t flags = material->flags;
  const uint32_t force = ctx->force;
  material->flags = flags & ~uint32_t(kQxMatDoubleSided);
  ctx->force = 1;
  const int32_t result = qxMaterialCallbackDefault(ctx);
  material->flags = flags;
  ctx->force = force;
  return result;
}

void gmDrawHooksFill(GM_DRAW_HOOKS* hooks) {
  gmPfxDrawHooksFill(hooks);
  hooks->pass[13] = gmShadowExecBegin;
  hooks->pass[14] = gmShadowExecEnd;
  hooks->pass[15] = gmRippleExecPass0;
  hooks->pass[16] = gmRippleExecPass1;
  hooks->pass[18] = gmRippleExecPass2;
  hooks->outlineMaterial = gmRtDrawCallback;
}
