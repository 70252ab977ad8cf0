// SPDX-License-Identifier: Apache-2.0

#include "user_files.h"

#include <QCoreApplication>
#include <QStandardPaths>

namespace UserFiles {

QString dataFolder() { return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation); }

std::unique_ptr<QSettings> settings() {
    // In the program's own folder of the user's configuration, named after
    // the application (corvala.conf).
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("corvala"),
                                       QCoreApplication::applicationName());
}

} // namespace UserFiles
