// SPDX-License-Identifier: Apache-2.0

#include "screen_reader.h"

// Stays registered with QAccessible for its whole life and passes each activation change on as
// activeChanged().
ScreenReader::ScreenReader(QObject *parent) : QObject(parent) { QAccessible::installActivationObserver(this); }

ScreenReader::~ScreenReader() { QAccessible::removeActivationObserver(this); }

void ScreenReader::accessibilityActiveChanged(bool) { emit activeChanged(); }
