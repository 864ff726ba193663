#pragma once

#include <QDateTime>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <optional>

namespace zuvo {

// The small decisions of the viewer's file actions, kept pure for tests.

// `typed` with each of \ / : * ? " < > | replaced by "_".
QString sanitizeFileStem(const QString &typed);

// Where a rename to `typed` puts the file at `oldPath`: the same folder, the
// sanitised text, then ".pdf" (always added, even after a typed ".pdf").
QString renameTarget(const QString &oldPath, const QString &typed);

// `oldPath`'s file name inside `folder`.
QString moveTarget(const QString &oldPath, const QString &folder);

// Words are maximal runs of non-space characters; characters are the
// non-space UTF-16 units. Every Unicode space counts as a space.
struct TextCount {
    qint64 words = 0;
    qint64 characters = 0;
    TextCount &operator+=(const TextCount &o)
    {
        words += o.words;
        characters += o.characters;
        return *this;
    }
    bool operator==(const TextCount &) const = default;
};
TextCount countText(const QString &text);

// "210 × 297 mm" for a page of 595.28 x 841.89 points, halves away from zero.
QString pageSizeText(const QSizeF &points);

// "2025-03-07 09:05"; "" for an invalid time.
QString modifiedText(const QDateTime &time);

// The whole number typed into the go-to-page box, or none.
std::optional<int> parsePageNumber(const QString &text);

// The File menu's commands that the document offers, in menu order; rename,
// move and delete only for a document with a path.
QStringList fileMenuActions(bool hasPath);

// Where the share menu stands in a window `width` logical pixels wide.
QRectF shareAnchor(qreal width);

} // namespace zuvo
