// Filling in a page: the placeholders, the setup object and sources, and the escaping of every
// value for the place it lands.
#include "engine/publish/Placeholders.h"

#include <gtest/gtest.h>

#include <cstring>
#include <regex>
#include <string>

#include "engine/core/WideString.h"

namespace mervane {
namespace {

TaskInfo Task() {
    TaskInfo task;
    std::memset(&task, 0, sizeof(task));
    CopyBounded(task.m_Title, u"Movie");
    task.m_Width = 640;
    task.m_Height = 480;
    task.m_bWebM = task.m_bMP4 = task.m_bOgg = 1;
    task.m_bControls = 1;
    task.m_bAutoplay = -1;  // the application writes -1
    return task;
}

TemplateInfo Entry(bool hasAd) {
    TemplateInfo entry;
    std::memset(&entry, 0, sizeof(entry));
    CopyBounded(entry.m_Name, u"Missing");
    entry.m_bHasAd = hasAd ? 1 : 0;
    return entry;
}

std::string Page(const TaskInfo& task, std::u16string_view text, bool hasAd = false) {
    return ToUtf8(ExpandPage(task, Entry(hasAd), text));
}

constexpr const char* kLoopCode =
    "loop=\"loop\" onended=\"var v=this;setTimeout(function(){v.play()},300)\"";

TEST(Placeholders, AreReplacedIgnoringCaseInTableOrder) {
    TaskInfo loop = Task();
    loop.m_bLoop = 1;
    TaskInfo withAd = Task();
    CopyBounded(withAd.m_AdImageFile, u"/pictures/ad.png");
    TaskInfo mp4 = Task();
    mp4.m_bWebM = mp4.m_bOgg = 0;
    struct Case {
        const char* what;
        const TaskInfo& task;
        std::u16string text;
        std::string page;
    } cases[] = {
        {"any case", Task(), u"<p>{$TITLE} {$Title}</p>", "<p>Movie Movie</p>"},
        {"numbers", Task(), u"<p>{$width}x{$HEIGHT}</p>", "<p>640x480</p>"},
        {"unknown braces stay", Task(), u"<p>{$name} {$ {x}</p>", "<p>{$name} {$ {x}</p>"},
        {"attributes", Task(), u"<video {$controls} {$autoplay} {$loop}>",
         "<video controls=\"controls\" autoplay=\"autoplay\" >"},
        {"loop_code is not loop", loop, u"<video {$loop} {$loop_code}>",
         std::string("<video loop=\"loop\" ") + kLoopCode + ">"},
        {"loop off: both go", Task(), u"<video {$loop}{$loop_code}>", "<video >"},
        {"an advertisement picture stops autoplay, even where no advertisement shows", withAd,
         u"<video {$autoplay}>{$advertisement}</video>", "<video ></video>"},
        {"sources in the order WebM, MP4, Ogg", Task(), u"<video>{$source}</video>",
         "<video><source src=\"video.webm\" type='video/webm' /><source src=\"video.mp4\" "
         "type='video/mp4' /><source src=\"video.ogv\" type='video/ogg' /></video>"},
        {"only MP4", mp4, u"<video>{$source}</video>",
         "<video><source src=\"video.mp4\" type='video/mp4' /></video>"},
        {"the setup object in script is the object itself", Task(),
         u"<script>var s = {$data-setup};</script>",
         "<script>var s = {\"width\":640, \"height\":480, \"preload\":\"auto\", "
         "\"poster\":\"poster.png\", \"controls\": true, \"autoplay\": true };</script>"},
        {"loop and no autoplay in the setup object", loop, u"<script>{$data-setup}</script>",
         "<script>{\"width\":640, \"height\":480, \"preload\":\"auto\", \"poster\":\"poster.png\", "
         "\"controls\": true, \"autoplay\": true , \"loop\": true}</script>"},
        {"no autoplay entry with an advertisement", withAd, u"<script>{$data-setup}</script>",
         "<script>{\"width\":640, \"height\":480, \"preload\":\"auto\", \"poster\":\"poster.png\", "
         "\"controls\": true}</script>"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Page(c.task, c.text), c.page) << c.what;
    }
}

TEST(Placeholders, TheIdIsOneTickCountForTheWholePage) {
    const std::string page = Page(Task(), u"<div id=\"{$id}\"><video id=\"{$ID}\"></video></div>");
    std::smatch match;
    ASSERT_TRUE(std::regex_match(
        page, match,
        std::regex("<div id=\"(tarnwick_reelwright_[0-9]+)\"><video id=\"(.*)\"></video></div>")))
        << page;
    EXPECT_EQ(match[1], match[2]);
}

TEST(Placeholders, EveryValueIsEscapedForThePlaceItLands) {
    TaskInfo task = Task();
    CopyBounded(task.m_Title, u"<b>\"A\" & 'B'</b>");
    struct Case {
        const char* what;
        std::u16string text;
        std::string page;
    } cases[] = {
        {"element text", u"<h1>{$title}</h1>", "<h1>&lt;b&gt;\"A\" &amp; 'B'&lt;/b&gt;</h1>"},
        {"title element", u"<title>{$title}</title>",
         "<title>&lt;b&gt;\"A\" &amp; 'B'&lt;/b&gt;</title>"},
        {"double-quoted attribute", u"<a title=\"{$title}\">",
         "<a title=\"<b>&quot;A&quot; &amp; 'B'</b>\">"},
        {"single-quoted attribute", u"<a title='{$title}'>",
         "<a title='<b>\"A\" &amp; &#39;B&#39;</b>'>"},
        {"unquoted attribute", u"<a title={$title}>",
         "<a title=&#60;b&#62;&#34;A&#34;&#32;&#38;&#32;&#39;B&#39;&#60;&#47;b&#62;>"},
        {"script", u"<script>t = \"{$title}\";</script>",
         "<script>t = \"\\u003cb\\u003e\\u0022A\\u0022 \\u0026 \\u0027B\\u0027\\u003c\\u002fb"
         "\\u003e\";</script>"},
        {"after a script, text again", u"<script>x()</script><p>{$title}</p>",
         "<script>x()</script><p>&lt;b&gt;\"A\" &amp; 'B'&lt;/b&gt;</p>"},
        {"a comment", u"<!-- {$title} -->", "<!-- &lt;b&gt;\"A\" &amp; 'B'&lt;/b&gt; -->"},
        {"between attributes text has no place", u"<a {$title} href=\"x\">", "<a  href=\"x\">"},
        {"elements have no place inside a tag", u"<a {$source}>", "<a >"},
        {"attributes in a value become its text", u"<a title=\"{$controls}\">",
         "<a title=\"controls=&quot;controls&quot;\">"},
        {"the setup object in a double-quoted attribute", u"<v data-setup=\"{$data-setup}\">",
         "<v data-setup=\"{&quot;width&quot;:640, &quot;height&quot;:480, "
         "&quot;preload&quot;:&quot;"
         "auto&quot;, &quot;poster&quot;:&quot;poster.png&quot;, &quot;controls&quot;: true, "
         "&quot;autoplay&quot;: true }\">"},
        {"the setup object in a single-quoted attribute", u"<v data-setup='{$data-setup}'>",
         "<v data-setup='{\"width\":640, \"height\":480, \"preload\":\"auto\", \"poster\":"
         "\"poster.png\", \"controls\": true, \"autoplay\": true }'>"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Page(task, c.text), c.page) << c.what;
    }
}

TEST(Placeholders, AdvertisementLinksMustBeWebOrMailAddresses) {
    struct Case {
        std::u16string link;
        bool kept;
    } cases[] = {
        {u"https://shop.example/a?b=1&c=2", true},
        {u"HTTP://shop.example/", true},
        {u"mailto:sales@shop.example", true},
        {u"offers/index.html", true},
        {u"#top", true},
        {u"/path/with:colon", true},
        {u"javascript:alert(1)", false},
        {u" JaVa\tScRiPt:alert(1)", false},
        {u"data:text/html,<script>alert(1)</script>", false},
        {u"vbscript:msgbox", false},
        {u"file:///etc/passwd", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SafeLink(c.link), c.kept ? c.link : u"") << ToUtf8(c.link);
    }
    TaskInfo task = Task();
    task.m_AdWidth = 120;
    task.m_AdHeight = 60;
    const std::u16string ad =
        u"<a href=\"{$link}\"><img width=\"{$WIDTH}\" height=\"{$height}\" alt=\"{$link}\"></a>";
    CopyBounded(task.m_AdLink, u"https://shop.example/?q=\"x\"&y=<z>");
    EXPECT_EQ(ToUtf8(ExpandAdText(task, ad)),
              "<a href=\"https://shop.example/?q=&quot;x&quot;&amp;y=<z>\"><img width=\"120\" "
              "height=\"60\" alt=\"https://shop.example/?q=&quot;x&quot;&amp;y=<z>\"></a>");
    CopyBounded(task.m_AdLink, u"javascript:alert(1)");
    EXPECT_EQ(ToUtf8(ExpandAdText(task, ad)),
              "<a href=\"\"><img width=\"120\" height=\"60\" alt=\"\"></a>");
}

TEST(Placeholders, ExpansionGrowsPastEveryFixedSizeInsteadOfCutting) {
    // 70 000 units of template and a thousand titles of 255 units: far beyond 65 535 units of
    // page and 65 536 bytes of UTF-8 (the titles are two bytes a unit).
    TaskInfo task = Task();
    CopyBounded(task.m_Title, std::u16string(255, u'\u00e9'));
    std::u16string text = u"<p>" + std::u16string(70000, u'x');
    for (int i = 0; i < 1000; ++i) text += u"{$title}";
    text += u"</p><!--end-->";
    const std::string page = Page(task, text);
    EXPECT_EQ(page.size(), 3 + 70000 + 1000 * 255 * 2 + 14u);
    EXPECT_EQ(page.substr(page.size() - 14), "</p><!--end-->");
}

}  // namespace
}  // namespace mervane
