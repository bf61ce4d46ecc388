// The fade object: a game object that carries a full-screen colour fade
// (DM_FADE) and steps and draws it every frame. Bosses fade the screen with
// it at their defeat; the final boss and the ending control make their own.
#pragma once
#include <cstdint>

#include "game/objects/gmObjWork.h"
#include "ui/dmFade.h"

inline constexpr uint16_t kGmFadeObjPriority = 0x1A00;
inline constexpr uint8_t kGmFadeObjPauseLevel = 3;
inline constexpr uint16_t kGmFadeObjKind = 7;
inline constexpr uint16_t kGmFadeObjDrawPriority = 0xEFFF;

struct GM_FADE_OBJ_WORK {
  GM_OBJ_WORK obj;
  DM_FADE fade;
};

// Makes the object with a work of at least size bytes (its own fields behind
// GM_FADE_OBJ_WORK are the caller's), never culled and out of the hit
// tests; the fade's draw key is colorWord and its DRAW priority 0xEFFF. The
// caller starts the fade (dmFadeInit) and sets a parent where it needs one.
// Null when no object could be made.
GM_FADE_OBJ_WORK* gmFadeObjectCreate(uint32_t size, uint32_t colorWord);
// Its draw callback: steps the fade unless the motion is held or frozen
// (display bits 0x10, 0x1000) and draws it unless hidden (0x20).
void gmFadeObjectDraw(GM_OBJ_WORK* obj);
// The fade of a fade object.
inline DM_FADE* gmFadeObjectFade(GM_OBJ_WORK* obj) {
  return obj ? &reinterpret_cast<GM_FADE_OBJ_WORK*>(obj)->fade : nullptr;
}
