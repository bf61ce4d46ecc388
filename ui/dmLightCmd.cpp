/*
 * Records a change to one light slot in a dmLightCmd and later carries it out on the graphics
 * library. The setter fills the command and marks it ready, dmLightCmdApply decides where it runs,
 * and dmLightCmdApplyNow makes the calls, either at once or from a deferred call that holds a
 * copy.
 */
#include "ui/dmLightCmd.h"

#include "framework/kyThread.h"
#include "graphics/qxLight.h"
#include "ui/dmDeferred.h"

namespace {

bool slotValid(int slot) { return slot >= 0 && slot < kQxLightSlots; }

}  // namespace

int dmLightCmdSetParallel(dmLightCmd* command, int slot, const float color[3], float intensity,
                          const float direction[3]) {
  if (!slotValid(slot)) return 0;
  command->slot = slot;
  command->kind = kDmLightParallel;
  for (int i = 0; i < 3; ++i) {
    command->color[i] = color[i];
    command->direction[i] = direction[i];
  }
  command->intensity = intensity;
  command->flags = kDmLightCmdOn | kDmLightCmdBuilt | kDmLightCmdReady;
  return 1;
}

void dmLightCmdClearBits(dmLightCmd* command) { command->flags &= ~(kDmLightCmdBuilt | kDmLightCmdReady); }

void dmLightCmdApply(const dmLightCmd* command) {
  if (!(command->flags & kDmLightCmdReady) || (command->flags & kDmLightCmdSkip)) return;
  if (kyIsRenderThread(0)) {
    dmLightCmdApplyNow(command);
    return;
  }
  // The lambda holds the command by value, so the caller may change or drop its own before the
  // deferred call runs.
  auto apply = [copy = *command] { dmLightCmdApplyNow(&copy); };
  if (command->flags & kDmLightCmdAsCommand) {
    dmDeferredCallPushCommand(command->key, apply);
  } else {
    dmDeferredCallPushTask(command->priority, apply);
  }
}

void dmLightCmdApplyNow(const dmLightCmd* command) {
  const int slot = command->slot;
  if (!slotValid(slot)) return;
  if (command->kind >= kDmLightOff || !(command->flags & kDmLightCmdOn)) {
    qxLightEnable(slot, 0);
    return;
  }
  // The ambient call takes no slot: here the slot number only has to be valid, and the slot itself
  // is neither loaded nor enabled.
  if (command->kind == kDmLightAmbient) {
    qxSetAmbientLight(command->color[0], command->color[1], command->color[2]);
  } else if (command->kind == kDmLightParallel) {
    const QX_RGBA color{command->color[0], command->color[1], command->color[2], 1.0f};
    const QX_VECTOR direction{command->direction[0], command->direction[1], command->direction[2]};
    QX_LIGHT light{};
    qxLightParallelInit(&light, &color, command->intensity, &direction);
    qxLightSet(slot, &light, QX_LIGHT_PARALLEL);
    qxLightEnable(slot, 1);
  }
}
