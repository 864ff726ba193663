#pragma once

#include <QDateTime>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace zuvo {

// The facts of the document shown, for the File menu's properties pane.
// Optional facts are empty texts (or -1) when absent.
class DocumentInfo {
    Q_GADGET
    QML_VALUE_TYPE(documentInfo)
    QML_UNCREATABLE("built by the viewer")
    Q_PROPERTY(QString name MEMBER name CONSTANT)
    Q_PROPERTY(QString path MEMBER path CONSTANT)
    Q_PROPERTY(bool hasPath MEMBER hasPath CONSTANT)
    Q_PROPERTY(qint64 fileSize MEMBER fileSize CONSTANT)
    Q_PROPERTY(QString fileSizeText MEMBER fileSizeText CONSTANT)
    Q_PROPERTY(QDateTime modified MEMBER modified CONSTANT)
    Q_PROPERTY(QString modifiedText MEMBER modifiedText CONSTANT)
    Q_PROPERTY(int pageCount MEMBER pageCount CONSTANT)
    Q_PROPERTY(QString pageSize MEMBER pageSize CONSTANT)
public:
    QString name;
    QString path;
    bool hasPath = false;
    qint64 fileSize = -1;
    QString fileSizeText;
    QDateTime modified;
    QString modifiedText;
    int pageCount = 0;
    QString pageSize;

    bool operator==(const DocumentInfo &) const = default;
};

} // namespace zuvo

Q_DECLARE_METATYPE(zuvo::DocumentInfo)
