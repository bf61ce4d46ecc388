// A private X server with the SDL window system on it, for the OpenGL picture
// tests: started once per test suite, stopped at its end. Nothing is started
// where Xvfb is not installed; tests then skip. Under the address sanitizer
// these tests run with the leak check off and the fast unwinder (the test
// registration sets both): Mesa's JIT rasteriser allocates from generated
// code that no suppression can name, and deadlocks with the slow unwinder.
#pragma once
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/plDevice.h"
#include "platform/plDeviceGl.h"
#include "platform/plWindow.h"
#include "tests/support/harness/xvfbServer.h"

class GlTestDisplay {
 public:
  void start() {
    if (XvfbServer::program().empty()) return;
    server_ = std::make_unique<XvfbServer>();
    if (!server_->start()) {
      server_.reset();
      return;
    }
    setenv("DISPLAY", server_->display().c_str(), 1);
    unsetenv("WAYLAND_DISPLAY");
    windowSystem_ = plWindowSystemInit(PlWindowBackend::Sdl);
  }
  void stop() {
    if (windowSystem_) plWindowSystemTerm();
    windowSystem_ = false;
    server_.reset();
  }
  // True when SDL windows can be made on the private server.
  bool up() const { return windowSystem_; }

 private:
  std::unique_ptr<XvfbServer> server_;
  bool windowSystem_ = false;
};

// A plain window on the display (0 when none can be made).
inline PlWindowHandle glTestWindow(const char* title, int32_t width, int32_t height) {
  PlWindowDesc desc;
  desc.title = title;
  desc.width = width;
  desc.height = height;
  desc.proc = [](PlWindowHandle w, const PlMessage& m) { return plWindowDefaultProc(w, m); };
  return plWindowCreate(desc);
}

// Windowed back buffer of the given size with a 24/8 depth-stencil buffer, on
// `window` (0: a headless device).
inline PlPresentParams glTestPresentParams(PlWindowHandle window, int32_t width, int32_t height) {
  PlPresentParams p{};
  p.backBufferWidth = static_cast<uint32_t>(width);
  p.backBufferHeight = static_cast<uint32_t>(height);
  p.windowed = true;
  p.enableAutoDepthStencil = true;
  p.autoDepthStencilFormat = PL_FMT_D24S8;
  p.window = reinterpret_cast<void*>(static_cast<uintptr_t>(window));
  return p;
}

// The back buffer's pixels and size as the device reads them back; false when
// it cannot be read.
inline bool glReadBackBuffer(PlDevice* device, std::vector<uint32_t>* pixels, uint32_t* width, uint32_t* height) {
  PlSurface* bb = nullptr;
  plDeviceGetBackBuffer(device, &bb);
  const bool read = bb && plDeviceGlReadPixels(device, bb, pixels, width, height);
  if (bb) plRelease(bb);
  return read;
}
