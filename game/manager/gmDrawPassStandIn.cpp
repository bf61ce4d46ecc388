/*
 * Fills the table of draw executors: types 15 and 18 get a function that just logs the command's
 * handler, while types 13, 14 and 16 and the post effects get executors defined elsewhere.
 */
#include "game/manager/gmDrawPassStandIn.h"

#include <string>

#include "game/manager/gmPfxRender.h"
#include "game/manager/gmRipple.h"
#include "game/manager/gmShadow.h"
#include "platform/plCallLog.h"

namespace {

void drawPassStandIn(const KY_DRAW_CMD* cmd, uint32_t, uint32_t) {
  plCallLog("gmDrawPass(" + std::to_string(cmd->handler) + ")");
}

}  // namespace

int32_t gmRtDrawCallback(QX_DRAW_CONTEXT*, void*) {
  plCallLog("gmRtDrawCallback");
  return 1;
}

void gmDrawHooksFill(GM_DRAW_HOOKS* hooks) {
  for (int type : {15, 18}) hooks->pass[type] = drawPassStandIn;
  hooks->pass[16] = gmRippleExecPass1;
  gmPfxDrawHooksFill(hooks);
  hooks->pass[13] = gmShadowExecBegin;
  hooks->pass[14] = gmShadowExecEnd;
  hooks->outlineMaterial = gmRtDrawCallback;
}
