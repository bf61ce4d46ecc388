// Repeated-step easings of the class-based bosses and the rival fights: a
// value stepped toward an end a fixed fraction at a time.
#pragma once
#include <cstdint>

// a = a + t * (b - a), n + 1 times; the result is b - (b - a) * (1 - t)^(n+1)
// (eases out toward b).
float gmBossApproachRepeat(int32_t n, float a, float b, float t);
// start + (end - start) * t^(n+1), by repeating value = start + t * (value -
// start) n + 1 times from value = end (eases in from start).
float gmBossPowerEaseIn(int32_t n, float start, float end, float t);

// The eased share of a timed move or turn at frame f of n: (1 - cos(f / n *
// 180 degrees)) / 2, the angle truncated to whole angle units.
float gmBossCosEase(float f, float n);
