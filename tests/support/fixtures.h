#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

#include <vector>

// PDF files built by code for the tests. Every page draws a black 100 x 100
// point square at the lower-left corner of its unrotated page, so a render
// shows where the page's rotation put it.
namespace fixtures {

struct PageSpec {
    double width = 595.28;
    double height = 841.89;
    int rotate = 0;               // /Rotate
    bool inheritMediaBox = false; // MediaBox from the page tree node, not the page
};

QByteArray pages(const std::vector<PageSpec> &specs);
QByteArray simple(int pageCount = 3);

// Three pages: A4 with a link and a red square annotation (its box is
// kRedSquare), Letter with /Rotate 90, and a 300 x 200 page that inherits its
// MediaBox and holds a text field whose appearance is a blue box (kBlueField).
QByteArray mixed();
struct Box { double x0, y0, x1, y1; }; // PDF user space, origin lower left
inline constexpr Box kRedSquare{300, 600, 400, 700};
inline constexpr Box kBlueField{100, 100, 250, 150};

// The catalog's /Pages points at an object that is not a page tree.
QByteArray withoutPageTree();

// Encrypts with the qpdf tool (AES; keyBits 128 or 256). An empty user
// password gives a file that opens without one but carries restrictions.
QByteArray encrypted(const QByteArray &plain, const QString &userPassword,
                     const QString &ownerPassword, int keyBits = 256);

QByteArray textFile();

// Black text lines on white, one line per entry, at `pixelSize`.
QImage textPicture(const QStringList &lines, QSize size = {1400, 360}, int pixelSize = 44);

// A JPEG of `size` pixels, its left half `left` and its right half `right`;
// grey (one component) when `grey`, progressive when `progressive`.
QByteArray jpeg(QSize size, QColor left, QColor right, bool grey = false, bool progressive = false);
// The same as a CMYK JPEG with Adobe's marker (inverted ink), made by
// ImageMagick: Qt writes no CMYK.
QByteArray cmykJpeg(QSize size, QColor left, QColor right);

} // namespace fixtures
