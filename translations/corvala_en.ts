<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="sv">
<context>
    <name>AboutDialog</name>
    <message>
        <source>Om Corvala</source>
        <translation>About Corvala</translation>
    </message>
    <message>
        <source>Version %1</source>
        <translation>Version %1</translation>
    </message>
    <message>
        <source>Idékartor på en stor arbetsyta: textrutor förbundna med böjda länkar.</source>
        <translation>Idea maps on a large canvas: text boxes joined by curved links.</translation>
    </message>
    <message>
        <source>LICENS</source>
        <translation>LICENCE</translation>
    </message>
    <message>
        <source>Fri programvara under Apache-licensen, version 2.0.</source>
        <translation>Free software under the Apache License, version 2.0.</translation>
    </message>
    <message>
        <source>DINA KARTOR</source>
        <translation>YOUR MAPS</translation>
    </message>
    <message>
        <source>INSTÄLLNINGAR</source>
        <translation>SETTINGS</translation>
    </message>
</context>
<context>
    <name>AccountSheet</name>
    <message>
        <source>Ansluter…</source>
        <translation>Connecting…</translation>
    </message>
    <message>
        <source>Synkar…</source>
        <translation>Syncing…</translation>
    </message>
    <message>
        <source>Synk är på — alla enheter delar samma data</source>
        <translation>Sync is on — all your devices share the same data</translation>
    </message>
    <message>
        <source>Sync-fel</source>
        <translation>Sync error</translation>
    </message>
    <message>
        <source>Offline</source>
        <translation>Offline</translation>
    </message>
    <message>
        <source>Inloggad</source>
        <translation>Signed in</translation>
    </message>
    <message>
        <source>Inte skickat än</source>
        <translation>Not sent yet</translation>
    </message>
    <message>
        <source>Logga ut</source>
        <translation>Sign out</translation>
    </message>
    <message>
        <source>Konto</source>
        <translation>Account</translation>
    </message>
    <message>
        <source>Kartor med konfliktkopior</source>
        <translation>Maps with conflict copies</translation>
    </message>
</context>
<context>
    <name>AppDialog</name>
    <message>
        <source>Spara</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>Avbryt</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>AppDrawer</name>
    <message>
        <source>Alla maps</source>
        <translation>All maps</translation>
    </message>
    <message>
        <source>Papperskorg</source>
        <translation>Trash</translation>
    </message>
    <message>
        <source>Importera JSON Canvas…</source>
        <translation>Import JSON Canvas…</translation>
    </message>
    <message>
        <source>TEMA</source>
        <translation>THEME</translation>
    </message>
    <message>
        <source>Mörkt</source>
        <translation>Dark</translation>
    </message>
    <message>
        <source>Ljust</source>
        <translation>Light</translation>
    </message>
    <message>
        <source>System</source>
        <translation>System</translation>
    </message>
    <message>
        <source>Logga in för sync</source>
        <translation>Sign in to sync</translation>
    </message>
    <message>
        <source>Inloggad som</source>
        <translation>Signed in as</translation>
    </message>
    <message>
        <source>Logga ut</source>
        <translation>Sign out</translation>
    </message>
    <message>
        <source>Kortkommandon</source>
        <translation>Keyboard shortcuts</translation>
    </message>
    <message>
        <source>Om Corvala</source>
        <translation>About Corvala</translation>
    </message>
    <message>
        <source>Meny</source>
        <translation>Menu</translation>
    </message>
</context>
<context>
    <name>AppState</name>
    <message>
        <source>Kunde inte importera &quot;%1&quot;: %2</source>
        <translation>Could not import &quot;%1&quot;: %2</translation>
    </message>
</context>
<context>
    <name>AuthService</name>
    <message>
        <source>Servern är vald med miljövariablerna CORVALA_SUPABASE_URL och CORVALA_SUPABASE_KEY.</source>
        <translation>The server is set by the environment variables CORVALA_SUPABASE_URL and CORVALA_SUPABASE_KEY.</translation>
    </message>
    <message>
        <source>Ange serverns adress (som börjar med https://) och projektets publika nyckel.</source>
        <translation>Enter the server&apos;s address (starting with https://) and the project&apos;s public key.</translation>
    </message>
    <message>
        <source>Logga ut innan du byter server.</source>
        <translation>Sign out before changing the server.</translation>
    </message>
</context>
<context>
    <name>BackButton</name>
    <message>
        <source>Tillbaka</source>
        <translation>Back</translation>
    </message>
</context>
<context>
    <name>ColorPicker</name>
    <message>
        <source>Färg</source>
        <translation>Colour</translation>
    </message>
    <message>
        <source>Ingen färg</source>
        <translation>No colour</translation>
    </message>
    <message>
        <source>Röd</source>
        <translation>Red</translation>
    </message>
    <message>
        <source>Orange</source>
        <translation>Orange</translation>
    </message>
    <message>
        <source>Gul</source>
        <translation>Yellow</translation>
    </message>
    <message>
        <source>Grön</source>
        <translation>Green</translation>
    </message>
    <message>
        <source>Cyan</source>
        <translation>Cyan</translation>
    </message>
    <message>
        <source>Lila</source>
        <translation>Purple</translation>
    </message>
</context>
<context>
    <name>ConfirmDialog</name>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Avbryt</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>Corvala</name>
    <message>
        <source>Ny map</source>
        <translation>New map</translation>
    </message>
    <message>
        <source>Ogiltig JSON: %1</source>
        <translation>Invalid JSON: %1</translation>
    </message>
    <message>
        <source>En map måste vara ett JSON-objekt.</source>
        <translation>A map must be a JSON object.</translation>
    </message>
</context>
<context>
    <name>CorvalaApp</name>
    <message>
        <source>%1 — Corvala</source>
        <translation>%1 — Corvala</translation>
    </message>
    <message>
        <source>Släpp för att importera som ny map</source>
        <translation>Drop to import as a new map</translation>
    </message>
</context>
<context>
    <name>EditorCanvas</name>
    <message>
        <source>Kartans noder</source>
        <translation>The map&apos;s nodes</translation>
    </message>
    <message>
        <source>Tom nod</source>
        <extracomment>What a screen reader says for a node without text.</extracomment>
        <translation>Empty node</translation>
    </message>
    <message>
        <source>Länka från %1: välj en nod med Tab eller piltangenterna, Esc avbryter.</source>
        <translation>Linking from %1: choose a node with Tab or the arrow keys, Esc cancels.</translation>
    </message>
    <message>
        <source>Länka från %1 till %2: Enter länkar, Esc avbryter.</source>
        <translation>Linking from %1 to %2: Enter links, Esc cancels.</translation>
    </message>
    <message>
        <source>Konfliktkopia: texten från den här enheten, bredvid den andra enhetens</source>
        <translation>Conflict copy: the text from this device, beside the other device&apos;s</translation>
    </message>
    <message>
        <source>Konfliktkopia</source>
        <translation>Conflict copy</translation>
    </message>
</context>
<context>
    <name>EditorController</name>
    <message>
        <source>Lägg till noder först.</source>
        <translation>Add some nodes first.</translation>
    </message>
    <message>
        <source>Sparad som template: %1</source>
        <translation>Saved as template: %1</translation>
    </message>
    <message numerus="yes">
        <source>%Ln stycken klistrades inte in: högst 500 noder åt gången.</source>
        <translation>
            <numerusform>%Ln item was not pasted: at most 500 nodes at a time.</numerusform>
            <numerusform>%Ln items were not pasted: at most 500 nodes at a time.</numerusform>
        </translation>
    </message>
    <message>
        <source>Noderna är redan länkade.</source>
        <translation>The nodes are already linked.</translation>
    </message>
    <message>
        <source>Texten klistrades inte in: kartan skulle bli större än %1 MB, och så stora kartor kan inte sparas.</source>
        <translation>The text was not pasted: the map would grow beyond %1 MB, and maps that large cannot be saved.</translation>
    </message>
</context>
<context>
    <name>EditorMenu</name>
    <message>
        <source>Visa hela kartan</source>
        <translation>Show the whole map</translation>
    </message>
    <message>
        <source>Hantera taggar</source>
        <translation>Manage tags</translation>
    </message>
    <message>
        <source>Spara som template</source>
        <translation>Save as template</translation>
    </message>
    <message>
        <source>Döp om</source>
        <translation>Rename</translation>
    </message>
    <message>
        <source>Exportera som PNG…</source>
        <translation>Export as PNG…</translation>
    </message>
    <message>
        <source>Exportera som SVG…</source>
        <translation>Export as SVG…</translation>
    </message>
    <message>
        <source>Exportera som JSON Canvas…</source>
        <translation>Export as JSON Canvas…</translation>
    </message>
    <message>
        <source>Mer</source>
        <translation>More</translation>
    </message>
</context>
<context>
    <name>EditorScreen</name>
    <message>
        <source>Exportera som PNG</source>
        <translation>Export as PNG</translation>
    </message>
    <message>
        <source>PNG-bild (*.png)</source>
        <translation>PNG image (*.png)</translation>
    </message>
    <message>
        <source>Exportera som SVG</source>
        <translation>Export as SVG</translation>
    </message>
    <message>
        <source>SVG-bild (*.svg)</source>
        <translation>SVG image (*.svg)</translation>
    </message>
    <message>
        <source>Exportera som JSON Canvas</source>
        <translation>Export as JSON Canvas</translation>
    </message>
    <message>
        <source>JSON Canvas (*.canvas)</source>
        <translation>JSON Canvas (*.canvas)</translation>
    </message>
    <message>
        <source>Exporterad: %1</source>
        <translation>Exported: %1</translation>
    </message>
    <message>
        <source>Sök i kartan</source>
        <translation>Search the map</translation>
    </message>
    <message>
        <source>Inga träffar</source>
        <translation>No matches</translation>
    </message>
    <message>
        <source>Klicka på en annan nod</source>
        <translation>Click another node</translation>
    </message>
    <message>
        <source>Mer</source>
        <extracomment>The button that opens the editor&apos;s menu of further commands.</extracomment>
        <translation>More</translation>
    </message>
    <message>
        <source>Spara</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>Exporten avbröts. Ingen fil skrevs.</source>
        <translation>Export cancelled. No file was written.</translation>
    </message>
    <message>
        <source>Vänta tills exporten som pågår är klar.</source>
        <translation>Wait until the running export is done.</translation>
    </message>
    <message>
        <source>Exporterar… %1 %</source>
        <translation>Exporting… %1%</translation>
    </message>
    <message>
        <source>Avbryt</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Byt namn på kartan</source>
        <translation>Rename the map</translation>
    </message>
    <message>
        <source>Lägg till nod</source>
        <translation>Add node</translation>
    </message>
    <message>
        <source>Länka nod</source>
        <translation>Link node</translation>
    </message>
    <message>
        <source>%L1 av %L2</source>
        <translation>%L1 of %L2</translation>
    </message>
    <message>
        <source>Etikett på länken</source>
        <translation>Label the link</translation>
    </message>
    <message>
        <source>Ta bort pilen i början</source>
        <translation>Remove the arrowhead at the start</translation>
    </message>
    <message>
        <source>Pil i början</source>
        <translation>Arrowhead at the start</translation>
    </message>
    <message>
        <source>Ta bort pilen i slutet</source>
        <translation>Remove the arrowhead at the end</translation>
    </message>
    <message>
        <source>Pil i slutet</source>
        <translation>Arrowhead at the end</translation>
    </message>
    <message>
        <source>Länkens färg</source>
        <translation>The link&apos;s colour</translation>
    </message>
    <message>
        <source>Färg</source>
        <translation>Colour</translation>
    </message>
    <message>
        <source>Ta bort länk</source>
        <translation>Delete link</translation>
    </message>
    <message numerus="yes">
        <source>Ta bort %n noder</source>
        <extracomment>The delete button&apos;s tooltip: &quot;Ta bort nod&quot; for one selected node, &quot;Ta bort noderna&quot; for more.</extracomment>
        <translation>
            <numerusform>Delete node</numerusform>
            <numerusform>Delete nodes</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>EmptyHome</name>
    <message>
        <source>Skapa din första map</source>
        <translation>Create your first map</translation>
    </message>
    <message>
        <source>Välj ett färdigt template eller börja tomt — fyll i rutorna med dina egna ord.</source>
        <translation>Pick a ready-made template or start blank — fill in the boxes with your own words.</translation>
    </message>
    <message>
        <source>Skapa ny map</source>
        <translation>Create new map</translation>
    </message>
</context>
<context>
    <name>EmptyTrash</name>
    <message>
        <source>Papperskorgen är tom</source>
        <translation>The trash is empty</translation>
    </message>
</context>
<context>
    <name>Failure</name>
    <message>
        <source>Minnet tog slut när Corvala startade.</source>
        <translation>Corvala ran out of memory while starting.</translation>
    </message>
    <message>
        <source>Ett oväntat fel stoppade starten: %1</source>
        <translation>An unexpected error stopped the start: %1</translation>
    </message>
    <message>
        <source>Ett oväntat fel stoppade starten.</source>
        <translation>An unexpected error stopped the start.</translation>
    </message>
    <message>
        <source>Okänt fel</source>
        <translation>Unknown error</translation>
    </message>
</context>
<context>
    <name>FileQueue</name>
    <message>
        <source>Kunde inte spara %1: %2</source>
        <translation>Could not save %1: %2</translation>
    </message>
    <message>
        <source>Kunde inte ta bort %1: %2</source>
        <translation>Could not delete %1: %2</translation>
    </message>
</context>
<context>
    <name>HomeController</name>
    <message>
        <source>idag %1</source>
        <translation>today %1</translation>
    </message>
    <message numerus="yes">
        <source>Alla %Ln maps i papperskorgen raderas permanent. Detta kan inte ångras.</source>
        <translation>
            <numerusform>The map in the trash will be deleted permanently. This cannot be undone.</numerusform>
            <numerusform>All %Ln maps in the trash will be deleted permanently. This cannot be undone.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln noder</source>
        <translation>
            <numerusform>%Ln node</numerusform>
            <numerusform>%Ln nodes</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln maps i papperskorgen</source>
        <translation>
            <numerusform>%Ln map in the trash</numerusform>
            <numerusform>%Ln maps in the trash</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>HomeHeader</name>
    <message>
        <source>Meny</source>
        <translation>Menu</translation>
    </message>
    <message>
        <source>Papperskorg</source>
        <translation>Trash</translation>
    </message>
    <message>
        <source>Sök (Ctrl+F)</source>
        <translation>Search (Ctrl+F)</translation>
    </message>
    <message>
        <source>Sök bland kartor</source>
        <translation>Search maps</translation>
    </message>
</context>
<context>
    <name>HomeScreen</name>
    <message>
        <source>Flytta till papperskorg?</source>
        <translation>Move to trash?</translation>
    </message>
    <message>
        <source>&quot;%1&quot; kan återställas från papperskorgen.</source>
        <translation>&quot;%1&quot; can be restored from the trash.</translation>
    </message>
    <message>
        <source>Flytta</source>
        <extracomment>The confirming button: move (the map to the trash).</extracomment>
        <translation>Move</translation>
    </message>
    <message>
        <source>Ta bort permanent?</source>
        <translation>Delete permanently?</translation>
    </message>
    <message>
        <source>&quot;%1&quot; raderas helt. Detta kan inte ångras.</source>
        <translation>&quot;%1&quot; will be deleted for good. This cannot be undone.</translation>
    </message>
    <message>
        <source>Ta bort</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>Töm papperskorgen?</source>
        <translation>Empty the trash?</translation>
    </message>
    <message>
        <source>Töm</source>
        <extracomment>The confirming button: empty (the trash), for good.</extracomment>
        <translation>Empty</translation>
    </message>
    <message>
        <source>Skapa ny map</source>
        <translation>Create new map</translation>
    </message>
    <message>
        <source>Importera JSON Canvas</source>
        <translation>Import JSON Canvas</translation>
    </message>
    <message>
        <source>JSON Canvas (*.canvas *.json)</source>
        <translation>JSON Canvas (*.canvas *.json)</translation>
    </message>
    <message>
        <source>Alla filer (*)</source>
        <translation>All files (*)</translation>
    </message>
    <message>
        <source>Importerar %1…</source>
        <translation>Importing %1…</translation>
    </message>
    <message>
        <source>Avbryt</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Importerad.</source>
        <translation>Imported.</translation>
    </message>
    <message>
        <source>Importen avbröts.</source>
        <translation>Import cancelled.</translation>
    </message>
    <message>
        <source>%L1 av %L2 filer importerades.</source>
        <translation>%L1 of %L2 files were imported.</translation>
    </message>
    <message numerus="yes">
        <source>%Ln maps importerades.</source>
        <translation>
            <numerusform>%Ln map was imported.</numerusform>
            <numerusform>%Ln maps were imported.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>InfoDialog</name>
    <message>
        <source>Stäng</source>
        <translation>Close</translation>
    </message>
</context>
<context>
    <name>IntroScreen</name>
    <message>
        <source>Laddar Corvala · %1%</source>
        <translation>Loading Corvala · %1%</translation>
    </message>
</context>
<context>
    <name>JsonCanvas</name>
    <message>
        <source>Filen är inte en JSON Canvas-fil.</source>
        <translation>The file is not a JSON Canvas file.</translation>
    </message>
    <message>
        <source>Filen är för stor för att importeras.</source>
        <translation>The file is too large to import.</translation>
    </message>
    <message>
        <source>Filen är inte en giltig JSON Canvas-fil: nod %1 saknar ett giltigt &quot;%2&quot;.</source>
        <translation>The file is not a valid JSON Canvas file: node %1 lacks a valid &quot;%2&quot;.</translation>
    </message>
    <message>
        <source>Filen är inte en giltig JSON Canvas-fil: länk %1 saknar ett giltigt &quot;%2&quot;.</source>
        <translation>The file is not a valid JSON Canvas file: link %1 lacks a valid &quot;%2&quot;.</translation>
    </message>
    <message>
        <source>Filen har för många noder (högst 20 000).</source>
        <translation>The file has too many nodes (at most 20,000).</translation>
    </message>
    <message>
        <source>Filen har för många länkar (högst 100 000).</source>
        <translation>The file has too many links (at most 100,000).</translation>
    </message>
    <message>
        <source>Filen kunde inte läsas.</source>
        <translation>The file could not be read.</translation>
    </message>
</context>
<context>
    <name>JsonReader</name>
    <message>
        <source>Nyckeln &quot;%1&quot; saknas.</source>
        <translation>The key &quot;%1&quot; is missing.</translation>
    </message>
    <message>
        <source>Nyckeln &quot;%1&quot; är inte %2.</source>
        <translation>The key &quot;%1&quot; is not %2.</translation>
    </message>
    <message>
        <source>en text</source>
        <translation>a text</translation>
    </message>
    <message>
        <source>ett tal</source>
        <translation>a number</translation>
    </message>
    <message>
        <source>sant eller falskt</source>
        <translation>true or false</translation>
    </message>
    <message>
        <source>en tidpunkt</source>
        <translation>a point in time</translation>
    </message>
    <message>
        <source>Nyckeln &quot;%1&quot; är ingen giltig tidpunkt.</source>
        <translation>The key &quot;%1&quot; is not a valid point in time.</translation>
    </message>
    <message>
        <source>en lista</source>
        <translation>a list</translation>
    </message>
    <message>
        <source>ett objekt</source>
        <translation>an object</translation>
    </message>
    <message>
        <source>Listan &quot;%1&quot; innehåller något annat än text.</source>
        <translation>The list &quot;%1&quot; holds something other than text.</translation>
    </message>
    <message>
        <source>Listan &quot;%1&quot; innehåller något annat än objekt.</source>
        <translation>The list &quot;%1&quot; holds something other than objects.</translation>
    </message>
</context>
<context>
    <name>JsonTree</name>
    <message>
        <source>text efter värdets slut</source>
        <translation>text after the end of the value</translation>
    </message>
    <message>
        <source>%1 vid byte %2</source>
        <translation>%1 at byte %2</translation>
    </message>
    <message>
        <source>okänt ord</source>
        <translation>unknown word</translation>
    </message>
    <message>
        <source>texten tar slut för tidigt</source>
        <translation>unexpected end</translation>
    </message>
    <message>
        <source>ogiltigt värde</source>
        <translation>invalid value</translation>
    </message>
    <message>
        <source>siffror måste följa decimaltecknet</source>
        <translation>digits must follow the decimal point</translation>
    </message>
    <message>
        <source>siffror måste följa exponenten</source>
        <translation>digits must follow the exponent</translation>
    </message>
    <message>
        <source>talet är för stort</source>
        <translation>number out of range</translation>
    </message>
    <message>
        <source>ogiltigt tal</source>
        <translation>invalid number</translation>
    </message>
    <message>
        <source>en sträng saknar sitt slutcitattecken</source>
        <translation>unterminated string</translation>
    </message>
    <message>
        <source>styrtecken i en sträng</source>
        <translation>control character in string</translation>
    </message>
    <message>
        <source>för kort \u-kod</source>
        <translation>short \u escape</translation>
    </message>
    <message>
        <source>ogiltig \u-kod</source>
        <translation>invalid \u escape</translation>
    </message>
    <message>
        <source>ogiltig escape-sekvens</source>
        <translation>invalid escape</translation>
    </message>
    <message>
        <source>ogiltig UTF-8</source>
        <translation>invalid UTF-8</translation>
    </message>
    <message>
        <source>för djupt nästlad</source>
        <translation>nested too deeply</translation>
    </message>
    <message>
        <source>en nyckel väntades</source>
        <translation>expected a key</translation>
    </message>
    <message>
        <source>”:” väntades</source>
        <translation>expected “:”</translation>
    </message>
    <message>
        <source>”,” eller ”]” väntades</source>
        <translation>expected “,” or “]”</translation>
    </message>
    <message>
        <source>”,” eller ”}” väntades</source>
        <translation>expected “,” or “}”</translation>
    </message>
</context>
<context>
    <name>JsonWriter</name>
    <message>
        <source>Kartan innehåller ett ogiltigt tal (%1) och kan inte sparas.</source>
        <translation>The map holds an invalid number (%1) and cannot be saved.</translation>
    </message>
</context>
<context>
    <name>LinkLabelEditor</name>
    <message>
        <source>Etikett</source>
        <extracomment>Placeholder of the field for the text written on a link between two nodes.</extracomment>
        <translation>Label</translation>
    </message>
    <message>
        <source>Länkens etikett</source>
        <translation>The link&apos;s label</translation>
    </message>
</context>
<context>
    <name>LoginController</name>
    <message>
        <source>Vi mejlade en kod till %1. Skriv in den här.</source>
        <translation>We emailed a code to %1. Type it in here.</translation>
    </message>
    <message>
        <source>Skriv din email — vi mejlar en engångskod till den adressen. Skriv sedan in koden här.</source>
        <translation>Enter your email — we will email a one-time code to that address. Then type the code in here.</translation>
    </message>
    <message>
        <source>Skriv en giltig email-adress</source>
        <translation>Enter a valid email address</translation>
    </message>
    <message>
        <source>Skriv hela koden från mailet</source>
        <translation>Enter the whole code from the email</translation>
    </message>
    <message>
        <source>Kunde inte skicka kod: %1</source>
        <translation>Could not send the code: %1</translation>
    </message>
    <message>
        <source>Felaktig eller utgången kod</source>
        <translation>Wrong or expired code</translation>
    </message>
</context>
<context>
    <name>LoginScreen</name>
    <message>
        <source>Logga in</source>
        <translation>Sign in</translation>
    </message>
    <message>
        <source>Synka mellan dina enheter</source>
        <translation>Sync between your devices</translation>
    </message>
    <message>
        <source>Email</source>
        <translation>Email</translation>
    </message>
    <message>
        <source>du@exempel.se</source>
        <translation>you@example.com</translation>
    </message>
    <message>
        <source>Skicka kod</source>
        <translation>Send code</translation>
    </message>
    <message>
        <source>Engångskod</source>
        <translation>One-time code</translation>
    </message>
    <message>
        <source>Ändra email</source>
        <translation>Change email</translation>
    </message>
    <message>
        <source>Använd samma email på telefon och dator — då delas dina maps och templates live mellan dem.</source>
        <translation>Use the same email on your phone and your computer — your maps and templates are then shared live between them.</translation>
    </message>
    <message>
        <source>Ange adressen till ert Supabase-projekt och dess publika nyckel (anon key). De sparas på den här datorn.</source>
        <translation>Enter your Supabase project&apos;s address and its public key (anon key). They are kept on this computer.</translation>
    </message>
    <message>
        <source>Serveradress</source>
        <translation>Server address</translation>
    </message>
    <message>
        <source>Publik nyckel</source>
        <translation>Public key</translation>
    </message>
    <message>
        <source>Spara server</source>
        <translation>Save server</translation>
    </message>
    <message>
        <source>Avbryt</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Server…</source>
        <extracomment>Button that lets the user change which sync server (project URL and key) the program uses.</extracomment>
        <translation>Server…</translation>
    </message>
</context>
<context>
    <name>MapCard</name>
    <message>
        <source>Återställ</source>
        <translation>Restore</translation>
    </message>
    <message>
        <source>Ta bort permanent</source>
        <translation>Delete permanently</translation>
    </message>
    <message>
        <source>%1, %2, %3</source>
        <translation>%1, %2, %3</translation>
    </message>
    <message>
        <source>I papperskorgen, ändrad %1</source>
        <translation>In the trash, changed %1</translation>
    </message>
    <message>
        <source>Ändrad %1</source>
        <translation>Changed %1</translation>
    </message>
    <message>
        <source>Flytta till papperskorg</source>
        <translation>Move to trash</translation>
    </message>
    <message numerus="yes">
        <source>%Ln noder</source>
        <translation>
            <numerusform>%Ln node</numerusform>
            <numerusform>%Ln nodes</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln länkar</source>
        <translation>
            <numerusform>%Ln link</numerusform>
            <numerusform>%Ln links</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>MapExport</name>
    <message>
        <source>Kunde inte spara %1: %2</source>
        <translation>Could not save %1: %2</translation>
    </message>
</context>
<context>
    <name>MapExporter</name>
    <message>
        <source>Det finns ingen map att exportera.</source>
        <translation>There is no map to export.</translation>
    </message>
    <message>
        <source>Kunde inte spara: välj en fil på den här datorn.</source>
        <translation>Could not save: choose a file on this computer.</translation>
    </message>
    <message>
        <source>Kunde inte spara %1: bilden blev för stor.</source>
        <translation>Could not save %1: the image got too large.</translation>
    </message>
</context>
<context>
    <name>MapSearchBar</name>
    <message>
        <source>Sök bland kartor</source>
        <translation>Search maps</translation>
    </message>
    <message>
        <source>Stäng sökning</source>
        <translation>Close search</translation>
    </message>
</context>
<context>
    <name>MapTemplates</name>
    <message>
        <source>Tom</source>
        <translation>Blank</translation>
    </message>
    <message>
        <source>En central nod — bygg själv.</source>
        <translation>One central node — build it yourself.</translation>
    </message>
    <message>
        <source>Radial brainstorm</source>
        <translation>Radial brainstorm</translation>
    </message>
    <message>
        <source>Central idé med sex tomma grenar.</source>
        <translation>A central idea with six empty branches.</translation>
    </message>
    <message>
        <source>Träd</source>
        <translation>Tree</translation>
    </message>
    <message>
        <source>Rot med tre grenar, vardera med två kvistar.</source>
        <translation>A root, three branches, two twigs on each.</translation>
    </message>
    <message>
        <source>Projekt</source>
        <translation>Project</translation>
    </message>
    <message>
        <source>Mål, Resurser, Steg, Risker.</source>
        <translation>Goals, Resources, Steps, Risks.</translation>
    </message>
    <message>
        <source>Jämför</source>
        <translation>Compare</translation>
    </message>
    <message>
        <source>Två alternativ — pros &amp; cons.</source>
        <translation>Two options — pros &amp; cons.</translation>
    </message>
    <message>
        <source>Fishbone</source>
        <translation>Fishbone</translation>
    </message>
    <message>
        <source>Problemnod med fem orsaksgrenar.</source>
        <translation>A problem node with five branches of causes.</translation>
    </message>
    <message>
        <source>Ny map</source>
        <translation>New map</translation>
    </message>
    <message>
        <source>Brainstorm</source>
        <translation>Brainstorm</translation>
    </message>
    <message>
        <source>Mål</source>
        <translation>Goals</translation>
    </message>
    <message>
        <source>Resurser</source>
        <translation>Resources</translation>
    </message>
    <message>
        <source>Steg</source>
        <translation>Steps</translation>
    </message>
    <message>
        <source>Risker</source>
        <translation>Risks</translation>
    </message>
    <message>
        <source>Alternativ A</source>
        <translation>Option A</translation>
    </message>
    <message>
        <source>Alternativ B</source>
        <translation>Option B</translation>
    </message>
    <message>
        <source>Problem</source>
        <translation>Problem</translation>
    </message>
    <message>
        <source>Människor</source>
        <translation>People</translation>
    </message>
    <message>
        <source>Process</source>
        <translation>Process</translation>
    </message>
    <message>
        <source>Verktyg</source>
        <translation>Tools</translation>
    </message>
    <message>
        <source>Material</source>
        <translation>Materials</translation>
    </message>
    <message>
        <source>Miljö</source>
        <translation>Environment</translation>
    </message>
</context>
<context>
    <name>NoSearchMatch</name>
    <message>
        <source>Inga kartor matchar ”%1”</source>
        <translation>No maps match “%1”</translation>
    </message>
    <message>
        <source>Rensa sökning</source>
        <translation>Clear search</translation>
    </message>
</context>
<context>
    <name>NodeView</name>
    <message>
        <source>Skriv…</source>
        <translation>Type…</translation>
    </message>
    <message>
        <source>Nodens text</source>
        <translation>The node&apos;s text</translation>
    </message>
</context>
<context>
    <name>RecordRepo</name>
    <message>
        <source>Hittar ingen plats att spara data på för den här användaren.</source>
        <translation>Found no place to keep data for this user.</translation>
    </message>
    <message>
        <source>Kunde inte skapa mappen %1.</source>
        <translation>Could not create the folder %1.</translation>
    </message>
    <message>
        <source>Kan inte läsa mappen %1.</source>
        <translation>Cannot read the folder %1.</translation>
    </message>
    <message>
        <source>Lagringen är inte startad.</source>
        <translation>The storage has not been started.</translation>
    </message>
    <message>
        <source>Ogiltigt id: &quot;%1&quot;.</source>
        <translation>Invalid id: &quot;%1&quot;.</translation>
    </message>
    <message>
        <source>Kartan kan inte sparas: den skulle bli %1 MB, och högst %2 MB kan läsas in igen. Det som sparades senast finns kvar.</source>
        <translation>The map cannot be saved: it would be %1 MB, and at most %2 MB can be read in again. What was saved last is kept.</translation>
    </message>
</context>
<context>
    <name>RenameDialog</name>
    <message>
        <source>Döp om map</source>
        <translation>Rename map</translation>
    </message>
    <message>
        <source>Titel</source>
        <extracomment>Placeholder of the field for the map&apos;s title.</extracomment>
        <translation>Title</translation>
    </message>
</context>
<context>
    <name>SaveTemplateDialog</name>
    <message>
        <source>Spara som template</source>
        <translation>Save as template</translation>
    </message>
    <message>
        <source>Namn</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>t.ex. Veckoplan</source>
        <translation>e.g. Weekly plan</translation>
    </message>
    <message>
        <source>Beskrivning (valfritt)</source>
        <translation>Description (optional)</translation>
    </message>
    <message>
        <source>Kort om vad templaten används till</source>
        <translation>Briefly, what the template is for</translation>
    </message>
</context>
<context>
    <name>ShortcutsDialog</name>
    <message>
        <source>Kortkommandon</source>
        <translation>Keyboard shortcuts</translation>
    </message>
    <message>
        <source>ÖVERALLT</source>
        <translation>EVERYWHERE</translation>
    </message>
    <message>
        <source>F1</source>
        <extracomment>Key names in the list of keyboard commands: as printed on the user&apos;s keyboard.</extracomment>
        <translation>F1</translation>
    </message>
    <message>
        <source>Visa kortkommandona</source>
        <translation>Show the keyboard shortcuts</translation>
    </message>
    <message>
        <source>Ctrl+Q</source>
        <translation>Ctrl+Q</translation>
    </message>
    <message>
        <source>Avsluta (den öppna mapen sparas)</source>
        <translation>Quit (the open map is saved)</translation>
    </message>
    <message>
        <source>GALLERIET</source>
        <translation>GALLERY</translation>
    </message>
    <message>
        <source>Ctrl+N</source>
        <translation>Ctrl+N</translation>
    </message>
    <message>
        <source>Skapa ny map</source>
        <translation>Create a new map</translation>
    </message>
    <message>
        <source>Ctrl+F</source>
        <translation>Ctrl+F</translation>
    </message>
    <message>
        <source>Sök bland mapparna</source>
        <translation>Search the maps</translation>
    </message>
    <message>
        <source>Esc</source>
        <translation>Esc</translation>
    </message>
    <message>
        <source>Stäng sökningen</source>
        <translation>Close the search</translation>
    </message>
    <message>
        <source>EDITORN</source>
        <translation>EDITOR</translation>
    </message>
    <message>
        <source>Ny nod</source>
        <translation>New node</translation>
    </message>
    <message>
        <source>Enter</source>
        <translation>Enter</translation>
    </message>
    <message>
        <source>Skriv i den markerade noden</source>
        <translation>Type in the selected node</translation>
    </message>
    <message>
        <source>Ctrl+A</source>
        <translation>Ctrl+A</translation>
    </message>
    <message>
        <source>Markera alla noder</source>
        <translation>Select all nodes</translation>
    </message>
    <message>
        <source>Ctrl+C</source>
        <translation>Ctrl+C</translation>
    </message>
    <message>
        <source>Kopiera</source>
        <translation>Copy</translation>
    </message>
    <message>
        <source>Ctrl+X</source>
        <translation>Ctrl+X</translation>
    </message>
    <message>
        <source>Klipp ut</source>
        <translation>Cut</translation>
    </message>
    <message>
        <source>Ctrl+V</source>
        <translation>Ctrl+V</translation>
    </message>
    <message>
        <source>Klistra in</source>
        <translation>Paste</translation>
    </message>
    <message>
        <source>Ctrl+D</source>
        <translation>Ctrl+D</translation>
    </message>
    <message>
        <source>Duplicera</source>
        <translation>Duplicate</translation>
    </message>
    <message>
        <source>Delete, Backsteg</source>
        <translation>Delete, Backspace</translation>
    </message>
    <message>
        <source>Ta bort det markerade</source>
        <translation>Delete the selection</translation>
    </message>
    <message>
        <source>Piltangenter</source>
        <translation>Arrow keys</translation>
    </message>
    <message>
        <source>Flytta det markerade (med Skift i små steg)</source>
        <translation>Move the selection (with Shift in small steps)</translation>
    </message>
    <message>
        <source>Avmarkera, eller avbryt en länk</source>
        <translation>Deselect, or cancel a link</translation>
    </message>
    <message>
        <source>Ctrl+Z</source>
        <translation>Ctrl+Z</translation>
    </message>
    <message>
        <source>Ångra</source>
        <translation>Undo</translation>
    </message>
    <message>
        <source>Ctrl+Skift+Z, Ctrl+Y</source>
        <translation>Ctrl+Shift+Z, Ctrl+Y</translation>
    </message>
    <message>
        <source>Gör om</source>
        <translation>Redo</translation>
    </message>
    <message>
        <source>Sök i kartan</source>
        <translation>Find in the map</translation>
    </message>
    <message>
        <source>F3, Skift+F3</source>
        <translation>F3, Shift+F3</translation>
    </message>
    <message>
        <source>Nästa, föregående träff</source>
        <translation>Next, previous match</translation>
    </message>
    <message>
        <source>Ctrl+1</source>
        <translation>Ctrl+1</translation>
    </message>
    <message>
        <source>Visa hela kartan</source>
        <translation>Show the whole map</translation>
    </message>
    <message>
        <source>Ctrl+2</source>
        <translation>Ctrl+2</translation>
    </message>
    <message>
        <source>Visa det markerade</source>
        <translation>Show the selection</translation>
    </message>
    <message>
        <source>Ctrl+0</source>
        <translation>Ctrl+0</translation>
    </message>
    <message>
        <source>Centrera vyn</source>
        <translation>Centre the view</translation>
    </message>
    <message>
        <source>Ctrl++, Ctrl+−</source>
        <translation>Ctrl++, Ctrl+−</translation>
    </message>
    <message>
        <source>Zooma in, zooma ut</source>
        <translation>Zoom in, zoom out</translation>
    </message>
    <message>
        <source>Enter, Esc</source>
        <translation>Enter, Esc</translation>
    </message>
    <message>
        <source>I en dialogruta: den förvalda knappen, Avbryt</source>
        <translation>In a dialog: the default button, Cancel</translation>
    </message>
    <message>
        <source>Ctrl+L</source>
        <translation>Ctrl+L</translation>
    </message>
    <message>
        <source>Länka den markerade noden till en annan</source>
        <translation>Link the selected node to another</translation>
    </message>
    <message>
        <source>Tab, Piltangenter, Enter</source>
        <translation>Tab, Arrow keys, Enter</translation>
    </message>
    <message>
        <source>Under länkning: välj noden länken går till, och länka</source>
        <translation>While linking: choose the node the link goes to, and link</translation>
    </message>
    <message>
        <source>F6, Ctrl+Tab</source>
        <translation>F6, Ctrl+Tab</translation>
    </message>
    <message>
        <source>Växla mellan verktygsraden och kartan (med Skift bakåt)</source>
        <translation>Switch between the toolbar and the map (with Shift backwards)</translation>
    </message>
    <message>
        <source>F10</source>
        <translation>F10</translation>
    </message>
    <message>
        <source>Öppna menyn Mer</source>
        <translation>Open the More menu</translation>
    </message>
</context>
<context>
    <name>Snackbar</name>
    <message>
        <source>Stäng</source>
        <translation>Close</translation>
    </message>
</context>
<context>
    <name>StartupError</name>
    <message>
        <source>Corvala kunde inte starta</source>
        <translation>Corvala could not start</translation>
    </message>
    <message>
        <source>Avsluta</source>
        <translation>Quit</translation>
    </message>
</context>
<context>
    <name>SupabaseClient</name>
    <message>
        <source>Synkronisering är inte konfigurerad i den här versionen av Corvala.</source>
        <translation>Sync is not configured in this version of Corvala.</translation>
    </message>
    <message>
        <source>Servern svarade med HTTP-status %1.</source>
        <translation>The server answered with HTTP status %1.</translation>
    </message>
    <message>
        <source>Servern svarade med en ofullständig inloggning.</source>
        <translation>The server answered with an incomplete sign-in.</translation>
    </message>
    <message>
        <source>Ingen inloggning att förnya.</source>
        <translation>No sign-in to renew.</translation>
    </message>
    <message>
        <source>Anslutningen stängdes.</source>
        <translation>The connection was closed.</translation>
    </message>
    <message>
        <source>Inloggningen har upphört; logga in igen.</source>
        <translation>The sign-in has expired; sign in again.</translation>
    </message>
    <message>
        <source>Servern svarade inte med en lista av rader.</source>
        <translation>The server did not answer with a list of rows.</translation>
    </message>
    <message>
        <source>Servern svarade med rader utan ordning efter &quot;id&quot;.</source>
        <translation>The server answered with rows not ordered by &quot;id&quot;.</translation>
    </message>
    <message>
        <source>kolumnen &quot;%1&quot; går inte att läsa (%2)</source>
        <translation>the column &quot;%1&quot; cannot be read (%2)</translation>
    </message>
    <message>
        <source>raden är ingen giltig JSON</source>
        <translation>the row is not valid JSON</translation>
    </message>
</context>
<context>
    <name>SyncIndicator</name>
    <message>
        <source>Ansluter…</source>
        <translation>Connecting…</translation>
    </message>
    <message>
        <source>Synkar…</source>
        <translation>Syncing…</translation>
    </message>
    <message>
        <source>Synkad</source>
        <extracomment>Sync status: everything is in sync with the server.</extracomment>
        <translation>Synced</translation>
    </message>
    <message>
        <source>Sync-fel</source>
        <translation>Sync error</translation>
    </message>
    <message>
        <source>Logga in för sync</source>
        <translation>Sign in to sync</translation>
    </message>
    <message>
        <source>Ställ in sync</source>
        <translation>Set up sync</translation>
    </message>
</context>
<context>
    <name>SyncRows</name>
    <message>
        <source>Raden från servern saknar &quot;%1&quot;.</source>
        <translation>The row from the server lacks &quot;%1&quot;.</translation>
    </message>
    <message>
        <source>Ogiltig tid från servern: &quot;%1&quot;.</source>
        <translation>Invalid time from the server: &quot;%1&quot;.</translation>
    </message>
    <message>
        <source>Raden från servern saknar &quot;description&quot;.</source>
        <translation>The row from the server lacks &quot;description&quot;.</translation>
    </message>
    <message>
        <source>Raden har id &quot;%1&quot; men dess data id &quot;%2&quot;.</source>
        <translation>The row has the id &quot;%1&quot; but its data the id &quot;%2&quot;.</translation>
    </message>
</context>
<context>
    <name>SyncService</name>
    <message>
        <source>1 karta</source>
        <translation>1 map</translation>
    </message>
    <message>
        <source>1 template</source>
        <translation>1 template</translation>
    </message>
    <message>
        <source>Kartan ”%1” på servern kunde inte läsas: %2</source>
        <translation>The map “%1” on the server could not be read: %2</translation>
    </message>
    <message>
        <source>Templaten ”%1” på servern kunde inte läsas: %2</source>
        <translation>The template “%1” on the server could not be read: %2</translation>
    </message>
    <message>
        <source>Ingen användare är inloggad.</source>
        <translation>No user is signed in.</translation>
    </message>
    <message>
        <source>Kunde inte synka %1</source>
        <translation>Could not sync %1</translation>
    </message>
    <message>
        <source> och </source>
        <translation> and </translation>
    </message>
    <message>
        <source>Namnlös</source>
        <translation>Untitled</translation>
    </message>
    <message>
        <source>1 borttagning</source>
        <translation>1 deletion</translation>
    </message>
    <message>
        <source>%L1 kartor</source>
        <translation>%L1 maps</translation>
    </message>
    <message>
        <source>%L1 templates</source>
        <translation>%L1 templates</translation>
    </message>
    <message>
        <source>%L1 borttagningar</source>
        <translation>%L1 deletions</translation>
    </message>
    <message>
        <source>och %L1 till</source>
        <translation>and %L1 more</translation>
    </message>
    <message>
        <source>”%1” togs bort på en annan enhet men hade ändringar här. Den finns kvar.</source>
        <translation>“%1” was deleted on another device but had changes here. It has been kept.</translation>
    </message>
    <message>
        <source>”%1” ändrades på två enheter. Båda versionerna finns kvar.</source>
        <translation>“%1” was changed on two devices. Both versions have been kept.</translation>
    </message>
    <message>
        <source>Namnet här var ”%1”.</source>
        <translation>The name here was “%1”.</translation>
    </message>
    <message>
        <source>Servern tog inte emot ”%1”: id:t används redan.</source>
        <translation>The server did not accept “%1”: the id is already in use.</translation>
    </message>
    <message>
        <source>”%1” ändrades hela tiden på en annan enhet; försöker igen.</source>
        <translation>“%1” kept changing on another device; trying again.</translation>
    </message>
    <message>
        <source>”%1” ändrades på en annan enhet och togs därför inte bort.</source>
        <translation>“%1” was changed on another device and was therefore not deleted.</translation>
    </message>
    <message>
        <source>Serverns tabeller är från en äldre version av Corvala. Kör backend/schema.sql i projektet igen; det behåller allt som finns där.</source>
        <translation>The server&apos;s tables are from an older version of Corvala. Run backend/schema.sql in the project again; it keeps everything that is there.</translation>
    </message>
</context>
<context>
    <name>SystemError</name>
    <message>
        <source>det finns inte plats kvar på disken</source>
        <translation>there is no space left on the disk</translation>
    </message>
    <message>
        <source>filen blev för stor för platsen</source>
        <translation>the file got too large for the place</translation>
    </message>
    <message>
        <source>platsen går bara att läsa, inte skriva till</source>
        <translation>the place can only be read, not written to</translation>
    </message>
    <message>
        <source>du har inte behörighet att skriva där</source>
        <translation>you are not allowed to write there</translation>
    </message>
    <message>
        <source>filnamnet är för långt</source>
        <translation>the file name is too long</translation>
    </message>
    <message>
        <source>mappen finns inte</source>
        <translation>the folder does not exist</translation>
    </message>
    <message>
        <source>det finns redan en mapp med det namnet</source>
        <translation>there is already a folder with that name</translation>
    </message>
    <message>
        <source>disken kunde inte läsas eller skrivas</source>
        <translation>the disk could not be read or written</translation>
    </message>
    <message>
        <source>för många öppna filer</source>
        <translation>too many open files</translation>
    </message>
    <message>
        <source>okänt fel</source>
        <translation>unknown error</translation>
    </message>
</context>
<context>
    <name>TagChip</name>
    <message>
        <source>Delete tar bort taggen</source>
        <translation>Delete removes the tag</translation>
    </message>
    <message>
        <source>Ta bort taggen %1</source>
        <translation>Remove the tag %1</translation>
    </message>
</context>
<context>
    <name>TagFilterRow</name>
    <message>
        <source>Alla</source>
        <translation>All</translation>
    </message>
</context>
<context>
    <name>TagsSheet</name>
    <message>
        <source>Taggar</source>
        <translation>Tags</translation>
    </message>
    <message>
        <source>Inga taggar än — lägg till för att hitta lättare på hemskärmen.</source>
        <translation>No tags yet — add some to find the map more easily on the home screen.</translation>
    </message>
    <message>
        <source>Ny tagg (t.ex. arbete, idé, planering)</source>
        <translation>New tag (e.g. work, idea, planning)</translation>
    </message>
    <message>
        <source>Lägg till</source>
        <translation>Add</translation>
    </message>
    <message>
        <source>Avbryt</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Spara</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>Taggen finns redan.</source>
        <translation>That tag is already there.</translation>
    </message>
</context>
<context>
    <name>TemplatePickerSheet</name>
    <message>
        <source>Ta bort template?</source>
        <translation>Delete template?</translation>
    </message>
    <message>
        <source>&quot;%1&quot; raderas permanent.</source>
        <translation>&quot;%1&quot; will be deleted permanently.</translation>
    </message>
    <message>
        <source>Ta bort</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>Välj template</source>
        <translation>Choose a template</translation>
    </message>
    <message>
        <source>Färdiga rutor du fyller i själv.</source>
        <translation>Ready-made boxes for you to fill in.</translation>
    </message>
    <message>
        <source>Inbyggda</source>
        <translation>Built-in</translation>
    </message>
    <message>
        <source>Mina templates</source>
        <translation>My templates</translation>
    </message>
    <message>
        <source>Spara en map som template i editorn</source>
        <translation>Save a map as a template in the editor</translation>
    </message>
    <message>
        <source>Egen</source>
        <translation>Own</translation>
    </message>
    <message>
        <source>Inga egna templates än. Öppna en map och välj Spara som template i menyn.</source>
        <translation>No templates of your own yet. Open a map and choose Save as template in the menu.</translation>
    </message>
    <message>
        <source>%1, %2</source>
        <translation>%1, %2</translation>
    </message>
    <message>
        <source>Ta bort template %1</source>
        <translation>Delete template %1</translation>
    </message>
    <message numerus="yes">
        <source>%Ln noder</source>
        <translation>
            <numerusform>%Ln node</numerusform>
            <numerusform>%Ln nodes</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>TextContextMenu</name>
    <message>
        <source>Klipp ut</source>
        <translation>Cut</translation>
    </message>
    <message>
        <source>Kopiera</source>
        <translation>Copy</translation>
    </message>
    <message>
        <source>Klistra in</source>
        <translation>Paste</translation>
    </message>
    <message>
        <source>Markera allt</source>
        <translation>Select All</translation>
    </message>
</context>
<context>
    <name>TrashHeader</name>
    <message>
        <source>Töm papperskorgen</source>
        <translation>Empty trash</translation>
    </message>
</context>
<context>
    <name>UserTemplatesRepo</name>
    <message>
        <source>En template måste vara ett JSON-objekt.</source>
        <translation>A template must be a JSON object.</translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <source>Corvala ritar idékartor: textrutor förbundna med böjda länkar.</source>
        <translation>Corvala draws idea maps: text boxes joined by curved links.</translation>
    </message>
    <message>
        <source>fil</source>
        <extracomment>--help: the name of the command line&apos;s one argument, a file to import.</extracomment>
        <translation>file</translation>
    </message>
    <message>
        <source>En JSON Canvas-fil (.canvas) att importera som en ny map.</source>
        <translation>A JSON Canvas file (.canvas) to import as a new map.</translation>
    </message>
    <message>
        <source>[fil]</source>
        <translation>[file]</translation>
    </message>
    <message>
        <source>Corvala körs redan och visar sitt fönster.</source>
        <translation>Corvala is already running and shows its window.</translation>
    </message>
    <message>
        <source>Corvala körs redan och öppnar filen där.</source>
        <translation>Corvala is already running and opens the file there.</translation>
    </message>
    <message>
        <source>Corvala körs redan med samma mapp (%1) men svarar inte. Avsluta det andra Corvala-fönstret, eller vänta en stund, och försök igen.</source>
        <translation>Corvala is already running with the same folder (%1) but does not answer. Quit the other Corvala window, or wait a moment, and try again.</translation>
    </message>
</context>
</TS>
