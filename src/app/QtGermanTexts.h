#pragma once

class QTranslator;

namespace kl {

// Loads Qt's own German texts (standard buttons, the file dialog, its
// questions) into the running application, whatever the locale says: the
// program speaks German throughout. Returns the translator, owned by the
// application, or nullptr when the translation is not installed; Qt's
// texts then stay English.
QTranslator* installQtGermanTexts();

} // namespace kl
