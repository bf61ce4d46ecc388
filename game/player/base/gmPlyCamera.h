// How the camera follows the lead and how the players look from frame to
// frame: the camera offset of the slot-0 player (two variants by stage set,
// the co-op looks) and the return of the camera's zoom, the translucency of
// the lead and the partner, the partner's return when it is left off screen,
// the partner's tail and flight tilt, and the looping cues of the propeller,
// the screw and the rival's burner with the cue players they use.
#pragma once
#include <cstdint>

struct GM_PLY_WORK;

// Cue players of GM_PLY_WORK::cues.
enum GM_PLY_CUE : int {
  kGmPlyCueVoice = 0,
  kGmPlyCueLead,
  kGmPlyCueProp,
  kGmPlyCueScrew,
  kGmPlyCueBurner,
};

// Post callback work: the variant of the stage set (below 28 and from 28).
void gmPlyCameraFollow(GM_PLY_WORK* ply);
void gmPlyCameraFollowKv1(GM_PLY_WORK* ply);
// The game camera's zoom back to 1.0 by 0.1 a frame; the zoom-follow flag
// set when asked.
void gmPlyCameraZoomReset(int follow);

// The per-kind extras of the frame control: the lead's alpha; the partner's
// off-screen return, alpha and tail; the rival's burner loop.
void gmPlyPartnerFrame(GM_PLY_WORK* ply);

// Translucency: alpha by 0.05 a frame between 0.5 and 1.0.
void gmPlyModelAlphaLead(GM_PLY_WORK* ply);
void gmPlyModelAlphaPartner(GM_PLY_WORK* ply);
// The current alpha (that of the model of group 0; 1.0 without one).
float gmPlyModelAlpha(const GM_PLY_WORK* ply);
// 1 when the partner overlaps the lead (|dz| <= 32, |dx| < 24, |dy| < 32).
int gmPlyPartnerOverlap(const GM_PLY_WORK* ply);
// 1 when the partner, more than 32 units outside the view for 120 frames,
// should fly back.
int gmPlyPartnerOffScreen(GM_PLY_WORK* ply);

// The partner's tail angle and offsets, and its flight tilt.
void gmPlyPartnerTailUpdate(GM_PLY_WORK* ply);
uint16_t gmPlyPartnerFlightTilt(GM_PLY_WORK* ply);

// Looping cues.
void gmPlyPartnerStopLoops(GM_PLY_WORK* ply);
void gmPlyPartnerPropCue(GM_PLY_WORK* ply);
void gmPlyPartnerPropCueKeep(GM_PLY_WORK* ply);
void gmPlyPartnerScrewCue(GM_PLY_WORK* ply);
void gmPlyRivalBurnerLoop(GM_PLY_WORK* ply);
// Stops the lead cue player when it plays.
void gmPlyLeadCueStop(GM_PLY_WORK* ply);
// 1 while a cue player's voice is starting or playing.
int gmPlyCuePlaying(const struct GS_SND_CUE* cue);

void gmPlyAllocCuePlayers(GM_PLY_WORK* ply);
void gmPlyFreeCuePlayers(GM_PLY_WORK* ply);

