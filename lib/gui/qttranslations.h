#pragma once

#include <QString>

namespace tk {

// Loads Qt's own Simplified Chinese translations (qtbase_zh_CN) into the
// application, so that what Qt itself shows speaks Chinese beside the
// programs' Chinese windows: the file dialogs ("Look in", "File name",
// "Open", "Cancel"), an edit field's context menu. Loaded whatever the
// user's locale, since the programs speak Chinese to everyone.
//
// Texts the programs set themselves are never looked up in a translation and
// stay exactly as they are. Call once, after the QApplication is made.
//
// folder: where the .qm files are; empty means Qt's translations folder
// (QLibraryInfo::TranslationsPath; Debian ships the file in
// qt6-translations-l10n). Returns false, and changes nothing, when the
// translations cannot be loaded: Qt's dialogs then stay in English.
bool installQtTranslations(const QString &folder = QString());

} // namespace tk
