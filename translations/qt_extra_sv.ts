<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!-- The toolkit's own texts that Debian's Swedish catalogues for Qt 6 lack:
     the standard dialog buttons, Qt Quick's file dialog and the command
     line's help and errors. -->
<TS version="2.1" language="sv_SE" sourcelanguage="en">
<context>
    <name>QPlatformTheme</name>
    <message><source>OK</source><translation>OK</translation></message>
    <message><source>Save</source><translation>Spara</translation></message>
    <message><source>Save All</source><translation>Spara alla</translation></message>
    <message><source>Open</source><translation>Öppna</translation></message>
    <message><source>&amp;Yes</source><translation>&amp;Ja</translation></message>
    <message><source>Yes to &amp;All</source><translation>Ja till &amp;alla</translation></message>
    <message><source>&amp;No</source><translation>&amp;Nej</translation></message>
    <message><source>N&amp;o to All</source><translation>N&amp;ej till alla</translation></message>
    <message><source>Abort</source><translation>Avbryt</translation></message>
    <message><source>Retry</source><translation>Försök igen</translation></message>
    <message><source>Ignore</source><translation>Ignorera</translation></message>
    <message><source>Close</source><translation>Stäng</translation></message>
    <message><source>Cancel</source><translation>Avbryt</translation></message>
    <message><source>Discard</source><translation>Förkasta</translation></message>
    <message><source>Help</source><translation>Hjälp</translation></message>
    <message><source>Apply</source><translation>Verkställ</translation></message>
    <message><source>Reset</source><translation>Återställ</translation></message>
    <message><source>Restore Defaults</source><translation>Återställ standardvärden</translation></message>
</context>
<context>
    <name>FileDialog</name>
    <message><source>File name</source><translation>Filnamn</translation></message>
    <message><source>Filter</source><translation>Filter</translation></message>
</context>
<context>
    <name>QCommandLineParser</name>
    <message><source>Usage: %1</source><translation>Användning: %1</translation></message>
    <message><source>[options]</source><translation>[flaggor]</translation></message>
    <message><source>Options:</source><translation>Flaggor:</translation></message>
    <message><source>Arguments:</source><translation>Argument:</translation></message>
    <message><source>Displays help on commandline options.</source><translation>Visar hjälp om kommandoradens flaggor.</translation></message>
    <message><source>Displays help including Qt specific options.</source><translation>Visar hjälp, även om Qt:s egna flaggor.</translation></message>
    <message><source>Displays version information.</source><translation>Visar versionen.</translation></message>
    <message><source>Unknown option '%1'.</source><translation>Okänd flagga '%1'.</translation></message>
    <message><source>Unknown options: %1.</source><translation>Okända flaggor: %1.</translation></message>
    <message><source>Missing value after '%1'.</source><translation>Värde saknas efter '%1'.</translation></message>
    <message><source>Unexpected value after '%1'.</source><translation>Oväntat värde efter '%1'.</translation></message>
</context>
</TS>
