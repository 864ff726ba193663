#pragma once

// Shared by the fuzz targets: the app object Qt's image plugins need, and
// the one rule every target checks, that a hostile input ends in the
// operation's own typed failure or a result, never anything else.

#include "features/pdf_tools/domain/pdftoolexception.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

namespace zuvo::fuzz {

// Creates the application object once (offscreen, quiet engine log).
void initialise(int *argc, char ***argv);

inline QByteArray bytesOf(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

// Runs one operation; its documented failure ends it quietly, anything
// else (an engine error, a bad_alloc, a crash) escapes to the fuzzer.
template <class Work>
void typed(Work work)
{
    try {
        work();
    } catch (const PdfToolException &) {
    }
}

} // namespace zuvo::fuzz
