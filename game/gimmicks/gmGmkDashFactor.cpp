/*
 * Defines one changeable global factor, which starts at the neutral 1.0.
 */
#include "game/gimmicks/gmGmkDashFactor.h"

float gmGmkDashFactor = 1.0f;
