// XMLNode and XML: a tree of element and text nodes with Flash Player's parser (parseXML and
// the constructor), its printing (toString), the tree methods and the namespace lookups. Every
// node is its own script object: the properties (firstChild, nodeName, attributes ...) are
// getters on XMLNode.prototype that read the node. An XML object is the document: an element
// without a name whose children are the parsed nodes, with xmlDecl, docTypeDecl and status.
//
// The parser follows Flash Player's rules: comments are dropped, CDATA becomes text as it is,
// the XML declaration and the DOCTYPE are kept as text on the document, the five named entities
// and numeric character references are decoded, ignoreWhite drops text nodes of white space
// only, and `status` tells the first fault (-2 CDATA, -3 XML declaration, -4 DOCTYPE,
// -5 comment, -6 element, -8 attribute value not terminated, -9 element not closed, -10 end tag
// without its start tag).
#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "flash/avm1/Builtins.h"
#include "flash/avm1/Function.h"
#include "flash/avm1/Loading.h"
#include "flash/avm1/Machine.h"
#include "flash/avm1/NativeSupport.h"

namespace flash::avm1 {
namespace {

// The only node types told apart. The XMLNode constructor stores a name for type 1 and a value for
// any other number, and printing treats every type except 3 as an element.
constexpr int kElement = 1;
constexpr int kText = 3;
// Bounds on hostile input: how deep the parser nests and how deep printing and cloning go.
constexpr size_t kMaxDepth = 4096;

// A node object: its type, its name or text, its own attributes object, its parent link and its
// ordered children. Insert and Detach keep the parent link and the parent's children list in step,
// and MarkChildren marks all of these links.
class XmlNode : public Object {
public:
    XmlNode(Machine& machine, Object* proto, int type)
        : Object(machine, proto, ObjectKind::Other), type(type) {
        // Each node gets its own plain attributes object when it is made. The printing, cloning
        // and namespace code reads it without a null check.
        attributes = machine.NewObject();
    }

    void MarkChildren(Marker& marker) override {
        Object::MarkChildren(marker);
        marker.Mark(attributes);
        marker.Mark(parent);
        for (XmlNode* child : children) marker.Mark(child);
    }

    bool IsAncestorOf(const XmlNode* node) const {
        size_t depth = 0;
        // Walks up from `node` through its parent links. Four times kMaxDepth bounds the walk.
        for (const XmlNode* p = node; p && depth < kMaxDepth * 4; p = p->parent, ++depth) {
            if (p == this) return true;
        }
        return false;
    }
    // Removes only the first matching entry from the parent's children, then clears `parent`. A
    // node without a parent is left as it is.
    void Detach() {
        if (!parent) return;
        auto& siblings = parent->children;
        for (size_t i = 0; i < siblings.size(); ++i) {
            if (siblings[i] == this) {
                siblings.erase(siblings.begin() + static_cast<std::ptrdiff_t>(i));
                break;
            }
        }
        parent = nullptr;
    }
    // Puts `child` at `position` (clamped) among the children, taking it from its old parent.
    void Insert(XmlNode* child, size_t position) {
        // The node is detached before the clamp, so the clamp uses the list after removal.
        // Example: children [A,B,C] and Insert(A, 2) give [B,C] and then [B,C,A].
        child->Detach();
        position = std::min(position, children.size());
        children.insert(children.begin() + static_cast<std::ptrdiff_t>(position), child);
        child->parent = this;
    }
    // Gives -1 when `child` is not in the list. A linear search, used by the sibling getters and
    // insertBefore.
    ptrdiff_t IndexOf(const XmlNode* child) const {
        for (size_t i = 0; i < children.size(); ++i) {
            if (children[i] == child) return static_cast<ptrdiff_t>(i);
        }
        return -1;
    }

    int type = kElement;
    // An element's name and a text node's text; absent reads as null.
    std::optional<std::string> name;
    std::optional<std::string> value;
    // A plain object whose own keys print as the element's attributes and hold its xmlns
    // declarations.
    Object* attributes = nullptr;
    XmlNode* parent = nullptr;
    std::vector<XmlNode*> children;
};

// Null both for non-objects and for objects that are not nodes; NodeMethod turns that into
// undefined.
XmlNode* AsNode(const Value& value) { return dynamic_cast<XmlNode*>(value.GetObject()); }

// An absent string or object becomes null rather than undefined, as the node getters answer.
Value OrNull(const std::optional<std::string>& s) { return s ? Value(*s) : Value::Null(); }
Value OrNull(Object* object) { return object ? Value(object) : Value::Null(); }

XmlNode* NewNode(Machine& machine, Object* proto, int type) {
    return machine.New<XmlNode>(proto, type);
}

// ---- printing ----

void AppendEscaped(std::string& out, std::string_view text) {
    // All five special characters are escaped, in text and in attribute values alike. For example,
    // a<b & 'c' becomes a&lt;b &amp; &apos;c&apos;.
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&apos;"; break;
            default: out += c;
        }
    }
}

void Print(Machine& machine, XmlNode* node, std::string& out, size_t depth) {
    // A node nested deeper than kMaxDepth prints nothing, which bounds the recursion on very deep
    // trees.
    if (depth > kMaxDepth) return;
    if (node->type == kText) {
        if (node->value) AppendEscaped(out, *node->value);
        return;
    }
    // A node without a name, such as the XML document itself, prints only its children, without
    // tags.
    const bool named = node->name.has_value();
    if (named) {
        out += '<';
        out += *node->name;
        std::vector<std::string> keys;
        // Attributes print in the order OwnKeys gives. Each value goes through ToString, which can
        // run script.
        node->attributes->OwnKeys(keys);
        for (const std::string& key : keys) {
            out += ' ';
            out += key;
            out += "=\"";
            AppendEscaped(out, machine.ToString(node->attributes->Get(key)));
            out += '"';
        }
        // An element without children prints in short form, for example <a x="1" />.
        if (node->children.empty()) {
            out += " />";
            return;
        }
        out += '>';
    }
    // A copy: toString of an attribute value may change the tree.
    const std::vector<XmlNode*> children = node->children;
    for (XmlNode* child : children) Print(machine, child, out, depth + 1);
    if (named) {
        out += "</";
        out += *node->name;
        out += '>';
    }
}

// ---- parsing ----

bool IsWhite(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Encodes a code point as 1 to 4 UTF-8 bytes, according to its size. For example, 0xE9 gives the
// bytes C3 A9.
void AppendUtf8(std::string& out, uint32_t code) {
    if (code < 0x80) {
        out += char(code);
    } else if (code < 0x800) {
        out += char(0xC0 | (code >> 6));
        out += char(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += char(0xE0 | (code >> 12));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    } else {
        out += char(0xF0 | (code >> 18));
        out += char(0x80 | ((code >> 12) & 0x3F));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    }
}

// Decodes the named entities and character references; anything else stays as written.
std::string Unescape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] != '&') {
            out += text[i++];
            continue;
        }
        const size_t semi = text.find(';', i);
        // A '&' with no ';' within 12 characters is copied as a plain character, and scanning
        // resumes right after it.
        if (semi == std::string_view::npos || semi - i > 12) {
            out += text[i++];
            continue;
        }
        const std::string_view entity = text.substr(i + 1, semi - i - 1);
        bool known = true;
        if (entity == "lt") {
            out += '<';
        } else if (entity == "gt") {
            out += '>';
        } else if (entity == "amp") {
            out += '&';
        } else if (entity == "quot") {
            out += '"';
        } else if (entity == "apos") {
            out += '\'';
        } else if (entity.size() > 1 && entity[0] == '#') {
            // Digits build up in base 10, or in base 16 after x or X. Any value past 0x10FFFF, any
            // stray character or an empty digit list leaves the whole reference as text. For
            // example, &#65; and &#x41; both give A.
            uint32_t code = 0;
            const bool hex = entity[1] == 'x' || entity[1] == 'X';
            const std::string_view digits = entity.substr(hex ? 2 : 1);
            known = !digits.empty();
            for (char c : digits) {
                uint32_t d = 0;
                if (c >= '0' && c <= '9') {
                    d = uint32_t(c - '0');
                } else if (hex && c >= 'a' && c <= 'f') {
                    d = uint32_t(c - 'a' + 10);
                } else if (hex && c >= 'A' && c <= 'F') {
                    d = uint32_t(c - 'A' + 10);
                } else {
                    known = false;
                    break;
                }
                code = code * (hex ? 16 : 10) + d;
                if (code > 0x10FFFF) known = false;
            }
            if (known) AppendUtf8(out, code);
        } else {
            known = false;
        }
        if (!known) {
            // Only the '&' is copied here. The characters after it go through the loop again, so
            // the rest of an unknown entity ends up as plain text.
            out += text[i++];
            continue;
        }
        i = semi + 1;
    }
    return out;
}

// Parses `text` into the children of `document`; returns the status.
int Parse(Machine& machine, XmlNode* document, std::string_view text, bool ignoreWhite,
          Object* nodeProto, std::string& xmlDecl, bool& hasXmlDecl, std::string& docType,
          bool& hasDocType) {
    // The stack of elements still open, with the document at the bottom. Text and new elements are
    // added to the top one.
    std::vector<XmlNode*> open{document};
    size_t pos = 0;
    const size_t n = text.size();
    auto addText = [&](std::string value) {
        // An empty run makes no node. With ignoreWhite, a run of nothing but spaces, tabs, CR and
        // LF is dropped too, while a run with any other character keeps all its white space.
        if (value.empty()) return;
        if (ignoreWhite) {
            bool white = true;
            for (char c : value) white = white && IsWhite(c);
            if (white) return;
        }
        XmlNode* node = NewNode(machine, nodeProto, kText);
        node->value = std::move(value);
        open.back()->Insert(node, open.back()->children.size());
    };
    while (pos < n) {
        if (text[pos] != '<') {
            size_t end = text.find('<', pos);
            if (end == std::string_view::npos) end = n;
            // Ordinary text is entity-decoded; CDATA below is not.
            addText(Unescape(text.substr(pos, end - pos)));
            pos = end;
            continue;
        }
        const std::string_view rest = text.substr(pos);
        if (rest.starts_with("<!--")) {
            const size_t end = text.find("-->", pos + 4);
            // An unterminated construct stops the whole parse with its status. Nodes made before
            // that point stay in the document.
            if (end == std::string_view::npos) return -5;
            pos = end + 3;
        } else if (rest.starts_with("<![CDATA[")) {
            const size_t end = text.find("]]>", pos + 9);
            if (end == std::string_view::npos) return -2;
            std::string value(text.substr(pos + 9, end - pos - 9));
            // CDATA does not go through ignoreWhite, so white-space-only CDATA is kept. Only empty
            // CDATA makes no node.
            if (!value.empty()) {
                XmlNode* node = NewNode(machine, nodeProto, kText);
                node->value = std::move(value);
                open.back()->Insert(node, open.back()->children.size());
            }
            pos = end + 3;
        } else if (rest.starts_with("<!")) {
            const size_t end = text.find('>', pos);
            if (end == std::string_view::npos) return -4;
            docType = std::string(text.substr(pos, end + 1 - pos));
            hasDocType = true;
            pos = end + 1;
        } else if (rest.starts_with("<?")) {
            const size_t end = text.find("?>", pos + 2);
            if (end == std::string_view::npos) return -3;
            // Processing instructions are appended, so several <?...?> end up together in xmlDecl.
            xmlDecl += std::string(text.substr(pos, end + 2 - pos));
            hasXmlDecl = true;
            pos = end + 2;
        } else if (rest.starts_with("</")) {
            const size_t end = text.find('>', pos);
            if (end == std::string_view::npos) return -6;
            std::string_view name = text.substr(pos + 2, end - pos - 2);
            while (!name.empty() && IsWhite(name.back())) name.remove_suffix(1);
            // Trailing white space in the end tag is ignored, and the name must match the
            // innermost open element exactly. When only the document is open, the end tag fails
            // with -10, and so does <a></b>.
            if (open.size() < 2 || open.back()->name != std::string(name)) return -10;
            open.pop_back();
            pos = end + 1;
        } else {
            size_t i = pos + 1;
            while (i < n && !IsWhite(text[i]) && text[i] != '/' && text[i] != '>') ++i;
            if (i >= n) return -6;
            XmlNode* element = NewNode(machine, nodeProto, kElement);
            element->name = std::string(text.substr(pos + 1, i - pos - 1));
            bool empty = false;
            while (true) {
                while (i < n && IsWhite(text[i])) ++i;
                if (i >= n) return -6;
                if (text[i] == '>') {
                    ++i;
                    break;
                }
                if (text[i] == '/') {
                    if (i + 1 < n && text[i + 1] == '>') {
                        empty = true;
                        i += 2;
                        break;
                    }
                    return -6;
                }
                const size_t nameStart = i;
                while (i < n && !IsWhite(text[i]) && text[i] != '=' && text[i] != '>' &&
                       text[i] != '/') {
                    ++i;
                }
                const std::string attrName(text.substr(nameStart, i - nameStart));
                while (i < n && IsWhite(text[i])) ++i;
                // An attribute needs a name, '=' and a quoted value, with optional white space
                // around '='. Anything else, such as a bare <a b>, gives -6.
                if (i >= n || text[i] != '=' || attrName.empty()) return -6;
                ++i;
                while (i < n && IsWhite(text[i])) ++i;
                if (i >= n || (text[i] != '"' && text[i] != '\'')) return -6;
                const char quote = text[i];
                // A value ends at the next matching quote, so the other kind of quote may appear
                // inside it, as in a='x"y'.
                const size_t valueEnd = text.find(quote, i + 1);
                if (valueEnd == std::string_view::npos) return -8;
                // The first of two attributes of one name wins.
                if (!element->attributes->HasOwnProperty(attrName)) {
                    element->attributes->Set(
                        attrName, Value(Unescape(text.substr(i + 1, valueEnd - i - 1))));
                }
                i = valueEnd + 1;
            }
            // The element joins its parent as soon as its start tag is read, before any of its
            // content.
            open.back()->Insert(element, open.back()->children.size());
            if (!empty) {
                // Nesting deeper than kMaxDepth open elements fails with -6.
                if (open.size() > kMaxDepth) return -6;
                open.push_back(element);
            }
            pos = i;
        }
    }
    // Elements still open at the end of the text give -9, for example <a><b></b>.
    return open.size() > 1 ? -9 : 0;
}

// ---- namespaces ----

// The prefix an attribute declares: Flash Player takes every name that starts with "xmlns",
// "xmlns:p" declaring p and any other ("xmlns", "xmlns:", "xmlnsaaa") the default.
std::optional<std::string> DeclaredPrefix(const std::string& attribute) {
    if (!attribute.starts_with("xmlns")) return std::nullopt;
    if (attribute.size() > 5 && attribute[5] == ':') return attribute.substr(6);
    return std::string();
}

// The URI the first declaration of `prefix` on the node or its nearest ancestor gives.
std::optional<std::string> NamespaceFor(Machine& machine, XmlNode* node, std::string_view prefix) {
    // On each node, the first own attribute, in AllOwnNames order, whose declared prefix equals
    // `prefix` wins. An empty `prefix` matches the default declarations.
    size_t depth = 0;
    for (XmlNode* p = node; p && depth < kMaxDepth * 4; p = p->parent, ++depth) {
        std::vector<std::string> keys;
        p->attributes->AllOwnNames(keys);
        for (const std::string& key : keys) {
            if (DeclaredPrefix(key) == prefix) return machine.ToString(p->attributes->Get(key));
        }
    }
    return std::nullopt;
}

std::optional<std::string> PrefixOf(const XmlNode* node) {
    // Text nodes and unnamed elements have no prefix and give null. An element without ':' has the
    // empty prefix: 'a:b' gives 'a' and 'b' gives ''.
    if (!node->name || node->type != kElement) return std::nullopt;
    const size_t colon = node->name->find(':');
    if (colon == std::string::npos) return std::string();
    return node->name->substr(0, colon);
}

// The copy has the original's prototype and no parent. It gets a new attributes object, filled
// from the original's own names.
XmlNode* Clone(Machine& machine, XmlNode* node, bool deep, size_t depth) {
    XmlNode* copy = NewNode(machine, node->Proto(), node->type);
    copy->name = node->name;
    copy->value = node->value;
    std::vector<std::string> keys;
    node->attributes->AllOwnNames(keys);
    for (const std::string& key : keys) copy->attributes->Set(key, node->attributes->Get(key));
    // At kMaxDepth the copy goes no deeper; the node at that level is copied without children.
    if (deep && depth < kMaxDepth) {
        for (XmlNode* child : std::vector<XmlNode*>(node->children)) {
            XmlNode* c = Clone(machine, child, true, depth + 1);
            // Children are linked directly rather than through Insert, since a fresh copy has no
            // old parent to detach from.
            c->parent = copy;
            copy->children.push_back(c);
        }
    }
    return copy;
}

// A node method: runs `body` on `this` when it is a node, else answers undefined.
template <typename Body>
NativeFunction NodeMethod(Body body) {
    return [body](Machine& m, const Value& self, std::span<const Value> args) -> Value {
        XmlNode* node = AsNode(self);
        if (!node) return Value();
        return body(m, node, args);
    };
}

// Defines a non-enumerable, non-deletable accessor. Without `set`, no setter function is made.
void Getter(Machine& machine, Object* proto, std::string_view name, NativeFunction get,
            NativeFunction set = {}) {
    Object* getter = machine.NewNative(std::move(get));
    Object* setter = set ? machine.NewNative(std::move(set)) : nullptr;
    proto->DefineAccessor(name, getter, setter, PropFlag::DontEnum | PropFlag::DontDelete);
}

// The node a constructor builds: `new` gives a plain object of the class's prototype, which
// the node takes the place of (keeping its prototype and own properties).
XmlNode* NodeInPlaceOf(Machine& machine, const Value& self, Object* fallbackProto, int type) {
    Object* made = self.GetObject();
    XmlNode* node = NewNode(machine, made ? made->Proto() : fallbackProto, type);
    if (made) {
        std::vector<std::string> names;
        made->AllOwnNames(names);
        for (const std::string& name : names) {
            if (const Property* property = made->FindOwn(name)) {
                // Each own property of the object `new` made is redefined on the node with the
                // same value and flags.
                node->Define(name, property->value, property->flags);
            }
        }
    }
    return node;
}

void ParseInto(Machine& m, XmlNode* doc, const std::string& source, Object* nodeProto) {
    // The old children's parent links are cleared before the list is emptied, so nodes a script
    // still holds no longer name this document as their parent.
    for (XmlNode* child : std::vector<XmlNode*>(doc->children)) child->parent = nullptr;
    doc->children.clear();
    std::string xmlDecl;
    std::string docType;
    bool hasXmlDecl = false;
    bool hasDocType = false;
    // ignoreWhite is read from the document, own or inherited, on every parse.
    const bool ignoreWhite = m.ToBoolean(doc->Get("ignoreWhite"));
    const int status =
        Parse(m, doc, source, ignoreWhite, nodeProto, xmlDecl, hasXmlDecl, docType, hasDocType);
    // xmlDecl and docTypeDecl are set only when the text had them, so otherwise the values from an
    // earlier parse remain. status is rewritten every time.
    if (hasXmlDecl) doc->Set("xmlDecl", Value(xmlDecl));
    if (hasDocType) doc->Set("docTypeDecl", Value(docType));
    doc->Set("status", Value(status));
}

}  // namespace

void InstallXml(Machine& machine) {
    Object* nodeProto = machine.NewObject();
    Object* xmlProto = machine.NewObject();
    xmlProto->SetProto(nodeProto);

    // new XMLNode(type, value): an element named `value` (type 1) or a text node (type 3).
    NativeFunctionObject* nodeCtor = machine.NewClass(
        [](Machine&, const Value&, std::span<const Value>) -> Value { return Value(); },
        [nodeProto](Machine& m, const Value& self, std::span<const Value> args) -> Value {
            // With fewer than two arguments, no node is made and `this` is given back.
            if (args.size() < 2) return self;
            const int type = m.ToInt32(args[0]);
            XmlNode* node = NodeInPlaceOf(m, self, nodeProto, type);
            // Any type other than 1 stores the second argument as the text value.
            if (type == kElement) {
                node->name = m.ToString(args[1]);
            } else {
                node->value = m.ToString(args[1]);
            }
            return Value(node);
        },
        nodeProto);

    NativeFunctionObject* xmlCtor = machine.NewClass(
        [](Machine&, const Value&, std::span<const Value>) -> Value { return Value(); },
        [xmlProto, nodeProto](Machine& m, const Value& self, std::span<const Value> args) -> Value {
            XmlNode* doc = NodeInPlaceOf(m, self, xmlProto, kElement);
            // A null or undefined source leaves an empty document, with no status set.
            if (!args.empty() && !args[0].IsNullish()) {
                ParseInto(m, doc, m.ToString(args[0]), nodeProto);
            }
            return Value(doc);
        },
        xmlProto);

    // ---- XMLNode.prototype ----
    Getter(machine, nodeProto, "nodeType",
           NodeMethod([](Machine&, XmlNode* n, auto) { return Value(n->type); }));
    auto setNameOrValue = NodeMethod([](Machine& m, XmlNode* n, std::span<const Value> args) {
        // Assigning undefined has no effect. Otherwise a text node changes its text and any other
        // node its name, whether nodeName or nodeValue was the one assigned.
        if (args.empty() || args[0].IsUndefined()) return Value();
        if (n->type == kText) {
            n->value = m.ToString(args[0]);
        } else {
            n->name = m.ToString(args[0]);
        }
        return Value();
    });
    Getter(machine, nodeProto, "nodeName",
           NodeMethod([](Machine&, XmlNode* n, auto) {
               return n->type == kText ? Value::Null() : OrNull(n->name);
           }),
           setNameOrValue);
    Getter(machine, nodeProto, "nodeValue",
           NodeMethod([](Machine&, XmlNode* n, auto) {
               return n->type == kText ? OrNull(n->value) : Value::Null();
           }),
           setNameOrValue);
    Getter(machine, nodeProto, "attributes",
           NodeMethod([](Machine&, XmlNode* n, auto) { return Value(n->attributes); }));
    Getter(machine, nodeProto, "parentNode",
           NodeMethod([](Machine&, XmlNode* n, auto) { return OrNull(n->parent); }));
    Getter(machine, nodeProto, "firstChild", NodeMethod([](Machine&, XmlNode* n, auto) {
               return n->children.empty() ? Value::Null() : Value(n->children.front());
           }));
    Getter(machine, nodeProto, "lastChild", NodeMethod([](Machine&, XmlNode* n, auto) {
               return n->children.empty() ? Value::Null() : Value(n->children.back());
           }));
    Getter(machine, nodeProto, "nextSibling", NodeMethod([](Machine&, XmlNode* n, auto) {
               if (!n->parent) return Value::Null();
               const ptrdiff_t i = n->parent->IndexOf(n);
               // The sibling is found by index in the parent's children, so each read is linear in
               // the number of siblings.
               if (i < 0 || size_t(i + 1) >= n->parent->children.size()) return Value::Null();
               return Value(n->parent->children[size_t(i + 1)]);
           }));
    Getter(machine, nodeProto, "previousSibling", NodeMethod([](Machine&, XmlNode* n, auto) {
               if (!n->parent) return Value::Null();
               const ptrdiff_t i = n->parent->IndexOf(n);
               if (i <= 0) return Value::Null();
               return Value(n->parent->children[size_t(i - 1)]);
           }));
    Getter(machine, nodeProto, "childNodes", NodeMethod([](Machine& m, XmlNode* n, auto) {
               // Builds a new array on every read, so changing the array does not change the tree.
               std::vector<Value> children(n->children.begin(), n->children.end());
               return Value(m.NewArray(std::move(children)));
           }));
    Getter(machine, nodeProto, "prefix", NodeMethod([](Machine&, XmlNode* n, auto) {
               return OrNull(PrefixOf(n));
           }));
    Getter(machine, nodeProto, "localName", NodeMethod([](Machine&, XmlNode* n, auto) {
               if (!n->name || n->type != kElement) return Value::Null();
               const size_t colon = n->name->find(':');
               return Value(colon == std::string::npos ? *n->name : n->name->substr(colon + 1));
           }));
    Getter(machine, nodeProto, "namespaceURI", NodeMethod([](Machine& m, XmlNode* n, auto) {
               const auto prefix = PrefixOf(n);
               // Text nodes give null. An element whose prefix has no declaration gives the empty
               // string, not null.
               if (!prefix) return Value::Null();
               return Value(NamespaceFor(m, n, *prefix).value_or(std::string()));
           }));

    constexpr uint32_t kMethod = PropFlag::DontEnum | PropFlag::DontDelete;
    nodeProto->DefineNative(
        "appendChild", NodeMethod([](Machine&, XmlNode* n, std::span<const Value> args) {
            XmlNode* child = AsNode(Arg(args, 0));
            // A node cannot hold itself or an ancestor; one already a child stays where it is.
            if (child && child->parent != n && !child->IsAncestorOf(n)) {
                n->Insert(child, n->children.size());
            }
            return Value();
        }),
        kMethod);
    nodeProto->DefineNative(
        "insertBefore", NodeMethod([](Machine&, XmlNode* n, std::span<const Value> args) {
            XmlNode* child = AsNode(Arg(args, 0));
            XmlNode* before = AsNode(Arg(args, 1));
            // Does nothing when either argument is not a node, when `child` is already a child
            // here, or when `child` is this node or one of its ancestors.
            if (!child || !before || child->parent == n || child->IsAncestorOf(n)) {
                return Value();
            }
            const ptrdiff_t at = n->IndexOf(before);
            // `child` is not one of this node's children, so detaching it from its old parent
            // leaves `at` unchanged. A `before` that is not a child here makes this a no-op.
            if (at >= 0) n->Insert(child, size_t(at));
            return Value();
        }),
        kMethod);
    nodeProto->DefineNative("removeNode", NodeMethod([](Machine&, XmlNode* n, auto) {
                                // The node keeps its own children, so the whole subtree leaves
                                // with it.
                                n->Detach();
                                return Value();
                            }),
                            kMethod);
    nodeProto->DefineNative(
        "cloneNode", NodeMethod([](Machine& m, XmlNode* n, std::span<const Value> args) {
            // The clone has no parent. A true argument copies the subtree; anything else copies
            // the node alone.
            return Value(Clone(m, n, m.ToBoolean(Arg(args, 0)), 0));
        }),
        kMethod);
    nodeProto->DefineNative("hasChildNodes", NodeMethod([](Machine&, XmlNode* n, auto) {
                                return Value(!n->children.empty());
                            }),
                            kMethod);
    nodeProto->DefineNative(
        "getNamespaceForPrefix",
        NodeMethod([](Machine& m, XmlNode* n, std::span<const Value> args) {
            // With no argument the answer is undefined; a prefix with no declaration gives null.
            if (args.empty()) return Value();
            const auto uri = NamespaceFor(m, n, m.ToString(args[0]));
            return uri ? Value(*uri) : Value::Null();
        }),
        kMethod);
    nodeProto->DefineNative(
        "getPrefixForNamespace",
        NodeMethod([](Machine& m, XmlNode* n, std::span<const Value> args) {
            if (args.empty()) return Value();
            const std::string uri = m.ToString(args[0]);
            size_t depth = 0;
            for (XmlNode* p = n; p && depth < kMaxDepth * 4; p = p->parent, ++depth) {
                std::vector<std::string> keys;
                p->attributes->AllOwnNames(keys);
                for (const std::string& key : keys) {
                    const auto prefix = DeclaredPrefix(key);
                    // The nearest node is checked first, and the first declaration whose value as
                    // a string equals `uri` wins. A default declaration gives the empty string.
                    if (prefix && m.ToString(p->attributes->Get(key)) == uri) return Value(*prefix);
                }
            }
            return Value::Null();
        }),
        kMethod);
    nodeProto->DefineNative(
        "toString",
        [](Machine& m, const Value& self, std::span<const Value>) -> Value {
            XmlNode* node = AsNode(self);
            // A `this` that is not a node prints as the empty string.
            if (!node) return Value("");
            std::string out;
            Print(m, node, out, 0);
            return Value(std::move(out));
        },
        kMethod);

    // ---- XML.prototype ----
    xmlProto->DefineNative(
        "parseXML",
        NodeMethod([nodeProto](Machine& m, XmlNode* n, std::span<const Value> args) {
            if (args.empty()) return Value();
            ParseInto(m, n, m.ToString(args[0]), nodeProto);
            return Value();
        }),
        kMethod);
    xmlProto->DefineNative(
        "createElement",
        [nodeProto](Machine& m, const Value&, std::span<const Value> args) -> Value {
            // `this` is not used: the node is made on XMLNode's prototype and belongs to no tree
            // until it is appended.
            XmlNode* node = NewNode(m, nodeProto, kElement);
            node->name = m.ToString(Arg(args, 0));
            return Value(node);
        },
        kMethod);
    xmlProto->DefineNative(
        "createTextNode",
        [nodeProto](Machine& m, const Value&, std::span<const Value> args) -> Value {
            XmlNode* node = NewNode(m, nodeProto, kText);
            node->value = m.ToString(Arg(args, 0));
            return Value(node);
        },
        kMethod);
    xmlProto->DefineNative(
        "toString",
        [](Machine& m, const Value& self, std::span<const Value>) -> Value {
            XmlNode* node = AsNode(self);
            if (!node) return Value("");
            std::string out;
            // The declaration and the DOCTYPE are written before the tree, and only when those
            // properties are defined. The document's children follow with no wrapping tag.
            const Value decl = node->Get("xmlDecl");
            if (!decl.IsUndefined()) out += m.ToString(decl);
            const Value docType = node->Get("docTypeDecl");
            if (!docType.IsUndefined()) out += m.ToString(docType);
            Print(m, node, out, 0);
            return Value(std::move(out));
        },
        kMethod);
    // Local files only (Loading.h): the text arrives through onData on a later frame.
    auto load = NodeMethod([](Machine& m, XmlNode* n, std::span<const Value> args) {
        if (args.empty()) return Value(false);
        // Resets the state at once, so getBytesLoaded reads 0 and getBytesTotal reads undefined
        // until the load reports.
        n->Set("loaded", Value(false));
        n->Set("_bytesLoaded", Value(0));
        n->Set("_bytesTotal", Value());
        m.GetLoads().LoadData(n, m.ToString(args[0]));
        return Value(true);
    });
    xmlProto->DefineNative("load", load, kMethod);
    // sendAndLoad(url, target): nothing is sent; the file is read into the target.
    xmlProto->DefineNative(
        "sendAndLoad",
        [](Machine& m, const Value&, std::span<const Value> args) -> Value {
            Object* target = Arg(args, 1).GetObject();
            // The target only has to be an object; on it, this method sets `loaded` and passes it
            // to LoadData.
            if (args.empty() || !target) return Value(false);
            target->Set("loaded", Value(false));
            m.GetLoads().LoadData(target, m.ToString(args[0]));
            return Value(true);
        },
        kMethod);
    xmlProto->DefineNative(
        "send", [](Machine&, const Value&, std::span<const Value>) { return Value(false); },
        kMethod);
    xmlProto->DefineNative(
        "addRequestHeader",
        [](Machine&, const Value&, std::span<const Value>) { return Value(); }, kMethod);
    xmlProto->DefineNative(
        "getBytesLoaded",
        [](Machine&, const Value& self, std::span<const Value>) -> Value {
            Object* o = self.GetObject();
            return o ? o->Get("_bytesLoaded") : Value();
        },
        kMethod);
    xmlProto->DefineNative(
        "getBytesTotal",
        [](Machine&, const Value& self, std::span<const Value>) -> Value {
            Object* o = self.GetObject();
            return o ? o->Get("_bytesTotal") : Value();
        },
        kMethod);
    // onData's default parses what arrived and reports to onLoad.
    xmlProto->DefineNative(
        "onData",
        [nodeProto](Machine& m, const Value& self, std::span<const Value> args) -> Value {
            XmlNode* n = AsNode(self);
            if (!n) return Value();
            // An undefined argument means the load failed: the tree is left as it was, and onLoad
            // gets false.
            const bool ok = !Arg(args, 0).IsUndefined();
            if (ok) {
                ParseInto(m, n, m.ToString(args[0]), nodeProto);
                n->Set("loaded", Value(true));
            } else {
                n->Set("loaded", Value(false));
            }
            const Value result[] = {Value(ok)};
            // onLoad is looked up on the object when called, so a script's own onLoad replaces the
            // empty default.
            m.CallMethod(self, "onLoad", result);
            return Value();
        },
        kMethod);
    xmlProto->DefineNative(
        "onLoad", [](Machine&, const Value&, std::span<const Value>) { return Value(); }, kMethod);
    xmlProto->Define("contentType", Value("application/x-www-form-urlencoded"), kMethod);

    Object* global = machine.Global();
    global->Define("XMLNode", Value(static_cast<Object*>(nodeCtor)), PropFlag::DontEnum);
    global->Define("XML", Value(static_cast<Object*>(xmlCtor)), PropFlag::DontEnum);
}

}  // namespace flash::avm1
