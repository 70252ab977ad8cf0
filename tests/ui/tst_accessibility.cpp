// SPDX-License-Identifier: Apache-2.0

// What a screen reader finds: the accessibility tree of the gallery and the
// editor, read through Qt's accessibility interfaces as an assistive
// technology reads it.
#include "../core/test_support.h"
#include "core/app_services.h"
#include "ui/controls/screen_reader.h"
#include "ui/platform/start_up.h"
#include "ui/qml_types.h"

#include <algorithm>
#include <QAccessible>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlEngineExtensionPlugin>
#include <QQuickWindow>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

Q_IMPORT_QML_PLUGIN(CorvalaPlugin)

namespace {

struct Node {
    QAccessible::Role role;
    QString name;
    QAccessible::State state;
};

// Every shown interface below `iface`, depth first.
void walk(QAccessibleInterface *iface, QList<Node> &out, int depth = 0) {
    if (!iface || depth > 60)
        return;
    const QAccessible::State state = iface->state();
    if (state.invisible)
        return;
    out.append({iface->role(), iface->text(QAccessible::Name), state});
    for (int i = 0; i < iface->childCount(); ++i)
        walk(iface->child(i), out, depth + 1);
}

QList<Node> tree(QQuickWindow *window) {
    QList<Node> out;
    walk(QAccessible::queryAccessibleInterface(window), out);
    return out;
}

const Node *find(const QList<Node> &nodes, QAccessible::Role role, const QString &name) {
    for (const Node &n : nodes)
        if (n.role == role && n.name == name)
            return &n;
    return nullptr;
}

QString describe(const QList<Node> &nodes) {
    QStringList lines;
    for (const Node &n : nodes)
        lines.append(QStringLiteral("%1 \"%2\"%3").arg(int(n.role), 0, 16).arg(n.name, n.state.focusable ? " focusable" : ""));
    return lines.join(u'\n');
}

constexpr char kQml[] = R"(
    import QtQuick
    import QtQuick.Controls
    import Corvala
    ApplicationWindow {
        width: 1100
        height: 760
        visible: true
        property alias stack: stack
        StackView { id: stack; anchors.fill: parent; initialItem: HomeScreen {} }
    }
)";

} // namespace

class TestAccessibility : public QObject {
    Q_OBJECT

    QTemporaryDir m_data;
    QTemporaryDir m_config;
    AppServices m_services;
    AppState *m_state = nullptr;
    QQmlEngine *m_engine = nullptr;
    std::unique_ptr<QQuickWindow> m_window;
    QString m_mapId;

    QObject *stack() const { return m_window->property("stack").value<QObject *>(); }
    QObject *currentScreen() const { return stack()->property("currentItem").value<QObject *>(); }

private slots:
    void initTestCase() {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_config.path());
        // Named, styled and speaking as the program does: the names read
        // here are the ones a screen reader gets.
        StartUp::configure(*QCoreApplication::instance());
        // Qt's accessibility works once an assistive technology asks for it;
        // here the test is that technology.
        QAccessible::setActive(true);
        // The offscreen platform has no bridge to a screen reader, and so
        // never turns accessibility on; what is made only for one is made.
        ScreenReader::assume(true);
        await(AppServices::start(m_services, {.dataDir = m_data.path()}));
        m_state = m_services.state.get();
        AppStateForeign::instance = m_state;

        MapPtr plan = Corvala::empty(QStringLiteral("Resplan"));
        for (const QString &text : {QStringLiteral("Packa"), QStringLiteral("Boka tåg"), QString()})
            plan->nodes.append(MapNode{plan->newNodeId(), text, plan->nodes.size() * 200.0, 0, 140, 64});
        plan->edges.append(MapEdge{plan->nodes[0].id, plan->nodes[1].id});
        plan->edges.append(MapEdge{plan->nodes[1].id, plan->nodes[2].id});
        await(m_state->save(plan));
        m_mapId = plan->id;
        await(m_state->save(Corvala::empty(QStringLiteral("Tom karta"))));

        m_engine = new QQmlEngine(this);
        StartUp::prepareEngine(*m_engine);
        QQmlComponent component(m_engine);
        component.setData(kQml, QUrl());
        m_window.reset(qobject_cast<QQuickWindow *>(component.create()));
        QVERIFY2(m_window, qPrintable(component.errorString()));
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    void cleanupTestCase() {
        m_window.reset();
        AppStateForeign::instance = nullptr;
    }

    // Each card is a button named by its title and counts, reachable by
    // the keyboard; the header's controls are named buttons too.
    void gallery() {
        QTRY_VERIFY(find(tree(m_window.get()), QAccessible::Button, QStringLiteral("Tom karta, 0 noder, 0 länkar")));
        const QList<Node> nodes = tree(m_window.get());
        for (const QString &name : {QStringLiteral("Resplan, 3 noder, 2 länkar"), QStringLiteral("Tom karta, 0 noder, 0 länkar"),
                                    QStringLiteral("Meny"), QStringLiteral("Sök bland kartor"), QStringLiteral("Skapa ny map")}) {
            const Node *n = find(nodes, QAccessible::Button, name);
            QVERIFY2(n, qPrintable(name + u'\n' + describe(nodes)));
            QVERIFY2(n->state.focusable, qPrintable(name));
        }
        // The trash button of each card is named, though the card is the Tab stop.
        QVERIFY(find(nodes, QAccessible::Button, QStringLiteral("Flytta till papperskorg")));
    }

    // No button, on either screen, leaves a screen reader without a name.
    void everyButtonNamed() {
        for (const Node &n : tree(m_window.get()))
            if (n.role == QAccessible::Button || n.role == QAccessible::ListItem)
                QVERIFY2(!n.name.trimmed().isEmpty(), qPrintable(describe(tree(m_window.get()))));
    }

    // The editor: its controls named, its nodes listed by their texts in a
    // list of the map's nodes, the selected one marked.
    void editor() {
        const QVariant map = QVariantMap{{QStringLiteral("id"), m_mapId}};
        QVERIFY(QMetaObject::invokeMethod(currentScreen(), "_open", Q_ARG(QVariant, map)));
        QTRY_VERIFY(find(tree(m_window.get()), QAccessible::List, QStringLiteral("Kartans noder")));
        QObject *editor = currentScreen()->property("editor").value<QObject *>();
        QVERIFY(editor);
        QVERIFY(QMetaObject::invokeMethod(editor, "selectNextNode", Q_ARG(bool, true)));
        // Every node in view, once the view has found its place.
        QTRY_VERIFY(find(tree(m_window.get()), QAccessible::ListItem, QStringLiteral("Boka tåg")));
        const QList<Node> nodes = tree(m_window.get());
        const Node *packa = find(nodes, QAccessible::ListItem, QStringLiteral("Packa"));
        QVERIFY(packa->state.selected);
        QVERIFY(packa->state.focusable);
        const Node *boka = find(nodes, QAccessible::ListItem, QStringLiteral("Boka tåg"));
        QVERIFY2(boka, qPrintable(describe(nodes)));
        QVERIFY(!boka->state.selected);
        QVERIFY(find(nodes, QAccessible::ListItem, QStringLiteral("Tom nod")));
        for (const QString &name : {QStringLiteral("Tillbaka"), QStringLiteral("Mer"),
                                    QStringLiteral("Länka nod"), QStringLiteral("Ta bort nod"),
                                    QStringLiteral("Lägg till nod"), QStringLiteral("Resplan")}) {
            const Node *n = find(nodes, QAccessible::Button, name);
            QVERIFY2(n, qPrintable(name + u'\n' + describe(nodes)));
            QVERIFY2(n->state.focusable, qPrintable(name));
        }
        everyButtonNamed();
    }

    // The editor's "Mer" menu is a popup menu of named menu items, its
    // first focused when opened from the keyboard.
    void editorMenu() {
        QObject *menu = currentScreen()->findChild<QObject *>(QStringLiteral("editorMenu"));
        QVERIFY(menu);
        QVERIFY(QMetaObject::invokeMethod(menu, "openFrom", Q_ARG(QVariant, true)));
        QTRY_VERIFY(menu->property("opened").toBool());
        const QList<Node> nodes = tree(m_window.get());
        QVERIFY2(find(nodes, QAccessible::PopupMenu, QStringLiteral("Mer")), qPrintable(describe(nodes)));
        const QStringList names{QStringLiteral("Hantera taggar"), QStringLiteral("Spara som template"),
                                QStringLiteral("Döp om"), QStringLiteral("Visa hela kartan"),
                                QStringLiteral("Exportera som PNG…"), QStringLiteral("Exportera som SVG…"),
                                QStringLiteral("Exportera som JSON Canvas…")};
        for (const QString &name : names) {
            const Node *n = find(nodes, QAccessible::MenuItem, name);
            QVERIFY2(n, qPrintable(name + u'\n' + describe(nodes)));
            QVERIFY(n->state.focusable);
            QCOMPARE(bool(n->state.focused), name == names.first());
        }
        // The line between them is no item of its own.
        QCOMPARE(std::count_if(nodes.begin(), nodes.end(), [](const Node &n) { return n.role == QAccessible::MenuItem; }),
                 names.size());
        QVERIFY(std::none_of(nodes.begin(), nodes.end(), [](const Node &n) { return n.role == QAccessible::Separator; }));
        QVERIFY(QMetaObject::invokeMethod(menu, "close"));
        QTRY_VERIFY(!menu->property("visible").toBool());
    }
};

QTEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
