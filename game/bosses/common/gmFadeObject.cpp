#include "game/bosses/common/gmFadeObject.h"

#include "game/objects/gmDraw.h"
#include "game/objects/gmObjSys.h"

namespace {
// The object layer's task group of game objects.
constexpr uint8_t kFadeObjGroup = 4;
}  // namespace

GM_FADE_OBJ_WORK* gmFadeObjectCreate(uint32_t size, uint32_t colorWord) {
  if (size < sizeof(GM_FADE_OBJ_WORK)) size = sizeof(GM_FADE_OBJ_WORK);
  GM_OBJ_WORK* obj = gmObjCreate(kGmFadeObjPriority, kFadeObjGroup, kGmFadeObjPauseLevel, size, "boss fade");
  if (!obj) return nullptr;
  auto* w = reinterpret_cast<GM_FADE_OBJ_WORK*>(obj);
  obj->flags |= kGmObjDefeated | kGmObjNoCull;
  obj->dispFlags |= kGmDispNoTranslate | kGmDispNoRotate;
  obj->kind = kGmFadeObjKind;
  obj->draw = gmFadeObjectDraw;
  // Until its maker starts it the fade is a clear one of one frame, so a
  // fade object never draws from an unset record.
  dmFadeInit(&w->fade, kGmFadeObjDrawPriority, colorWord, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1.0f, 0, 0);
  return w;
}

void gmFadeObjectDraw(GM_OBJ_WORK* obj) {
  DM_FADE* fade = gmFadeObjectFade(obj);
  if (!(obj->dispFlags & (kGmDispHeld | kGmDispFrozen))) dmFadeStep(fade);
  if (!(obj->dispFlags & kGmDispHidden)) dmFadeDraw(fade);
}
