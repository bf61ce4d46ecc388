#include "frontend/worldmap/dmMapSwitch.h"

#include <algorithm>

#include "frontend/layers/dmLayerDeferred.h"
#include "frontend/worldmap/dmMapLayer.h"
#include "ui/dmDeferred.h"

float dmMapSwitchEase(float t) {
  const float u = 1.0f - std::clamp(t, 0.0f, 1.0f);
  return std::clamp(1.0f - u * u, 0.0f, 1.0f);
}

int dmMapSwitchPass::Create() {
  if (!IsReleased()) return 0;
  flags = kDmLayerAlive | kDmLayerReady;
  blend = 0.0f;
  return 1;
}

void dmMapSwitch::Request(bool toEarly) {
  const float target = toEarly ? 1.0f : 0.0f;
  if (!main_) return;
  if (main_->offset == target) return;
  if (!IsIdle() && targetSet_ && target == target_) return;
  target_ = target;
  targetSet_ = true;
  start_ = main_->offset;
  if (state.Is(&dmMapSwitch::StateSlide)) {
    state.Set(&dmMapSwitch::StateSlide);
  } else if (!state.Is(&dmMapSwitch::StatePrepare)) {
    state.Set(&dmMapSwitch::StatePrepare);
  }
}

void dmMapSwitch::StatePrepare() {
  if (state.frame == 0) {
    main_->SetHidden(false);
    early_->SetHidden(false);
    passes.store(0);
    mark.store(0);
  }
  // Both scenes must have been drawn a few times before the slide shows
  // them, then one store through the render thread marks that it caught up.
  if (passes.load() < kDmMapSwitchPasses) {
    dmDeferredCount(&passes);
    return;
  }
  if (mark.load() != -1) {
    if (state.word != 1) {
      state.word = 1;
      gmDeferredStore<int32_t>(&mark, -1);
    }
    return;
  }
  state.word = 0;
  state.Set(&dmMapSwitch::StateSlide);
}

void dmMapSwitch::Place(float offset, bool bothShown) {
  main_->offset = offset;
  early_->offset = offset - 1.0f;
  if (bothShown) {
    main_->SetHidden(false);
    early_->SetHidden(false);
  }
}

void dmMapSwitch::StateSlide() {
  if (state.frame <= kDmMapSwitchFrames) {
    const float eased = dmMapSwitchEase(static_cast<float>(state.frame) / kDmMapSwitchFrames);
    Place(start_ + (target_ - start_) * eased, true);
    if (pass_) pass_->blend = 1.0f;
    return;
  }
  const bool mainInView = target_ <= 0.5f;
  Place(mainInView ? 0.0f : 1.0f, false);
  main_->SetHidden(!mainInView);
  early_->SetHidden(mainInView);
  if (pass_) pass_->blend = 0.0f;
  targetSet_ = false;
  state.Set(nullptr);
}
