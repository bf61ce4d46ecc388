// The player icon of a name plate (the world map's choice window, the lobby):
// the picture that stands for a player beside the name. Icon pictures come
// from the online service's avatars, which this program does not fetch yet:
// an icon is a five-part object that is ready as soon as it is loaded for a
// player slot and draws nothing while it has no picture.
#pragma once
#include <cstdint>

#include "ui/dmPart.h"

// Stand-in: no icon picture is drawn (the service sends no avatars).
class dmPlayerIcon final : public gm::CPart5 {
 public:
  dmPlayerIcon() = default;
  ~dmPlayerIcon() override = default;

  // Loads the icon of player slot `player` (a pad index 0 to 3); any other
  // slot loads nothing and the icon stays released. True when loaded.
  bool Load(int32_t player);
  // Immediate: nothing is held afterwards.
  void Release() override;
  bool IsReady() const override { return player_ >= 0; }
  bool IsReleased() const override { return player_ < 0; }
  void Update() override {}
  // Nothing to draw without a picture.
  void Draw() override {}

  // The slot loaded, -1 none.
  int32_t Player() const { return player_; }

 private:
  int32_t player_ = -1;
};
