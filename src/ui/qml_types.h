// SPDX-License-Identifier: Apache-2.0

#pragma once

#include "core/account/login_controller.h"
#include "core/app_state.h"
#include "core/editor/editor_controller.h"
#include "core/editor/link_labels_model.h"
#include "core/editor/map_canvas.h"
#include "core/editor/visible_nodes_model.h"
#include "core/home/home_controller.h"

#include <QObject>
#include <QtQml/qqml.h>

// Registers the core's types with QML through small wrapper structs, each tying a foreign type to
// its QML name. AppState is a singleton handed out from a static pointer, which has to be set
// before QML first asks for it. Models and services that belong to another object are uncreatable
// and reached through its properties, while the controllers can be created in QML. The canvas's
// constants come through a QObject singleton of their own.
class QQmlEngine;
class QJSEngine;

// Makes the core's types known to QML without the core depending on it.

// The single application state, given to every screen.
struct AppStateForeign {
    // Gives the struct the static meta-object that the registration macros below attach to,
    // without making it a QObject.
    Q_GADGET
    QML_FOREIGN(AppState)
    QML_NAMED_ELEMENT(AppState)
    QML_SINGLETON

public:
    // Set once at start-up (or by a test) before any QML is loaded.
    static inline AppState *instance = nullptr;
    // The engine calls this when it first needs the singleton, in place of constructing an
    // AppState, so all engines share one object.
    static AppState *create(QQmlEngine *, QJSEngine *engine);
};

// QML can still use the type's name, for a property's type for instance; the text is the error
// shown when it tries to create one.
struct MapListModelForeign {
    Q_GADGET
    QML_FOREIGN(MapListModel)
    QML_NAMED_ELEMENT(MapListModel)
    QML_UNCREATABLE("Reached through HomeController.maps")
};

struct TemplateListModelForeign {
    Q_GADGET
    QML_FOREIGN(TemplateListModel)
    QML_NAMED_ELEMENT(TemplateListModel)
    QML_UNCREATABLE("Reached through HomeController.builtInTemplates and .userTemplates")
};

struct AuthServiceForeign {
    Q_GADGET
    QML_FOREIGN(AuthService)
    QML_NAMED_ELEMENT(AuthService)
    QML_UNCREATABLE("Reached through AppState.auth")
};

struct SyncServiceForeign {
    Q_GADGET
    QML_FOREIGN(SyncService)
    QML_NAMED_ELEMENT(SyncService)
    QML_UNCREATABLE("Reached through AppState.sync")
};

// Without QML_UNCREATABLE, QML may declare this type as an element, which requires a default
// constructor.
struct LoginControllerForeign {
    Q_GADGET
    QML_FOREIGN(LoginController)
    QML_NAMED_ELEMENT(LoginController)
};

struct HomeControllerForeign {
    Q_GADGET
    QML_FOREIGN(HomeController)
    QML_NAMED_ELEMENT(HomeController)
};

struct EditorControllerForeign {
    Q_GADGET
    QML_FOREIGN(EditorController)
    QML_NAMED_ELEMENT(EditorController)
};

struct NodeListModelForeign {
    Q_GADGET
    QML_FOREIGN(NodeListModel)
    QML_NAMED_ELEMENT(NodeListModel)
    QML_UNCREATABLE("Reached through EditorController.nodes")
};

struct VisibleNodesModelForeign {
    Q_GADGET
    QML_FOREIGN(VisibleNodesModel)
    QML_NAMED_ELEMENT(VisibleNodesModel)
};

struct LinkLabelsModelForeign {
    Q_GADGET
    QML_FOREIGN(LinkLabelsModel)
    QML_NAMED_ELEMENT(LinkLabelsModel)
};

// The canvas's size and centre for QML: MapCanvas.size, MapCanvas.centre.
class MapCanvasSingleton : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(MapCanvas)
    QML_SINGLETON
    Q_PROPERTY(double size READ size CONSTANT)
    Q_PROPERTY(double centre READ centre CONSTANT)

public:
    using QObject::QObject;
    // Forwards a compile-time constant, which is why the property is CONSTANT and needs no change
    // signal.
    double size() const { return MapCanvas::kSize; }
    double centre() const { return MapCanvas::kCentre; }
};
