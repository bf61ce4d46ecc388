#include "frontend/worldmap/dmMapLayer.h"

int dmMapLayer::Build() {
  if (!BeginBuild(&dmMapLayer::StateBuild)) return 0;
  cursor.Build();
  return 1;
}

void dmMapLayer::StateBuild() {
  if (!cursor.IsReady()) return;
  EndBuild(nullptr);
}

void dmMapLayer::SetHidden(bool hidden) {
  const uint32_t bit = kDmLayerHidden;
  flags = hidden ? flags | bit : flags & ~bit;
  cursor.flags = hidden ? cursor.flags | bit : cursor.flags & ~bit;
}

// A hidden layer still steps: its cursor's effects and highlight go on.
void dmMapLayer::Update() {
  StepState();
  if (!cursor.IsReleased()) cursor.Update();
}
