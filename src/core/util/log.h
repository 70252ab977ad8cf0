// SPDX-License-Identifier: Apache-2.0

#pragma once

#include <QLoggingCategory>

// Where a failure or a skipped file is written down, so that what the user
// saw at most as a message can be traced later. Debug (off by default) for
// what was expected or already shown, warning for what nobody asked for.
// Turned on with QT_LOGGING_RULES="corvala.*.debug=true". Never tokens, keys
// or e-mailed codes.
Q_DECLARE_LOGGING_CATEGORY(lcFiles)  // corvala.files: map and template files, imports, the outbox
Q_DECLARE_LOGGING_CATEGORY(lcSync)   // corvala.sync: the backend, sign-in and sync
Q_DECLARE_LOGGING_CATEGORY(lcExport) // corvala.export: PNG, SVG and JSON Canvas files written
Q_DECLARE_LOGGING_CATEGORY(lcEditor) // corvala.editor: the editor's saves, pastes and templates
