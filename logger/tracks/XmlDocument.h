// A small XML document held in memory as one text plus a table of element records (offsets of the
// tags inside the text and links to parent, first child and next sibling). Elements and attributes
// are spliced into the text; a parser builds the table from a complete text. The older loggers'
// KML output is built with it.
#pragma once
#include <string>
#include <vector>

struct XmlElement {
    int startTagStart = 0;   // the '<' of the start tag
    int startTagEnd = 0;     // the '>' of the start tag
    int endTagStart = 0;     // the '<' of the end tag; the '/' of an empty element
    int endTagEnd = 0;       // the '>' of the end tag; equals startTagEnd for an empty element
    int parent = 0;
    int firstChild = 0;
    int nextSibling = 0;
};

class CXmlDocument {
public:
    // Records the table holds at least: (text length / 64) + this many.
    static constexpr int kMinTableExtra = 8;

    CXmlDocument();
    virtual ~CXmlDocument();

    bool LoadText(const char* text);
    bool IsValid() const;
    bool EnterElement();
    bool LeaveElement();
    bool AppendElement(const char* name, const char* value = nullptr, bool insert = false, bool child = false);
    bool SetAttribute(int element, const char* name, const char* value);
    std::string ElementTagName(int element) const;
    std::string GetText() const { return m_text; }
    const std::string& ErrorText() const { return m_error; }

    int MainPosition() const { return m_mainPos; }
    int ChildPosition() const { return m_childPos; }
    int ParentPosition() const { return m_parentPos; }
    const XmlElement& Element(int index) const { return m_elements[static_cast<size_t>(index)]; }
    int ElementCount() const { return m_nextFree; }

    // "&" in element values; "&", "'" and '"' in attribute values.
    static std::string EscapeEntities(const char* value, bool attribute);

private:
    struct Token {
        int start = 0;      // first character (inside the quotes for a quoted token)
        int length = 0;
        int next = 0;       // where scanning goes on
        bool quoted = false;
    };

    int AllocElement();
    void FreeElement(int index) { m_nextFree = index; }
    bool IsEmptyElement(int index) const;
    bool TagsTouch(int index) const;
    int FindInsertPoint(int parent, int reference, bool insert, int* after) const;
    int PreviousSibling(int parent, int element) const;
    int LastChild(int parent) const;
    void ReplaceText(int position, int count, const std::string& text);
    void ShiftOffsets(int element, int amount);
    void MoveAll(int element, int amount);
    bool NextToken(int position, Token* token) const;
    bool TokenIs(const Token& token, char ch) const;
    std::string TokenText(const Token& token) const;
    bool FindAttribute(int element, const char* name, Token* nameToken) const;
    int FindChar(char ch, int from) const;
    int ParseElement(int parent);
    bool ParseSpecialNode(int lt, int* after) const;
    int SetError(const char* format, const std::string& name, int index);
    void ClearDocumentNode();

    std::string m_text;
    std::string m_error;
    std::vector<XmlElement> m_elements;
    int m_parentPos = 0;
    int m_mainPos = 0;
    int m_childPos = 0;
    int m_nextFree = 1;
    int m_mainIsElement = 0;
};
