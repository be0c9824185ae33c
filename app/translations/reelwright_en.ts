<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>Application</name>
    <message>
        <location filename="../Application.cpp" line="39"/>
        <source>Failed to initialize.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Functions</name>
    <message>
        <location filename="../Functions.cpp" line="29"/>
        <source>Original</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Functions.cpp" line="33"/>
        <source>Custom ...</source>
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
        <location filename="../SingleInstance.cpp" line="201"/>
        <source>Reelwright is already running, but its window could not be brought to the front.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Task</name>
    <message>
        <location filename="../Task.cpp" line="299"/>
        <source>The conversion failed; the details are in the log.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Task.cpp" line="303"/>
        <source>The videos are in %1, but the web page could not be made; the details are in the log.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TfrmAbout</name>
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
    <name>TfrmEncoding</name>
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
    <name>TfrmFlash</name>
    <message>
        <location filename="../About.cpp" line="80"/>
        <source>Version:</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TfrmFlashInfo</name>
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
    <name>TfrmHome</name>
    <message>
        <location filename="../Home.cpp" line="76"/>
        <source>    Open Local File</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Home.cpp" line="79"/>
        <source>    Download From Web</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Home.cpp" line="87"/>
        <source>Title:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Home.cpp" line="96"/>
        <source>Output Formats</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Home.cpp" line="99"/>
        <source>Webm</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Home.cpp" line="101"/>
        <source>MP4</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Home.cpp" line="103"/>
        <source>OGG</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Home.cpp" line="119"/>
        <source>Browsers support:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Home.cpp" line="134"/>
        <source>Output Video Resolution</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Home.cpp" line="159"/>
        <source>10fps</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Home.cpp" line="159"/>
        <source>12.5fps</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Home.cpp" line="159"/>
        <source>20fps</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Home.cpp" line="159"/>
        <source>25fps</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Home.cpp" line="166"/>
        <source>Resolution:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Home.cpp" line="167"/>
        <source>Width:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Home.cpp" line="168"/>
        <source>Height:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Home.cpp" line="170"/>
        <source>Frame Rate:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Home.cpp" line="192"/>
        <source>4:3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Home.cpp" line="194"/>
        <source>16:9</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Home.cpp" line="201"/>
        <source>    Start</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Home.cpp" line="269"/>
        <source>Original(Trimed)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Home.cpp" line="269"/>
        <source>Original</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TfrmLoading</name>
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
    <name>TfrmMain</name>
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
        <location filename="../Main.cpp" line="85"/>
        <source>File Information ...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Main.cpp" line="90"/>
        <source>Exit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Main.cpp" line="93"/>
        <source>&amp;Edit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Main.cpp" line="94"/>
        <source>General</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Main.cpp" line="99"/>
        <source>Options</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Main.cpp" line="100"/>
        <source>Output Folder ...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Main.cpp" line="103"/>
        <source>&amp;Help</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Main.cpp" line="104"/>
        <source>Home Page</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Main.cpp" line="109"/>
        <source>About ...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Main.cpp" line="153"/>
        <source>Play / Pause</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Main.cpp" line="159"/>
        <source>Cut the front</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Main.cpp" line="162"/>
        <source>Cut the behind</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Main.cpp" line="165"/>
        <source>Reset Clip</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Main.cpp" line="173"/>
        <source>Clip Duration.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Main.cpp" line="201"/>
        <source>Frame:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Main.cpp" line="202"/>
        <source>Total:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Main.cpp" line="203"/>
        <source>Time:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Main.cpp" line="286"/>
        <source>Stop</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Main.cpp" line="326"/>
        <source>New version detected, do you want to update?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Main.cpp" line="337"/>
        <location filename="../Main.cpp" line="353"/>
        <source>Failed to open the file.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Main.cpp" line="385"/>
        <source>Add Video Files</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Main.cpp" line="386"/>
        <source>Shockwave Flash Object (*.swf);;All Files (*)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Main.cpp" line="393"/>
        <source>Downloading movies from web pages comes in a later version. Save the movie to a file and open it with &quot;Open ...&quot;.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Main.cpp" line="415"/>
        <source>None</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Main.cpp" line="464"/>
        <source>Output Folder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Main.cpp" line="467"/>
        <source>The folder&apos;s path is too long.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Main.cpp" line="490"/>
        <location filename="../Main.cpp" line="523"/>
        <source>Pause</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Main.cpp" line="501"/>
        <source>Playing ...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Main.cpp" line="518"/>
        <source>Seeking ...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Main.cpp" line="561"/>
        <source>From Frame:%1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Main.cpp" line="562"/>
        <source>End Frame:%1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Main.cpp" line="565"/>
        <location filename="../Main.cpp" line="571"/>
        <source>Total Frame:%1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Main.cpp" line="587"/>
        <source>Ready</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TfrmProcessing</name>
    <message>
        <location filename="../Processing.cpp" line="28"/>
        <location filename="../Processing.cpp" line="31"/>
        <source>Processing ...</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TfrmTask</name>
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
        <location filename="../Task.cpp" line="100"/>
        <source>Frame:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Task.cpp" line="101"/>
        <source>Total:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Task.cpp" line="102"/>
        <source>Time:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Task.cpp" line="148"/>
        <source>Seeking ...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Task.cpp" line="152"/>
        <location filename="../Task.cpp" line="219"/>
        <source>Pause</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Task.cpp" line="219"/>
        <source>Recording ...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../Task.cpp" line="284"/>
        <source>Done</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TfrmWaiting</name>
    <message>
        <location filename="../Waiting.cpp" line="16"/>
        <source>Processing ...</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
