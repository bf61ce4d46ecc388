// The question asked before the game window closes.
#pragma once
#include "platform/plWindow.h"

constexpr int kKyAnswerYes = 6;
constexpr int kKyAnswerNo = 7;

// Shows the cursor and asks, in the configured language (kyUserLanguage),
// whether to quit, with Yes and No buttons and No as the default. A window in
// full screen is hidden while the box is up and shown again afterwards
// without taking the focus. Returns kKyAnswerYes or kKyAnswerNo.
int kyQuitPrompt(PlWindowHandle window);
