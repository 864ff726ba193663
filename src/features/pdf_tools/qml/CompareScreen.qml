import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zuvo

// "/compare": two documents, the comparison, a summary and one card per
// changed page. The cards are the list's rows, so only those in view decode
// their pictures.
Item {
    id: screen
    objectName: "compareScreen"
    property var route

    CompareController { id: compare; objectName: "toolState"; view: screen }

    Component.onCompleted: compare.start()

    // The comparison's result takes the keys when it comes, so a reader
    // reads it: the list would hand them to its first card's frame.
    Connections {
        target: compare
        function onHasResultsChanged() {
            if (compare.hasResults)
                Qt.callLater(function() { if (list.headerItem) UiKit.landFocus(list.headerItem.summary) })
        }
    }

    ListView {
        id: list
        objectName: "compareList"
        anchors.fill: parent
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}
        readonly property real inset: UiMetrics.wide ? 28 : 16
        readonly property real columnWidth: Math.min(900, width - 2 * inset)
        readonly property real columnX: Math.round((width - columnWidth) / 2)
        spacing: 12
        model: compare.cards
        // The list keeps its first card in place when the header grows, which
        // would push the title out of view: stay at the top unless the user
        // scrolled away.
        property bool pinnedTop: true
        onMovementEnded: pinnedTop = atYBeginning
        onCountChanged: Qt.callLater(function() { if (list.pinnedTop) list.positionViewAtBeginning() })
        footer: Item { width: 1; height: 32 }

        header: Item {
            readonly property Item summary: summaryText
            width: list.width
            height: top.implicitHeight + 12 + (compare.hasResults ? 12 : 0)
            onHeightChanged: if (list.pinnedTop) Qt.callLater(list.positionViewAtBeginning)
            ColumnLayout {
                id: top
                x: list.columnX
                y: 12
                width: list.columnWidth
                spacing: 20
                ToolHeader {
                    Layout.fillWidth: true
                    titleA: L10n.compareTitleA
                    titleB: L10n.compareTitleB
                    subtitle: L10n.compareSubtitle
                }
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 16
                    DocumentTile {
                        objectName: "compareOriginal"
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        title: L10n.compareOriginal
                        fileName: compare.firstName
                        detail: compare.firstDetail
                        busy: compare.busy
                        onPickRequested: compare.pick(0)
                    }
                    DocumentTile {
                        objectName: "compareNewVersion"
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        title: L10n.compareNewVersion
                        fileName: compare.secondName
                        detail: compare.secondDetail
                        busy: compare.busy
                        onPickRequested: compare.pick(1)
                    }
                }
                PrimaryButton {
                    objectName: "compareButton"
                    Layout.fillWidth: true
                    label: compare.actionText
                    iconName: "compare"
                    busy: compare.busy
                    callback: compare.ready ? function() { compare.run() } : null
                }
                Rectangle {
                    objectName: "compareSummary"
                    visible: compare.hasResults
                    Layout.fillWidth: true
                    implicitHeight: summaryRow.implicitHeight + 28
                    radius: 14
                    readonly property color tone: compare.hasChanges ? AppTheme.colors.warning : AppTheme.colors.success
                    color: Qt.alpha(tone, 0.12)
                    RowLayout {
                        id: summaryRow
                        x: 16
                        y: 14
                        width: parent.width - 32
                        spacing: 12
                        Icon {
                            icon: compare.hasChanges ? "difference" : "check_circle"
                            size: 24
                            color: parent.parent.tone
                        }
                        // Read where the keys land with it (no notification besides).
                        Text {
                            id: summaryText
                            objectName: "compareSummaryText"
                            Layout.fillWidth: true
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                            text: compare.summary
                            color: AppTheme.colors.text
                            font.pixelSize: AppTheme.bodySize
                            font.weight: Font.Medium
                            wrapMode: Text.Wrap
                        }
                    }
                }
            }
        }

        delegate: Item {
            required property var modelData
            required property int index
            width: list.width
            height: card.implicitHeight
            DiffCard {
                id: card
                objectName: "diffCard"
                x: list.columnX
                width: list.columnWidth
                title: modelData.title
                label: modelData.label
                hasPicture: modelData.hasPicture
                pictures: compare.pictures
                row: index
            }
        }
    }
}
