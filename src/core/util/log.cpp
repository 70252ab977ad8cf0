// SPDX-License-Identifier: Apache-2.0

#include "log.h"

// Info and above by default: debug only when asked for.
Q_LOGGING_CATEGORY(lcFiles, "corvala.files", QtInfoMsg)
Q_LOGGING_CATEGORY(lcSync, "corvala.sync", QtInfoMsg)
Q_LOGGING_CATEGORY(lcExport, "corvala.export", QtInfoMsg)
Q_LOGGING_CATEGORY(lcEditor, "corvala.editor", QtInfoMsg)
