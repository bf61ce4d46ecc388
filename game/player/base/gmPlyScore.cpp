/*
 * Keeps the ring, life and score counts in the shared main state and the player's own score. Ring
 * gains pass through one clamped counter, and the counts before and after decide the extra lives;
 * enemy defeats take their points from a chain.
 */
#include "game/player/base/gmPlyScore.h"

#include <algorithm>

#include "game/manager/base/gmMain.h"
#include "game/manager/play/gmRing.h"
#include "game/manager/screens/gmScorePopup.h"
#include "game/manager/play/gmSound.h"
#include "game/manager/base/gmGameGlobals.h"

namespace {

constexpr float kScorePopupScale[5] = {1.0f, 1.0f, 1.2f, 1.5f, 2.0f};
constexpr int32_t kScorePopupKind[5] = {0, 0, 1, 2, 3};
constexpr int32_t kScoreMaxRings = 999;
constexpr int32_t kScoreMaxTotal = 9999;
constexpr int32_t kScoreMaxLives = 999;
constexpr int32_t kScoreLastLifeHundred = 900;

void plyScoreCountRings(int32_t n) {
  GM_MAIN_STATE& m = gmMainState;
  m.rings = int16_t(std::clamp(int32_t(m.rings) + n, 0, kScoreMaxRings));
  m.ringTotal = uint16_t(std::clamp(int32_t(m.ringTotal) + n, 0, kScoreMaxTotal));
}

void plyScoreExtraLife() {
  gmPlyAddLife();
  gmSoundPlayOneUp();
}

}  // namespace

void gmPlyAddRings(int32_t n) {
  GM_MAIN_STATE& m = gmMainState;
  const int32_t before = m.rings;
  plyScoreCountRings(n);
  // Read back because of the clamp: 990 rings plus 20 leave 999, not 1010.
  const int32_t after = m.rings;
  gmRingCollectCue();
  if (gmPlayMode == 1) return;
  if (gmGameFlags & kGmGfSpecial) {
    if (before < 50 && after >= 50) plyScoreExtraLife();
    return;
  }
  // Every hundred crossed counts, so a big pick-up can give several lives.
  for (int32_t h = m.nextLifeRings; h <= kScoreLastLifeHundred; h += 100) {
    if (before >= h || h > after) continue;
    plyScoreExtraLife();
    // Going from 95 to 210 with the mark at 100 gives two lives and leaves it at 300. The mark
    // stays up when rings are lost, so a hundred already paid brings no second life.
    m.nextLifeRings = uint16_t(m.nextLifeRings + 100);
  }
}

void gmPlyDropRing() { plyScoreCountRings(-1); }

void gmPlyAddLife() {
  if (gmPlayMode == 1 && (gmStageNo < 18 || gmStageNo > 24)) return;
  gmMainState.lives = std::clamp(gmMainState.lives + 1, 0, kScoreMaxLives);
}

void gmPlyAddScore(int32_t points, GM_PLY_WORK* p, float x, float y) {
  if (!p) return;
  p->score += points;
  gmScorePopupCreate(points, x, y, 1.0f, 0);
}

void gmPlyEnemyScore(GM_OBJ_WORK* player, float x, float y) {
  if (!player) return;
  GM_PLY_WORK* w = gmPlyWork(player);
  int32_t step = 0;
  if (w->slot <= 1) {
    int32_t* chain = gmMainState.defeatChain;
    int32_t& own = chain[w->slot];
    // In the air the chain goes on from the longer of the two players' chains: 2 and 0 make 3,
    // which is step 2 and 400 points. The rival has no entry and stays at step 0.
    own = gmPlyOnGround(w) ? 0 : std::min(std::max(chain[0], chain[1]) + 1, 9999);
    step = std::clamp(own - 1, 0, 4);
  }
  int32_t points = 100 << step;
  if (w->status & kGmPlyStSuper) points *= 4;
  w->score += points;
  gmScorePopupCreate(points, x, y, kScorePopupScale[step], kScorePopupKind[step]);
}
