#pragma once

#include "updateexception.h"
#include "updateinfo.h"

#include <QFuture>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace zuvo {

// Talks to the product's web API about new versions: fetches the manifest,
// downloads the package it names over HTTPS from allowed hosts only, checks
// its size and SHA-256 while it streams to disk, and hands the verified file
// to the desktop's software installer. It never runs the file itself, never
// asks for root and never ends the program: on Linux a package manager
// installs software. Hosts and limits come from ServiceSettings::current()
// at each call. Every future fails with UpdateException only and finishes on
// the interface thread. Interface thread.
class UpdateService : public QObject {
    Q_OBJECT
public:
    struct Options {
        // Where downloads go; empty: the user's cache folder + "update".
        // Made (with its parents) when missing and kept at mode 0700.
        QString folder;
        // Hands a local file to the desktop; false: it did not start.
        // Default: QDesktopServices::openUrl.
        std::function<bool(const QUrl &file)> openFile;
    };

    explicit UpdateService(QObject *parent = nullptr);
    UpdateService(Options options, QObject *parent = nullptr);
    ~UpdateService() override;

    // The offered version when it is newer than this one, else none. First
    // removes the packages older downloads left (removeOlderPackages).
    QFuture<std::optional<UpdateInfo>> fetchLatest(const QString &lang);
    // The verified package's path. `onProgress` gets fractions 0..1 on the
    // interface thread. No file is left behind on failure.
    QFuture<QString> download(const UpdateInfo &info, std::function<void(double)> onProgress = {});
    // Hashes `file` again (another process may have swapped it since the
    // download), then opens it with the desktop.
    QFuture<void> launchInstaller(const QString &file, const QString &sha256);

    // Removes every downloaded package in folder() but the last one written
    // (the one just handed over may still be installing), and what downloads
    // that never finished left (removeUnfinishedWrites): only files the
    // downloads wrote (pruneKeptFiles); other files stay. Never throws.
    void removeOlderPackages() const;

    // The folder downloads go to.
    QString folder() const;
    // The package's file name: "ZuvoPDFDesk-Setup-" + version + ".deb".
    static QString fileName(const QString &version);
    // Whether `name` is one fileName gives.
    static bool isPackageName(const QString &name);
    // The folder's name in the application's cache folder.
    static constexpr char kFolderName[] = "update";

private:
    class Download;
    Options m_options;
};

} // namespace zuvo
