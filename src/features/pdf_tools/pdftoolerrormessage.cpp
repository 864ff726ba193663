/*
 * Picks the localized message for a PdfToolException: the password one for protected files, the
 * unreadable one for everything else.
 */
#include "pdftoolerrormessage.h"

#include "l10n/applocalizations.h"
#include "features/pdf_tools/domain/pdftoolexception.h"

namespace zuvo {

QString pdfToolErrorMessage(const AppLocalizations &messages, const PdfToolException &error)
{
    switch (error.failure()) {
    case PdfToolFailure::protectedByPassword: return messages.toolPasswordProtected(error.fileName());
    case PdfToolFailure::unreadable: break;
    }
    return messages.toolUnreadable(error.fileName());
}

} // namespace zuvo
