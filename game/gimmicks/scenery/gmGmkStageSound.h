// The stage sound object (type 802): an invisible object that plays a stage
// sound once and keeps one instance per sound for the whole stage, however
// many of its records the layout holds. The first record to come into range
// makes the object and starts the cue; later records only count. Its fade
// steps exist, but nothing installs them yet.
#pragma once
#include <cstdint>

#include "game/gimmicks/common/gmGmkCommon.h"

inline constexpr uint32_t kGmGmkStageSoundType = 802;

GM_OBJ_WORK* gmGmkStageSoundCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
// The fade steps (second mains): the cue's volume follows the timer in the
// third general word over the sound's fade time; the fade-in ends at full
// volume, the fade-out stops the cue and ends the object.
void gmGmkStageSoundFadeIn(GM_OBJ_WORK* obj);
void gmGmkStageSoundFadeOut(GM_OBJ_WORK* obj);
