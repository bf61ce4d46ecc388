// The fade of a cue player that bosses, gimmicks and the rival's burner set
// each frame: its base volume, clamped to 0..1.
#pragma once

struct GS_SND_CUE;

// Stores v clamped to 0..1 (NaN reads as 0) as the cue player's base volume;
// nothing for a null cue player.
void gmBossSetFade(GS_SND_CUE* cue, float v);
