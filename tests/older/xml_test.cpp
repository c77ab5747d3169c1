// The XML document class: exact text built element by element, parse errors, and offsets that stay
// right after every splice (checked against a fresh parse of the same text).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "logger/tracks/XmlDocument.h"

namespace {

// Four offsets of every element in document order.
std::vector<XmlElement> InOrder(const CXmlDocument& doc) {
    std::vector<XmlElement> out;
    // Walks depth-first in pre-order from record 0, following firstChild and then nextSibling, and
    // collects every element except record 0 itself. An index of 0 ends a chain. Pre-order makes
    // the built and parsed sequences line up entry for entry.
    std::function<void(int)> walk = [&](int e) {
        for (int c = doc.Element(e).firstChild; c; c = doc.Element(c).nextSibling) {
            out.push_back(doc.Element(c));
            walk(c);
        }
    };
    walk(0);
    return out;
}

// Reparses the built text in a fresh document and compares all four offsets element by element, so
// any splice that left a stale offset shows up as a mismatch. The load is asserted first, so a
// parse failure stops here and reports ErrorText.
void ExpectSameOffsets(const CXmlDocument& built) {
    CXmlDocument parsed;
    ASSERT_TRUE(parsed.LoadText(built.GetText().c_str())) << parsed.ErrorText();
    std::vector<XmlElement> a = InOrder(built), b = InOrder(parsed);
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].startTagStart, b[i].startTagStart) << "element " << i;
        EXPECT_EQ(a[i].startTagEnd, b[i].startTagEnd) << "element " << i;
        EXPECT_EQ(a[i].endTagStart, b[i].endTagStart) << "element " << i;
        EXPECT_EQ(a[i].endTagEnd, b[i].endTagEnd) << "element " << i;
    }
}

TEST(XmlDocument, EmptyRootIsOneEmptyTag) {
    CXmlDocument doc;
    // With no main position, the first append creates the root. An element with no children and no
    // value is written as one empty tag followed by CRLF.
    ASSERT_TRUE(doc.AppendElement("kml"));
    EXPECT_EQ(doc.GetText(), "<kml/>\r\n");
    // After the first append the main position is the root, index 1 (see the refusal test).
    ASSERT_TRUE(doc.SetAttribute(doc.MainPosition(), "xmlns", "u"));
    EXPECT_EQ(doc.GetText(), "<kml xmlns=\"u\"/>\r\n");
    ExpectSameOffsets(doc);
}

TEST(XmlDocument, ChildrenOpenTheParentOnLinesOfTheirOwn) {
    CXmlDocument doc;
    doc.AppendElement("kml");
    doc.SetAttribute(doc.MainPosition(), "xmlns", "u");
    // The fourth argument appends as a child of the main position. The first child turns the
    // root's empty tag into a start and end tag pair, each on its own line.
    ASSERT_TRUE(doc.AppendElement("Document", nullptr, false, true));
    // Moves the main position to the child just appended, so the next child goes inside Document.
    ASSERT_TRUE(doc.EnterElement());
    ASSERT_TRUE(doc.AppendElement("name", "A&B<", false, true));
    // In element values "&" becomes &amp;, while "<" stays as it is.
    EXPECT_EQ(doc.GetText(),
              "<kml xmlns=\"u\">\r\n<Document>\r\n<name>A&amp;B<</name>\r\n</Document>\r\n</kml>\r\n");
    // A second child with a value lands directly before the parent's end tag.
    ASSERT_TRUE(doc.AppendElement("open", "1", false, true));
    EXPECT_EQ(doc.GetText(), "<kml xmlns=\"u\">\r\n<Document>\r\n<name>A&amp;B<</name>\r\n<open>1</open>\r\n"
                             "</Document>\r\n</kml>\r\n");
    // The value's "<" is written as it is, so the offsets are checked on a twin without it.
    CXmlDocument twin;
    twin.AppendElement("kml");
    twin.SetAttribute(twin.MainPosition(), "xmlns", "u");
    twin.AppendElement("Document", nullptr, false, true);
    twin.EnterElement();
    twin.AppendElement("name", "A&B", false, true);
    twin.AppendElement("open", "1", false, true);
    ExpectSameOffsets(twin);
}

TEST(XmlDocument, RefusalsChangeNothing) {
    CXmlDocument doc;
    // On an empty document every call is refused. Nothing can be entered or left, and index 0
    // takes no attribute.
    EXPECT_FALSE(doc.AppendElement("x", nullptr, false, true));   // a child with no main position
    EXPECT_FALSE(doc.EnterElement());
    EXPECT_FALSE(doc.LeaveElement());
    EXPECT_FALSE(doc.SetAttribute(0, "a", "b"));
    ASSERT_TRUE(doc.AppendElement("kml"));
    std::string before = doc.GetText();
    // A second top-level element is refused, and so is leaving the root. Neither refusal changes
    // the text or the main position.
    EXPECT_FALSE(doc.AppendElement("second"));
    EXPECT_FALSE(doc.LeaveElement());
    EXPECT_EQ(doc.GetText(), before);
    EXPECT_EQ(doc.MainPosition(), 1);
}

TEST(XmlDocument, AttributesEscapeQuotesAndReplaceTheirValue) {
    CXmlDocument doc;
    doc.AppendElement("a");
    doc.AppendElement("b", nullptr, false, true);
    // Attribute values escape &, ' and " but leave < as it is.
    ASSERT_TRUE(doc.SetAttribute(doc.MainPosition(), "t", "x&'\"<"));
    EXPECT_EQ(doc.GetText(), "<a t=\"x&amp;&apos;&quot;<\">\r\n<b/>\r\n</a>\r\n");
    // Setting an existing name replaces its value. The longer value moves the offsets of every
    // later tag, which ExpectSameOffsets checks.
    ASSERT_TRUE(doc.SetAttribute(doc.MainPosition(), "t", "longer value"));
    EXPECT_EQ(doc.GetText(), "<a t=\"longer value\">\r\n<b/>\r\n</a>\r\n");
    ExpectSameOffsets(doc);
    // The child position is the last child appended. Index 0, the document record, has an empty
    // tag name.
    EXPECT_EQ(doc.ElementTagName(doc.ChildPosition()), "b");
    EXPECT_EQ(doc.ElementTagName(0), "");
}

TEST(XmlDocument, InsertPlacesBeforeTheReference) {
    CXmlDocument doc;
    doc.AppendElement("r");
    doc.AppendElement("c", "2", false, true);
    doc.EnterElement();   // main: c
    // After entering c and leaving again, the main position is r and the child position is c. The
    // third argument set to true then inserts a before c.
    doc.LeaveElement();   // main r, child c
    ASSERT_TRUE(doc.AppendElement("a", "1", true, true));
    EXPECT_EQ(doc.GetText(), "<r>\r\n<a>1</a>\r\n<c>2</c>\r\n</r>\r\n");
    ExpectSameOffsets(doc);
}

TEST(XmlDocument, ManyElementsBeforeAnyLoadGrowTheTable) {
    CXmlDocument doc;
    doc.AppendElement("root");
    doc.AppendElement("list", nullptr, false, true);
    doc.EnterElement();
    // 100 appends before any load. The count of 103 is the document record, root, list and the 100
    // items.
    for (int i = 0; i < 100; ++i) ASSERT_TRUE(doc.AppendElement("item", std::to_string(i).c_str(), false, true));
    EXPECT_EQ(doc.ElementCount(), 103);
    ExpectSameOffsets(doc);
}

TEST(XmlDocument, ParsesNestedAndSpecialNodes) {
    CXmlDocument doc;
    // The declaration and the comment are skipped, and the '>' inside the single-quoted attribute
    // value does not end the tag.
    ASSERT_TRUE(doc.LoadText("<?xml version=\"1.0\"?>\r\n<!-- c --><a x='>'><b/><c>t</c></a>"));
    // Element(0).firstChild is the root element, here a.
    const XmlElement& a = doc.Element(doc.Element(0).firstChild);
    EXPECT_EQ(doc.ElementTagName(doc.Element(0).firstChild), "a");
    int b = a.firstChild;
    ASSERT_NE(b, 0);
    EXPECT_EQ(doc.ElementTagName(b), "b");
    EXPECT_EQ(doc.ElementTagName(doc.Element(b).nextSibling), "c");
    EXPECT_TRUE(doc.IsValid());
}

struct ParseCase {
    const char* text;
    const char* error;
};

class XmlParseErrors : public ::testing::TestWithParam<ParseCase> {};

TEST_P(XmlParseErrors, FailWithTheirText) {
    CXmlDocument doc;
    // Each case must fail, report exactly its error text and leave the document invalid.
    EXPECT_FALSE(doc.LoadText(GetParam().text));
    EXPECT_EQ(doc.ErrorText(), GetParam().error);
    EXPECT_FALSE(doc.IsValid());
}

INSTANTIATE_TEST_SUITE_P(Cases, XmlParseErrors, ::testing::Values(
    ParseCase{"<a><b></a>", "End tag does not correspond to b"},
    ParseCase{"<a>", "Element tag not found"},
    ParseCase{"<a", "End of tag not found"},
    ParseCase{"no tag", "Element tag not found"},
    ParseCase{"<", "Abrupt end within tag"},
    ParseCase{"<\"a\">", "Tag starts with quote"},
    ParseCase{"<!-- open", "Invalid node"},
    ParseCase{"<a>text", "Element tag not found"},
    ParseCase{"<a><b/>", "Element tag not found"},
    ParseCase{"<a></a", "End tag not completed for element a"}));

TEST(XmlDocument, EmptyTextIsNoDocument) {
    CXmlDocument doc;
    // Empty and null text are both refused.
    EXPECT_FALSE(doc.LoadText(""));
    EXPECT_FALSE(doc.LoadText(nullptr));
    EXPECT_FALSE(doc.IsValid());
    // A failed load still leaves a document that accepts a new root.
    EXPECT_TRUE(doc.AppendElement("kml"));   // the table still has its first records
}

}  // namespace
