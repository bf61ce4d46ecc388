/*
 * Forwards each call to the embedded framework section, which lives exactly as long as the object.
 */
#include "shell/aoCriticalSection.h"

aoCriticalSection::aoCriticalSection() { kyCsInit(&cs_); }

aoCriticalSection::~aoCriticalSection() { kyCsDelete(&cs_); }

void aoCriticalSection::Enter() { kyCsEnter(&cs_); }

bool aoCriticalSection::TryEnter() { return kyCsTryEnter(&cs_) != 0; }

void aoCriticalSection::Leave() { kyCsLeave(&cs_); }
