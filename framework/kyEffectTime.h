// The effects' time scale: frames that pass per effect step (1.0 at the
// normal rate). Effect ages and remaining times change by it each step.
#pragma once

extern float kyEffectTimeScale;
