// SPDX-License-Identifier: Apache-2.0

pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Corvala

// The map's tags in a bottom sheet, on a working copy: "Spara" hands the
// copy back through show(onValue); "Avbryt", a tap outside or Escape change
// nothing. "Spara" is the default: Enter presses it, but in the tag field
// Enter adds the tag and only that. The sheet is as tall as its content up to the sheet's limit, rising
// as tags are added; beyond that the chips scroll and the field and buttons
// stay where they are.
BottomSheet {
    id: sheet
    accessibleName: qsTr("Taggar")

    property var working: []
    // Decides what adding a typed tag does.
    property EditorController editor

    // The most the sheet may cover of the window.
    readonly property real limit: 0.9
    readonly property real _windowHeight: parent ? parent.height : 0
    // Everything but the chips, paddings included.
    readonly property real _fixedHeight: header.height + fieldRow.height + buttons.height + 3 * content.spacing
                                         + topPadding + bottomPadding + 8

    function edit(tags, onValue) {
        working = tags.slice()
        tagField.text = ""
        tagNote.text = ""
        chipsView.contentY = 0
        show(onValue)
    }

    function _add() {
        const result = editor ? editor.withTagAdded(working, tagField.text) : null
        if (result === null || result === undefined) {
            // Refused though not blank: the map has that tag already.
            if (editor && tagField.text.trim().length > 0)
                tagNote.text = qsTr("Taggen finns redan.")
            return
        }
        working = result
        tagField.text = ""
        // The new chip is the last one: bring it into view.
        Qt.callLater(() => chipsView.contentY = Math.max(0, chipsView.contentHeight - chipsView.height))
    }

    maxWidth: 640
    initialFraction: Math.min(limit, (content.implicitHeight + topPadding + bottomPadding + 8)
                                     / Math.max(1, _windowHeight))
    minFraction: initialFraction
    maxFraction: initialFraction
    onOpened: tagField.forceActiveFocus()

    Column {
        id: content
        anchors { left: parent.left; right: parent.right; top: parent.top }
        spacing: 16

        Keys.onReturnPressed: event => { if (!event.isAutoRepeat) sheet.finish(sheet.working) }
        Keys.onEnterPressed: event => { if (!event.isAutoRepeat) sheet.finish(sheet.working) }

        Row {
            id: header
            spacing: 10
            Symbol { anchors.verticalCenter: parent.verticalCenter; name: "tag"; color: Theme.colors.primary }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: qsTr("Taggar")
                font: Theme.font("titleLarge")
                color: Theme.colors.onSurface
            }
        }

        Flickable {
            id: chipsView
            objectName: "tagChipsView"
            width: parent.width
            height: Math.min(chipsContent.height,
                             Math.max(chipHeight, sheet.limit * sheet._windowHeight - sheet._fixedHeight))
            readonly property real chipHeight: 28
            contentWidth: width
            contentHeight: chipsContent.height
            clip: contentHeight > height
            interactive: contentHeight > height
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar { policy: chipsView.interactive ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff }

            Item {
                id: chipsContent
                width: chipsView.width
                height: sheet.working.length === 0 ? noTags.implicitHeight : chips.implicitHeight

                Text {
                    id: noTags
                    objectName: "noTags"
                    width: parent.width
                    visible: sheet.working.length === 0
                    text: qsTr("Inga taggar än — lägg till för att hitta lättare på hemskärmen.")
                    wrapMode: Text.Wrap
                    font: Theme.font("bodyMedium")
                    color: Theme.colors.onSurfaceVariant
                }
                Flow {
                    id: chips
                    // Room for the scroll bar when the chips scroll.
                    width: parent.width - (chipsView.interactive ? 12 : 0)
                    visible: sheet.working.length > 0
                    spacing: 8
                    Repeater {
                        objectName: "tagChips"
                        model: sheet.working
                        TagChip {
                            required property string modelData
                            required property int index
                            label: modelData
                            removeAction: () => {
                                const copy = sheet.working.slice()
                                copy.splice(index, 1)
                                sheet.working = copy
                            }
                        }
                    }
                }
            }
        }

        Item {
            id: fieldRow
            width: parent.width
            height: tagField.height + (tagNote.text.length > 0 ? tagNote.height + 6 : 0)
            AppTextField {
                id: tagField
                objectName: "tagField"
                anchors { left: parent.left; right: addButton.left; rightMargin: 8 }
                symbol: "tag"
                placeholderText: qsTr("Ny tagg (t.ex. arbete, idé, planering)")
                // Taken here, before the field would pass it on to the sheet.
                Keys.onReturnPressed: sheet._add()
                Keys.onEnterPressed: sheet._add()
                onTextChanged: tagNote.text = ""
                Accessible.description: tagNote.text
            }
            // Why the typed tag was not added, until the text changes.
            Text {
                id: tagNote
                objectName: "tagNote"
                anchors { left: tagField.left; right: tagField.right; top: tagField.bottom; topMargin: 6 }
                leftPadding: 14
                visible: text.length > 0
                wrapMode: Text.Wrap
                font: Theme.font("bodySmall")
                color: Theme.colors.error
                Accessible.role: Accessible.AlertMessage
                Accessible.name: text
            }
            IconButton {
                id: addButton
                objectName: "addTagButton"
                anchors { right: parent.right; verticalCenter: tagField.verticalCenter }
                symbol: "add"
                symbolColor: Theme.colors.primary
                toolTip: qsTr("Lägg till")
                onClicked: sheet._add()
            }
        }

        Row {
            id: buttons
            width: parent.width
            spacing: 12
            AppButton {
                objectName: "tagsCancel"
                width: (parent.width - parent.spacing) / 2
                variant: "outlined"
                text: qsTr("Avbryt")
                onClicked: sheet.close()
            }
            AppButton {
                objectName: "tagsSave"
                width: (parent.width - parent.spacing) / 2
                variant: "filled"
                text: qsTr("Spara")
                onClicked: sheet.finish(sheet.working)
            }
        }
    }
}
