#pragma once

#include <QString>

#include <exception>
#include <string>

namespace zuvo {

// Why a document cannot be used.
enum class PdfToolFailure {
    protectedByPassword, // needs a password that was not given, or a wrong one
    unreadable,          // anything else: damaged, not a PDF, failed to render
};

// "PdfToolFailure.protectedByPassword" / "PdfToolFailure.unreadable"
QString toString(PdfToolFailure failure);

// A document problem (never a caller mistake: those are std::invalid_argument
// and std::out_of_range). Screens turn it into the user's message.
class PdfToolException : public std::exception {
public:
    PdfToolException(PdfToolFailure failure, QString fileName);

    PdfToolFailure failure() const noexcept { return m_failure; }
    const QString &fileName() const noexcept { return m_fileName; }

    // "PdfToolException(PdfToolFailure.unreadable, report.pdf)"
    QString toString() const;
    const char *what() const noexcept override { return m_what.c_str(); }

private:
    PdfToolFailure m_failure;
    QString m_fileName;
    std::string m_what;
};

} // namespace zuvo
