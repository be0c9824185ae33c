<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>Application</name>
    <message>
        <location filename="../Application.cpp" line="40"/>
        <source>Failed to initialize.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Functions</name>
    <message>
        <location filename="../Functions.cpp" line="30"/>
        <source>Original</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Functions.cpp" line="34"/>
        <source>Custom ...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Functions.cpp" line="80"/>
        <source>Frame:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Functions.cpp" line="81"/>
        <source>Total:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Functions.cpp" line="82"/>
        <source>Time:</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ImageResource</name>
    <message>
        <location filename="../ImageResource.cpp" line="36"/>
        <source>Faild to load file.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>LowInterface</name>
    <message>
        <location filename="../LowInterface.cpp" line="16"/>
        <source>The engine does not offer %1 (ordinal %2).</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SingleInstance</name>
    <message>
        <location filename="../SingleInstance.cpp" line="202"/>
        <source>Reelwright is already running, but its window could not be brought to the front.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Task</name>
    <message>
        <location filename="../Task.cpp" line="280"/>
        <source>The conversion failed; the details are in the log.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TfrmOptions</name>
    <message>
        <location filename="../Options.cpp" line="566"/>
        <source>The path of the file is too long.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Options.cpp" line="570"/>
        <source>Does not support the file or the file is not a valid image file.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TfrmWatermark</name>
    <message>
        <location filename="../Watermark.cpp" line="381"/>
        <source>The path of the file is too long.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Watermark.cpp" line="386"/>
        <source>Does not support the file or the file is not a valid image file.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>app::TfrmAbout</name>
    <message>
        <location filename="../About.cpp" line="28"/>
        <source>About &quot;%1&quot;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../About.cpp" line="44"/>
        <source>Home page: &lt;a href=&quot;%1&quot;&gt;%1&lt;/a&gt;&lt;br&gt;E-mail: &lt;a href=&quot;%2&quot;&gt;%3&lt;/a&gt;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../About.cpp" line="52"/>
        <source>Version:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../About.cpp" line="56"/>
        <source>&amp;Close</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>app::TfrmEdit</name>
    <message>
        <location filename="../Edit.cpp" line="45"/>
        <source>    Return</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Edit.cpp" line="47"/>
        <source>Close the edit panel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Edit.cpp" line="67"/>
        <source>Adjust</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Edit.cpp" line="87"/>
        <location filename="../Edit.cpp" line="88"/>
        <source>Reset</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Edit.cpp" line="89"/>
        <source>Brightness:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Edit.cpp" line="91"/>
        <source>Contrast:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Edit.cpp" line="98"/>
        <source>More ...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Edit.cpp" line="105"/>
        <source>Trim</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Edit.cpp" line="121"/>
        <source>Left:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Edit.cpp" line="122"/>
        <source>Top:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Edit.cpp" line="123"/>
        <source>Width:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Edit.cpp" line="124"/>
        <source>Height:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Edit.cpp" line="134"/>
        <source>You can drag the box to trim the video.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Edit.cpp" line="138"/>
        <source>    Reset</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Edit.cpp" line="140"/>
        <source>Reset trim</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Edit.cpp" line="150"/>
        <source>4:3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Edit.cpp" line="153"/>
        <source>16:9</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>app::TfrmEffect</name>
    <message>
        <location filename="../Effect.cpp" line="63"/>
        <source>Brightness Contrast</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Effect.cpp" line="63"/>
        <source>Hue Saturation Lightness</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Effect.cpp" line="64"/>
        <source>Blur</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Effect.cpp" line="64"/>
        <source>Sharpen</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Effect.cpp" line="65"/>
        <source>Tint</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Effect.cpp" line="65"/>
        <source>ColorBalance</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Effect.cpp" line="66"/>
        <source>Levels</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Effect.cpp" line="66"/>
        <source>Exposure</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Effect.cpp" line="67"/>
        <source>Density</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Effect.cpp" line="67"/>
        <source>White Saturation</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Effect.cpp" line="68"/>
        <source>Black Saturation</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Effect.cpp" line="74"/>
        <source>Effect</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Effect.cpp" line="176"/>
        <source>Expand Edge</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Effect.cpp" line="184"/>
        <source>Reset</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Effect.cpp" line="194"/>
        <source>Reset All</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Effect.cpp" line="197"/>
        <source>Close</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>app::TfrmEncoding</name>
    <message>
        <location filename="../Encoding.cpp" line="25"/>
        <source>Encoding ...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Encoding.cpp" line="36"/>
        <source>Elapsed:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Encoding.cpp" line="37"/>
        <source>Estimated:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Encoding.cpp" line="74"/>
        <source>Complete</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>app::TfrmFlash</name>
    <message>
        <location filename="../About.cpp" line="80"/>
        <source>Version:</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>app::TfrmFlashInfo</name>
    <message>
        <location filename="../FlashInfo.cpp" line="14"/>
        <source>Shockwave Flash Object Information</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../FlashInfo.cpp" line="23"/>
        <source>File:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../FlashInfo.cpp" line="24"/>
        <source>Dimension:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../FlashInfo.cpp" line="26"/>
        <source>Frame Rate:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../FlashInfo.cpp" line="27"/>
        <source>%1 Frames per second</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../FlashInfo.cpp" line="29"/>
        <source>&amp;OK</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>app::TfrmHome</name>
    <message>
        <location filename="../Home.cpp" line="75"/>
        <source>    Open Local File</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Home.cpp" line="78"/>
        <source>    Download From Web</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Home.cpp" line="86"/>
        <source>Title:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Home.cpp" line="95"/>
        <source>Output Formats</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Home.cpp" line="98"/>
        <source>Webm</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Home.cpp" line="100"/>
        <source>MP4</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Home.cpp" line="102"/>
        <source>OGG</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Home.cpp" line="118"/>
        <source>Browsers support:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Home.cpp" line="133"/>
        <source>Output Video Resolution</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Home.cpp" line="158"/>
        <source>10fps</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Home.cpp" line="158"/>
        <source>12.5fps</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Home.cpp" line="158"/>
        <source>20fps</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Home.cpp" line="158"/>
        <source>25fps</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Home.cpp" line="165"/>
        <source>Resolution:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Home.cpp" line="166"/>
        <source>Width:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Home.cpp" line="167"/>
        <source>Height:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Home.cpp" line="171"/>
        <source>Frame Rate:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Home.cpp" line="193"/>
        <source>4:3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Home.cpp" line="195"/>
        <source>16:9</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Home.cpp" line="199"/>
        <source>Edit Video</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Home.cpp" line="200"/>
        <source>Trim, Brightness,Contrast,Hue,Saturation,Rotate,Flip.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Home.cpp" line="207"/>
        <source>Business</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Home.cpp" line="207"/>
        <source>Watermak &amp;&amp; Advertisement</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Home.cpp" line="217"/>
        <source>    Start</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Home.cpp" line="299"/>
        <source>Original(Trimed)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Home.cpp" line="299"/>
        <source>Original</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>app::TfrmLoading</name>
    <message>
        <location filename="../Loading.cpp" line="16"/>
        <source>Loding ...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Loading.cpp" line="40"/>
        <source>Failed to download file.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>app::TfrmMain</name>
    <message>
        <location filename="../Main.cpp" line="70"/>
        <source>&amp;File</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Main.cpp" line="71"/>
        <source>Open ...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Main.cpp" line="77"/>
        <source>Download ...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Main.cpp" line="82"/>
        <source>Recent ...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Main.cpp" line="86"/>
        <source>File Information ...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Main.cpp" line="91"/>
        <source>Exit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Main.cpp" line="94"/>
        <source>&amp;Edit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Main.cpp" line="95"/>
        <source>General</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Main.cpp" line="100"/>
        <source>Edit ...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Main.cpp" line="104"/>
        <source>Watermark ...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Main.cpp" line="108"/>
        <source>Options</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Main.cpp" line="109"/>
        <source>Settings...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Main.cpp" line="111"/>
        <source>&amp;Help</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Main.cpp" line="112"/>
        <source>Home Page</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Main.cpp" line="117"/>
        <source>About ...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Main.cpp" line="161"/>
        <source>Play / Pause</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Main.cpp" line="167"/>
        <source>Cut the front</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Main.cpp" line="170"/>
        <source>Cut the behind</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Main.cpp" line="173"/>
        <source>Reset Clip</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Main.cpp" line="181"/>
        <source>Clip Duration.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Main.cpp" line="184"/>
        <source>Grab current image</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Main.cpp" line="291"/>
        <source>Stop</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Main.cpp" line="336"/>
        <source>New version detected, do you want to update?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Main.cpp" line="347"/>
        <location filename="../Main.cpp" line="363"/>
        <source>Failed to open the file.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Main.cpp" line="395"/>
        <source>Add Video Files</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Main.cpp" line="396"/>
        <source>Shockwave Flash Object (*.swf);;All Files (*)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Main.cpp" line="403"/>
        <source>Downloading movies from web pages comes in a later version. Save the movie to a file and open it with &quot;Open ...&quot;.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Main.cpp" line="425"/>
        <source>None</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Main.cpp" line="506"/>
        <location filename="../Main.cpp" line="539"/>
        <source>Pause</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Main.cpp" line="517"/>
        <source>Playing ...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Main.cpp" line="534"/>
        <source>Seeking ...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Main.cpp" line="577"/>
        <source>From Frame:%1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Main.cpp" line="578"/>
        <source>End Frame:%1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Main.cpp" line="581"/>
        <location filename="../Main.cpp" line="587"/>
        <source>Total Frame:%1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Main.cpp" line="603"/>
        <source>Ready</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>app::TfrmOptions</name>
    <message>
        <location filename="../Options.cpp" line="91"/>
        <source>Options ...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Options.cpp" line="133"/>
        <source>Publish to Folder:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Options.cpp" line="137"/>
        <source>Default Output Formats</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Options.cpp" line="140"/>
        <source>Webm</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Options.cpp" line="141"/>
        <source>MP4</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Options.cpp" line="142"/>
        <source>OGG</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Options.cpp" line="161"/>
        <source>Browsers support:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Options.cpp" line="174"/>
        <source>Default web player</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Options.cpp" line="177"/>
        <source>Autoplay</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Options.cpp" line="178"/>
        <source>Controls</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Options.cpp" line="179"/>
        <source>Loop</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Options.cpp" line="187"/>
        <source>General</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Options.cpp" line="214"/>
        <source>Auto Select</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Options.cpp" line="214"/>
        <source>10fps</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Options.cpp" line="214"/>
        <source>12.5fps</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Options.cpp" line="214"/>
        <source>20fps</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Options.cpp" line="214"/>
        <source>25fps</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Options.cpp" line="215"/>
        <source>Default video resolution:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Options.cpp" line="218"/>
        <source>Width:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Options.cpp" line="220"/>
        <source>Height:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Options.cpp" line="223"/>
        <source>Default Frame Rate:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Options.cpp" line="231"/>
        <source>Output Video Sizie</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Options.cpp" line="244"/>
        <source>Default watermark add to output video</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Options.cpp" line="256"/>
        <location filename="../Options.cpp" line="289"/>
        <source>Picture File:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Options.cpp" line="260"/>
        <source>Left</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Options.cpp" line="260"/>
        <location filename="../Options.cpp" line="263"/>
        <source>Center</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Options.cpp" line="260"/>
        <source>Right</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Options.cpp" line="263"/>
        <source>Top</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Options.cpp" line="263"/>
        <source>Bottom</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Options.cpp" line="264"/>
        <source>Horizontal Position:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Options.cpp" line="266"/>
        <source>Vertical Position:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Options.cpp" line="271"/>
        <source>Transparency:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Options.cpp" line="277"/>
        <source>Default Advertisement add to output video</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Options.cpp" line="294"/>
        <source>Link:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Options.cpp" line="298"/>
        <source>Business</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Options.cpp" line="309"/>
        <source>Default templete:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Options.cpp" line="314"/>
        <source>Templates</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Options.cpp" line="320"/>
        <source>Check for software updates automatically</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Options.cpp" line="323"/>
        <source>Performance</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Options.cpp" line="327"/>
        <source>Close</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Options.cpp" line="334"/>
        <source>4:3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Options.cpp" line="336"/>
        <source>16:9</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Options.cpp" line="541"/>
        <source>Select Export Folder:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Options.cpp" line="549"/>
        <source>The folder&apos;s path is too long.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Options.cpp" line="582"/>
        <source>Select Watermark Picture</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Options.cpp" line="605"/>
        <source>Select Advertisement Picture</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>app::TfrmPoster</name>
    <message>
        <location filename="../Poster.cpp" line="41"/>
        <source>Bitmap (*.bmp);;JPEG Image File (*.jpg);;Portable Network Graphics (*.png);;TIFF Images (*.tif);;GIF Image (*.gif)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Poster.cpp" line="47"/>
        <source>Capture Image &amp; Poster</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Poster.cpp" line="77"/>
        <source>Captured</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Poster.cpp" line="78"/>
        <source>Poster</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Poster.cpp" line="79"/>
        <source>As Poster</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Poster.cpp" line="80"/>
        <location filename="../Poster.cpp" line="83"/>
        <source>Save As</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Poster.cpp" line="81"/>
        <location filename="../Poster.cpp" line="84"/>
        <source>&amp;Close</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Poster.cpp" line="82"/>
        <source>Chang ...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Poster.cpp" line="113"/>
        <source>Select Poster Picture ...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Poster.cpp" line="121"/>
        <source>Does not support the file or the file is not a valid image file.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Poster.cpp" line="127"/>
        <source>The file&apos;s path is too long.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Poster.cpp" line="162"/>
        <source>Choose one of the offered picture types to save.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Poster.cpp" line="166"/>
        <source>Failed to save the picture.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>app::TfrmProcessing</name>
    <message>
        <location filename="../Processing.cpp" line="28"/>
        <location filename="../Processing.cpp" line="31"/>
        <source>Processing ...</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>app::TfrmPublish</name>
    <message>
        <location filename="../Publish.cpp" line="75"/>
        <source>Publish</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Publish.cpp" line="97"/>
        <source>Template:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Publish.cpp" line="106"/>
        <source>Autoplay</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Publish.cpp" line="108"/>
        <source>Controls</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Publish.cpp" line="110"/>
        <source>Loop</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Publish.cpp" line="116"/>
        <source>Advertisement</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Publish.cpp" line="119"/>
        <source>Picture:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Publish.cpp" line="126"/>
        <location filename="../Publish.cpp" line="390"/>
        <source>Select Advertisement Picture</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Publish.cpp" line="129"/>
        <source>Remove Advertisement</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Publish.cpp" line="137"/>
        <source>Link:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Publish.cpp" line="144"/>
        <source>Width:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Publish.cpp" line="148"/>
        <source>Height:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Publish.cpp" line="163"/>
        <source>Keep aspect ratio</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Publish.cpp" line="175"/>
        <source>Open in browser</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Publish.cpp" line="175"/>
        <source>Use the default browser</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Publish.cpp" line="181"/>
        <source>    Finish</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Publish.cpp" line="205"/>
        <source>Zoom</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Publish.cpp" line="317"/>
        <source>Output Folder(Click link to open folder):</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Publish.cpp" line="355"/>
        <source>The web page could not be made; the details are in the log.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Publish.cpp" line="369"/>
        <source>Video output size:%1*%2, Advertisement image size:%3*%4</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Publish.cpp" line="400"/>
        <source>Does not support the file or the file is not a valid image file.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Publish.cpp" line="405"/>
        <source>The file&apos;s path is too long.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>app::TfrmTask</name>
    <message>
        <location filename="../Task.cpp" line="32"/>
        <source>Grab video ...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Task.cpp" line="70"/>
        <source>Start/Stop Recording the Flash</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Task.cpp" line="74"/>
        <source>Full Speed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Task.cpp" line="78"/>
        <source>Mute / Unmute</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Task.cpp" line="82"/>
        <source>Complete</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Task.cpp" line="133"/>
        <source>Seeking ...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Task.cpp" line="137"/>
        <location filename="../Task.cpp" line="204"/>
        <source>Pause</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Task.cpp" line="204"/>
        <source>Recording ...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Task.cpp" line="269"/>
        <source>Done</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>app::TfrmWaiting</name>
    <message>
        <location filename="../Waiting.cpp" line="16"/>
        <source>Processing ...</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>app::TfrmWatermark</name>
    <message>
        <location filename="../Watermark.cpp" line="63"/>
        <source>    Return</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Watermark.cpp" line="70"/>
        <source>Watermark</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Watermark.cpp" line="96"/>
        <source>Select Watermark Image</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Watermark.cpp" line="97"/>
        <source>Remove Watermark</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Watermark.cpp" line="102"/>
        <location filename="../Watermark.cpp" line="183"/>
        <source>Picture:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Watermark.cpp" line="109"/>
        <source>Transparency:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Watermark.cpp" line="118"/>
        <source>Left:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Watermark.cpp" line="120"/>
        <source>Top:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Watermark.cpp" line="122"/>
        <location filename="../Watermark.cpp" line="192"/>
        <source>Width:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Watermark.cpp" line="124"/>
        <location filename="../Watermark.cpp" line="194"/>
        <source>Height:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Watermark.cpp" line="126"/>
        <location filename="../Watermark.cpp" line="196"/>
        <source>Keep aspect ratio</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Watermark.cpp" line="142"/>
        <source>Align to left</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Watermark.cpp" line="144"/>
        <source>Align to center</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Watermark.cpp" line="146"/>
        <source>Align to right</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Watermark.cpp" line="147"/>
        <source>Align to top</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Watermark.cpp" line="149"/>
        <source>Align to Center</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Watermark.cpp" line="151"/>
        <source>Align to bottom</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Watermark.cpp" line="158"/>
        <source>Horizontal:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Watermark.cpp" line="160"/>
        <source>Vertical:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Watermark.cpp" line="171"/>
        <source>Advertisement</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Watermark.cpp" line="188"/>
        <source>Link:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Watermark.cpp" line="282"/>
        <source>Video output size:%1*%2, Watermark image size:%3*%4</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Watermark.cpp" line="299"/>
        <source>Video output size:%1*%2, Advertisement image size:%3*%4</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Watermark.cpp" line="372"/>
        <source>Select Watermark Picture</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Watermark.cpp" line="536"/>
        <source>Select Advertisement Picture</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
