// SPDX-License-Identifier: Apache-2.0

#pragma once

#include "models/map_ref.h"

#include <QJSValue>
#include <QObject>
#include <QVariantList>
#include <QtQml/qqml.h>
#include <qcoro/qcorotask.h>

class AppState;

// What the gallery and the template picker decide and do, for QML: the grid's
// columns and texts, the template catalogue, and the operations that wait for
// a save or delete before going on. A failure is handed to `failed` with its
// text, for the window's message bar.
class HomeLogic : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit HomeLogic(QObject *parent = nullptr);

    Q_INVOKABLE int columnsFor(double cellWidth) const;
    Q_INVOKABLE int templateColumnsFor(double width) const;
    Q_INVOKABLE QString trashCountText(int count) const;
    Q_INVOKABLE QString emptyTrashBody(int count) const;

    // The built-in templates: name, description, and a freshly built map for
    // the thumbnail.
    Q_INVOKABLE QVariantList builtInTemplates() const;
    // The user's templates: id, name, description (or "N noder"), snapshot.
    Q_INVOKABLE QVariantList userTemplates() const;
    // A new, unsaved map from a built-in template or from a user template.
    Q_INVOKABLE QVariant buildFromTemplate(int index) const;
    Q_INVOKABLE QVariant buildFromUserTemplate(const QString &id) const;

    Q_INVOKABLE QString titleOf(const QVariant &map) const;

    // Where a card's tag chips go: chips of the given widths, in order, on
    // lines `lineWidth` wide, at most `maxLines` of them. At their own widths
    // when they fit; otherwise every chip still shows, the widest narrowed
    // (not below `least`) so that as little of any label as possible is cut.
    struct ChipPlace {
        double x;
        int line;
        double width;
    };
    static QList<ChipPlace> placeChips(const QList<double> &widths, double lineWidth, int maxLines, double spacing,
                                       double least);
    // placeChips for QML: a list of {x, line, width}.
    Q_INVOKABLE QVariantList placeTagChips(const QVariantList &widths, double lineWidth, int maxLines, double spacing,
                                           double least) const;

    // Saves a new map, then calls onSaved(mapRef). Nothing is called on failure.
    Q_INVOKABLE void saveNewMap(const QVariant &map, const QJSValue &onSaved);
    Q_INVOKABLE void sendToTrash(const QString &id);
    Q_INVOKABLE void restoreFromTrash(const QString &id);
    Q_INVOKABLE void deleteForever(const QString &id);
    Q_INVOKABLE void emptyTrash();
    Q_INVOKABLE void deleteTemplate(const QString &id);

signals:
    void failed(const QString &message);

private:
    AppState *state() const;
    void run(QCoro::Task<> task, QJSValue onDone = {}, QVariant result = {});
};
