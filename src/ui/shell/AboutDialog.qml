// SPDX-License-Identifier: Apache-2.0

pragma ComponentBehavior: Bound
import QtQuick
import Corvala

// "Om Corvala": the version, the licence, and where this user's maps and
// settings are kept.
InfoDialog {
    id: dialog

    property string version: Qt.application.version
    property string dataFolder: DesktopSettings.dataFolder
    property string settingsFile: DesktopSettings.settingsFile

    title: qsTr("Om Corvala")

    component Heading: MutedText {
        width: parent.width
        font.weight: Font.Bold
        font.letterSpacing: 0.8
    }
    component Paragraph: BodyText {
        width: parent.width
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
    }
    // A path: broken anywhere, since it has no spaces to break at.
    component Path: BodyText {
        width: parent.width
        wrapMode: Text.WrapAtWordBoundaryOrAnywhere
        textFormat: Text.PlainText
        color: Theme.colors.onSurfaceVariant
    }

    Paragraph {
        objectName: "aboutVersion"
        text: qsTr("Version %1").arg(dialog.version)
        font.weight: Font.Bold
    }
    Paragraph {
        text: qsTr("Idékartor på en stor arbetsyta: textrutor förbundna med böjda länkar.")
    }
    Heading { text: qsTr("LICENS") }
    Paragraph {
        objectName: "aboutLicence"
        text: qsTr("Fri programvara under Apache-licensen, version 2.0.")
    }
    Heading { text: qsTr("DINA KARTOR") }
    Path {
        objectName: "aboutDataFolder"
        text: dialog.dataFolder
    }
    Heading { text: qsTr("INSTÄLLNINGAR") }
    Path {
        objectName: "aboutSettingsFile"
        text: dialog.settingsFile
    }
}
