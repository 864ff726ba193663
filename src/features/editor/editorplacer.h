#pragma once

#include "concurrency/workerfuture.h"
#include "features/editor/domain/placement.h"

#include <QByteArray>
#include <QFuture>
#include <QObject>
#include <QPointF>
#include <QString>
#include <QVariantList>

#include <optional>
#include <QtQml/qqmlregistration.h>

namespace zuvo {

class EditorController;
class EditorServices;

// The one-tap placing tools of the editor: Add text, Note, Stamp, Image and
// Sign, with Upload image and Change signature. A tap asks for the content
// (the view shows the dialog, sheet or pad named by a signal and answers
// here; the picker and the stored signature are reached through the
// services), then one overlay is placed, selected, and Select becomes the
// tool. One request at a time; a cancelled one changes nothing, not even
// the undo list. Interface thread; a child of its controller, so an answer
// that comes after the editor closed goes nowhere.
class EditorPlacer : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by EditorController")
    // {label, color} of the six stamps, in the language shown.
    Q_PROPERTY(QVariantList stamps READ stamps NOTIFY stampsChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
public:
    static constexpr double kImageWidth = 0.3;
    static constexpr double kUploadWidth = 0.4;
    static constexpr double kSignatureWidth = 0.28;
    static constexpr double kNoteSize = 0.02;
    static constexpr QRgb kNoteColor = 0xFF171719;
    static constexpr double kStampSize = 0.03;

    EditorPlacer(EditorController &editor, EditorServices &services);

    QVariantList stamps() const;
    bool busy() const { return m_pending != Pending::none; }

    // A tap with a placing tool ("text", "note", "stamp", "image",
    // "signature") at `at` (page fractions).
    void request(const QString &tool, QPointF at);
    Q_INVOKABLE void uploadImage();
    Q_INVOKABLE void changeSignature();

    // The view's answers: the dialog's text (Add text or Note), the tapped
    // stamp (its index), the pad's PNG (empty: cancelled); cancel() for any
    // dialog closed without one.
    Q_INVOKABLE void answerText(const QString &text);
    Q_INVOKABLE void answerStamp(int index);
    Q_INVOKABLE void answerPad(const QByteArray &png);
    Q_INVOKABLE void cancel();

signals:
    void textRequested();
    void noteRequested();
    void stampRequested();
    void padRequested();
    void stampsChanged();
    void busyChanged();

private:
    enum class Pending { none, text, note, stamp, padToPlace, padToStore, picking, placing };

    void setPending(Pending pending);
    void pickImage(QPointF at, double width);
    void placeSignature(const QByteArray &png, QPointF at);
    // Places the picture once the worker has read and decoded it; none from
    // the worker is a bad file (`fileName` names it) or a bad stored signature.
    void placeWhenDecoded(WorkerFuture<std::optional<PlacedPicture>> decoding, QPointF at, double width,
                          std::optional<QString> fileName);
    void storeSignature(const QByteArray &png, bool thenPlace);

    EditorController &m_editor;
    EditorServices &m_services;
    Pending m_pending = Pending::none;
    QPointF m_at;
};

} // namespace zuvo
