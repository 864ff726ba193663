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
QByteArray outlined();

} // namespace fixtures
