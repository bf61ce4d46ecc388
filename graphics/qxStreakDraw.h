// Executor -15: draws a streak block (framework/kyRender.h) of pretransformed
// screen vertices over the frame copy on texture stage 0, with two built-in
// shaders made on first use. Render thread.
#pragma once
#include <cstdint>

struct KY_DRAW_CMD;

void qxStreakDraw(const KY_DRAW_CMD* cmd, uint32_t a, uint32_t b);
// Releases the two shaders (device shut-down); the next draw makes them again.
void qxStreakShadersRelease();
