/*
 * Implements the update service's three asynchronous steps. fetchLatest asks the web API for the
 * manifest and parses it. download streams the named package through a Download object into a kept
 * file while hashing it. launchInstaller hashes the file again on a worker and hands it to the
 * desktop. A Download ends its single promise once, with the committed path or with an
 * UpdateException, then deletes itself. Packages live in a private folder, and each fetch first
 * prunes leftover and older packages there.
 */
#include "updateservice.h"
#include "concurrency/futurecontext.h"

#include "net/httprequest.h"
#include "core/keptfile.h"
#include "core/privatefolder.h"
#include "net/servicesettings.h"
#include "ui/uikit.h"

#include <QCryptographicHash>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QPromise>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QUrlQuery>
#include "concurrency/workerpool.h"

#include <algorithm>

namespace zuvo {
namespace {

// Given to the manifest request as its body limit: 1,048,576 bytes.
constexpr qint64 kMaxManifestBytes = 1024 * 1024;
// Size and digest failures share one text.
const QString kMismatch = QStringLiteral("hash or size mismatch");

// The body as one JSON value of any kind (objects, lists, texts, numbers),
// or none when it is not UTF-8 JSON.
std::optional<QJsonValue> decodeJson(const QByteArray &body)
{
    // Stateless decoding with an error check refuses any body that is not valid UTF-8.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(body);
    if (utf8.hasError())
        return std::nullopt;
    // Wrapped in a list so a bare text or number parses too.
    QJsonParseError error;
    // Example: the body 42 becomes [42], one element; the body 1,2 becomes [1,2], two elements,
    // and is refused. So the body must be exactly one value.
    const QJsonDocument document = QJsonDocument::fromJson("[" + text.toUtf8() + "]", &error);
    if (error.error != QJsonParseError::NoError || document.array().size() != 1)
        return std::nullopt;
    return document.array().first();
}

bool isRedirect(int status)
{
    // Only these HTTP codes are followed as redirects.
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// The file's SHA-256 in lower-case hex, or the reason it could not be read
// (second). Any thread; never throws (a worker's exception would reach the
// interface thread wrapped).
std::pair<QString, QString> hashFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {QString(), file.errorString()};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // Reads the whole file into the digest; a read error returns false.
    if (!hash.addData(&file))
        return {QString(), file.errorString()};
    // toHex gives lower-case hex.
    return {QString::fromLatin1(hash.result().toHex()), QString()};
}

} // namespace

// One download: follows up to three redirects by hand, streams the 200's
// body into the file and the digest, and ends its promise exactly once.
class UpdateService::Download : public QObject {
public:
    // Parented to the service, so it is destroyed with it; the promise is started at once so its
    // future is running.
    Download(UpdateService *service, UpdateInfo info, QString path, std::function<void(double)> onProgress)
        : QObject(service), m_info(std::move(info)), m_file(path), m_onProgress(std::move(onProgress))
    {
        m_promise.start();
    }
    ~Download() override
    {
        // A Download destroyed before finishing still ends its promise, and waiters see a
        // cancellation failure.
        if (!m_done)
            fail(UpdateException(UpdateFailure::network, QStringLiteral("cancelled")));
    }

    QFuture<QString> future() { return m_promise.future(); }

    void start()
    {
        // The body goes to a new file beside the name, renamed over it once
        // verified: the name never holds an unchecked package.
        if (!m_file.open()) {
            // A file that cannot be opened counts as a network failure.
            fail(UpdateException(UpdateFailure::network, m_file.errorString()));
            return;
        }
        request(m_info.url);
    }

private:
    void request(const QUrl &address)
    {
        // Settings are read per request, so each redirect uses the current timeouts.
        const ServiceSettings settings = ServiceSettings::current();
        auto *exchange = new HttpRequest(this);
        HttpOptions options;
        // Each answer's head within the limit; then the body may take as
        // long as it keeps moving.
        options.timeouts.connect = settings.downloadHeadTimeout;
        options.timeouts.head = settings.downloadHeadTimeout;
        options.timeouts.inactivity = settings.downloadStallTimeout;
        options.onBody = [this, exchange](const QByteArray &chunk) {
            if (exchange->status() != 200)
                return true; // a redirect's or an error's body: read and dropped
            // Aborts as soon as the body would exceed the declared size. Example: size 1000 with
            // 900 received and a 200-byte chunk gives 1100 > 1000, so it returns false, and
            // answered reports badFile through m_overLong.
            if (m_info.size && m_received + chunk.size() > *m_info.size) {
                m_overLong = true;
                return false;
            }
            // The error is kept for answered, which reports it as a network failure.
            if (!m_file.write(chunk)) {
                m_writeError = m_file.errorString();
                return false;
            }
            // Only bytes written to the file reach the digest and the count.
            m_hash.addData(chunk);
            m_received += chunk.size();
            return true;
        };
        options.onProgress = [this, exchange](qint64, qint64 total) {
            if (exchange->status() != 200 || !m_onProgress)
                return;
            // The server's total is preferred; an unknown total falls back to the manifest's size,
            // and with neither no progress is sent. Example: 2,500,000 of 10,000,000 gives 0.25.
            const qint64 expected = total >= 0 ? total : m_info.size.value_or(-1);
            if (expected >= 1)
                m_onProgress(std::clamp(double(m_received) / double(expected), 0.0, 1.0));
        };
        connect(exchange, &HttpRequest::finished, this, [this, exchange](const HttpResponse &response) {
            // Deleted later because this runs inside the exchange's own signal.
            exchange->deleteLater();
            answered(response);
        });
        exchange->start("GET", QNetworkRequest(address), {}, std::move(options));
    }

    void answered(const HttpResponse &response)
    {
        // The aborts set by onBody are checked first, so they report their own cause rather than
        // the exchange's failure.
        if (m_overLong)
            return fail(UpdateException(UpdateFailure::badFile, kMismatch));
        if (!m_writeError.isEmpty())
            return fail(UpdateException(UpdateFailure::network, m_writeError));
        if (response.failure != HttpFailure::none) {
            // A stall is a timeout after a status arrived, with a text starting "inactivity".
            const bool stalled = response.failure == HttpFailure::timeout && response.status != 0
                                 && response.errorText.startsWith(QLatin1String("inactivity"));
            return fail(UpdateException(UpdateFailure::network,
                                        stalled ? QStringLiteral("download stalled") : response.errorText));
        }
        if (isRedirect(response.status) && !response.location.isEmpty()) {
            // Three redirects are followed; a fourth redirect answer fails.
            if (m_redirects == 3)
                return fail(UpdateException(UpdateFailure::network, QStringLiteral("too many redirects")));
            const QUrl next = response.location;
            // A redirect must stay on HTTPS and on an allowed host, or the download counts as a
            // bad file.
            if (next.scheme() != QLatin1String("https") || !hostAllowed(next))
                return fail(UpdateException(UpdateFailure::badFile,
                                            QStringLiteral("redirect to ") + next.toString(QUrl::FullyEncoded)));
            ++m_redirects;
            return request(next);
        }
        if (response.status != 200)
            return fail(UpdateException(UpdateFailure::network, QStringLiteral("HTTP %1").arg(response.status)));

        // An exact size is required only when the manifest declares one; the digest is always
        // checked.
        if (m_info.size && m_received != *m_info.size)
            return fail(UpdateException(UpdateFailure::badFile, kMismatch));
        if (QString::fromLatin1(m_hash.result().toHex()) != m_info.sha256)
            return fail(UpdateException(UpdateFailure::badFile, kMismatch));
        // The file takes the package's name only after both checks pass.
        if (m_file.commit() != KeptFileOutcome::written)
            return fail(UpdateException(UpdateFailure::network, m_file.errorString()));
        if (m_onProgress)
            m_onProgress(1.0);
        // Marked done before the promise finishes, so a later fail or the destructor leaves it
        // alone.
        m_done = true;
        m_promise.addResult(m_file.path());
        m_promise.finish();
        deleteLater();
    }

    void fail(const UpdateException &error)
    {
        // Ensures the promise ends only once.
        if (m_done)
            return;
        m_done = true;
        // Discarding leaves no partial file behind.
        m_file.discard();
        m_promise.setException(std::make_exception_ptr(error));
        m_promise.finish();
        deleteLater();
    }

    UpdateInfo m_info;
    KeptFile m_file;
    std::function<void(double)> m_onProgress;
    QPromise<QString> m_promise;
    QCryptographicHash m_hash{QCryptographicHash::Sha256};
    qint64 m_received = 0;
    int m_redirects = 0;
    bool m_overLong = false;
    QString m_writeError;
    bool m_done = false;
};

UpdateService::UpdateService(QObject *parent) : UpdateService(Options{}, parent) {}

UpdateService::UpdateService(Options options, QObject *parent) : QObject(parent), m_options(std::move(options))
{
    // Without an opener, the desktop's default handler opens the file.
    if (!m_options.openFile)
        m_options.openFile = [](const QUrl &file) { return QDesktopServices::openUrl(file); };
}

UpdateService::~UpdateService() = default;

QString UpdateService::folder() const
{
    if (!m_options.folder.isEmpty())
        return m_options.folder;
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    // With no cache location the folder is empty; download then fails and pruning does nothing.
    return cache.isEmpty() ? QString() : cache + u'/' + QLatin1String(kFolderName);
}

QString UpdateService::fileName(const QString &version)
{
    return QStringLiteral("ZuvoPDFDesk-Setup-") + version + QStringLiteral(".deb");
}

bool UpdateService::isPackageName(const QString &name)
{
    // What fileName puts around a version.
    static const QString pattern = fileName(QStringLiteral("*"));
    // The pattern is fileName("*"), split at the star into a prefix and a suffix. The length test
    // needs at least one character of version between them.
    const qsizetype version = pattern.indexOf(u'*');
    return name.size() > pattern.size() - 1 && name.startsWith(QStringView(pattern).left(version))
           && name.endsWith(QStringView(pattern).mid(version + 1));
}

void UpdateService::removeOlderPackages() const
{
    const QString dir = folder();
    // A symbolic link in place of the folder is left alone.
    if (dir.isEmpty() || QFileInfo(dir).isSymLink())
        return;
    removeUnfinishedWrites(dir, isPackageName); // a download cut off mid-way
    // Keeps only the newest package, which may still be installing.
    pruneKeptFiles(dir, isPackageName, 1);
}

QFuture<std::optional<UpdateInfo>> UpdateService::fetchLatest(const QString &lang)
{
    removeOlderPackages();
    const ServiceSettings settings = ServiceSettings::current();
    QUrl address = settings.webAddress(QStringLiteral("/api/update"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("platform"), QStringLiteral("linux"));
    query.addQueryItem(QStringLiteral("version"), UiKit::version());
    query.addQueryItem(QStringLiteral("build"), QString::number(UiKit::buildNumber()));
    query.addQueryItem(QStringLiteral("lang"), lang);
    address.setQuery(query);
    QNetworkRequest request(address);
    request.setRawHeader("Accept", "application/json");
    HttpOptions options;
    options.timeouts.whole = settings.manifestTimeout;
    options.maxBodyBytes = kMaxManifestBytes;
    return HttpRequest::send("GET", request, {}, std::move(options))
        .then(this, [lang](const HttpResponse &response) -> std::optional<UpdateInfo> {
            if (response.failure != HttpFailure::none)
                throw UpdateException(UpdateFailure::network, response.errorText);
            // 204 and 404 both mean no update is offered.
            if (response.status == 204 || response.status == 404)
                return std::nullopt;
            if (response.status != 200)
                throw UpdateException(UpdateFailure::network, QStringLiteral("HTTP %1").arg(response.status));
            const std::optional<QJsonValue> manifest = decodeJson(response.body);
            if (!manifest)
                throw UpdateException(UpdateFailure::badManifest);
            std::optional<UpdateInfo> info = parseUpdate(*manifest, lang);
            // An offer that is not newer than this build counts as none.
            if (!info || !isNewerThanInstalled(*info))
                return std::nullopt;
            return info;
        });
}

QFuture<QString> UpdateService::download(const UpdateInfo &info, std::function<void(double)> onProgress)
{
    // Failures found before any request are returned as already failed futures.
    const auto failed = [](const QString &text) {
        return failedFuture(
            std::make_exception_ptr(UpdateException(UpdateFailure::network, text)));
    };
    const QString dir = folder();
    if (dir.isEmpty())
        return failed(QStringLiteral("no cache folder"));
    // Private to this user: nobody else may plant or swap the package
    // between the check and the hand-over.
    const QFileInfo folderInfo(dir);
    // A symbolic link, or anything that is not a folder, is refused before the folder is made
    // private.
    if (folderInfo.isSymLink() || (folderInfo.exists() && !folderInfo.isDir()))
        return failed(dir + QStringLiteral(" is not a folder"));
    if (!makePrivateFolder(dir, LinkAtFolder::refuse))
        return failed(QStringLiteral("cannot create a private ") + dir);
    // An older download of this version goes now, so a failed one leaves
    // no file; anything but a file there is left alone and fails the write.
    const QString path = QDir(dir).filePath(fileName(info.version));
    // Only a regular file is removed; a link or folder stays and makes the write fail.
    if (QFileInfo(path).isFile() && !QFileInfo(path).isSymLink()) {
        QFile old(path);
        if (!old.remove())
            return failed(old.errorString());
    }
    auto *job = new Download(this, info, path, std::move(onProgress));
    // The future is taken before start, because start can end the promise at once when the file
    // cannot open.
    QFuture<QString> result = job->future();
    job->start();
    return result;
}

QFuture<void> UpdateService::launchInstaller(const QString &file, const QString &sha256)
{
    // The service may be gone by the time hashing finishes; the guarded pointer detects this.
    QPointer<UpdateService> self(this);
    // Hashing runs on a worker thread; onContext brings the result back to this object's thread.
    return onContext(this, runInBackground(WorkerPool::jobs(), [file] { return hashFile(file); }))
        .then(this, [self, file, sha256](const std::pair<QString, QString> &hashed) {
            if (hashed.first.isEmpty())
                throw UpdateException(UpdateFailure::install, hashed.second);
            // The expected digest is lower-cased before the comparison; on a mismatch the file is
            // deleted.
            if (hashed.first != sha256.toLower()) {
                QFile::remove(file);
                throw UpdateException(UpdateFailure::badFile, kMismatch);
            }
            if (!self || !self->m_options.openFile(QUrl::fromLocalFile(file)))
                throw UpdateException(UpdateFailure::install, QStringLiteral("the desktop did not open the package"));
        });
}

} // namespace zuvo
