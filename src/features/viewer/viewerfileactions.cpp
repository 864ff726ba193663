#include "viewercontroller.h"

#include "applocalizations.h"

// The file actions of the viewer: save as, print, share, new document,
// rename, move, delete, word count, bookmarks and go to page.

namespace zuvo {

void ViewerController::guarded(std::function<QFuture<void>()> action)
{
    if (m_busy)
        return;
    setBusy(true);
    QFuture<void> running;
    try {
        running = action();
    } catch (...) {
        running = QtFuture::makeExceptionalFuture(std::current_exception());
    }
    running
        .then(this, [this] { setBusy(false); })
        .onFailed(this, [this] {
            m_services->showNotice(L10n::instance().viewerActionFailed());
            setBusy(false);
        });
}

// TODO(file actions): the bodies below.
void ViewerController::saveCopy() {}
void ViewerController::print() {}
void ViewerController::share() {}
void ViewerController::newDocument() {}
void ViewerController::renameFile() {}
void ViewerController::moveFile() {}
void ViewerController::deleteFile() {}
void ViewerController::countWords() {}
void ViewerController::showBookmarks() {}
void ViewerController::focusPageField() {}
void ViewerController::revert() {}

} // namespace zuvo
