// Reads a window's picture back from the X server the program draws on
// (DISPLAY): the viewable top-level window of the given size, as RGB bytes
// row by row. Kept apart from the tests so that Xlib's names meet no other
// header.
#pragma once
#include <cstdint>
#include <vector>

// False when there is no such window or no X library.
bool windowPictureRead(int width, int height, std::vector<uint8_t>* rgb);
// Whether the test program was built with the X library.
bool windowPictureSupported();
// Where the viewable top-level window of the given size lies on the root
// window; false when there is none.
bool windowPicturePlace(int width, int height, int* x, int* y);
