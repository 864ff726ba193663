/*
 * Fetches and shows the user's avatar. loadAccountPhoto() returns a future that finishes with one
 * result, none on a refused address, an HTTP failure, an empty body or a decode error. The GET has
 * time limits and a size cap, and decoding runs on the codec worker pool. AccountPhotoItem reloads
 * whenever the address or its pixel size changes and clears the old picture first. It numbers each
 * load so only the latest result is kept, and paints the picture centre-cropped into a circle.
 */
#include "accountphoto.h"

#include "concurrency/futurecontext.h"
#include "concurrency/workerpool.h"
#include "net/httprequest.h"
#include "pictures/imagecodec.h"

#include <QPainter>
#include <QPainterPath>
#include <QPromise>
#include <QQuickWindow>

#include <chrono>
#include <cmath>
#include <memory>

namespace zuvo {

using namespace std::chrono_literals;

QFuture<std::optional<QImage>> loadAccountPhoto(const QUrl &address, QSize box, QObject *context)
{
    // Shared so the promise outlives this call inside the continuations; settle() is the only
    // place that finishes it.
    auto promise = std::make_shared<QPromise<std::optional<QImage>>>();
    QFuture<std::optional<QImage>> answer = promise->future();
    promise->start();
    const auto settle = [promise](std::optional<QImage> picture) {
        promise->addResult(std::move(picture));
        promise->finish();
    };
    // Non-https addresses and empty boxes finish at once with none, before any request is made.
    if (!address.isValid() || address.scheme() != QLatin1String("https") || box.isEmpty()) {
        settle(std::nullopt);
        return answer;
    }
    HttpOptions options;
    options.timeouts.connect = 10s;
    options.timeouts.whole = 30s;
    options.timeouts.inactivity = 10s;
    options.followRedirects = true; // photo hosts redirect; Qt never follows one from HTTPS to HTTP
    options.maxBodyBytes = kAccountPhotoMaxBytes;
    QFuture<HttpResponse> fetching = HttpRequest::send("GET", QNetworkRequest(address), {}, options);
    whenFinished(context, fetching, [context, box, settle](QFuture<HttpResponse> done) {
        std::optional<HttpResponse> response;
        try {
            // Any exception from the request counts as no response, so the caller sees none
            // instead of a failure.
            response = resultOf(done);
        } catch (...) {
        }
        if (!response || !response->ok() || response->body.isEmpty())
            return settle(std::nullopt);
        WorkerFuture<std::optional<QImage>> decoding =
            runInBackground(WorkerPool::codec(), [bytes = response->body, box] {
                return decodeImage(bytes, ImageTarget::covering(box).asPreview());
            });
        whenFinished(context, decoding, [settle](QFuture<std::optional<QImage>> decoded) {
            std::optional<QImage> picture;
            try {
                if (std::optional<std::optional<QImage>> got = resultOf(decoded))
                    picture = *std::move(got);
            } catch (...) {
            }
            settle(std::move(picture));
        });
    });
    return answer;
}

AccountPhotoItem::AccountPhotoItem(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void AccountPhotoItem::setAddress(const QUrl &address)
{
    if (address == m_address)
        return;
    m_address = address;
    emit addressChanged();
    reload();
}

QSize AccountPhotoItem::pixelBox() const
{
    // Example: a 40.2-wide item at ratio 1.5 is 60.3 pixels, rounded up to 61, so the decode is
    // never smaller than the screen.
    const qreal ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    return QSize(int(std::ceil(width() * ratio)), int(std::ceil(height() * ratio)));
}

void AccountPhotoItem::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    // Only a change in pixel size reloads, so a move or a resize that rounds to the same box does
    // not fetch again.
    if (newGeometry.size() != oldGeometry.size() && pixelBox() != m_loadedBox)
        reload();
}

void AccountPhotoItem::reload()
{
    // Every reload takes a new number, so the callback of an older load sees a mismatch and drops
    // its picture.
    const int number = ++m_loadNumber;
    const QSize box = pixelBox();
    m_loadedBox = box;
    // The old picture goes before the new load starts, so a previous user's photo never shows
    // under a new address.
    if (!m_picture.isNull()) {
        m_picture = QImage();
        emit shownChanged();
        update();
    }
    if (m_address.isEmpty() || box.isEmpty())
        return;
    whenFinished(this, loadAccountPhoto(m_address, box, this),
                 [this, number](QFuture<std::optional<QImage>> done) {
                     // Another address or size was asked for meanwhile.
                     if (number != m_loadNumber)
                         return; // another address or size was asked for meanwhile
                     std::optional<QImage> picture;
                     try {
                         if (std::optional<std::optional<QImage>> got = resultOf(done))
                             picture = *std::move(got);
                     } catch (...) {
                     }
                     if (!picture || picture->isNull())
                         return;
                     m_picture = *std::move(picture);
                     emit shownChanged();
                     update();
                 });
}

void AccountPhotoItem::paint(QPainter *painter)
{
    if (m_picture.isNull())
        return;
    const QRectF bounds(0, 0, width(), height());
    QPainterPath circle;
    circle.addEllipse(bounds);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->setClipPath(circle);
    // The middle of the picture, filling the circle (it was decoded to cover it).
    const QSizeF picture = m_picture.size();
    // Example: a 40×40 item and an 80×60 picture give scale max(0.5, 0.667) = 0.667, so a 60×60
    // source square taken at x 10, y 0, the middle of the picture.
    const double scale = std::max(bounds.width() / picture.width(), bounds.height() / picture.height());
    const QSizeF shown(bounds.width() / scale, bounds.height() / scale);
    const QRectF source(QPointF((picture.width() - shown.width()) / 2, (picture.height() - shown.height()) / 2),
                        shown);
    painter->drawImage(bounds, m_picture, source);
}

} // namespace zuvo
