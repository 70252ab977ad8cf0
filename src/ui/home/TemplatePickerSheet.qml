// SPDX-License-Identifier: Apache-2.0

pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Corvala

// Every new map starts here: the built-in templates and the user's own, as
// cards with a live thumbnail. A tap closes the sheet with a fresh, unsaved
// map; user templates can be deleted after a confirmation.
BottomSheet {
    id: sheet
    accessibleName: qsTr("Välj template")

    // The catalogue and the deleting of templates.
    required property HomeController controller

    maxWidth: 640
    initialFraction: 0.78
    minFraction: 0.5
    maxFraction: 0.95
    // The content keeps its own 22-pixel margins: the sheet adds none at the sides.
    leftPadding: 0
    rightPadding: 0
    // W, the width the grids share.
    readonly property real gridWidth: scroller.width - 44

    // Read afresh whenever AppState changes while the sheet is open.
    readonly property TemplateListModel builtIns: controller.builtInTemplates
    readonly property TemplateListModel mine: controller.userTemplates

    function _confirmDelete(id, name) {
        confirm.ask(qsTr("Ta bort template?"), qsTr("\"%1\" raderas permanent.").arg(name), qsTr("Ta bort"), false,
                    () => sheet.controller.deleteTemplate(id))
    }

    onAboutToShow: {
        controller.refreshTemplates()
        scroller.contentY = 0
    }

    Connections {
        target: AppState
        enabled: sheet.visible
        function onChanged() { sheet.controller.refreshTemplates() }
    }

    component SectionLabel: Row {
        property string text
        property int count
        spacing: 8
        MutedText {
            objectName: "sectionText"
            anchors.verticalCenter: parent.verticalCenter
            text: parent.text
            font.weight: Font.Bold
            font.letterSpacing: 0.6
        }
        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            width: Math.max(22, countText.implicitWidth + 12)
            height: 20
            radius: 10
            color: Theme.colors.surfaceContainerHigh
            Text {
                id: countText
                anchors.centerIn: parent
                text: Number(parent.parent.count).toLocaleString(Qt.locale(), "f", 0)
                font.pixelSize: 11
                font.weight: Font.Bold
                color: Theme.colors.onSurfaceVariant
            }
        }
    }

    component TemplateGrid: Grid {
        property real availableWidth
        readonly property int count: sheet.controller.templateColumnsFor(availableWidth)
        columns: count
        rowSpacing: 14
        columnSpacing: 14
        readonly property real cellWidth: (availableWidth - (count - 1) * 14) / count
        readonly property real cellHeight: cellWidth / 1.25
    }

    component TemplateCard: Item {
        id: card
        property string name
        property string description
        property var map
        property string badge
        property bool deletable: false
        property int nodeCount: 0
        signal picked()
        signal deleteRequested()

        activeFocusOnTab: true
        Accessible.role: Accessible.Button
        Accessible.name: {
            const parts = [card.name, qsTr("%Ln noder", "", card.nodeCount)]
            return qsTr("%1, %2").replace(/%([1-2])/g, (all, i) => parts[i - 1])
        }
        Accessible.description: card.description
        Accessible.focusable: true
        Accessible.onPressAction: card.picked()
        Keys.onPressed: event => {
            if (event.isAutoRepeat || event.modifiers !== Qt.NoModifier)
                return
            if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space) {
                event.accepted = true
                card.picked()
            } else if (event.key === Qt.Key_Delete && card.deletable) {
                event.accepted = true
                card.deleteRequested()
            }
        }
        // A card the Tab walk reaches below the fold is scrolled into view.
        onActiveFocusChanged: {
            if (!activeFocus)
                return
            const top = card.mapToItem(content, 0, 0).y
            if (top < scroller.contentY)
                scroller.contentY = Math.max(0, top - 8)
            else if (top + card.height > scroller.contentY + scroller.height)
                scroller.contentY = Math.min(scroller.contentHeight - scroller.height, top + card.height - scroller.height + 8)
        }

        HoverHandler { id: hover }

        // The soft primary shadow below the card while hovered.
        SoftShadow {
            anchors.fill: parent
            anchors.topMargin: 6
            anchors.bottomMargin: -6
            radius: Theme.radiusCard
            blur: 22
            color: { Theme.dark; return Qt.alpha(Theme.targetColor("primary"), Theme.dark ? 0.30 : 0.24) }
            opacity: hover.hovered ? 1 : 0
            visible: opacity > 0
            Behavior on opacity { NumberAnimation { duration: 160 } }
        }
        Rectangle {
            anchors.fill: parent
            radius: Theme.radiusCard
            color: Theme.colors.surface
            border.width: hover.hovered ? 1.4 : 1
            border.color: hover.hovered ? Theme.colors.primary : Theme.colors.outline
            Behavior on border.color { ColorAnimation { duration: 160 } }
            Behavior on border.width { NumberAnimation { duration: 160 } }
        }
        FocusRing {
            target: card
            targetRadius: Theme.radiusCard
            shown: card.activeFocus
            border.color: Theme.colors.primary
        }
        TapHandler { onTapped: card.picked() }

        ColumnLayout {
            anchors.fill: parent
            anchors.margins: 1
            spacing: 4

            MapPreview {
                Layout.fillWidth: true
                Layout.fillHeight: true
                map: card.map
                inset: 18
                // The colours the theme is heading for, not each step of a
                // fade: one drawing per theme change, not one per frame.
                primary: { Theme.dark; return Theme.targetColor("primary") }
                onSurface: { Theme.dark; return Theme.targetColor("onSurface") }
                dark: Theme.dark
                topRadius: Theme.radiusCard - 1

                Rectangle {
                    visible: card.badge.length > 0
                    x: 10; y: 10
                    width: badgeText.implicitWidth + 14
                    height: 20
                    radius: 10
                    color: Qt.rgba(Theme.colors.tertiary.r, Theme.colors.tertiary.g, Theme.colors.tertiary.b, 0.16)
                    Text {
                        id: badgeText
                        anchors.centerIn: parent
                        text: card.badge
                        font.pixelSize: 11
                        font.weight: Font.Bold
                        color: Theme.colors.tertiary
                    }
                }
                IconButton {
                    objectName: "deleteTemplateButton"
                    visible: card.deletable
                    anchors { right: parent.right; top: parent.top; margins: 6 }
                    implicitWidth: 30; implicitHeight: 30
                    padding: 6
                    containerColor: Qt.alpha(Theme.colors.surface, 0.9)
                    symbol: "delete_outline"
                    Accessible.name: qsTr("Ta bort template %1").arg(card.name)
                    onClicked: card.deleteRequested()
                }
            }
            Text {
                Layout.fillWidth: true
                Layout.leftMargin: 12
                Layout.rightMargin: 12
                text: card.name
                elide: Text.ElideRight
                font: Theme.font("titleSmall")
                color: Theme.colors.onSurface
            }
            MutedText {
                Layout.fillWidth: true
                Layout.leftMargin: 12
                Layout.rightMargin: 12
                Layout.bottomMargin: 10
                text: card.description
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
        }
    }

    Flickable {
        id: scroller
        objectName: "pickerScroller"
        anchors.fill: parent
        contentHeight: content.implicitHeight + 24
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        Column {
            id: content
            x: 22
            width: sheet.gridWidth
            spacing: 14
            topPadding: 8

            Row {
                spacing: 12
                Rectangle {
                    width: 40; height: 40; radius: 12
                    gradient: Gradient {
                        orientation: Gradient.Horizontal
                        GradientStop { position: 0; color: Theme.colors.primary }
                        GradientStop { position: 1; color: Theme.colors.tertiary }
                    }
                    Symbol { anchors.centerIn: parent; name: "dashboard"; color: "white" }
                }
                Column {
                    anchors.verticalCenter: parent.verticalCenter
                    Text { text: qsTr("Välj template"); font: Theme.font("titleLarge"); color: Theme.colors.onSurface }
                    MutedText { text: qsTr("Färdiga rutor du fyller i själv.") }
                }
            }

            SectionLabel { objectName: "builtInLabel"; text: qsTr("Inbyggda"); count: sheet.builtIns.count }

            TemplateGrid {
                objectName: "builtInGrid"
                availableWidth: sheet.gridWidth
                Repeater {
                    model: sheet.builtIns
                    TemplateCard {
                        required property var model
                        required property int index
                        objectName: "builtIn:" + model.name
                        width: parent.cellWidth
                        height: parent.cellHeight
                        name: model.name
                        description: model.description
                        nodeCount: model.nodeCount
                        map: model.map
                        onPicked: sheet.finish(sheet.controller.newMapFromTemplate(index))
                    }
                }
            }

            RowLayout {
                width: content.width
                SectionLabel { objectName: "mineLabel"; text: qsTr("Mina templates"); count: sheet.mine.count }
                Item { Layout.fillWidth: true }
                MutedText {
                    visible: sheet.mine.count === 0
                    text: qsTr("Spara en map som template i editorn")
                }
            }

            TemplateGrid {
                objectName: "mineGrid"
                visible: sheet.mine.count > 0
                availableWidth: sheet.gridWidth
                Repeater {
                    model: sheet.mine
                    TemplateCard {
                        required property var model
                        objectName: "mine:" + model.name
                        width: parent.cellWidth
                        height: parent.cellHeight
                        name: model.name
                        description: model.description
                        nodeCount: model.nodeCount
                        map: model.map
                        badge: qsTr("Egen")
                        deletable: true
                        onPicked: sheet.finish(sheet.controller.newMapFromUserTemplate(model.templateId))
                        onDeleteRequested: sheet._confirmDelete(model.templateId, model.name)
                    }
                }
            }

            Rectangle {
                objectName: "emptyUserHint"
                visible: sheet.mine.count === 0
                width: content.width
                height: hintRow.implicitHeight + 28
                radius: 12
                color: Qt.rgba(Theme.colors.primary.r, Theme.colors.primary.g, Theme.colors.primary.b, 0.06)
                border.width: 1
                border.color: Theme.colors.outline
                Row {
                    id: hintRow
                    anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter; margins: 14 }
                    spacing: 10
                    Symbol { name: "auto_awesome"; color: Theme.colors.primary; anchors.verticalCenter: parent.verticalCenter }
                    MutedText {
                        width: parent.width - 30
                        anchors.verticalCenter: parent.verticalCenter
                        text: qsTr("Inga egna templates än. Öppna en map och välj Spara som template i menyn.")
                        wrapMode: Text.Wrap
                    }
                }
            }
        }
    }

    // Its one question, deleting a template, cannot be undone.
    ConfirmDialog { id: confirm; objectName: "templateConfirm"; undoable: false }
}
