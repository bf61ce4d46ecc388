/*
 * Loads one light record into the graphics library by kind: ambient sets a global colour and
 * leaves early, while the slotted kinds fill a zeroed record, set it in their slot and then enable
 * that slot.
 */
#include "game/manager/scenery/gmMapLight.h"

#include "graphics/qxLight.h"

void gmMapLightApply(const GM_MAP_LIGHT& light) {
  if (light.kind == kGmMapLightAmbient) {
    qxSetAmbientLight(light.colour.r, light.colour.g, light.colour.b);
    return;
  }
  if (light.slot < 0 || light.slot >= kQxLightSlots) return;
  QX_LIGHT record{};
  if (light.kind == kGmMapLightParallel) {
    qxLightParallelInit(&record, &light.colour, light.intensity, &light.vec);
    qxLightSet(light.slot, &record, QX_LIGHT_PARALLEL);
  } else if (light.kind == kGmMapLightPoint) {
    qxLightPointInit(&record, &light.colour, light.intensity, &light.vec, 0.0f, light.range);
    qxLightSet(light.slot, &record, QX_LIGHT_POINT);
  } else {
    // Returns before the enable below, so an unknown kind leaves the slot's state as it was.
    return;
  }
  qxLightEnable(light.slot, 1);
}
