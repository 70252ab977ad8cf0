// SPDX-License-Identifier: Apache-2.0

#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>

class QCoreApplication;

// Which language Corvala speaks, and setting the program up to speak it.
// Swedish is the language the texts are written in; English is a translation.
namespace Language {

// The locale of the first of `uiLanguages` ("en-GB", "sv_SE", "C", as
// QLocale::uiLanguages lists them) that Corvala speaks, with its country
// kept for dates and numbers; Swedish (Sweden) when none is.
QLocale choose(const QStringList &uiLanguages);

// Chooses from the system's languages, installs Corvala's translation and the
// toolkit's own for that language on `app` (in place of those an earlier call
// installed) and makes the locale the default.
// A translation that cannot be loaded leaves its texts Swedish (or the
// toolkit's English). Returns the chosen locale.
QLocale install(QCoreApplication &app);
QLocale install(QCoreApplication &app, const QLocale &locale);

} // namespace Language
