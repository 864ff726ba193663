import QtQuick
import Zuvo

// The editors of one page, laid over its widgets. Placed by the viewer's
// page overlays: the parent is the page's rectangle on screen and carries
// `page` (1-based).
Item {
    id: overlay
    required property FormSession session
    readonly property int page: parent && parent.page !== undefined ? parent.page : 0

    FormPageModel {
        id: editors
        session: overlay.session
        page: overlay.page - 1
        pageWidth: overlay.width
    }

    Repeater {
        model: editors
        delegate: FormFieldEditor {
            session: overlay.session
        }
    }
}
