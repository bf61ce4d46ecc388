// What the result screens' choice panels use of the folders above the game
// manager, as interfaces those folders implement: the character models of
// the retry staging (cut-scene scripting), the in-game stage selection
// window and the net query of the continue vote (online play). The makers
// are slots of GM_GAME_HOOKS; a null maker gives no object and the panels
// carry on without it.
#pragma once
#include <cstdint>
#include <memory>

#include "ui/dmPart.h"

// The settings of the stage selection window (below).
struct GM_SEL_WIN_SETTINGS {
  int32_t slots;             // 36
  const void* layout;        // the window's layout file
  const void* texList;       // its texture list
  const void* langLayout;    // the language layout file
  const void* langTexList;   // its texture list
  uint8_t flag0, flag1;      // 1; set when the play mode is not 1
  uint32_t flagWord;         // bit 4
};

namespace gm {

// A character model over the stage (the retry menu's two figures): built
// from a layout-free model entry and a texture archive, placed, turned and
// shown. Five parts: Release, IsReady, IsReleased, Update, Draw.
class CResultCharacter : public CPart5 {
 public:
  // Starts building the model from the archive member `model` with the
  // textures of the archive `textures` (either may be null: nothing builds,
  // the object stays released).
  virtual void Build(const void* model, const void* textures) = 0;
  virtual void Place(float x, float y, float z, float scale) = 0;
  // A turn of `angle` (0x10000 = a full turn) about the axis (ax, ay, az).
  virtual void ApplyRotation(uint16_t angle, float ax, float ay, float az) = 0;
  // The model's display bits.
  virtual void SetShown(bool shown) = 0;
  virtual void SetRunning(bool running) = 0;
  virtual bool Shown() const = 0;
  virtual bool Running() const = 0;
};

// The stage selection window a player who continues an online session picks
// the next stage in. Open with its settings, then Update every frame until
// it is released; the selection and the cancel word are then final.
class CResultSelWin : public virtual CBase {
 public:
  virtual void Open(const GM_SEL_WIN_SETTINGS& settings) = 0;
  virtual void Update() = 0;
  virtual void Release() = 0;
  virtual bool IsReleased() const = 0;
  // The stage picked (0..24, 36 for none) and the cancel word.
  virtual int32_t Selected() const = 0;
  virtual int32_t Cancelled() const = 0;
  // Adds the window's pictures to the owner's draw list while it is shown.
  virtual void Draw() {}
};

// The net query slots of the continue vote (the session's result exchange).
// Values are the 8-byte wire form {declined, 3 reserved zero bytes, signed
// 32-bit stage}; what arrives from the peer is untrusted.
class CResultNetQuery {
 public:
  virtual ~CResultNetQuery() = default;
  virtual bool SessionLost() = 0;                           // slot 0
  virtual bool IsHost() = 0;                                // slot 1
  virtual void NextStep() = 0;                              // slot 2
  virtual bool PeersAtStep() = 0;                           // slot 3
  virtual bool StartValuesReady() = 0;                      // slot 4
  virtual void ResetResultValues() = 0;                     // slot 5
  virtual void SetGuestValue(const uint8_t value[8]) = 0;   // slot 6 (once)
  virtual bool GuestValuePresent() = 0;                     // slot 7
  virtual const uint8_t* GuestValue() = 0;                  // slot 8 (8 bytes)
  virtual void SetFinalValue(const uint8_t value[8]) = 0;   // slot 9 (once)
  virtual bool FinalExchangeComplete() = 0;                 // slot 10
  virtual const uint8_t* FinalValue() = 0;                  // slot 11 (8 bytes)
  virtual bool AnyDeclined() = 0;                           // slot 12
};

}  // namespace gm
