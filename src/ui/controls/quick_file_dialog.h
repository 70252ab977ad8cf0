// SPDX-License-Identifier: Apache-2.0

#pragma once

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QtQml/qqml.h>

#include <QQuickWindow>

// Qt Quick's own file dialog, which FileDialog shows where the platform
// offers none: found among the window's popups once it is open (`dialog`,
// null for the desktop's own), and made to keep the name typed into it.
// Left alone, that dialog puts the name of whatever it selects into its name
// field, so that entering another folder wipes the typed name, and it makes
// the file from the folder and the name as text, so a typed path is lost.
// Here the name stays, and the dialog's file follows what was typed as
// FileDialogMemory::resolve reads it.
class QuickFileDialog : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject *dialog READ dialog NOTIFY dialogChanged)
    // What the name field holds for the file: typed, or the file picked from the list.
    Q_PROPERTY(QString typedName READ typedName WRITE setTypedName NOTIFY typedNameChanged)
    Q_PROPERTY(QString suffix MEMBER m_suffix NOTIFY suffixChanged)

public:
    explicit QuickFileDialog(QObject *parent = nullptr);

    QObject *dialog() const { return m_dialog; }
    QString typedName() const { return m_typed; }
    void setTypedName(const QString &name);

    // Looks for the open dialog in `window`; false when there is none (the
    // desktop's own dialog is showing, or none).
    Q_INVOKABLE bool attach(QWindow *parentWindow);
    Q_INVOKABLE void detach();
    // The dialog's name field (save dialogs only), or null.
    Q_INVOKABLE QObject *nameField() const;
    // The background of the dialog's path bar, or null: the toolkit's plain
    // style paints it white whatever the palette says.
    Q_INVOKABLE QObject *pathBarBackground() const;
    // The box of the dialog's buttons (a DialogButtonBox), or null.
    Q_INVOKABLE QObject *buttonBox() const;

signals:
    // Enter in the name field, which the toolkit's dialog leaves to nobody.
    void nameAccepted();
    void dialogChanged();
    void typedNameChanged();
    void suffixChanged();

private slots:
    void selectionChanged();
    void folderChanged();
    void nameEdited();

private:
    // Points the dialog's file at what the name field should hold.
    void keepName();

    QPointer<QObject> m_dialog;
    QPointer<QObject> m_field;
    QString m_typed;
    QString m_suffix;
    QList<QMetaObject::Connection> m_connections;
    bool m_keeping = false;
    bool m_saving = false;
};
