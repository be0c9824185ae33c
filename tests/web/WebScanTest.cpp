// The web scan on page snapshots: the element rules, frames through their own documents, the
// source-text scan, addresses read against their base and made canonical, the list page and the
// temporary download names.
#include <gtest/gtest.h>
#include <gumbo.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "common/json/Json.h"
#include "engine/core/Records.h"
#include "engine/core/WideString.h"
#include "engine/web/DownloadList.h"
#include "engine/web/PageFetch.h"
#include "engine/web/WebAddress.h"
#include "engine/web/WebScan.h"
#include "tests/support/TempDir.h"

namespace mervane {
namespace {

// The class id that makes an object's movie parameter count, read with the object's width and
// height. Test 71 shows it is matched without regard to letter case; an object with any other
// class id gets no size.
constexpr const char* kFlashClass = "clsid:D27CDB6E-AE6D-11cf-96B8-444553540000";

// One listed movie as the export reports it. The defaulted equality lets EXPECT_EQ compare whole
// vectors in order, and PrintTo, found by argument-dependent lookup, prints a mismatch as "url
// WxH".
struct Found {
    std::string url;
    int32_t width, height;
    bool operator==(const Found&) const = default;
};

void PrintTo(const Found& found, std::ostream* out) {
    *out << found.url << " " << found.width << "x" << found.height;
}

// Builds a snapshot document. The frames are the child documents in order, each with its own
// address, and the scan reads each frame's relative addresses against that address.
PageDocument Document(const std::string& url, const std::string& html,
                      std::vector<PageDocument> frames = {}) {
    return PageDocument{url, html, std::move(frames)};
}

// Scans the snapshot through the export, as the application hands it over.
std::vector<Found> Scan(const PageDocument& page, int32_t* result = nullptr) {
    // The result code is kept whether or not the caller asked for it. The list is then read back
    // only through the export calls: GetFoundCount, GetFoundUrl and GetFoundSize.
    const int32_t r = ScanWebPage(SnapshotJson(page).c_str());
    if (result) *result = r;
    std::vector<Found> found;
    for (int32_t i = 0; i < GetFoundCount(); ++i) {
        // Starting at -1 makes a size read that fails without writing show up in the comparison,
        // not only in the EXPECT_TRUE.
        int32_t width = -1, height = -1;
        EXPECT_TRUE(GetFoundSize(i, &width, &height));
        found.push_back({ToUtf8(View(GetFoundUrl(i))), width, height});
    }
    return found;
}

// Builds a Flash object whose movie parameter is named "Movie" with a capital letter, so every
// test using it also covers the name matching without regard to case.
std::string FlashObject(const std::string& movie, const std::string& width,
                        const std::string& height) {
    return std::string("<object classid=\"") + kFlashClass + "\" width=\"" + width +
           "\" height=\"" + height + "\"><param name=\"Movie\" value=\"" + movie +
           "\"><param name=\"quality\" value=\"high\"></object>";
}

TEST(WebScan, FlashObjectGivesItsMovieParameterAtItsSizeOnceThoughTheTextNamesItToo) {
    const auto found =
        Scan(Document("http://example.org/site/page.html",
                      "<html><body>" + FlashObject("intro.swf", "640", "480") +
                          "<script>var movie = \"intro.swf\";</script></body></html>"));
    // The script text names "intro.swf" again, but it resolves to the same canonical address. It
    // is kept once, with the 640x480 taken from the element rather than the 0x0 the text scan
    // gives.
    EXPECT_EQ(found, (std::vector<Found>{{"http://example.org/site/intro.swf", 640, 480}}));
}

TEST(WebScan, OnlyTheFlashClassIdCountsAndTheParameterNameIgnoresCase) {
    // Another class: its parameter is found only by the text scan (no size); a parameter named
    // otherwise is not a movie at all.
    const auto found = Scan(
        Document("http://example.org/",
                 "<object classid=\"clsid:00000000-0000-0000-0000-000000000000\" width=\"300\" "
                 "height=\"200\"><param name=\"movie\" value=\"other.swf\"></object>"
                 "<object classid=\"CLSID:D27CDB6E-AE6D-11CF-96B8-444553540000\" width=\"320\" "
                 "height=\"240\"><param name=\"MOVIE\" value=\"upper.swf\">"
                 "<param name=\"flashvars\" value=\"x=vars.swf&y=1\"></object>"));
    // upper.swf comes from the element rule, at its size. other.swf is found only by the text
    // scan, so it has 0x0. The flashvars value "x=vars.swf&y=1" is not taken because an ampersand
    // follows ".swf".
    EXPECT_EQ(found, (std::vector<Found>{{"http://example.org/upper.swf", 320, 240},
                                         {"http://example.org/other.swf", 0, 0}}));
}

TEST(WebScan, EmbedSizesAreTheirLeadingNumbersAndTheLargestComesFirst) {
    const auto found = Scan(Document("http://example.org/a/page.html",
                                     "<embed src=\"wide.swf\" width=\"100%\" height=\"auto\">"
                                     "<embed src=\"Small.SWF\" width=\"20\" height=\"10\">"
                                     "<embed src=\"big.swf?v=2\" width=\" 400px\" height=\"300\">"
                                     "<embed src=\"picture.png\" width=\"900\" height=\"900\">"));
    // picture.png is not listed because only ".swf" names count, with ".SWF" matched too. Ranking
    // is not by width alone: 20x10 comes before 100x0 even though 100 is wider, which fits an
    // order by width times height (200 against 0).
    EXPECT_EQ(found, (std::vector<Found>{{"http://example.org/a/big.swf?v=2", 400, 300},
                                         {"http://example.org/a/Small.SWF", 20, 10},
                                         {"http://example.org/a/wide.swf", 100, 0}}));
}

TEST(WebScan, LeadingIntegerOfAttributes) {
    struct Case {
        const char* value;
        int32_t expected;
    } cases[] = {{"640", 640}, {"100%", 100}, {"auto", 0},
                 {"", 0},      {" 12px", 12}, {"-5", 0},
                 {"+7", 7},    {"3.9", 3},    {"99999999999", INT32_MAX}};
    // Each case is streamed on failure so the failing input is named.
    for (const Case& c : cases) EXPECT_EQ(LeadingInteger(c.value), c.expected) << c.value;
    // The cases show the rules: leading spaces are skipped, "+" is accepted, a "-" gives 0, digits
    // stop at the first non-digit ("3.9" gives 3), and overflow clamps to INT32_MAX.
    EXPECT_EQ(LeadingInteger(nullptr), 0);
}

TEST(WebScan, FramesInlineFramesAndNestedFramesAreScannedThroughTheirOwnDocuments) {
    // A frameset of two frames; the second holds an inline frame, which holds another one. Each
    // document's relative addresses are read against its own address.
    const PageDocument innermost =
        Document("http://deep.example.net/x/inner.html",
                 "<body>" + FlashObject("../deep.swf", "800", "600") + "</body>");
    // This is the document behind the right frame's "//cdn..." inline frame. The scheme-relative
    // address takes http from the right frame.
    const PageDocument inline1 =
        Document("http://cdn.example.com/ads/frame.html",
                 "<body><embed src=\"ad.swf\" width=\"468\" height=\"60\">"
                 "<iframe src=\"http://deep.example.net/x/inner.html\"></iframe></body>",
                 {innermost});
    const PageDocument left =
        Document("http://example.org/left.html", "<body><p>src=left.swf here</p></body>");
    const PageDocument right = Document("http://example.org/sub/right.html",
                                        "<body><iframe src=\"//cdn.example.com/ads/frame.html\">"
                                        "</iframe></body>",
                                        {inline1});
    const auto found = Scan(Document("http://example.org/index.html",
                                     "<frameset cols=\"50%,50%\"><frame src=\"left.html\">"
                                     "<frame src=\"sub/right.html\"></frameset>",
                                     {left, right}));
    // The order follows size, 800x600 then 468x60 then 0x0, not the depth of the frames. left.swf
    // comes only from the left frame's text ("src=" followed by a space), so it has no size.
    EXPECT_EQ(found, (std::vector<Found>{{"http://deep.example.net/deep.swf", 800, 600},
                                         {"http://cdn.example.com/ads/ad.swf", 468, 60},
                                         {"http://example.org/left.swf", 0, 0}}));
}

TEST(WebScan, AFrameWithoutAnAddressOfItsOwnReadsAgainstItsParent) {
    const auto found = Scan(Document(
        "https://example.org/dir/page.html", "<iframe srcdoc=\"...\"></iframe>",
        {Document("about:srcdoc", "<embed src=\"inside.swf\" width=\"10\" height=\"10\">")}));
    // The about:srcdoc document has no usable base of its own, so inside.swf resolves against the
    // parent's https address and directory.
    EXPECT_EQ(found, (std::vector<Found>{{"https://example.org/dir/inside.swf", 10, 10}}));
}

TEST(WebScan, ABaseElementSetsTheBaseOfRelativeAddresses) {
    const auto found = Scan(Document(
        "http://example.org/page.html",
        "<head><base href=\"http://media.example.net/movies/\"><base href=\"/ignored/\"></head>"
        "<body><embed src=\"clip.swf\" width=\"1\" height=\"1\">"
        "<embed src=\"/root.swf\" width=\"1\" height=\"2\"></body>"));
    // Only the first base element counts; the second, "/ignored/", changes nothing. "/root.swf"
    // keeps the base's host but drops its path. It is listed first because 1x2 is larger than 1x1.
    EXPECT_EQ(found, (std::vector<Found>{{"http://media.example.net/root.swf", 1, 2},
                                         {"http://media.example.net/movies/clip.swf", 1, 1}}));
}

TEST(WebScan, AddressesAreReadAgainstTheirBaseAndMadeCanonical) {
    // The base carries an uppercase host, the default https port, a query and a fragment. The
    // expected results show the host lowercased, port 443 dropped, and the query and fragment used
    // only by the "?" and "#" cases.
    const std::string base = "https://Example.ORG:443/a/b/page.html?q=1#top";
    struct Case {
        const char* reference;
        const char* expected;  // null: not listed
    } cases[] = {
        {"movie.swf", "https://example.org/a/b/movie.swf"},
        {"../up.swf", "https://example.org/a/up.swf"},
        {"/root.swf", "https://example.org/root.swf"},
        {"//Other.Example.COM/p.swf", "https://other.example.com/p.swf"},
        {"HTTP://HOST.example:80/X.swf", "http://host.example/X.swf"},
        {"http://host.example:8080/x.swf", "http://host.example:8080/x.swf"},
        {"./%7euser/%41b%2f.swf", "https://example.org/a/b/~user/Ab%2f.swf"},
        {"a b.swf", "https://example.org/a/b/a%20b.swf"},
        {"caf\xC3\xA9.swf", "https://example.org/a/b/caf%c3%a9.swf"},
        {"x.swf\"><script>alert(1)</script>",
         "https://example.org/a/b/x.swf%22%3e%3cscript%3ealert(1)%3c/script%3e"},
        {"  \tspaced.swf \n", "https://example.org/a/b/spaced.swf"},
        {"back\\slash.swf", "https://example.org/a/b/back/slash.swf"},
        {"?only=query.swf", "https://example.org/a/b/page.html?only=query.swf"},
        {"#frag.swf", "https://example.org/a/b/page.html?q=1#frag.swf"},
        {"javascript:alert('x.swf')", nullptr},
        {"JavaScript:void(0)//x.swf", nullptr},
        {"data:application/x-shockwave-flash;base64,AAAA.swf", nullptr},
        {"file:///etc/x.swf", nullptr},
        {"ftp://example.org/x.swf", nullptr},
        {"vbscript:x.swf", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        // The cases show these rules. Unreserved escapes such as %7e and %41 are decoded, while
        // %2f stays escaped. Spaces, quotes, angle brackets and UTF-8 bytes are escaped in
        // lowercase hex. Surrounding whitespace is trimmed and a backslash becomes a slash. Only
        // http and https are given a result, and an empty reference has none.
        const std::optional<std::string> resolved = ResolveWebAddress(base, c.reference);
        if (c.expected) {
            EXPECT_EQ(resolved.value_or("(none)"), c.expected) << c.reference;
        } else {
            // On an unexpected result the message also prints what came back.
            EXPECT_FALSE(resolved) << c.reference << " -> " << resolved.value_or("");
        }
    }
}

TEST(WebScan, TheSameMovieWrittenDifferentlyIsListedOnceAtItsFirstSize) {
    const auto found =
        Scan(Document("http://example.org/",
                      "<embed src=\"http://example.org/m.swf\" width=\"50\" height=\"50\">"
                      "<embed src=\"http://EXAMPLE.org/m.swf/\" width=\"500\" height=\"500\">"
                      "<embed src=\"http://example.org:80/%6D.swf\" width=\"60\" height=\"60\">"
                      "<embed src=\"/m.swf\" width=\"70\" height=\"70\">"
                      "<p>\"http://Example.Org/m.swf\"</p>"));
    EXPECT_EQ(found, (std::vector<Found>{{"http://example.org/m.swf", 50, 50}}));
}

TEST(WebScan, ScriptAndDataAddressesAreNeverListed) {
    int32_t result = -1;
    const auto found =
        Scan(Document("http://example.org/",
                      "<embed src=\"javascript:alert(1)//a.swf\" width=\"9\" height=\"9\">"
                      "<object classid=\"" +
                          std::string(kFlashClass) +
                          "\"><param name=\"movie\" value=\"data:text/html,<b>x.swf</b>\"></object>"
                          "<a href=\"javascript:go(b.swf)\">x</a><p>'file:///etc/c.swf' "
                          "\"vbscript:d.swf\"</p>"),
             &result);
    // The message expression runs only when the check fails, so front() is reached only when found
    // has an entry.
    EXPECT_TRUE(found.empty()) << found.front().url;
    // An empty list is still a successful scan, with result 1, even though every candidate was
    // rejected for its scheme.
    EXPECT_EQ(result, 1);
}

TEST(WebScan, SourceTextRules) {
    struct Case {
        const char* text;
        std::vector<const char*> expected;
    } cases[] = {
        // Ends at a quote: taken from the opening quote of the same kind.
        {"<p>x \"a.swf\" and 'b.swf'</p>", {"a.swf", "b.swf"}},
        // Followed by an ampersand (or anything but a quote or a space): not taken.
        {"<p>\"a.swf&amp;b=1\" \"c.swf?x\"</p>", {}},
        // Followed by a space: taken from just after the "=".
        {"<p>src=x.swf more text</p>", {"x.swf"}},
        // Directly after a slash, colon, quote ...: no file name, skipped.
        {"<p>\"/.swf\" \"a/.swf\" ':.swf' \"\".swf\"</p>", {}},
        // A space inside cuts the copy short of the ".swf": nothing taken, and the scan goes on.
        {"<p>=a b.swf and then \"c.swf\"</p>", {"c.swf"}},
        // At the very start of the text.
        {".swf \"d.swf\"", {"d.swf"}},
    };
    for (const Case& c : cases) {
        FoundMovieList list;
        // ScanPage fills a list directly, without the JSON export, so these cases check only which
        // addresses the text scan takes, and in what order.
        ScanPage(Document("http://example.org/", c.text), list);
        std::vector<std::string> urls;
        for (const FoundMovie& movie : list.entries) urls.push_back(ToUtf8(movie.m_Url));
        std::vector<std::string> expected;
        for (const char* name : c.expected)
            expected.push_back(std::string("http://example.org/") + name);
        EXPECT_EQ(urls, expected) << c.text;
    }
}

TEST(WebScan, APageWithoutFlashGivesOneAndAMalformedSnapshotIsNegative) {
    int32_t result = -1;
    // The return value of Scan is dropped. Only the result code and the count of the list it
    // leaves behind matter here.
    Scan(Document("http://example.org/", "<html><body><img src=\"a.png\"></body></html>"), &result);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(GetFoundCount(), 0);

    std::string deep = "{\"url\":\"\",\"html\":\"\"}";
    // Each pass wraps the document in one more frame level. kSnapshotFrameDepth + 1 passes give
    // one level beyond the limit the parser accepts.
    for (int i = 0; i < kSnapshotFrameDepth + 1; ++i) {
        deep = "{\"url\":\"\",\"html\":\"\",\"frames\":[" + deep + "]}";
    }
    // Each entry breaks one rule of the snapshot, in this order. The text is empty; the top is not
    // an object; url is missing; html is missing; url is not a string; frames is not an array; a
    // frame is not an object; the JSON is unterminated; or the frames nest too deep.
    const std::string malformed[] = {"",
                                     "[]",
                                     "{\"html\":\"<embed src='a.swf'>\"}",
                                     "{\"url\":\"http://e/\"}",
                                     "{\"url\":1,\"html\":\"\"}",
                                     "{\"url\":\"\",\"html\":\"\",\"frames\":{}}",
                                     "{\"url\":\"\",\"html\":\"\",\"frames\":[1]}",
                                     "{\"url\":\"\",\"html\":\"x.swf\"",
                                     deep};
    for (const std::string& text : malformed) {
        EXPECT_LT(ScanWebPage(text.c_str()), 0) << text.substr(0, 80);
        // After a scan fails, the count is 0 even though the previous scan left nothing to clear.
        // Each failure is therefore checked on its own.
        EXPECT_EQ(GetFoundCount(), 0);
    }
    EXPECT_LT(ScanWebPage(nullptr), 0);
    // Outside the list: an empty address and no size.
    EXPECT_EQ(View(GetFoundUrl(0)), u"");
    EXPECT_EQ(View(GetFoundUrl(-1)), u"");
    int32_t width = 0, height = 0;
    // An index past the end reports no size, just as an index of 0 or -1 gives an empty address.
    EXPECT_FALSE(GetFoundSize(0, &width, &height));
}

TEST(WebScan, DeeplyNestedMarkupIsScannedAndTooDeepMarkupOnlyByItsText) {
    const auto nested = [](int depth) {
        std::string html;
        for (int i = 0; i < depth; ++i) html += "<div>";
        return html + "<embed src=\"deep.swf\" width=\"2\" height=\"3\">";
    };
    // 5000 nested divs are still read as elements, so the embed keeps its 2x3 size.
    EXPECT_EQ(Scan(Document("http://example.org/", nested(5000))),
              (std::vector<Found>{{"http://example.org/deep.swf", 2, 3}}));
    // Deeper than any browser builds: the elements are not read (no size), the text still is.
    EXPECT_EQ(Scan(Document("http://example.org/", nested(300000))),
              (std::vector<Found>{{"http://example.org/deep.swf", 0, 0}}));
}

// The temporary folder of this test program, made once: the engine keeps the list page's path
// from its first use.
const std::string& TestTemporaryFolder() {
    // The folder is made on first call and never deleted, so it lasts for the whole run. TMPDIR is
    // set before any test makes the engine pick its list page path.
    static testing_support::TempDir* folder = [] {
        auto* made = new testing_support::TempDir;
        ::setenv("TMPDIR", made->Path().c_str(), 1);
        return made;
    }();
    return folder->Path();
}

std::u16string ReadUtf16File(const std::string& path, bool* hasMark) {
    const std::vector<uint8_t> bytes = testing_support::ReadBytes(path);
    *hasMark = bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE;
    std::u16string text;
    // Decoding starts at byte 2 whether or not the mark was there. Pairs are read low byte first,
    // and a trailing odd byte is dropped.
    for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
        text += static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8));
    }
    return text;
}

size_t CountOf(const std::string& text, const std::string& piece) {
    size_t count = 0;
    // The search restarts one past each match, so overlapping pieces are each counted.
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) {
        ++count;
    }
    return count;
}

// The src of every embed element and the href of every link of the page, as a browser reads them.
void CollectAddresses(const GumboNode* node, std::vector<std::string>& embeds,
                      std::vector<std::string>& links) {
    // Text, comment and whitespace nodes have no attributes or children to read. Only elements are
    // walked.
    if (node->type != GUMBO_NODE_ELEMENT) return;
    const GumboElement& element = node->v.element;
    if (element.tag == GUMBO_TAG_EMBED) {
        if (const GumboAttribute* src = gumbo_get_attribute(&element.attributes, "src")) {
            embeds.push_back(src->value);
        }
    }
    if (element.tag == GUMBO_TAG_A) {
        if (const GumboAttribute* href = gumbo_get_attribute(&element.attributes, "href")) {
            links.push_back(href->value);
        }
    }
    // Children are visited in document order, so the collected addresses follow the order of the
    // page.
    for (unsigned i = 0; i < element.children.length; ++i) {
        CollectAddresses(static_cast<const GumboNode*>(element.children.data[i]), embeds, links);
    }
}

TEST(DownloadList, SevenMoviesMakeRowsOfThreeThreeAndOne) {
    TestTemporaryFolder();
    std::string html;
    for (int i = 1; i <= 7; ++i) {
        // The widths fall from 99 to 93, so m1 is the largest and is written first. With a fixed
        // height of 10, the list order is m1 through m7.
        html += "<embed src=\"m" + std::to_string(i) + ".swf\" width=\"" + std::to_string(100 - i) +
                "\" height=\"10\">";
    }
    ASSERT_EQ(Scan(Document("http://example.org/", html)).size(), 7u);
    const std::string path = ToUtf8(View(WriteDownloadList()));
    // The list page is named Download.html inside TMPDIR, which TestTemporaryFolder set.
    EXPECT_EQ(path, TestTemporaryFolder() + "/Download.html");
    bool hasMark = false;
    const std::string text = ToUtf8(ReadUtf16File(path, &hasMark));
    // The page is written as UTF-16 with a byte order mark, which the charset=unicode meta in the
    // header matches.
    EXPECT_TRUE(hasMark);
    EXPECT_EQ(
        text.rfind("<!DOCTYPE html>\n<html>\n<head>\n    <title></title>\n    <meta content=\""
                   "text/html; charset=unicode\" http-equiv=\"Content-Type\" />\n",
                   0),
        0u);
    EXPECT_TRUE(text.ends_with("    </table>\n</body>\n</html>\n"));
    std::vector<size_t> cellsPerRow;
    for (size_t row = text.find("<tr>"); row != std::string::npos;
         row = text.find("<tr>", row + 1)) {
        // Each row's text runs from "<tr>" to its "</tr>", and its cells are counted by "<td ".
        cellsPerRow.push_back(CountOf(text.substr(row, text.find("</tr>", row) - row), "<td "));
    }
    // Seven movies at three per row give rows of 3, 3 and 1.
    EXPECT_EQ(cellsPerRow, (std::vector<size_t>{3, 3, 1}));
    EXPECT_NE(text.find("            <td class=\"style2\">\n                <embed "
                        "src=\"http://example.org/m1.swf\" /><br/>\n                <a "
                        "href=\"http://example.org/m1.swf\">View this</a>\n            </td>\n"),
              std::string::npos);
}

TEST(DownloadList, HostileAddressesStayInsideTheirAttributes) {
    TestTemporaryFolder();
    // The HTML parser decodes the entities, so the scan sees literal ampersands, quotes and angle
    // brackets inside the addresses.
    const auto found = Scan(
        Document("http://example.org/",
                 "<embed src=\"a.swf?x=1&amp;y='q'\" width=\"3\" height=\"3\">"
                 "<embed src=\"b.swf&quot;><script>alert(1)</script>\" width=\"2\" height=\"2\">"
                 "<embed src=\"c.swf?<img src=x onerror=alert(2)>\" width=\"1\" height=\"1\">"));
    ASSERT_EQ(found.size(), 3u);
    bool hasMark = false;
    const std::string text = ToUtf8(ReadUtf16File(ToUtf8(View(WriteDownloadList())), &hasMark));
    // The quote and angle brackets became %22, %3e and %3c when the addresses were made canonical,
    // so no tag can open from an address.
    EXPECT_EQ(text.find("<script"), std::string::npos);
    EXPECT_EQ(text.find("<img"), std::string::npos);
    // The literal ampersand of the found address is written back as "&amp;" inside the attribute,
    // while the single quotes stay as they are inside double quotes.
    EXPECT_NE(text.find("src=\"http://example.org/a.swf?x=1&amp;y='q'\""),
              std::string::npos)
        << text;
    // Read back as a browser reads it: three embeds and three links, each the found address.
    GumboOutput* parsed = gumbo_parse(text.c_str());
    std::vector<std::string> embeds, links;
    CollectAddresses(parsed->root, embeds, links);
    // The output is freed before the comparisons, because the collected strings were already
    // copied out of it.
    gumbo_destroy_output(&kGumboDefaultOptions, parsed);
    std::vector<std::string> urls;
    for (const Found& f : found) urls.push_back(f.url);
    // Each address must come back in list order both as an embed's src and as a link's href,
    // exactly as the scan found it.
    EXPECT_EQ(embeds, urls);
    EXPECT_EQ(links, urls);
}

TEST(DownloadTempPath, LeftoversGoButTheOpenMovieStaysAndIsNeverHandedOut) {
    const std::string folder = TestTemporaryFolder();
    // Ten leftover names, tarnwick[0] through tarnwick[9], in the same temporary folder.
    const auto name = [&](int i) { return folder + "/tarnwick[" + std::to_string(i) + "].swf"; };
    const auto makeAll = [&] {
        for (int i = 0; i < 10; ++i) ASSERT_TRUE(testing_support::WriteBytes(name(i), {1, 2, 3}));
    };
    const auto remaining = [&] {
        std::vector<int> left;
        for (int i = 0; i < 10; ++i) {
            if (std::filesystem::exists(name(i))) left.push_back(i);
        }
        return left;
    };
    // g_TaskInfo is global state shared with the other tests. It is saved here and restored at the
    // end.
    const TaskInfo saved = g_TaskInfo;
    makeAll();
    // Sets the open movie's path to tarnwick[3].
    CopyBounded(g_TaskInfo.m_FlashFile, FromUtf8(name(3)));
    // With [3] open, the call returns the name for index 9 and removes the other leftovers,
    // including [9] itself. Only [3] remains.
    EXPECT_EQ(ToUtf8(View(GetDownloadTempPath())), name(9));
    EXPECT_EQ(remaining(), std::vector<int>{3});

    makeAll();
    CopyBounded(g_TaskInfo.m_FlashFile, FromUtf8(name(9)));
    // With [9] open, index 8 is handed out instead, and [9] is the only file left.
    EXPECT_EQ(ToUtf8(View(GetDownloadTempPath())), name(8));
    EXPECT_EQ(remaining(), std::vector<int>{9});

    // The comparison is exact: another letter case is another file.
    makeAll();
    CopyBounded(g_TaskInfo.m_FlashFile, FromUtf8(folder + "/TARNWICK[2].swf"));
    EXPECT_EQ(ToUtf8(View(GetDownloadTempPath())), name(9));
    // The open path differs only in letter case, so every leftover is removed and index 9 is
    // handed out again.
    EXPECT_TRUE(remaining().empty());
    g_TaskInfo = saved;
}

}  // namespace
}  // namespace mervane
