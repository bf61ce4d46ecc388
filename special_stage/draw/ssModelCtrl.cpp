/*
 * Polls a model controller's outstanding render request, clearing its id once done, and advances
 * its motion frame by frame.
 */
#include "special_stage/draw/ssModelCtrl.h"

#include "framework/kyRenderRequest.h"

int ssCtrlSettled(AO_MODEL_CTRL* c) {
  if (!c->record || c->request == -1) return 1;
  if (!kyRenderRequestDone(c->request)) return 0;
  c->request = -1;
  return 1;
}

void ssCtrlStep(AO_MODEL_CTRL* c) {
  if (!c->player) return;
  aoModelCtrlSetFrame(c, c->current.frame + 1.0f);
  aoModelCtrlStep(c);
}
