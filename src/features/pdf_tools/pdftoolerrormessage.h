#pragma once

#include <QString>

namespace zuvo {

class AppLocalizations;
class PdfToolException;

// The user's words for a document that cannot be used, the file name in
// straight double quotes. Shown as a notice by the screen where the user acted.
QString pdfToolErrorMessage(const AppLocalizations &messages, const PdfToolException &error);

} // namespace zuvo
