// SPDX-License-Identifier: Apache-2.0

#include "quick_file_dialog.h"

#include "ui/platform/file_dialog_memory.h"

#include <QFileInfo>
#include <QQuickItem>
#include <QQuickWindow>

// Drives the toolkit's file dialog from outside, through class names, properties and signals named
// as text. attach() has to find the open dialog before the rest has anything to act on; its
// connections then bring edits, selections and folder changes into m_typed, and keepName() writes
// that name back to the dialog. detach() drops the connections but leaves m_typed, so a name lasts
// until the next attach().
QuickFileDialog::QuickFileDialog(QObject *parent) : QObject(parent) {}

void QuickFileDialog::setTypedName(const QString &name) {
    if (name == m_typed)
        return;
    m_typed = name;
    emit typedNameChanged();
}

bool QuickFileDialog::attach(QWindow *parentWindow) {
    // Detached first, so that a repeated attach() does not double the connections and a failed
    // search leaves no dialog set.
    detach();
    auto *window = qobject_cast<QQuickWindow *>(parentWindow);
    if (!window || !window->contentItem())
        return false;
    // The overlay is a child of the window's content item; an open popup's
    // item is the overlay's child, and the popup is that item's owner.
    for (QQuickItem *layer : window->contentItem()->childItems()) {
        for (QQuickItem *item : layer->childItems()) {
            QObject *popup = item->parent();
            if (popup && popup->inherits("QQuickFileDialogImpl") && item->isVisible()) {
                m_dialog = popup;
                break;
            }
        }
        if (m_dialog)
            break;
    }
    if (!m_dialog)
        return false;
    m_field = m_dialog->findChild<QObject *>(QStringLiteral("fileNameTextField"));
    // Only a save dialog shows its name field.
    m_saving = m_field && m_field->property("visible").toBool();
    m_connections << connect(m_dialog, SIGNAL(selectedFileChanged(QUrl)), this, SLOT(selectionChanged()));
    m_connections << connect(m_dialog, SIGNAL(currentFolderChanged(QUrl)), this, SLOT(folderChanged()));
    if (m_field)
        m_connections << connect(m_field, SIGNAL(textEdited()), this, SLOT(nameEdited()));
    if (m_saving)
        m_connections << connect(m_field, SIGNAL(accepted()), this, SIGNAL(nameAccepted()));
    emit dialogChanged();
    // A name kept from before is put into the new dialog at once.
    keepName();
    return true;
}

void QuickFileDialog::detach() {
    for (const auto &c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    m_field = nullptr;
    m_saving = false;
    if (m_dialog) {
        m_dialog = nullptr;
        emit dialogChanged();
    }
}

QObject *QuickFileDialog::nameField() const {
    // An open dialog may have the field too, hidden, so m_field alone is not enough to go by.
    return m_saving ? m_field.data() : nullptr;
}

QObject *QuickFileDialog::pathBarBackground() const {
    if (!m_dialog)
        return nullptr;
    for (QQuickItem *item : m_dialog->findChildren<QQuickItem *>())
        if (item->inherits("QQuickFolderBreadcrumbBar"))
            return item->property("background").value<QObject *>();
    return nullptr;
}

QObject *QuickFileDialog::buttonBox() const {
    if (!m_dialog)
        return nullptr;
    for (QQuickItem *item : m_dialog->findChildren<QQuickItem *>())
        if (item->inherits("QQuickDialogButtonBox"))
            return item;
    return nullptr;
}

void QuickFileDialog::nameEdited() { setTypedName(m_field->property("text").toString()); }

void QuickFileDialog::selectionChanged() {
    // Setting selectedFile in keepName() raises the signal that leads here; m_keeping stops that
    // round.
    if (m_keeping || !m_dialog)
        return;
    // A file picked from the list names the file; anything else (a folder,
    // nothing, the dialog's own reading of a typed path) leaves the name.
    const QUrl selected = m_dialog->property("selectedFile").toUrl();
    // isFile() needs the file to exist: picking an existing "a.txt" takes over its name, while a
    // typed name with no file yet goes to keepName().
    if (selected.isLocalFile() && QFileInfo(selected.toLocalFile()).isFile())
        setTypedName(selected.fileName());
    else
        keepName();
}

void QuickFileDialog::folderChanged() { keepName(); }

void QuickFileDialog::keepName() {
    if (!m_dialog || !nameField() || m_typed.trimmed().isEmpty())
        return;
    m_keeping = true;
    const QUrl folder = m_dialog->property("currentFolder").toUrl();
    const QUrl file = FileDialogMemory::resolve(m_typed, folder, m_suffix);
    // The file goes first and the text after it, since a new selection makes the dialog rewrite
    // its name field. Both are written only when they differ.
    if (m_dialog->property("selectedFile").toUrl() != file)
        m_dialog->setProperty("selectedFile", file);
    if (m_field->property("text").toString() != m_typed)
        m_field->setProperty("text", m_typed);
    m_keeping = false;
}
