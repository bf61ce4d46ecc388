// The headless backend: windows are records only. Nothing comes from a
// system; every message is injected (plWindowInject), and the message box
// answers with its default button unless a test hook answers.
#include "platform/plWindowLocal.h"

namespace {

class HeadlessBackend final : public PlWindowBackendImpl {
 public:
  PlWindowBackend kind() const override { return PlWindowBackend::Headless; }
  bool create(PlWindowRec&, const PlWindowDesc&) override { return true; }
  void destroy(PlWindowRec&) override {}
  void show(PlWindowRec&, PlShow) override {}
  void acceptFiles(PlWindowRec&, bool) override {}
  void capture(PlWindowRec&, bool) override {}
  void setFullScreen(PlWindowRec&, bool) override {}
  void refreshInfo(PlWindowRec&) override {}
  void poll() override {}
  void cursorShow(bool) override {}
  PlAnswer messageBox(const PlMessageBoxDesc& desc) override {
    return desc.defaultNo ? PlAnswer::No : PlAnswer::Yes;
  }
};

}  // namespace

std::unique_ptr<PlWindowBackendImpl> plWindowHeadlessBackendStart() {
  return std::make_unique<HeadlessBackend>();
}
