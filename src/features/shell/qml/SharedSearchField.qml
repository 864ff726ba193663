import QtQuick
import Zuvo

// A search box over the shared search text (the shell's and home's). It
// starts empty, writes every change, and takes its text away with it when it
// goes (its loader lets it go at once, its page later), so no screen is
// filtered by a text that no box shows.
SearchField {
    placeholderText: L10n.shellSearchHint
    onTextChanged: OpenActions.setSearchQuery(text)
    onParentChanged: if (!parent) OpenActions.releaseSearchQuery(text)
    Component.onDestruction: OpenActions.releaseSearchQuery(text)
}
