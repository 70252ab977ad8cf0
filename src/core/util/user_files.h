// SPDX-License-Identifier: Apache-2.0

#pragma once

#include <QSettings>
#include <QString>
#include <memory>

// The two places a user's Corvala files live. Everything that reads or writes
// them asks here, so that a test or a benchmark that moves them (through
// XDG_DATA_HOME, or QSettings::setPath) moves them for the whole program.
namespace UserFiles {

// The per-user data folder: maps, templates, the outbox, the signed-in
// session and the instance lock ($XDG_DATA_HOME/corvala, by default
// ~/.local/share/corvala). Empty where the platform has none.
QString dataFolder();

// The settings file: the window's place, the theme, the backend project, the
// file dialogs' folders ($XDG_CONFIG_HOME/corvala/corvala.conf). Written back
// when the object goes.
std::unique_ptr<QSettings> settings();

} // namespace UserFiles
