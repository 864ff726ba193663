/*
 * Names each PdfToolFailure and builds PdfToolException, whose what() text is made once in the
 * constructor from toString().
 */
#include "pdftoolexception.h"

namespace zuvo {

QString toString(PdfToolFailure failure)
{
    switch (failure) {
    case PdfToolFailure::protectedByPassword:
        return QStringLiteral("PdfToolFailure.protectedByPassword");
    case PdfToolFailure::unreadable:
        break;
    }
    // An unlisted enum value also falls through to here and reads as unreadable.
    return QStringLiteral("PdfToolFailure.unreadable");
}

// m_what is declared after m_failure and m_fileName, so both are set when toString() builds it.
PdfToolException::PdfToolException(PdfToolFailure failure, QString fileName)
    : m_failure(failure), m_fileName(std::move(fileName)), m_what(toString().toStdString())
{
}

QString PdfToolException::toString() const
{
    return QStringLiteral("PdfToolException(%1, %2)").arg(zuvo::toString(m_failure), m_fileName);
}

} // namespace zuvo
