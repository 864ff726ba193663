#pragma once

#include "concurrency/workerfuture.h"
#include "pageoverlay.h"
#include "features/pdf_tools/domain/pagerendering.h"

#include <QByteArray>
#include <QFuture>
#include <QString>

namespace zuvo {

// The scale the saved pages are rendered at, in pixels per point.
inline constexpr double kEditedPageScale = 2.5;
inline constexpr int kEditedPageQuality = 92;

// The saved file's name: `displayName` less one trailing ".pdf" (any case),
// then "_editado.pdf". Pure.
QString editedFileName(const QString &displayName);

// The page raster with `overlays` painted over it at the raster's pixel
// size, as a JPEG at quality 92. Any thread; throws as compositeWithPainter.
QByteArray compositePageToJpeg(const RenderedPage &page, const OverlayList &overlays);

// The same on a background worker. The list is a value: later changes to the
// editor's overlays do not reach it.
WorkerFuture<QByteArray> compositePageToJpegInBackground(RenderedPage page, OverlayList overlays);

} // namespace zuvo
