/*
 * Asks the quit question in a blocking yes/no box and maps the answer to the header's two codes.
 * The language number picks a row of the text table, which supplies question and button labels
 * together, while the caption is the same for every language. The window's full-screen state is
 * read once, before hiding, and decides both the hide and the later show.
 */
#include "framework/kyQuitPrompt.h"

#include "framework/kyUserConfig.h"

namespace {

struct PromptTexts {
  const char* text;
  const char* yes;
  const char* no;
};

// One row per language number of the configuration, in that order.
const PromptTexts kTexts[kKyLanguageCount] = {
    {"Are you sure you want to quit ZEPHO THE PANTRIX 4 Kaveth II?\nYour progress will not be saved!",
     "&Yes", "&No"},
    {"Sind Sie sicher, dass Sie ZEPHO THE PANTRIX 4 Kaveth II beenden wollen?\n"
     "Ihr Fortschritt wird nicht gespeichert.",
     "&Ja", "&Nein"},
    {"¿Seguro que quieres salir de ZEPHO THE PANTRIX 4 Kaveth II?\nTu progreso no será guardado.",
     "&Sí", "&No"},
    {"Êtes-vous sûr de vouloir quitter ZEPHO THE PANTRIX 4 Kaveth II ?\n"
     "Votre progression ne sera pas sauvegardée !",
     "&Oui", "&Non"},
    {"Sei sicuro di voler uscire da ZEPHO THE PANTRIX 4 Kaveth II?\nI tuoi progressi non saranno salvati!",
     "&Sì", "&No"},
    {"ZEPHO THE PANTRIX 4 Kaveth IIを終了してもよろしいです"
     "か？\n進行状況は保存されません！",
     "はい(&Y)", "いいえ(&N)"},
};

const char kCaption[] = "ZEPHO THE PANTRIX 4 Kaveth II";

}  // namespace

int kyQuitPrompt(PlWindowHandle window) {
  plCursorShow(true);
  int lang = kyUserLanguage();
  // The number indexes kTexts directly, so one outside 0 to kKyLanguageCount - 1 falls back to row
  // 0, English.
  if (lang < 0 || lang >= kKyLanguageCount) lang = 0;
  const bool hidden = plWindowIsFullScreen(window);
  if (hidden) plWindowShow(window, PlShow::Hide);
  PlMessageBoxDesc box;
  box.owner = window;
  box.text = kTexts[lang].text;
  box.caption = kCaption;
  box.yesLabel = kTexts[lang].yes;
  box.noLabel = kTexts[lang].no;
  box.defaultNo = true;
  PlAnswer answer = plMessageBoxYesNo(box);
  if (hidden) plWindowShow(window, PlShow::NoActivate);
  // Anything other than Yes counts as No.
  return answer == PlAnswer::Yes ? kKyAnswerYes : kKyAnswerNo;
}
