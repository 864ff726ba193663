#pragma once

// The one-line helpers most test files use, in one place: test files are
// compiled several to a unit, where two copies of a helper would clash.

#include "features/pdf_tools/domain/pdfsource.h"
#include "pdf/enginecontext.h"

#include <QByteArray>
#include <QString>
#include <QTest>

#include <functional>

// This thread's engine.
inline zuvo::pdf::EngineContext &ctx() { return zuvo::pdf::EngineContext::forThisThread(); }

// `bytes` as a document the user opened as `name`.
inline zuvo::PdfSource source(const QByteArray &bytes, const QString &name = QStringLiteral("doc.pdf"))
{
    return {name, bytes};
}

// A progress callback for calls whose progress a test does not check.
inline void ignoreProgress(int, int) {}

// Runs the event loop until `condition` holds; false after `timeoutMs`.
inline bool waitFor(const std::function<bool()> &condition, int timeoutMs = 10000)
{
    return QTest::qWaitFor(condition, timeoutMs);
}
