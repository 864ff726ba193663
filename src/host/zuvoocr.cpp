/*
 * Keeps one process-wide OcrBackend: registerZuvoOcr makes it once and installs it on the app's
 * channel, and stopZuvoOcr takes it down in the reverse order.
 */
#include "zuvoocr.h"

#include "core/deviceprofile.h"
#include "host/ocrbackend.h"
#include "host/ocrchannel.h"

#include <QThread>

namespace zuvo {

namespace {
OcrBackend *g_backend = nullptr;
}

void registerZuvoOcr()
{
    if (g_backend)
        return;
    g_backend = new OcrBackend(OcrBackend::Options{
        .workers = ocrWorkerCount(DeviceProfile::current().isLowEnd(), QThread::idealThreadCount()),
    });
    g_backend->install(OcrChannel::instance());
}

OcrBackend *zuvoOcrBackend()
{
    return g_backend;
}

void stopZuvoOcr()
{
    // The channel is closed first, and even with no backend registered, so later calls are
    // cancelled instead of answered.
    OcrChannel::instance().close();
    if (!g_backend)
        return;
    OcrChannel::instance().setHandler({});
    delete g_backend; // cancels, waits, and the pool's threads free their engines
    g_backend = nullptr;
}

} // namespace zuvo
