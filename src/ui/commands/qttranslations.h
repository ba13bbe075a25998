#pragma once

namespace ruvex {

// Qt's own dialogs (file, print, preview) speak Japanese as the panel does, whatever the locale.
// Loads qtbase_ja from Qt's translations folder once; false when it is not installed.
bool qtTranslationsInstall();

} // namespace ruvex
