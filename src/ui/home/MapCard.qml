// SPDX-License-Identifier: Apache-2.0

pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Templates as T
import Corvala

// One cell of the gallery: thumbnail, title with its buttons, the first four
// tags, the node and link counts and the date of the last change. In the
// normal view a tap opens the map; in the trash view only the buttons act.
Item {
    id: card

    property var map
    property string title
    property var tags: []
    property int nodeCount
    property int edgeCount
    property string dateText
    property bool inTrash: false
    readonly property bool hovered: hover.hovered

    // The thumbnail of a map this card is about to be given is drawn ahead:
    // given it then, the card is drawn once, picture and all.
    readonly property bool prepared: preview.prepared
    function prepare(nextMap) { preview.prepare(nextMap) }

    signal open()
    signal trash()
    signal restore()
    signal deleteForever()

    // One stop of the keyboard's Tab walk: Enter or Space opens the map
    // (restores it in the trash), Delete moves it to the trash (deletes it
    // there). The screen moves the focus from card to card.
    activeFocusOnTab: true
    Accessible.role: Accessible.Button
    Accessible.name: spokenName(title, nodeCount, edgeCount)
    Accessible.description: spokenDescription(dateText)
    // What a screen reader is told of a card for a map with these; the
    // gallery's pool has a card about to take another map say that map's.
    // Filled in one pass: a title holding "%2" stays as it is.
    function spokenName(title, nodeCount, edgeCount) {
        const parts = [title, qsTr("%Ln noder", "", nodeCount), qsTr("%Ln länkar", "", edgeCount)]
        return qsTr("%1, %2, %3").replace(/%([1-3])/g, (all, i) => parts[i - 1])
    }
    function spokenDescription(dateText) {
        return inTrash ? qsTr("I papperskorgen, ändrad %1").arg(dateText) : qsTr("Ändrad %1").arg(dateText)
    }
    Accessible.focusable: true
    Accessible.onPressAction: _activate()

    function _activate() {
        if (inTrash)
            restore()
        else
            open()
    }
    Keys.onPressed: event => {
        if (event.isAutoRepeat || event.modifiers !== Qt.NoModifier)
            return
        if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space) {
            event.accepted = true
            _activate()
        } else if (event.key === Qt.Key_Delete) {
            event.accepted = true
            inTrash ? deleteForever() : trash()
        }
    }

    HoverHandler { id: hover }

    // The soft primary shadow below the card while hovered.
    SoftShadow {
        objectName: "hoverShadow"
        anchors.fill: parent
        anchors.topMargin: 6
        anchors.bottomMargin: -6
        radius: frame.radius
        blur: 24
        // The colour the theme is heading for: one blurred patch per theme.
        color: { Theme.dark; return Qt.alpha(Theme.targetColor("primary"), Theme.dark ? 0.30 : 0.24) }
        opacity: card.hovered ? 1 : 0
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: 180 } }
    }

    TapHandler {
        id: tap
        enabled: !card.inTrash
        // A press that began over a popup (the template picker, a dialog,
        // one still fading out) belongs to it, even once it has closed by the
        // release. The overlay itself is no such popup: it always holds the
        // drawer, closed or not.
        property bool _overPopup: false
        onPressedChanged: if (pressed) _overPopup = card._popupAt(tap.point.scenePosition)
        onTapped: if (!_overPopup) card.open()
    }
    function _popupAt(scenePoint) {
        const overlay = T.Overlay.overlay
        if (!overlay)
            return false
        for (let i = 0; i < overlay.children.length; ++i) {
            const child = overlay.children[i]
            if (child.visible && child.opacity > 0 && child.contains(child.mapFromItem(null, scenePoint)))
                return true
        }
        return false
    }

    // The card's face is drawn into a picture of its own and shown from it:
    // it is drawn again only when something on it changes, not in every
    // frame of a scroll; its opaque middle hides the background there. The
    // software renderer cannot draw such a picture: it draws the face itself.
    Item {
        id: face
        objectName: "cardFace"
        anchors.fill: parent
        layer.enabled: GraphicsInfo.api !== GraphicsInfo.Software
        layer.effect: CardPicture { radius: Theme.radiusCard }

        // Its fill is opaque, which the picture's unblended middle relies on.
        NodeBox {
            id: frame
            objectName: "cardFrame"
            anchors.fill: parent
            radius: Theme.radiusCard
            topLeftColor: Theme.colors.surface
            bottomRightColor: Theme.colors.surface
            borderWidth: card.hovered ? 1.4 : 1.0
            borderColor: card.hovered ? Theme.colors.primary : Theme.colors.outline
            Behavior on borderColor { ColorAnimation { duration: 180 } }
            Behavior on borderWidth { NumberAnimation { duration: 180 } }
        }

        MapPreview {
            id: preview
            objectName: "cardPreview"
            anchors { left: parent.left; right: parent.right; top: parent.top; margins: 1 }
            height: 130
            map: card.map
            inset: 18
            // The colours the theme is heading for, not each step of a fade: one
            // drawing per theme change, not one per frame.
            primary: { Theme.dark; return Theme.targetColor("primary") }
            onSurface: { Theme.dark; return Theme.targetColor("onSurface") }
            dark: Theme.dark
            topRadius: Theme.radiusCard - 1
        }

        // The title row, the tags and the counts, placed by anchors: a
        // card reused for another map while the gallery scrolls then sets
        // its texts without a layout pass over the whole card.
        Item {
            id: body
            anchors { left: parent.left; right: parent.right; top: preview.bottom; bottom: parent.bottom
                      leftMargin: 14; rightMargin: 8; topMargin: 8; bottomMargin: 10 }
            // Tight enough that the narrowest cards keep two lines for their tags.
            readonly property real spacing: 6

            Item {
                id: titleRow
                anchors { left: parent.left; right: parent.right; top: parent.top }
                height: Math.max(titleText.height, 32)

                Text {
                    id: titleText
                    objectName: "cardTitle"
                    anchors { left: parent.left; right: buttons.left; rightMargin: 2 }
                    // Whole pixels, as a layout sizes and places it: the text stays on the pixel grid.
                    y: Math.round((parent.height - height) / 2)
                    height: Math.ceil(implicitHeight)
                    text: card.title
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    // The title style, in bold.
                    font: { const f = Theme.font("titleMedium"); f.weight = Font.Bold; return f }
                    color: Theme.colors.onSurface
                }
                Row {
                    id: buttons
                    anchors { right: parent.right; verticalCenter: parent.verticalCenter }
                    spacing: 2
                    IconButton {
                        visible: card.inTrash
                        objectName: "restoreButton"
                        symbol: "restore"
                        symbolColor: Theme.colors.primary
                        toolTip: qsTr("Återställ")
                        focusPolicy: Qt.NoFocus
                        implicitWidth: 32; implicitHeight: 32
                        onClicked: card.restore()
                    }
                    IconButton {
                        visible: card.inTrash
                        objectName: "deleteForeverButton"
                        symbol: "delete_forever"
                        symbolColor: Theme.colors.error
                        toolTip: qsTr("Ta bort permanent")
                        focusPolicy: Qt.NoFocus
                        implicitWidth: 32; implicitHeight: 32
                        onClicked: card.deleteForever()
                    }
                    IconButton {
                        visible: !card.inTrash
                        objectName: "trashButton"
                        symbol: "delete_outline"
                        symbolColor: Theme.colors.onSurfaceVariant
                        Accessible.name: qsTr("Flytta till papperskorg")
                        focusPolicy: Qt.NoFocus
                        implicitWidth: 32; implicitHeight: 32
                        opacity: card.hovered ? 1 : 0.45
                        Behavior on opacity { NumberAnimation { duration: 120 } }
                        onClicked: card.trash()
                    }
                }
            }

            // Tags take what room is left; the counts below always show. Each of
            // the first four tags shows: on as many lines as fit, narrowed with
            // an ellipsis when they would need more.
            Item {
                id: tagArea
                objectName: "tagArea"
                anchors { left: parent.left; right: parent.right; rightMargin: 6; top: titleRow.bottom
                          topMargin: body.spacing; bottom: countsRow.top; bottomMargin: body.spacing }
                clip: true

                readonly property real spacing: 6
                readonly property real chipHeight: 28
                readonly property int lines: Math.max(1, Math.floor((height + spacing) / (chipHeight + spacing)))
                readonly property var shown: card.tags.slice(0, 4)
                // Counts the chips made, so that they are placed once they exist.
                property int built: 0
                readonly property var places: {
                    built
                    const wanted = []
                    for (let i = 0; i < shown.length; ++i) {
                        const chip = chips.itemAt(i)
                        if (!chip)
                            return []
                        wanted.push(chip.implicitWidth)
                    }
                    // A tag symbol and an ellipsis still show in the narrowest chip.
                    return HomeLogic.placeTagChips(wanted, width, lines, spacing, 56)
                }

                // Four chips made once and relabelled: a card reused for another
                // map while the gallery scrolls makes no new items.
                Repeater {
                    id: chips
                    model: 4
                    onItemAdded: tagArea.built++
                    TagChip {
                        required property int index
                        readonly property var place: index < tagArea.shown.length ? tagArea.places[index] : undefined
                        objectName: "cardTag:" + index
                        label: tagArea.shown[index] ?? ""
                        visible: place !== undefined
                        x: place ? place.x : 0
                        y: place ? place.line * (tagArea.chipHeight + tagArea.spacing) : 0
                        width: place ? place.width : implicitWidth
                    }
                }
            }

            Item {
                id: countsRow
                anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
                height: Math.max(nodePill.height, dateLabel.height)

                component StatPill: Rectangle {
                    property string icon
                    property string text
                    implicitWidth: pillRow.implicitWidth + 14
                    implicitHeight: 24
                    width: Math.ceil(implicitWidth)
                    radius: 12
                    color: Theme.colors.surfaceContainerHigh
                    Row {
                        id: pillRow
                        anchors.centerIn: parent
                        spacing: 4
                        Symbol { name: parent.parent.icon; size: 14; color: Theme.colors.onSurfaceVariant
                                 anchors.verticalCenter: parent.verticalCenter }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: parent.parent.text
                            font.pixelSize: 12
                            font.weight: Font.DemiBold
                            color: Theme.colors.onSurfaceVariant
                        }
                    }
                }

                Row {
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 6
                    StatPill { id: nodePill; objectName: "nodePill"; icon: "bubble_chart"; text: Number(card.nodeCount).toLocaleString(Qt.locale(), "f", 0) }
                    StatPill { objectName: "linkPill"; icon: "timeline"; text: Number(card.edgeCount).toLocaleString(Qt.locale(), "f", 0) }
                }
                MutedText {
                    id: dateLabel
                    objectName: "cardDate"
                    anchors.right: parent.right
                    y: Math.round((parent.height - height) / 2)
                    width: Math.ceil(implicitWidth)
                    height: Math.ceil(implicitHeight)
                    text: card.dateText
                }
            }
        }
    }

    // Outside the face's picture, which would cut off its outer edge.
    FocusRing {
        target: face
        targetRadius: Theme.radiusCard
        shown: card.activeFocus
        border.color: Theme.colors.primary
        z: 2
    }
}
