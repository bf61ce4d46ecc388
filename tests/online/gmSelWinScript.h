// The vote tests' own stage selection window: it opens, and when its script
// says so closes itself with the scripted stage or the cancel word, so that
// a vote test chooses without driving the real window's pad input.
#pragma once
#include <cstdint>

#include "game/manager/base/gmGameHooks.h"
#include "game/manager/screens/gmResultServices.h"

struct DM_SEL_WIN_SCRIPT {
  int32_t frames;  // frames after the open until it closes itself; -1 never
  int32_t stage;   // the stage it returns (36 none)
  int32_t cancel;  // the cancel word it returns
};
inline DM_SEL_WIN_SCRIPT dmSelWinScript{-1, 36, 0};

class ScriptedSelWin final : public gm::CResultSelWin {
 public:
  void Open(const GM_SEL_WIN_SETTINGS& settings) override {
    settings_ = settings;
    open_ = true;
    frames_ = 0;
    selected_ = 36;
    cancelled_ = 0;
  }
  void Update() override {
    if (!open_) return;
    if (dmSelWinScript.frames < 0 || ++frames_ < dmSelWinScript.frames) return;
    selected_ = dmSelWinScript.stage;
    cancelled_ = dmSelWinScript.cancel;
    open_ = false;
  }
  void Release() override { open_ = false; }
  bool IsReleased() const override { return !open_; }
  int32_t Selected() const override { return selected_; }
  int32_t Cancelled() const override { return cancelled_; }
  const GM_SEL_WIN_SETTINGS& Settings() const { return settings_; }

 private:
  GM_SEL_WIN_SETTINGS settings_{};
  bool open_ = false;
  int32_t frames_ = 0;
  int32_t selected_ = 36;
  int32_t cancelled_ = 0;
};

// Puts the scripted window in the hooks' maker slot.
inline void scriptedSelWinFill(GM_GAME_HOOKS* h) {
  h->selWinNew = []() -> gm::CResultSelWin* { return new ScriptedSelWin(); };
}
