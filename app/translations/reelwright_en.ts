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
        <location filename="../Functions.cpp" line="46"/>
        <source>Original</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Functions.cpp" line="51"/>
        <source>Custom ...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Functions.cpp" line="97"/>
        <source>Frame:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Functions.cpp" line="98"/>
        <source>Total:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Functions.cpp" line="99"/>
        <source>Time:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Functions.cpp" line="147"/>
        <source>The path of the file is too long.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Functions.cpp" line="151"/>
        <source>Does not support the file or the file is not a valid image file.</source>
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
    <name>app::AdvertisementGroup</name>
    <message>
        <location filename="../AdvertisementGroup.cpp" line="34"/>
        <location filename="../AdvertisementGroup.cpp" line="77"/>
        <source>Select Advertisement Picture</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../AdvertisementGroup.cpp" line="35"/>
        <source>Remove Advertisement</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../AdvertisementGroup.cpp" line="46"/>
        <source>Link:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../AdvertisementGroup.cpp" line="59"/>
        <source>Width:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../AdvertisementGroup.cpp" line="61"/>
        <source>Height:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../AdvertisementGroup.cpp" line="63"/>
        <source>Keep aspect ratio</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../AdvertisementGroup.cpp" line="124"/>
        <source>Video output size:%1*%2, Advertisement image size:%3*%4</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>app::FormatGroup</name>
    <message>
        <location filename="../FormatGroup.cpp" line="55"/>
        <source>Webm</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../FormatGroup.cpp" line="57"/>
        <source>MP4</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../FormatGroup.cpp" line="59"/>
        <source>OGG</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../FormatGroup.cpp" line="78"/>
        <source>Browsers support:</source>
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
    <name>app::TfrmDownload</name>
    <message>
        <location filename="../Download.cpp" line="92"/>
        <source>Size:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Download.cpp" line="102"/>
        <source>Flash movie</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Download.cpp" line="104"/>
        <source>&quot;Download&quot; opens the movie; &quot;Save as ...&quot; keeps it in a file.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Download.cpp" line="117"/>
        <source>Download from web</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Download.cpp" line="128"/>
        <source>Go back</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Download.cpp" line="130"/>
        <source>Go Forward</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Download.cpp" line="132"/>
        <source>URL List:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Download.cpp" line="139"/>
        <source>Download</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Download.cpp" line="141"/>
        <source>Save as ...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Download.cpp" line="183"/>
        <source>Ready</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Download.cpp" line="197"/>
        <location filename="../Download.cpp" line="465"/>
        <source>Loading</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Download.cpp" line="225"/>
        <source>Done</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Download.cpp" line="285"/>
        <source>Navigate Error.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Download.cpp" line="293"/>
        <source>No found flash on the web.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Download.cpp" line="298"/>
        <source>Error occurs, please contact us.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Download.cpp" line="381"/>
        <source>All</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Download.cpp" line="449"/>
        <source>Save as</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Download.cpp" line="454"/>
        <source>Shockwave Flash File (*.swf)</source>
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
        <location filename="../Edit.cpp" line="86"/>
        <location filename="../Edit.cpp" line="87"/>
        <source>Reset</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Edit.cpp" line="88"/>
        <source>Brightness:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Edit.cpp" line="91"/>
        <source>Contrast:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Edit.cpp" line="97"/>
        <source>More ...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Edit.cpp" line="104"/>
        <source>Trim</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Edit.cpp" line="120"/>
        <source>Left:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Edit.cpp" line="121"/>
        <source>Top:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Edit.cpp" line="122"/>
        <source>Width:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Edit.cpp" line="123"/>
        <source>Height:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Edit.cpp" line="133"/>
        <source>You can drag the box to trim the video.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Edit.cpp" line="137"/>
        <source>    Reset</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Edit.cpp" line="139"/>
        <source>Reset trim</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Edit.cpp" line="149"/>
        <source>4:3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Edit.cpp" line="151"/>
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
        <location filename="../Home.cpp" line="45"/>
        <source>    Open Local File</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Home.cpp" line="48"/>
        <source>    Download From Web</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Home.cpp" line="56"/>
        <source>Title:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Home.cpp" line="65"/>
        <source>Output Formats</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Home.cpp" line="69"/>
        <source>Output Video Resolution</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Home.cpp" line="94"/>
        <source>10fps</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Home.cpp" line="94"/>
        <source>12.5fps</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Home.cpp" line="94"/>
        <source>20fps</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Home.cpp" line="94"/>
        <source>25fps</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Home.cpp" line="101"/>
        <source>Resolution:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Home.cpp" line="102"/>
        <source>Width:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Home.cpp" line="103"/>
        <source>Height:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Home.cpp" line="108"/>
        <source>Frame Rate:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Home.cpp" line="132"/>
        <source>4:3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Home.cpp" line="134"/>
        <source>16:9</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Home.cpp" line="139"/>
        <source>Edit Video</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Home.cpp" line="139"/>
        <source>Trim, Brightness,Contrast,Hue,Saturation,Rotate,Flip.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Home.cpp" line="146"/>
        <source>Business</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Home.cpp" line="146"/>
        <source>Watermak &amp;&amp; Advertisement</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Home.cpp" line="156"/>
        <source>    Start</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Home.cpp" line="235"/>
        <source>Original(Trimed)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Home.cpp" line="235"/>
        <source>Original</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>app::TfrmLoading</name>
    <message>
        <location filename="../Loading.cpp" line="17"/>
        <source>Loding ...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Loading.cpp" line="38"/>
        <source>Downloading...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Loading.cpp" line="60"/>
        <source>Failed to download file.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>app::TfrmMain</name>
    <message>
        <location filename="../Main.cpp" line="72"/>
        <source>&amp;File</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Main.cpp" line="73"/>
        <source>Open ...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Main.cpp" line="79"/>
        <source>Download ...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Main.cpp" line="84"/>
        <source>Recent ...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Main.cpp" line="88"/>
        <source>File Information ...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Main.cpp" line="93"/>
        <source>Exit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Main.cpp" line="96"/>
        <source>&amp;Edit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Main.cpp" line="97"/>
        <source>General</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Main.cpp" line="102"/>
        <source>Edit ...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Main.cpp" line="106"/>
        <source>Watermark ...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Main.cpp" line="110"/>
        <source>Options</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Main.cpp" line="111"/>
        <source>Settings...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Main.cpp" line="113"/>
        <source>&amp;Help</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Main.cpp" line="114"/>
        <source>Home Page</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Main.cpp" line="119"/>
        <source>About ...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Main.cpp" line="163"/>
        <source>Play / Pause</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Main.cpp" line="169"/>
        <source>Cut the front</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Main.cpp" line="172"/>
        <source>Cut the behind</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Main.cpp" line="175"/>
        <source>Reset Clip</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Main.cpp" line="183"/>
        <source>Clip Duration.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Main.cpp" line="186"/>
        <source>Grab current image</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Main.cpp" line="293"/>
        <source>Stop</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Main.cpp" line="338"/>
        <source>New version detected, do you want to update?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Main.cpp" line="349"/>
        <location filename="../Main.cpp" line="365"/>
        <source>Failed to open the file.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Main.cpp" line="397"/>
        <source>Add Video Files</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Main.cpp" line="398"/>
        <source>Shockwave Flash Object (*.swf);;All Files (*)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Main.cpp" line="436"/>
        <source>None</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Main.cpp" line="517"/>
        <location filename="../Main.cpp" line="550"/>
        <source>Pause</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Main.cpp" line="528"/>
        <source>Playing ...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Main.cpp" line="545"/>
        <source>Seeking ...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Main.cpp" line="588"/>
        <source>From Frame:%1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Main.cpp" line="589"/>
        <source>End Frame:%1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Main.cpp" line="592"/>
        <location filename="../Main.cpp" line="598"/>
        <source>Total Frame:%1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Main.cpp" line="614"/>
        <source>Ready</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>app::TfrmOptions</name>
    <message>
        <location filename="../Options.cpp" line="82"/>
        <source>Options ...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Options.cpp" line="115"/>
        <source>Publish to Folder:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Options.cpp" line="119"/>
        <source>Default Output Formats</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Options.cpp" line="122"/>
        <source>Default web player</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Options.cpp" line="125"/>
        <source>Autoplay</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Options.cpp" line="126"/>
        <source>Controls</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Options.cpp" line="127"/>
        <source>Loop</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Options.cpp" line="135"/>
        <source>General</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Options.cpp" line="162"/>
        <source>Auto Select</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Options.cpp" line="162"/>
        <source>10fps</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Options.cpp" line="162"/>
        <source>12.5fps</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Options.cpp" line="162"/>
        <source>20fps</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Options.cpp" line="162"/>
        <source>25fps</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Options.cpp" line="163"/>
        <source>Default video resolution:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Options.cpp" line="166"/>
        <source>Width:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Options.cpp" line="168"/>
        <source>Height:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Options.cpp" line="171"/>
        <source>Default Frame Rate:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Options.cpp" line="179"/>
        <source>Output Video Sizie</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Options.cpp" line="192"/>
        <source>Default watermark add to output video</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Options.cpp" line="199"/>
        <source>Select Watermark Image</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Options.cpp" line="201"/>
        <source>Remove Watermark</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Options.cpp" line="206"/>
        <location filename="../Options.cpp" line="228"/>
        <source>Picture File:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Options.cpp" line="210"/>
        <source>Left</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Options.cpp" line="210"/>
        <location filename="../Options.cpp" line="213"/>
        <source>Center</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Options.cpp" line="210"/>
        <source>Right</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Options.cpp" line="213"/>
        <source>Top</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Options.cpp" line="213"/>
        <source>Bottom</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Options.cpp" line="214"/>
        <source>Horizontal Position:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Options.cpp" line="216"/>
        <source>Vertical Position:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Options.cpp" line="221"/>
        <source>Transparency:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Options.cpp" line="227"/>
        <source>Default Advertisement add to output video</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Options.cpp" line="235"/>
        <source>Business</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Options.cpp" line="246"/>
        <source>Default templete:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Options.cpp" line="251"/>
        <source>Templates</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Options.cpp" line="257"/>
        <source>Check for software updates automatically</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Options.cpp" line="260"/>
        <source>Performance</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Options.cpp" line="264"/>
        <source>Close</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Options.cpp" line="271"/>
        <source>4:3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Options.cpp" line="273"/>
        <source>16:9</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Options.cpp" line="451"/>
        <source>Select Export Folder:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Options.cpp" line="459"/>
        <source>The folder&apos;s path is too long.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Options.cpp" line="471"/>
        <source>Select Watermark Picture</source>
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
        <location filename="../Publish.cpp" line="72"/>
        <source>Publish</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Publish.cpp" line="94"/>
        <source>Template:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Publish.cpp" line="103"/>
        <source>Autoplay</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Publish.cpp" line="105"/>
        <source>Controls</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Publish.cpp" line="107"/>
        <source>Loop</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Publish.cpp" line="114"/>
        <source>Advertisement</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Publish.cpp" line="115"/>
        <source>Picture:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Publish.cpp" line="124"/>
        <source>Open in browser</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Publish.cpp" line="124"/>
        <source>Use the default browser</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Publish.cpp" line="130"/>
        <source>    Finish</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Publish.cpp" line="154"/>
        <source>Zoom</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Publish.cpp" line="265"/>
        <source>Output Folder(Click link to open folder):</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Publish.cpp" line="301"/>
        <source>The web page could not be made; the details are in the log.</source>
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
    <name>app::TfrmUrl</name>
    <message>
        <location filename="../Url.cpp" line="15"/>
        <source>Intput web ...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Url.cpp" line="20"/>
        <source>OK</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Url.cpp" line="23"/>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Url.cpp" line="59"/>
        <source>Please input the address of a web page, beginning with http:// or https://.</source>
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
        <location filename="../Watermark.cpp" line="87"/>
        <source>Select Watermark Image</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Watermark.cpp" line="88"/>
        <source>Remove Watermark</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Watermark.cpp" line="93"/>
        <location filename="../Watermark.cpp" line="163"/>
        <source>Picture:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Watermark.cpp" line="100"/>
        <source>Transparency:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Watermark.cpp" line="109"/>
        <source>Left:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Watermark.cpp" line="111"/>
        <source>Top:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Watermark.cpp" line="113"/>
        <source>Width:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Watermark.cpp" line="115"/>
        <source>Height:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Watermark.cpp" line="117"/>
        <source>Keep aspect ratio</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Watermark.cpp" line="133"/>
        <source>Align to left</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Watermark.cpp" line="135"/>
        <source>Align to center</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Watermark.cpp" line="137"/>
        <source>Align to right</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Watermark.cpp" line="138"/>
        <source>Align to top</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Watermark.cpp" line="140"/>
        <source>Align to Center</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Watermark.cpp" line="142"/>
        <source>Align to bottom</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Watermark.cpp" line="149"/>
        <source>Horizontal:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Watermark.cpp" line="151"/>
        <source>Vertical:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Watermark.cpp" line="162"/>
        <source>Advertisement</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Watermark.cpp" line="244"/>
        <source>Video output size:%1*%2, Watermark image size:%3*%4</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Watermark.cpp" line="322"/>
        <source>Select Watermark Picture</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
