<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="sv" sourcelanguage="sv">
<context>
    <name>EditorController</name>
    <message numerus="yes">
        <source>%Ln stycken klistrades inte in: högst 500 noder åt gången.</source>
        <translation>
            <numerusform>%Ln stycken klistrades inte in: högst 500 noder åt gången.</numerusform>
            <numerusform>%Ln stycken klistrades inte in: högst 500 noder åt gången.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>EditorScreen</name>
    <message numerus="yes">
        <source>Ta bort %n noder</source>
        <extracomment>The delete button&apos;s tooltip: &quot;Ta bort nod&quot; for one selected node, &quot;Ta bort noderna&quot; for more.</extracomment>
        <translation>
            <numerusform>Ta bort nod</numerusform>
            <numerusform>Ta bort noderna</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>HomeController</name>
    <message numerus="yes">
        <source>%Ln maps i papperskorgen</source>
        <translation>
            <numerusform>%Ln map i papperskorgen</numerusform>
            <numerusform>%Ln maps i papperskorgen</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Alla %Ln maps i papperskorgen raderas permanent. Detta kan inte ångras.</source>
        <translation>
            <numerusform>Alla %Ln maps i papperskorgen raderas permanent. Detta kan inte ångras.</numerusform>
            <numerusform>Alla %Ln maps i papperskorgen raderas permanent. Detta kan inte ångras.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln noder</source>
        <translation>
            <numerusform>%Ln noder</numerusform>
            <numerusform>%Ln noder</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>HomeScreen</name>
    <message numerus="yes">
        <source>%Ln maps importerades.</source>
        <translation>
            <numerusform>%Ln map importerades.</numerusform>
            <numerusform>%Ln maps importerades.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>MapCard</name>
    <message numerus="yes">
        <source>%Ln noder</source>
        <translation>
            <numerusform>%Ln noder</numerusform>
            <numerusform>%Ln noder</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln länkar</source>
        <translation>
            <numerusform>%Ln länkar</numerusform>
            <numerusform>%Ln länkar</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>TemplatePickerSheet</name>
    <message numerus="yes">
        <source>%Ln noder</source>
        <translation>
            <numerusform>%Ln noder</numerusform>
            <numerusform>%Ln noder</numerusform>
        </translation>
    </message>
</context>
</TS>
