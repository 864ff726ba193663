import QtQuick
import QtQuick.Layouts
import Zuvo

// "/delete-pages": leaves out the typed pages.
Item {
    id: screen
    objectName: "deletePagesScreen"
    property var route

    DeletePagesState { id: deletePages; objectName: "toolState"; view: screen }

    SinglePdfToolFrame {
        anchors.fill: parent
        tool: deletePages
        options: OptionCard {
            title: L10n.deletePagesCard
            PageListField {
                Layout.fillWidth: true
                text: deletePages.pages
                hint: deletePages.pagesHint
                error: deletePages.pagesError
                onEdit: function(text) { deletePages.pages = text }
            }
            Text {
                objectName: "deletePagesSummary"
                Layout.fillWidth: true
                text: deletePages.summary
                color: AppTheme.colors.textMuted
                font.pixelSize: AppTheme.bodySmallSize
                wrapMode: Text.Wrap
            }
        }
    }
}
