#pragma once

#include "features/pdf_tools/dedicatedtoolcontroller.h"

#include <QStringList>

namespace zuvo {

// "/office-to-pdf": a Word, Excel, PowerPoint, text or Markdown file to a
// PDF. Of the dedicated cycle it keeps the open dialog and the drop (with
// its own extensions), the run snapshot and the saving; it takes no
// hand-off and reads nothing of a file before converting it.
class OfficeToPdfController : public DedicatedToolController {
    Q_OBJECT
    QML_ELEMENT
    // The information line under the button, by the chosen file's extension.
    Q_PROPERTY(QString info READ info NOTIFY changed)
public:
    // In this order; compared lower-cased.
    static const QStringList &acceptedExtensions();

    explicit OfficeToPdfController(QObject *parent = nullptr);
    explicit OfficeToPdfController(std::shared_ptr<ToolServices> services, QObject *parent = nullptr);

    QString info() const;
    // The file's size.
    QString fileDetail() const override;

    // The open dialog for one accepted file; nothing while busy.
    Q_INVOKABLE void pickDocument();
    // Takes the first dropped file with an accepted extension (any case);
    // also while busy, when the running conversion keeps its own file.
    Q_INVOKABLE void dropDocuments(const QList<QUrl> &urls);

protected:
    QFuture<LoadProbe> probe(const PdfSource &source) override;
    QFuture<QList<NamedBytes>> operate(const RunInput &input) override;
    QString savedMessage(const AppLocalizations &messages, const QList<NamedBytes> &outputs) const override;
};

} // namespace zuvo
