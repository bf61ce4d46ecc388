/*
 * Finds a window by its size among the root's direct children, then reports its place or copies
 * its pixels. Both public calls open their own display connection, use the shared search and close
 * the connection again, so no X state outlives a call. Without X11 the stubs report failure, and
 * the read still empties its output.
 */
#include "tests/app/gsWindowPicture.h"

#if KY_TEST_HAVE_X11
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <bit>

namespace {

// The viewable top-level window of the given size (0 when none), and where
// it lies.
Window windowFind(Display* d, int width, int height, int* x = nullptr, int* y = nullptr) {
  Window root = DefaultRootWindow(d), parent = 0, found = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (XQueryTree(d, root, &root, &parent, &children, &count)) {
    for (unsigned int i = 0; i < count; ++i) {
      XWindowAttributes a;
      if (XGetWindowAttributes(d, children[i], &a) && a.map_state == IsViewable && a.width == width &&
          a.height == height) {
        // The loop goes on after a match: XQueryTree lists children bottom to top, so the topmost
        // of several equal-sized windows wins.
        found = children[i];
        // The attributes give the border's outer corner; adding its width gives the corner of the
        // drawn area.
        if (x) *x = a.x + a.border_width;
        if (y) *y = a.y + a.border_width;
      }
    }
    if (children) XFree(children);
  }
  return found;
}

}  // namespace

bool windowPicturePlace(int width, int height, int* x, int* y) {
  Display* d = XOpenDisplay(nullptr);
  if (!d) return false;
  const bool found = windowFind(d, width, height, x, y) != 0;
  XCloseDisplay(d);
  return found;
}

bool windowPictureRead(int width, int height, std::vector<uint8_t>* rgb) {
  // Emptied before anything can fail, since the result is judged by whether bytes were added.
  rgb->clear();
  Display* d = XOpenDisplay(nullptr);
  if (!d) return false;
  const Window found = windowFind(d, width, height);
  XImage* image = found ? XGetImage(d, found, 0, 0, unsigned(width), unsigned(height), AllPlanes, ZPixmap) : nullptr;
  if (image) {
    const unsigned long masks[3] = {image->red_mask, image->green_mask, image->blue_mask};
    rgb->reserve(size_t(width) * size_t(height) * 3);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const unsigned long p = XGetPixel(image, x, y);
        // Shifts each channel down to bit 0: with mask 0xFF00, pixel 0x336699 gives 0x6600, then
        // 0x66. Narrower channels are not scaled up to 255.
        for (unsigned long m : masks) rgb->push_back(m ? uint8_t((p & m) >> std::countr_zero(m)) : 0);
      }
    }
    XDestroyImage(image);
  }
  XCloseDisplay(d);
  return !rgb->empty();
}
bool windowPictureSupported() { return true; }
#else
bool windowPictureSupported() { return false; }
bool windowPicturePlace(int, int, int*, int*) { return false; }
bool windowPictureRead(int, int, std::vector<uint8_t>* rgb) {
  rgb->clear();
  return false;
}
#endif
