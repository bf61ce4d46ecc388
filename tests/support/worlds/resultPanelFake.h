// Choice panels for the result screen's tests: a continue prompt (or vote)
// and a retry menu whose answers a test sets. They are released until
// started, ready and done once started (unless the test holds them), and
// log their calls.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "game/manager/screens/gmResultPanel.h"

namespace uitest {

struct ResultPanelAnswers {
  bool confirmed = false;
  bool settled = true;
  bool retry = false;
  bool sessionLost = false;
  bool holdDone = false;  // IsDone stays false while set
  std::vector<std::string> log;
};

// What the panels answer; tests set it (shared by all fakes).
inline ResultPanelAnswers& resultPanelAnswers() {
  static ResultPanelAnswers a;
  return a;
}

template <class Base>
class ResultPanelFake : public Base {
 public:
  explicit ResultPanelFake(std::string name) : name_(std::move(name)) {}
  void Release() override {
    if (held_) resultPanelAnswers().log.push_back(name_ + " release");
    held_ = false;
  }
  bool IsReady() const override { return held_; }
  bool IsReleased() const override { return !held_; }
  void Update() override {}
  void Draw() override {}
  void Start(const gm::clear_demo::CPanelMedia&) override {
    resultPanelAnswers().log.push_back(name_ + " start");
    held_ = true;
  }
  bool IsDone() const override { return !held_ || !resultPanelAnswers().holdDone; }

 protected:
  std::string name_;
  bool held_ = false;
};

class ChoicePanelFake final : public ResultPanelFake<gm::clear_demo::CChoicePanel> {
 public:
  using ResultPanelFake::ResultPanelFake;
  void Abort() override { Release(); }
  void EndWait() override { resultPanelAnswers().log.push_back(name_ + " end wait"); }
  bool Confirmed() const override { return resultPanelAnswers().confirmed; }
  bool Settled() const override { return !held_ || resultPanelAnswers().settled; }
  bool SessionLost() const override { return resultPanelAnswers().sessionLost; }
};

class RetryPanelFake final : public ResultPanelFake<gm::clear_demo::CRetryChoicePanel> {
 public:
  using ResultPanelFake::ResultPanelFake;
  bool Retry() const override { return resultPanelAnswers().retry; }
  bool SessionLost() const override { return resultPanelAnswers().sessionLost; }
};

// The real panels' makers, as the program starts with them (taken on the
// first call, which comes before any test puts its own in).
inline const GM_RESULT_PANEL_MAKERS& resultPanelRealMakers() {
  static const GM_RESULT_PANEL_MAKERS real = gmResultPanelMakers;
  return real;
}
inline void resultPanelRealInstall() { gmResultPanelMakers = resultPanelRealMakers(); }

// Installs the four fakes as the panels' makers (and resets the answers).
inline void resultPanelFakesInstall() {
  resultPanelRealMakers();
  resultPanelAnswers() = ResultPanelAnswers{};
  gmResultPanelMakers.prompt = []() -> std::unique_ptr<gm::clear_demo::CChoicePanel> {
    return std::make_unique<ChoicePanelFake>("prompt");
  };
  gmResultPanelMakers.vote = []() -> std::unique_ptr<gm::clear_demo::CChoicePanel> {
    return std::make_unique<ChoicePanelFake>("vote");
  };
  gmResultPanelMakers.retry = []() -> std::unique_ptr<gm::clear_demo::CRetryChoicePanel> {
    return std::make_unique<RetryPanelFake>("retry");
  };
  gmResultPanelMakers.netRetry = []() -> std::unique_ptr<gm::clear_demo::CRetryChoicePanel> {
    return std::make_unique<RetryPanelFake>("netRetry");
  };
}

}  // namespace uitest
