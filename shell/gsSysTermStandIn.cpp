// STAND-IN for the system teardown (see shell/gsSysTerm.h): replaced by
// system initialisation.
#include "shell/gsSysTerm.h"

#include "platform/plCallLog.h"

void gsSysTerm() {
  plCallLogAdd("gsSysTerm");
}

void gsShaderArchiveFree() {
  plCallLogAdd("gsShaderArchiveFree");
}
