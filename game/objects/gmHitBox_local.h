// Shared inside the hit boxes' files.
#pragma once

struct GM_HIT_BOX;

// The world rectangles of two boxes overlap in x and y, edges included.
bool gmHitRectsTouch(const GM_HIT_BOX* a, const GM_HIT_BOX* b);
