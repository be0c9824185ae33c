// XML and XMLNode: parsing with Flash Player's status codes, printing, tree methods and the
// namespace lookups.
#include "tests/avm1/LibFixture.h"

namespace avm1_lib_test {
namespace {

class XmlLib : public LibTest {
protected:
    // Parsing happens in the XML constructor, so status is already set when this returns.
    Value Xml(const char* source) { return New("XML", {Value(source)}); }
    Value Prop(const Value& object, const char* name) { return object.GetObject()->Get(name); }
};

TEST_F(XmlLib, ParsesAndPrintsAsFlashPlayer) {
    struct Case {
        const char* source;
        const char* printed;
        int status;
    };
    // Printing uses double quotes for attributes and "<b />" for empty elements. It drops
    // comments, turns CDATA into escaped text, decodes character references, and keeps the
    // declaration and DOCTYPE. Malformed input keeps the tree parsed so far, with the error kind
    // in status; an unterminated attribute value keeps nothing.
    const Case cases[] = {
        {"<a x=\"1\" y='&lt;'><b/>t&amp;x<!-- gone --><![CDATA[<c>]]></a>",
         "<a x=\"1\" y=\"&lt;\"><b />t&amp;x&lt;c&gt;</a>", 0},
        {"<?xml version=\"1.0\"?><!DOCTYPE d><d>&#65;&#x42;</d>",
         "<?xml version=\"1.0\"?><!DOCTYPE d><d>AB</d>", 0},
        {"<a><b></a>", "<a><b /></a>", -10},
        {"<a><b>", "<a><b /></a>", -9},
        {"<a x=\"1></a>", "", -8},
        {"<a><!-- open", "<a />", -5},
    };
    for (const Case& c : cases) {
        const Value xml = Xml(c.source);
        EXPECT_EQ(Str(xml), c.printed) << c.source;
        EXPECT_EQ(Num(Prop(xml, "status")), c.status) << c.source;
    }
}

TEST_F(XmlLib, TreeMethodsKeepOneParentAndRefuseCycles) {
    const Value xml = Xml("<a><b /></a><c />");
    const Value a = Prop(xml, "firstChild");
    const Value b = Prop(a, "firstChild");
    const Value c = Prop(xml, "lastChild");
    EXPECT_EQ(Prop(b, "parentNode").GetObject(), a.GetObject());
    EXPECT_EQ(Prop(a, "nextSibling").GetObject(), c.GetObject());
    EXPECT_TRUE(Prop(a, "previousSibling").IsNull());
    // Moving a node takes it from its old parent.
    Call(xml, "appendChild", {b});
    EXPECT_EQ(Str(xml), "<a /><c /><b />");
    // A node cannot take its own ancestor.
    Call(b, "appendChild", {xml});
    Call(b, "appendChild", {b});
    EXPECT_EQ(Str(xml), "<a /><c /><b />");
    // A node already among the children stays where it is.
    Call(xml, "insertBefore", {b, a});
    EXPECT_EQ(Str(xml), "<a /><c /><b />");
    Call(a, "appendChild", {b});
    // Once b has moved under a, the same insertBefore does move it, in front of a.
    Call(xml, "insertBefore", {b, a});
    EXPECT_EQ(Str(xml), "<b /><a /><c />");
    Call(a, "removeNode");
    EXPECT_EQ(Str(xml), "<b /><c />");
    EXPECT_TRUE(Prop(a, "parentNode").IsNull());
    // cloneNode(true) copies attributes and children, and childNodes shows exactly one child.
    const Value deep = Call(Xml("<p q=\"1\"><r /></p>"), "cloneNode", {Value(true)});
    EXPECT_EQ(Str(deep), "<p q=\"1\"><r /></p>");
    EXPECT_EQ(Num(Prop(Prop(deep, "childNodes"), "length")), 1);
}

TEST_F(XmlLib, NamespacesFollowTheFirstDeclarationUpTheTree) {
    // xmlnsz has no xmlns: prefix, so it declares a default namespace. It comes before xmlns='d1',
    // and the empty prefix resolves to "d2".
    const Value xml = Xml(
        "<t:a xmlns:t='u1' xmlnsz='d2' xmlns='d1'><t:b xmlns:t2='u2'/></t:a>");
    const Value b = Prop(Prop(xml, "firstChild"), "firstChild");
    EXPECT_EQ(Str(Prop(b, "prefix")), "t");
    EXPECT_EQ(Str(Prop(b, "localName")), "b");
    // b declares no t itself, so the lookup climbs to a and finds u1.
    EXPECT_EQ(Str(Prop(b, "namespaceURI")), "u1");
    EXPECT_EQ(Str(Call(b, "getNamespaceForPrefix", {Value("t2")})), "u2");
    EXPECT_EQ(Str(Call(b, "getPrefixForNamespace", {Value("u2")})), "t2");
    // Any other name starting with xmlns declares the default namespace.
    EXPECT_EQ(Str(Call(b, "getNamespaceForPrefix", {Value("")})), "d2");
    EXPECT_TRUE(Call(b, "getNamespaceForPrefix", {Value("none")}).IsNull());
}

}  // namespace
}  // namespace avm1_lib_test
