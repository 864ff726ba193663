#pragma once

#include <QByteArray>
#include <QList>

// Writes PDF files object by object, so a test states exactly what its
// fixture holds (an inherited MediaBox, a /Rotate, a broken page tree...).
class PdfBuilder {
public:
    // Reserves the next object number; fill it later with set().
    int reserve();
    // Adds an object (its dictionary or value text) and returns its number.
    int add(const QByteArray &body);
    // Adds a stream object; `dict` holds the entries besides /Length.
    int addStream(const QByteArray &dict, const QByteArray &data);
    void set(int number, const QByteArray &body);
    void setStream(int number, const QByteArray &dict, const QByteArray &data);

    // The whole file with a classic xref table; `trailerExtra` is added to
    // the trailer dictionary after /Size and /Root.
    QByteArray build(int root, const QByteArray &trailerExtra = {}) const;

private:
    QList<QByteArray> m_objects; // index = number - 1
};

// "n 0 R": a reference to object `n`.
inline QByteArray ref(int n) { return QByteArray::number(n) + " 0 R"; }
