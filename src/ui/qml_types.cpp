// SPDX-License-Identifier: Apache-2.0

#include "qml_types.h"

#include <QJSEngine>

AppState *AppStateForeign::create(QQmlEngine *, QJSEngine *engine) {
    Q_ASSERT(instance);
    // The state outlives every engine; QML must never delete it.
    QJSEngine::setObjectOwnership(instance, QJSEngine::CppOwnership);
    return instance;
}
