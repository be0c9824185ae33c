// The template catalogue: what the list files add, in which order, and what each entry says.
#include "engine/publish/Templates.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/WideString.h"
#include "tests/publish/PublishFixtures.h"

namespace mervane {
namespace {

using testing_support::AppFolder;
using testing_support::WriteUtf16;

std::vector<std::u16string> Names() {
    std::vector<std::u16string> names;
    for (int32_t i = 0; i < GetTemplateCount(); ++i)
        names.emplace_back(View(GetTemplate(i)->m_Name));
    return names;
}

TEST(Catalogue, ListsAreReadOneNameALine) {
    const std::u16string longName(200, u'n');
    struct Case {
        const char* what;
        std::u16string text;
        std::vector<std::u16string> names;
        const char* mark = "\xFF\xFE";
    } cases[] = {
        {"CR LF lines and an empty line", u"Classic\r\n\r\nDark\r\n", {u"Classic", u"Dark"}},
        {"a last line without a line feed", u"One\nTwo", {u"One", u"Two"}},
        {"spaces are kept, a carriage return ends the name",
         u" Wide \nCut\rrest\n",
         {u" Wide ", u"Cut"}},
        {"a name of 200 units keeps 127", longName + u"\n", {longName.substr(0, 127)}},
        {"the first two bytes are skipped whatever they hold", u"Plain\n", {u"Plain"}, "AB"},
        {"only empty lines", u"\r\n\n\n", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AppFolder app;
        ASSERT_TRUE(WriteUtf16(app.Templates() + "/Templates.lst", c.text, c.mark));
        ReadTemplateList(u"Templates.lst");
        EXPECT_EQ(Names(), c.names);
    }
}

TEST(Catalogue, TheMainListComesFirstAndTheSecondMayBeMissing) {
    AppFolder app;
    ASSERT_TRUE(WriteUtf16(app.Templates() + "/Templates.lst", u"A\nB\n"));
    ReadTemplateList(u"Templates.lst");
    ReadTemplateList(u"TemplatesEx.lst");  // absent: adds nothing
    EXPECT_EQ(Names(), (std::vector<std::u16string>{u"A", u"B"}));
    ASSERT_TRUE(WriteUtf16(app.Templates() + "/TemplatesEx.lst", u"C\nA\n"));
    ReadTemplateList(u"TemplatesEx.lst");
    // Duplicates stay separate entries.
    EXPECT_EQ(Names(), (std::vector<std::u16string>{u"A", u"B", u"C", u"A"}));
}

TEST(Catalogue, AnAdFolderMarksATemplateAndThePreviewIsNamedAfterIt) {
    AppFolder app;
    std::filesystem::create_directories(app.Templates() + "/WithAd/ad");  // empty is enough
    std::filesystem::create_directories(app.Templates() + "/AdIsAFile");
    ASSERT_TRUE(testing_support::WriteBytes(app.Templates() + "/AdIsAFile/ad", {1}));
    ASSERT_TRUE(WriteUtf16(app.Templates() + "/Templates.lst", u"WithAd\nAdIsAFile\nMissing\n"));
    ReadTemplateList(u"Templates.lst");
    ASSERT_EQ(GetTemplateCount(), 3);
    EXPECT_EQ(GetTemplate(0)->m_bHasAd, 1);
    EXPECT_EQ(GetTemplate(1)->m_bHasAd, 0);
    EXPECT_EQ(GetTemplate(2)->m_bHasAd, 0);  // listed even though its folder does not exist
    EXPECT_EQ(ToUtf8(View(GetTemplate(0)->m_Preview)),
              app.Path() + "/Templates/Resource/WithAd.png");
    // Entries keep their addresses while the catalogue grows.
    const TemplateInfo* first = GetTemplate(0);
    ASSERT_TRUE(
        WriteUtf16(app.Templates() + "/TemplatesEx.lst", std::u16string(500, u'x') + u"\n"));
    for (int i = 0; i < 50; ++i) ReadTemplateList(u"TemplatesEx.lst");
    EXPECT_EQ(GetTemplate(0), first);
    EXPECT_EQ(FindTemplate(GetTemplateCount()), nullptr);
    EXPECT_EQ(FindTemplate(-1), nullptr);
}

}  // namespace
}  // namespace mervane
