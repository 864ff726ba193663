#pragma once

#include "viewerargs.h"

#include <QList>
#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace zuvo {

// A document's identity: its path character for character, or for an
// in-memory document "mem:" + name + ":" + byte length.
inline QString viewerKey(const ViewerArgs &args) { return args.key(); }

// The documents open in the viewer, in the order they were first added, no
// two with the same key. Only the viewer adds; tabs, the shell's strip and
// the file actions remove. Never stored. Interface thread.
class OpenDocumentsNotifier : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("from AppState")
    Q_PROPERTY(QVariantList documents READ documentsForQml NOTIFY changed)
    Q_PROPERTY(int count READ count NOTIFY changed)
public:
    using QObject::QObject;

    const QList<ViewerArgs> &documents() const { return m_documents; }
    int count() const { return int(m_documents.size()); }

    // Appends `args` unless a document with its key is open; that one keeps
    // its place and its own fields.
    Q_INVOKABLE void add(const zuvo::ViewerArgs &args);
    // Drops the document with the key of `args`, if open.
    Q_INVOKABLE void remove(const zuvo::ViewerArgs &args);

signals:
    void changed();

private:
    QVariantList documentsForQml() const;
    QList<ViewerArgs> m_documents;
};

} // namespace zuvo
