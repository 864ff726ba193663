import QtQuick
import QtQuick.Layouts

// Options that come and go keep their place: hidden, the box keeps the
// height of what it holds, so what lies under it (a tool's Save or Convert)
// stays under the pointer. Put each option that a choice shows or hides in
// one, never a bare `visible`.
Item {
    id: place
    property bool shown: true
    default property alias content: column.data
    property alias spacing: column.spacing
    implicitWidth: column.implicitWidth
    implicitHeight: column.implicitHeight

    ColumnLayout {
        id: column
        width: parent.width
        visible: place.shown
        spacing: 10
    }
}
