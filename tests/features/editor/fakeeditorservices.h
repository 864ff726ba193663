#pragma once

#include "features/editor/editorservices.h"

#include <QHash>
#include <QPromise>
#include <QStringList>

#include <memory>
#include <stdexcept>

namespace zuvo::test {

// Files come from `files` (a missing name fails to read), or wait for the
// test with holdReads; routes and notices are recorded.
class FakeEditorServices : public EditorServices {
public:
    QHash<QString, QByteArray> files;
    QStringList reads;
    bool holdReads = false;
    std::shared_ptr<QPromise<QByteArray>> heldRead;
    QStringList notices;
    bool poppable = true;
    int pops = 0;
    QStringList gos;

    QFuture<QByteArray> readFile(const QString &path) override
    {
        reads << path;
        if (holdReads) {
            heldRead = std::make_shared<QPromise<QByteArray>>();
            heldRead->start();
            return heldRead->future();
        }
        if (!files.contains(path))
            return QtFuture::makeExceptionalFuture<QByteArray>(
                std::make_exception_ptr(std::runtime_error("cannot read the document")));
        return QtFuture::makeReadyFuture(files.value(path));
    }
    void showNotice(const QString &text) override { notices << text; }
    bool canPop() const override { return poppable; }
    void pop() override { ++pops; }
    void go(const QString &location) override { gos << location; }
};

} // namespace zuvo::test
