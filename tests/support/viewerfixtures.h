#pragma once

#include <QByteArray>

// Fixtures for the viewer.
namespace fixtures {

// Four A4 pages under a nested outline:
//   "Chapter 1" -> page 1
//     "Section 1.1" -> page 2
//       "Detail" -> page 3
//   "Chapter 2" -> page 4
//   "Nowhere" (no destination)
// followed by plain A4 pages up to `pageCount` in all.
QByteArray outlined(int pageCount = 4);

// `holds` A4 pages under a root whose /Count says `stated`, with objects
// enough besides them that the file could hold the stated count.
QByteArray overstatedPageCount(int stated, int holds);

} // namespace fixtures
