// Office import by file kind: the first byte picks the kind, the rest is the
// file. Every job is awaited before the next input.

#include "fuzzsupport.h"

#include "features/pdf_tools/domain/officeimport.h"

using namespace zuvo;

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz::initialise(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    static const char *const names[] = {"in.txt", "in.md", "in.docx", "in.xlsx", "in.pptx"};
    const OfficeFile file{QString::fromLatin1(names[data[0] % 5]), fuzz::bytesOf(data + 1, size - 1)};
    zuvo::WorkerFuture<QByteArray> pdf = officeToPdf(file);
    try {
        pdf.waitForFinished();
    } catch (const OfficeImportException &) {
    }
    return 0;
}
