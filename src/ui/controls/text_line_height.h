// SPDX-License-Identifier: Apache-2.0

#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickTextDocument>
#include <QtQml/qqml.h>

class QTextDocument;

// Gives every paragraph of a TextEdit's document the same fixed line height,
// so that an edited text lies exactly where the Text showing it laid it out
// (Text.FixedHeight). TextEdit has no line height of its own; new paragraphs
// inherit the format, and text set or pasted later is given it on change.
class TextLineHeight : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickTextDocument *document READ document WRITE setDocument NOTIFY changed)
    Q_PROPERTY(qreal pixels READ pixels WRITE setPixels NOTIFY changed)

public:
    explicit TextLineHeight(QObject *parent = nullptr);

    QQuickTextDocument *document() const { return m_quickDocument; }
    void setDocument(QQuickTextDocument *d);
    qreal pixels() const { return m_pixels; }
    void setPixels(qreal p);

    // Sets the line height on every paragraph that lacks it.
    static void apply(QTextDocument *document, qreal pixels);

signals:
    void changed();

private:
    void reapply();

    QPointer<QQuickTextDocument> m_quickDocument;
    QPointer<QTextDocument> m_document;
    QMetaObject::Connection m_connection;
    qreal m_pixels = 0;
    bool m_applying = false;
};
