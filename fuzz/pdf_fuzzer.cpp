// What the viewer and the tools do with a PDF a user opens: open, count,
// sizes, render at a small scale, text, search, form read, and an open with
// a password.

#include "fuzzsupport.h"

#include "features/pdf_tools/domain/documentaccess.h"
#include "features/viewer/domain/pdfformengine.h"
#include "features/pdf_tools/domain/pagerendering.h"
#include "features/pdf_tools/domain/pagetext.h"
#include "pdf/enginecontext.h"
#include "pdf/enginedocument.h"
#include "pdf/engineerror.h"

#include <stdexcept>

using namespace zuvo;

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz::initialise(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    pdf::EngineContext &context = pdf::EngineContext::forThisThread();
    const PdfSource source{QStringLiteral("fuzz.pdf"), fuzz::bytesOf(data, size)};

    int pages = 0;
    fuzz::typed([&] { pages = readPageCount(context, source); });
    fuzz::typed([&] { readPageSizes(context, source); });
    fuzz::typed([&] { isPasswordProtected(context, source); });
    for (int page = 1; page <= std::min(pages, 2); ++page) {
        fuzz::typed([&] { renderPageBgra(context, source, page, 0.1); });
        fuzz::typed([&] { readPageText(context, source, page); });
        fuzz::typed([&] { readTextBlocks(context, source, page); });
    }
    fuzz::typed([&] { findTextHits(context, source, {QStringLiteral("the")}, [](int, int) {}); });

    try {
        PdfFormEngine::read(context, source.bytes);
    } catch (const std::runtime_error &) { // "Could not open the PDF"
    }
    try {
        const pdf::EngineDocument doc =
            pdf::EngineDocument::openBytes(context, source.bytes, QStringLiteral("fuzz"), QStringLiteral("secret"));
        if (!doc.isLocked() && doc.pageCount() > 0)
            doc.pageSize(0);
    } catch (const pdf::EngineError &) { // the engine layer's own failure
    }
    return 0;
}
