// SPDX-License-Identifier: Apache-2.0

#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <memory>

class QSettings;

// Which backend project sync talks to, chosen at run time so that an
// installed program can sync without a build of its own: the environment's
// CORVALA_SUPABASE_URL and CORVALA_SUPABASE_KEY when both are set, else what
// the user saved from the sign-in screen, else this build's own (often none).
// The key is the project's public (anon) key, nothing secret.
struct BackendProject {
    enum class Source { Build, Saved, Environment };

    QString url;
    QString key;
    Source source = Source::Build;

    static BackendProject resolve(const QProcessEnvironment &environment, const QSettings &settings);
    // What the sign-in screen's server part keeps; empty texts forget it.
    static void save(QSettings &settings, const QString &url, const QString &key);
};

// The user's settings file in the config folder (~/.config/corvala/corvala.conf).
std::unique_ptr<QSettings> openUserSettings();
