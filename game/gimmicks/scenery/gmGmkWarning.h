// The warning-cue source (type 368): plays "Warning" every period frames
// (parameter byte 6, signed; 0 and 1 every frame, negative never) while the
// act runs.
#pragma once
#include <cstdint>

struct GM_EVT_REC;
struct GM_OBJ_WORK;

inline constexpr uint32_t kGmGmkWarningType = 368;

GM_OBJ_WORK* gmGmkWarningCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
void gmGmkWarningMain(GM_OBJ_WORK* obj);
