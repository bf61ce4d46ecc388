// Links between the render layer's files; render thread only.
#pragma once

// The debug-text overlay's cell size through the render hooks.
void kyRenderDebugTextCellSize(float width, float height);
