#pragma once

#include <QByteArray>
#include <QString>

// Fixtures for the operations that move pages between documents.
namespace fixtures {

// `pageCount` (at least 3) A4 pages; page i (1-based) shows the text
// "Page i" in Helvetica and a 128 x 128 grey noise image of its own (so that
// a page dragged along shows in the file size). Annotations:
// - every page but the last: a link to the next page, with /P;
// - page 1: a GoTo link to the named destination "last" (the last page), a
//   web link to https://example.org/, a Text note with its Popup, and the
//   first widget of the text field "customer" (value "Ada");
// - page 2: the field's second widget and a link back to page 1.
// The catalog holds the form dictionary and the destination name tree.
QByteArray linked(int pageCount);

// Two A4 pages: page 1 is covered by a 400 x 400 RGB noise image (a page a
// JPEG shrinks), page 2 holds only the text "Text page".
QByteArray photoAndText();

// `pageCount` A4 pages that all draw one shared 400 x 400 noise image.
QByteArray sharedPhoto(int pageCount);

// Encrypts with the qpdf tool using exactly the given password bytes (AES,
// keyBits 128 or 256).
QByteArray encryptedWithBytes(const QByteArray &plain, const QByteArray &userPassword,
                              const QByteArray &ownerPassword, int keyBits);

} // namespace fixtures
