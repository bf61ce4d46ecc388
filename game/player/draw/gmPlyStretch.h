// The stretch of the player's models along the trail vector of the frame.
#pragma once

struct GM_PLY_WORK;

// Each of the player's eight models gets the vector's direction and the
// length (0 when the vector has no length). Returns 1 when the vector could
// be normalised, else 0.
int gmPlyMotionStretch(GM_PLY_WORK* ply, const float vec[3], float length);
