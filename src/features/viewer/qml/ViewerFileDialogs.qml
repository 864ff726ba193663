import QtQuick
import Zuvo

// The dialogs of the viewer's file actions. The controller's services open
// one by name and wait for `answered` with that name; a dismissal answers null.
Item {
    id: host
    objectName: "viewerFileDialogs"
    signal answered(string dialog, var answer)

    function openDialog(dialog, input) {
        switch (dialog) {
        case "rename": rename.ask(input.text); break
        case "delete": remove.ask(input.name); break
        case "wordCount": wordCount.ask(input.text); break
        case "bookmarks": bookmarks.ask(input.entries); break
        case "goToPage": goToPage.ask(input.text, input.hint); break
        case "share": share.ask(input.anchor); break
        default: host.answered(dialog, null)
        }
    }

    RenameDialog { id: rename; onAnswered: (answer) => host.answered("rename", answer) }
    DeleteFileDialog { id: remove; onAnswered: (answer) => host.answered("delete", answer) }
    WordCountDialog { id: wordCount; onAnswered: host.answered("wordCount", null) }
    BookmarksDialog { id: bookmarks; onAnswered: (page) => host.answered("bookmarks", page) }
    GoToPageDialog { id: goToPage; onAnswered: (text) => host.answered("goToPage", text) }
    ShareMenu { id: share; onAnswered: (how) => host.answered("share", how) }
}
