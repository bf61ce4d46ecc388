/*
 * Defines the one effect time scale, starting at normal rate.
 */
#include "framework/kyEffectTime.h"

float kyEffectTimeScale = 1.0f;
