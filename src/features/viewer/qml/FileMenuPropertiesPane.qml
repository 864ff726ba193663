import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zuvo

// The File menu's properties pane: one row per fact the document has.
Item {
    id: pane
    objectName: "fileMenuPropertiesPane"
    required property var info

    component Fact: RowLayout {
        id: fact
        property string label
        property string value
        Layout.fillWidth: true
        spacing: 0
        Text {
            Layout.preferredWidth: 170
            Layout.alignment: Qt.AlignTop
            text: fact.label
            color: AppTheme.colors.textMuted
            font.pixelSize: AppTheme.bodySmallSize
            topPadding: 2
        }
        TextEdit {
            Layout.fillWidth: true
            text: fact.value
            readOnly: true
            selectByMouse: true
            wrapMode: TextEdit.WrapAnywhere
            color: AppTheme.colors.text
            selectionColor: Qt.alpha(AppTheme.colors.primary, 0.3)
            selectedTextColor: AppTheme.colors.text
            font.pixelSize: AppTheme.bodySize
        }
    }

    ColumnLayout {
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 32 }
        spacing: 14

        Text {
            Layout.bottomMargin: 8
            text: L10n.fileMenuProperties
            color: AppTheme.colors.text
            font.pixelSize: AppTheme.headlineSize
            font.weight: Font.Bold
        }
        Fact { objectName: "propertyName"; label: L10n.propertyName; value: pane.info.name }
        Fact { objectName: "propertyLocation"; visible: pane.info.hasPath; label: L10n.propertyLocation; value: pane.info.path }
        Fact { objectName: "propertyPages"; label: L10n.propertyPages; value: String(pane.info.pageCount) }
        Fact { objectName: "propertyPageSize"; visible: pane.info.pageSize !== ""; label: L10n.propertyPageSize; value: pane.info.pageSize }
        Fact { objectName: "propertyFileSize"; visible: pane.info.fileSize >= 0; label: L10n.propertyFileSize; value: pane.info.fileSizeText }
        Fact { objectName: "propertyModified"; visible: pane.info.modifiedText !== ""; label: L10n.propertyModified; value: pane.info.modifiedText }
    }
}
