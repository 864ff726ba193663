import QtQuick
import QtQuick.Layouts
import Zuvo

// A section's title with an optional view at the end of the row.
RowLayout {
    property string title
    property alias trailing: end.data
    Text {
        Layout.fillWidth: true
        text: parent.title
        color: AppTheme.colors.text
        font.pixelSize: AppTheme.titleLargeSize
        font.weight: Font.Bold
        elide: Text.ElideRight
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }
    Item {
        id: end
        implicitWidth: childrenRect.width
        implicitHeight: childrenRect.height
    }
}
