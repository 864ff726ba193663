// Operations that write a new document from the input: unlock, merge,
// extract and compress.

#include "fuzzsupport.h"

#include "features/pdf_tools/domain/compression.h"
#include "features/pdf_tools/domain/pageassembly.h"
#include "pdf/enginecontext.h"
#include "features/pdf_tools/domain/unlocking.h"

using namespace zuvo;

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz::initialise(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // All four operations share this thread's engine context and read the same source bytes, one
    // after another.
    pdf::EngineContext &context = pdf::EngineContext::forThisThread();
    const PdfSource source{QStringLiteral("fuzz.pdf"), fuzz::bytesOf(data, size)};
    fuzz::typed([&] { unlockPdf(context, source, QStringLiteral("secret")); });
    // Merge gets the same source twice, and extraction asks for one group holding page 1.
    fuzz::typed([&] { mergePdfs(context, {source, source}); });
    fuzz::typed([&] { extractPageGroups(context, source, {{1}}); });
    fuzz::typed([&] { compressPdf(context, source, {}, {}, 50, 0.2); });
    return 0;
}
