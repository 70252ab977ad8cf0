import QtQuick
import Corvala

// The map's tags in a bottom sheet, on a working copy: "Spara" hands the
// copy back through show(onValue); "Avbryt", a tap outside or Escape change
// nothing.
BottomSheet {
    id: sheet

    property var working: []
    // Decides what adding a typed tag does.
    property EditorController editor

    function edit(tags, onValue) {
        working = tags.slice()
        tagField.text = ""
        show(onValue)
    }

    function _add() {
        const result = editor ? editor.withTagAdded(working, tagField.text) : null
        if (result === null || result === undefined)
            return
        working = result
        tagField.text = ""
    }

    maxWidth: 640
    initialFraction: Math.min(0.9, (content.implicitHeight + topPadding + bottomPadding + 8)
                                   / Math.max(1, parent ? parent.height : 1))
    minFraction: initialFraction
    maxFraction: initialFraction
    onOpened: tagField.forceActiveFocus()

    Column {
        id: content
        anchors { left: parent.left; right: parent.right; top: parent.top }
        spacing: 16

        Row {
            spacing: 10
            Symbol { anchors.verticalCenter: parent.verticalCenter; name: "tag"; color: Theme.colors.primary }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: "Taggar"
                font: Theme.font("titleLarge")
                color: Theme.colors.onSurface
            }
        }

        Text {
            objectName: "noTags"
            width: parent.width
            visible: sheet.working.length === 0
            text: "Inga taggar än — lägg till för att hitta lättare på hemskärmen."
            wrapMode: Text.Wrap
            font: Theme.font("bodyMedium")
            color: Theme.colors.onSurfaceVariant
        }
        Flow {
            width: parent.width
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

        Item {
            width: parent.width
            height: tagField.height
            AppTextField {
                id: tagField
                objectName: "tagField"
                anchors { left: parent.left; right: addButton.left; rightMargin: 8 }
                symbol: "tag"
                placeholderText: "Ny tagg (t.ex. arbete, idé, planering)"
                onAccepted: sheet._add()
            }
            IconButton {
                id: addButton
                objectName: "addTagButton"
                anchors { right: parent.right; verticalCenter: tagField.verticalCenter }
                symbol: "add"
                symbolColor: Theme.colors.primary
                toolTip: "Lägg till"
                onClicked: sheet._add()
            }
        }

        Row {
            width: parent.width
            spacing: 12
            AppButton {
                objectName: "tagsCancel"
                width: (parent.width - parent.spacing) / 2
                variant: "outlined"
                text: "Avbryt"
                onClicked: sheet.close()
            }
            AppButton {
                objectName: "tagsSave"
                width: (parent.width - parent.spacing) / 2
                variant: "filled"
                text: "Spara"
                onClicked: sheet.finish(sheet.working)
            }
        }
    }
}
