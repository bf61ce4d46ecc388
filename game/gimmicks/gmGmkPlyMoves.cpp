/*
 * Keeps the one table of player moves in force, which starts as the defaults and is replaced as a
 * whole.
 */
#include "game/gimmicks/gmGmkPlyMoves.h"

#include "game/player/gmPlyForms.h"
#include "game/player/gmPlyReact.h"
#include "game/player/gmPlyReactSpring.h"
#include "game/player/gmPlyScripted.h"

namespace {

GM_GMK_PLY_MOVES gGmkPlyMoves = gmGmkPlyMovesDefaults();

template <class F>
void gmkMovesTake(F& slot, F fallback) {
  if (!slot) slot = fallback;
}

}  // namespace

GM_GMK_PLY_MOVES gmGmkPlyMovesDefaults() {
  // Slots start null, so a new one needs a line here and another in gmGmkPlyMovesSet.
  GM_GMK_PLY_MOVES m{};
  m.launch = gmPlyLaunch;
  m.hopLaunch = gmPlyLaneSpring;
  m.dashPanelBoost = gmPlyDashPanel;
  m.capsuleClear = gmPlyWalkToPoint;
  m.revertForm = gmPlyRevertForm;
  return m;
}

const GM_GMK_PLY_MOVES& gmGmkPlyMoves() { return gGmkPlyMoves; }

// Null slots go back to the defaults, not to the entries in force before, so an empty table undoes
// every replacement. References from gmGmkPlyMoves() see the change.
void gmGmkPlyMovesSet(const GM_GMK_PLY_MOVES& moves) {
  const GM_GMK_PLY_MOVES d = gmGmkPlyMovesDefaults();
  GM_GMK_PLY_MOVES m = moves;
  gmkMovesTake(m.launch, d.launch);
  gmkMovesTake(m.hopLaunch, d.hopLaunch);
  gmkMovesTake(m.dashPanelBoost, d.dashPanelBoost);
  gmkMovesTake(m.capsuleClear, d.capsuleClear);
  gmkMovesTake(m.revertForm, d.revertForm);
  gGmkPlyMoves = m;
}
