// SPDX-License-Identifier: Apache-2.0

#pragma once

#include <QString>

// The reason an operating-system call failed, in the user's words: the
// common ones (full disk, read-only, no permission, name too long, missing
// folder) in Swedish, any other as the system says it.
QString systemErrorText(int error);
