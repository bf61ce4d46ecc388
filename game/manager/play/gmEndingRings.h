// The ring count the ending run's goal test took (script/erEndingCtrl.h),
// which becomes the result ring count once the ending's flight lands (the
// players read it). 0 until an ending writes it.
#pragma once
#include <cstdint>

extern int32_t gmEndingKeptRings;
