// SPDX-License-Identifier: Apache-2.0

#include "text_line_height.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

// Holds a document's blocks at one fixed line height by running reapply() when the document, the
// pixel value or the contents change. reapply() decides whether to act, and apply() formats just
// the blocks that differ.
TextLineHeight::TextLineHeight(QObject *parent) : QObject(parent) {}

void TextLineHeight::setDocument(QQuickTextDocument *d) {
    if (d == m_quickDocument)
        return;
    // The former document may live on, and its edits would otherwise still call reapply().
    disconnect(m_connection);
    m_quickDocument = d;
    m_document = d ? d->textDocument() : nullptr;
    if (m_document)
        m_connection = connect(m_document, &QTextDocument::contentsChanged, this, &TextLineHeight::reapply);
    emit changed();
    reapply();
}

void TextLineHeight::setPixels(qreal p) {
    if (p == m_pixels)
        return;
    m_pixels = p;
    emit changed();
    reapply();
}

void TextLineHeight::reapply() {
    // Written as a negation so that NaN is turned away along with zero and negative heights.
    if (m_applying || !m_document || !(m_pixels > 0))
        return;
    // Setting formats makes the document emit contentsChanged, which leads straight back here.
    m_applying = true;
    apply(m_document, m_pixels);
    m_applying = false;
}

void TextLineHeight::apply(QTextDocument *document, qreal pixels) {
    const auto lacking = [pixels](const QTextBlock &b) {
        const QTextBlockFormat f = b.blockFormat();
        return f.lineHeightType() != QTextBlockFormat::FixedHeight || f.lineHeight() != pixels;
    };
    bool any = false;
    for (QTextBlock b = document->begin(); b.isValid() && !any; b = b.next())
        any = lacking(b);
    if (!any)
        return;
    // A format set on text that has no history yet is not something the user
    // could undo: keep it out of the field's undo steps.
    const bool fresh = document->availableUndoSteps() == 0;
    QTextCursor cursor(document);
    // Groups the changes to all blocks into a single undo step.
    cursor.beginEditBlock();
    for (QTextBlock b = document->begin(); b.isValid(); b = b.next()) {
        if (!lacking(b))
            continue;
        QTextBlockFormat f = b.blockFormat();
        f.setLineHeight(pixels, QTextBlockFormat::FixedHeight);
        QTextCursor(b).setBlockFormat(f);
    }
    cursor.endEditBlock();
    // Relies on the count taken before the edit, which itself adds a step.
    if (fresh)
        document->clearUndoRedoStacks();
}
