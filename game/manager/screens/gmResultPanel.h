// What the act-clear result screen needs of its choice panels, and the two
// calls that the screen and the choice panels share.
//
// The screen (title, tally, its state sequence) and the panels that ask the
// players what comes next (continue prompt, online vote, retry menus) are
// built apart: the screen holds the choice panels through the interfaces
// below and gets them from the makers table, which the panels' own file
// fills. A null maker gives no panel, so the screen runs without them.
#pragma once
#include <cstdint>
#include <memory>

#include "ui/dmPart.h"

namespace er::script {
class CTexListObject;
}

namespace gm {
class CDemoFileSet;
}

namespace gm::clear_demo {

// What a panel is built from when it starts: the screen's file set and its
// four texture lists (common result, language result, common multiplayer,
// language multiplayer).
struct CPanelMedia {
  const CDemoFileSet* files = nullptr;
  const er::script::CTexListObject* texLists = nullptr;  // four in a row
};

// A panel of the screen: five parts (Release, IsReady, IsReleased, Update,
// Draw), Start and IsDone.
class CPanel : public CPart5 {
 public:
  virtual void Start(const CPanelMedia& media) = 0;
  virtual bool IsDone() const = 0;
};

// The continue prompt and the online vote.
class CChoicePanel : public CPanel {
 public:
  // Release at once, whatever was answered.
  virtual void Abort() = 0;
  // End the wait without an answer (an unanswered prompt ends unconfirmed).
  virtual void EndWait() = 0;
  // The choice: confirmed (prompt) or continue (vote).
  virtual bool Confirmed() const = 0;
  // Released or idle; always true for the prompt.
  virtual bool Settled() const = 0;
  virtual bool SessionLost() const = 0;
};

// The retry menu and the online retry panel. Release is the frame's.
class CRetryChoicePanel : public CPanel {
 public:
  virtual bool Retry() const = 0;
  virtual bool SessionLost() const = 0;
};

}  // namespace gm::clear_demo

// The choice panels' makers; the screen keeps what they return for its life.
struct GM_RESULT_PANEL_MAKERS {
  std::unique_ptr<gm::clear_demo::CChoicePanel> (*prompt)();
  std::unique_ptr<gm::clear_demo::CChoicePanel> (*vote)();
  std::unique_ptr<gm::clear_demo::CRetryChoicePanel> (*retry)();
  std::unique_ptr<gm::clear_demo::CRetryChoicePanel> (*netRetry)();
};
// Tests may put their own makers in; the panels' file gives the defaults.
extern GM_RESULT_PANEL_MAKERS gmResultPanelMakers;

// Freezes the stage under a result screen (keep-display: the HUD and the
// kind-6 objects stay; keep-players: players 0 and 1 stay drawn).
void gmResultFreezeStage(bool keepDisplay, bool keepPlayers);
