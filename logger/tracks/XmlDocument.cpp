/*
 * Keeps an XML text and a table of element records whose offsets point into that text, and keeps
 * the two in step as elements and attributes are spliced in. Record 0 is the document node: its
 * first child is the root, and its endTagStart tracks the end of the text. Records are handed out
 * in order from m_nextFree, and FreeElement rolls back to an index, dropping that record and every
 * later one. A cursor of parent, main and child positions drives AppendElement, and EnterElement
 * and LeaveElement move it down and up. After each edit, ShiftOffsets moves every offset that lies
 * behind the change.
 */
#include "logger/tracks/XmlDocument.h"

#include <algorithm>
#include <cstring>

// The text is UTF-8: no byte of a multi-byte character equals a delimiter, a blank or a quote, so a
// byte-wise scan never splits a character.
namespace {

constexpr const char* kCrLf = "\r\n";
constexpr const char* kDelimiters = "<>=\\/?!";

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
// The zero byte is excluded explicitly, because strchr would otherwise match the string's own
// terminator.
bool IsDelimiter(char c) { return c != '\0' && std::strchr(kDelimiters, c) != nullptr; }

}  // namespace

CXmlDocument::CXmlDocument() {
    // Every operation may run before LoadText: the document node and the first elements exist from the start.
    m_elements.resize(kMinTableExtra);
}

CXmlDocument::~CXmlDocument() = default;

// Example: "a&b'" becomes "a&amp;b'" for an element value and "a&amp;b&apos;" for an attribute
// value. A null value reads as empty.
std::string CXmlDocument::EscapeEntities(const char* value, bool attribute) {
    std::string out;
    for (const char* p = value ? value : ""; *p; ++p) {
        if (*p == '&') out += "&amp;";
        else if (attribute && *p == '\'') out += "&apos;";
        else if (attribute && *p == '"') out += "&quot;";
        else out += *p;
    }
    return out;
}

// Drops every record after the document node, leaving the document with no root.
void CXmlDocument::ClearDocumentNode() {
    m_elements[0] = XmlElement{};
    m_nextFree = 1;
}

bool CXmlDocument::LoadText(const char* text) {
    // The cursor and the record table restart; earlier records are abandoned rather than cleared.
    m_parentPos = m_mainPos = m_childPos = 0;
    m_mainIsElement = 0;
    m_nextFree = 1;
    m_text = text ? text : "";
    // Sizes the table from the text: 640 characters call for 10 + 8 = 18 records. The table only
    // grows here and never shrinks.
    size_t wanted = m_text.size() / 64 + kMinTableExtra;
    if (m_elements.size() < wanted) m_elements.resize(wanted);
    // A zeroed document node has endTagStart 0, which is where ParseElement starts scanning.
    m_elements[0] = XmlElement{};
    if (m_text.empty()) {
        ClearDocumentNode();
        return false;
    }
    // Only the first top-level element is parsed, and text after its end tag is kept but not read.
    // A result of 0 means an end tag came first; -1 means an error.
    int root = ParseElement(0);
    if (root <= 0) {
        ClearDocumentNode();
        return false;
    }
    m_elements[0].firstChild = root;
    // The document node's end marks the text length, which ShiftOffsets keeps current during
    // edits.
    m_elements[0].endTagStart = static_cast<int>(m_text.size());
    return true;
}

bool CXmlDocument::IsValid() const { return !m_elements.empty() && m_elements[0].firstChild != 0; }

// Moves down: the current element becomes the parent, and its child position, possibly 0, becomes
// the main position.
bool CXmlDocument::EnterElement() {
    if (m_mainPos == 0 || !m_mainIsElement) return false;
    m_parentPos = m_mainPos;
    m_mainPos = m_childPos;
    m_childPos = 0;
    m_mainIsElement = m_mainPos != 0 ? 1 : 0;
    return true;
}

// Moves up: the main position becomes the child position again, so a later EnterElement returns to
// it.
bool CXmlDocument::LeaveElement() {
    if (m_parentPos == 0) return false;
    m_childPos = m_mainPos;
    m_mainPos = m_parentPos;
    m_parentPos = m_elements[static_cast<size_t>(m_mainPos)].parent;
    m_mainIsElement = 1;
    return true;
}

// Growing by half keeps repeated appends cheap; for example, 8 records become 12. Growth moves the
// records, so callers take references to records only after this call.
int CXmlDocument::AllocElement() {
    int index = m_nextFree;
    size_t size = m_elements.size();
    if (static_cast<size_t>(index) >= size) m_elements.resize(std::max(size + size / 2, static_cast<size_t>(index) + 1));
    m_elements[static_cast<size_t>(index)] = XmlElement{};
    ++m_nextFree;
    return index;
}

// An empty element such as '<a/>' has its end-tag start on the '/' just before the '>' of its
// start tag. Record 0 is never empty.
bool CXmlDocument::IsEmptyElement(int index) const {
    const XmlElement& e = m_elements[static_cast<size_t>(index)];
    return index != 0 && e.startTagEnd == e.endTagStart + 1;
}

// True for '<a></a>', where the end tag's '<' directly follows the start tag's '>'.
bool CXmlDocument::TagsTouch(int index) const {
    const XmlElement& e = m_elements[static_cast<size_t>(index)];
    return index != 0 && e.endTagStart == e.startTagEnd + 1;
}

// Returns 0 when element is the first child, or is not a child of parent at all.
int CXmlDocument::PreviousSibling(int parent, int element) const {
    int prev = 0;
    for (int c = m_elements[static_cast<size_t>(parent)].firstChild; c && c != element;
         c = m_elements[static_cast<size_t>(c)].nextSibling)
        prev = c;
    return prev;
}

int CXmlDocument::LastChild(int parent) const {
    int last = 0;
    for (int c = m_elements[static_cast<size_t>(parent)].firstChild; c; c = m_elements[static_cast<size_t>(c)].nextSibling)
        last = c;
    return last;
}

// Returns the text offset where a new element goes and, in after, the sibling to link it behind (0
// for first child). With a reference, insert means before it and otherwise just after its end tag;
// without one, insert means first child and otherwise last child. An empty parent gives the offset
// of its '>'.
int CXmlDocument::FindInsertPoint(int parent, int reference, bool insert, int* after) const {
    const XmlElement& p = m_elements[static_cast<size_t>(parent)];
    bool parentEmpty = IsEmptyElement(parent);
    int offset;
    if (reference) {
        const XmlElement& r = m_elements[static_cast<size_t>(reference)];
        offset = insert ? r.startTagStart : r.endTagEnd + 1;
        *after = insert ? PreviousSibling(parent, reference) : reference;
    } else {
        if (parent == 0) offset = insert ? 0 : static_cast<int>(m_text.size());
        else if (parentEmpty) offset = p.startTagEnd;
        else offset = insert ? p.startTagEnd + 1 : p.endTagStart;
        *after = insert ? 0 : LastChild(parent);
    }
    // Skips the line break that follows an earlier element, but only when a tag or the end of the
    // text comes next; otherwise any text content stays in front of the new element.
    if (!parentEmpty) {
        int at = offset;
        int length = static_cast<int>(m_text.size());
        while (at < length && IsBlank(m_text[static_cast<size_t>(at)])) ++at;
        if (at >= length || m_text[static_cast<size_t>(at)] == '<') offset = std::min(at, length);
    }
    return offset;
}

// Clamping keeps std::string::replace from throwing on offsets past the end of the text.
void CXmlDocument::ReplaceText(int position, int count, const std::string& text) {
    int length = static_cast<int>(m_text.size());
    position = std::clamp(position, 0, length);
    count = std::clamp(count, 0, length - position);
    m_text.replace(static_cast<size_t>(position), static_cast<size_t>(count), text);
}

// Shifts an element and all of its descendants.
void CXmlDocument::MoveAll(int element, int amount) {
    XmlElement& e = m_elements[static_cast<size_t>(element)];
    e.startTagStart += amount;
    e.startTagEnd += amount;
    e.endTagStart += amount;
    e.endTagEnd += amount;
    for (int c = e.firstChild; c; c = m_elements[static_cast<size_t>(c)].nextSibling) MoveAll(c, amount);
}

// Moves everything behind the element: its own descendants, the later siblings at every level up
// to the document node, and the end tags of every ancestor, including the document node's text-end
// marker. The element's own offsets stay as they are, so callers set them to their final values
// first.
void CXmlDocument::ShiftOffsets(int element, int amount) {
    if (amount == 0) return;
    for (int c = m_elements[static_cast<size_t>(element)].firstChild; c; c = m_elements[static_cast<size_t>(c)].nextSibling)
        MoveAll(c, amount);
    int e = element;
    while (e != 0) {
        for (int s = m_elements[static_cast<size_t>(e)].nextSibling; s; s = m_elements[static_cast<size_t>(s)].nextSibling)
            MoveAll(s, amount);
        int p = m_elements[static_cast<size_t>(e)].parent;
        m_elements[static_cast<size_t>(p)].endTagStart += amount;
        m_elements[static_cast<size_t>(p)].endTagEnd += amount;
        e = p;
    }
}

// With child true, the element goes under the main position, next to the child position; otherwise
// it becomes a sibling of the main position. At the top level only a first root is allowed.
bool CXmlDocument::AppendElement(const char* name, const char* value, bool insert, bool child) {
    int parent;
    int reference;
    if (child) {
        if (m_mainPos == 0) return false;
        parent = m_mainPos;
        reference = m_childPos;
    } else {
        parent = m_parentPos;
        reference = m_mainPos;
        if (parent == 0) {
            if (IsValid()) return false;
            // The document node's end is set to the current length so that the shift below brings
            // it to the new length.
            m_elements[0].endTagStart = static_cast<int>(m_text.size());
        }
    }
    int after = 0;
    int offset = FindInsertPoint(parent, reference, insert, &after);
    bool parentEmpty = IsEmptyElement(parent);
    bool touching = TagsTouch(parent);
    // Empty and touching parents get a line break inserted ahead of the element, so the element
    // starts two characters later.
    int start = (parentEmpty || touching) ? offset + 2 : offset;

    int index = AllocElement();
    XmlElement& e = m_elements[static_cast<size_t>(index)];
    e.parent = parent;
    if (after) {
        e.nextSibling = m_elements[static_cast<size_t>(after)].nextSibling;
        m_elements[static_cast<size_t>(after)].nextSibling = index;
    } else {
        e.nextSibling = m_elements[static_cast<size_t>(parent)].firstChild;
        m_elements[static_cast<size_t>(parent)].firstChild = index;
    }

    std::string tagName = name ? name : "";
    int nameLength = static_cast<int>(tagName.size());
    std::string text;
    // Without a value the element is written as '<name/>': for "kml", its '<' is at start, its '/'
    // at start + 4 and its '>' at start + 5.
    if (!value || !*value) {
        text = "<" + tagName + "/>" + kCrLf;
        e.startTagStart = start;
        e.startTagEnd = start + nameLength + 2;
        e.endTagStart = e.startTagEnd - 1;
        e.endTagEnd = e.endTagStart + 1;
    } else {
        std::string escaped = EscapeEntities(value, false);
        text = "<" + tagName + ">" + escaped + "</" + tagName + ">" + kCrLf;
        e.startTagStart = start;
        e.startTagEnd = start + nameLength + 1;
        // The offsets follow the escaped value, since that is the text that is inserted.
        e.endTagStart = e.startTagEnd + static_cast<int>(escaped.size()) + 1;
        e.endTagEnd = e.endTagStart + nameLength + 2;
    }

    int replaced = 0;
    XmlElement& p = m_elements[static_cast<size_t>(parent)];
    // An empty parent is opened up: its '/' is replaced by '>', a line break, the new element and
    // '</name'. Example: '<kml/>' given a child 'Document' becomes
    // '<kml>\r\n<Document/>\r\n</kml>'. The parent's end offsets, pulled back here, land on
    // '</kml>' after the shift.
    if (parentEmpty) {
        std::string parentName = ElementTagName(parent);
        text = std::string(">") + kCrLf + text + "</" + parentName;
        replaced = 1;
        int slash = p.startTagEnd - 1;
        p.startTagEnd -= 1;
        p.endTagStart -= static_cast<int>(parentName.size()) + 1;
        ReplaceText(slash, replaced, text);
    } else if (touching) {
        text = kCrLf + text;
        ReplaceText(p.startTagEnd + 1, 0, text);
    } else {
        ReplaceText(start, 0, text);
    }
    // The replaced slash is subtracted, so a 21-character splice over one character shifts the
    // later text by 20.
    ShiftOffsets(index, static_cast<int>(text.size()) - replaced);

    // The cursor ends on the new element: as the child position when it was added as a child, and
    // as the main position otherwise.
    if (child) {
        m_mainPos = parent;
        m_childPos = index;
    } else {
        m_parentPos = parent;
        m_mainPos = index;
        m_childPos = 0;
    }
    m_mainIsElement = m_mainPos != 0 ? 1 : 0;
    return true;
}

// A token is a quoted string (starting inside the quotes and running to the matching quote or the
// end of the text), a single delimiter, or a run up to a blank or a delimiter. In 'a href="x">'
// the tokens are a, href, =, x and >.
bool CXmlDocument::NextToken(int position, Token* token) const {
    int length = static_cast<int>(m_text.size());
    int at = position;
    while (at < length && IsBlank(m_text[static_cast<size_t>(at)])) ++at;
    if (at >= length) return false;
    char c = m_text[static_cast<size_t>(at)];
    token->quoted = false;
    if (c == '"' || c == '\'') {
        size_t close = m_text.find(c, static_cast<size_t>(at) + 1);
        token->quoted = true;
        token->start = at + 1;
        if (close == std::string::npos) {
            token->length = length - token->start;
            token->next = length;
        } else {
            token->length = static_cast<int>(close) - token->start;
            token->next = static_cast<int>(close) + 1;
        }
        return true;
    }
    token->start = at;
    if (IsDelimiter(c)) {
        token->length = 1;
    } else {
        int end = at;
        while (end < length && !IsBlank(m_text[static_cast<size_t>(end)]) && !IsDelimiter(m_text[static_cast<size_t>(end)]))
            ++end;
        token->length = end - at;
    }
    token->next = token->start + token->length;
    return true;
}

// Quoted tokens never match, so a '>' inside quotes does not end a tag.
bool CXmlDocument::TokenIs(const Token& token, char ch) const {
    return !token.quoted && token.length == 1 && m_text[static_cast<size_t>(token.start)] == ch;
}

std::string CXmlDocument::TokenText(const Token& token) const {
    return m_text.substr(static_cast<size_t>(token.start), static_cast<size_t>(token.length));
}

std::string CXmlDocument::ElementTagName(int element) const {
    // Returns empty for record 0 and for indexes not in use.
    if (element <= 0 || element >= m_nextFree) return std::string();
    Token t;
    if (!NextToken(m_elements[static_cast<size_t>(element)].startTagStart + 1, &t)) return std::string();
    return TokenText(t);
}

// Searches the tokens of the element's start tag. A token matches when its first characters equal
// the name and are followed by the end of the text, a blank, '=', '/' or '['; so 'id' matches
// 'id=' but not 'idx'.
bool CXmlDocument::FindAttribute(int element, const char* name, Token* nameToken) const {
    const XmlElement& e = m_elements[static_cast<size_t>(element)];
    size_t nameLength = std::strlen(name);
    Token t;
    if (!NextToken(e.startTagStart + 1, &t)) return false;   // the tag name
    int at = t.next;
    while (at < e.startTagEnd && NextToken(at, &t) && t.start < e.startTagEnd) {
        if (!t.quoted && static_cast<size_t>(t.length) >= nameLength &&
            m_text.compare(static_cast<size_t>(t.start), nameLength, name) == 0) {
            size_t behind = static_cast<size_t>(t.start) + nameLength;
            char c = behind < m_text.size() ? m_text[behind] : '\0';
            if (c == '\0' || std::strchr(" =/[", c)) {
                *nameToken = t;
                return true;
            }
        }
        at = t.next;
    }
    return false;
}

// Requires the cursor's main position to be an element. An existing value token is replaced as it
// stands, inside its quotes if it has them; otherwise ' name="value"' goes before the '>', or
// before the '/' of an empty element.
bool CXmlDocument::SetAttribute(int element, const char* name, const char* value) {
    if (element <= 0 || element >= m_nextFree || !m_mainIsElement || !name) return false;
    XmlElement& e = m_elements[static_cast<size_t>(element)];
    std::string escaped = EscapeEntities(value, true);
    int change;
    Token nameToken;
    Token t;
    if (FindAttribute(element, name, &nameToken) && NextToken(nameToken.next, &t) && TokenIs(t, '=') &&
        NextToken(t.next, &t) && t.start < e.startTagEnd && !TokenIs(t, '>') && !TokenIs(t, '/')) {
        change = static_cast<int>(escaped.size()) - t.length;
        ReplaceText(t.start, t.length, escaped);
    } else {
        std::string text = std::string(" ") + name + "=\"" + escaped + "\"";
        int at = IsEmptyElement(element) ? e.startTagEnd - 1 : e.startTagEnd;
        change = static_cast<int>(text.size());
        ReplaceText(at, 0, text);
    }
    // The element's own tag offsets behind the change move here; ShiftOffsets then moves the rest
    // of the document.
    e.startTagEnd += change;
    e.endTagStart += change;
    e.endTagEnd += change;
    ShiftOffsets(element, change);
    return true;
}

int CXmlDocument::FindChar(char ch, int from) const {
    size_t at = m_text.find(ch, static_cast<size_t>(std::max(from, 0)));
    return at == std::string::npos ? -1 : static_cast<int>(at);
}

// Only the first '%s' is filled in. Freeing index drops that record and every later one, so a
// failed parse leaves no partial records.
int CXmlDocument::SetError(const char* format, const std::string& name, int index) {
    std::string message = format;
    size_t at = message.find("%s");
    if (at != std::string::npos) message.replace(at, 2, name);
    m_error = message;
    FreeElement(index);
    return -1;
}

// Finds the end of a node that is not an element: '<?...?>', '<![...]]>', '<!--...-->', or any
// other '<!...>', which ends at the first '>' outside quotes and brackets. after receives the
// position just past that end.
bool CXmlDocument::ParseSpecialNode(int lt, int* after) const {
    size_t at = static_cast<size_t>(lt) + 1;
    auto skipTo = [&](const char* end) {
        size_t found = m_text.find(end, at);
        if (found == std::string::npos) return false;
        *after = static_cast<int>(found + std::strlen(end));
        return true;
    };
    if (m_text.compare(at, 1, "?") == 0) return skipTo("?>");
    if (m_text.compare(at, 2, "![") == 0) return skipTo("]]>");
    if (m_text.compare(at, 2, "!-") == 0) return skipTo("-->");
    if (m_text.compare(at, 1, "!") != 0) return false;
    int depth = 0;
    for (size_t i = at + 1; i < m_text.size(); ++i) {
        char c = m_text[i];
        if (c == '"' || c == '\'') {
            size_t close = m_text.find(c, i + 1);
            if (close == std::string::npos) return false;
            i = close;
        } else if (c == '[') {
            ++depth;
        } else if (c == ']') {
            if (depth > 0) --depth;
        } else if (c == '>' && depth == 0) {
            *after = static_cast<int>(i) + 1;
            return true;
        }
    }
    return false;
}

// Returns the new record's index, 0 when the next tag closes the parent, or -1 after an error.
int CXmlDocument::ParseElement(int parent) {
    int index = AllocElement();
    // The parent's end-tag start serves as its scan position while its children are read.
    m_elements[static_cast<size_t>(index)].startTagStart = m_elements[static_cast<size_t>(parent)].endTagStart;
    Token t;
    int lt;
    for (;;) {
        lt = FindChar('<', m_elements[static_cast<size_t>(parent)].endTagStart);
        if (lt < 0) return SetError("Element tag not found", "", index);
        m_elements[static_cast<size_t>(parent)].endTagStart = lt;
        if (!NextToken(lt + 1, &t)) return SetError("Abrupt end within tag", "", index);
        if (t.quoted) return SetError("Tag starts with quote", "", index);
        // Each skipped special node moves the parent's scan position past it before the next '<'
        // is searched for.
        if (TokenIs(t, '!') || TokenIs(t, '?')) {
            int after = 0;
            if (!ParseSpecialNode(lt, &after)) return SetError("Invalid node", "", index);
            m_elements[static_cast<size_t>(parent)].endTagStart = after;
            continue;
        }
        // An end tag belongs to the parent. The scan position stays on its '<', so the parent's
        // FindChar finds it again.
        if (TokenIs(t, '/')) {
            FreeElement(index);
            return 0;
        }
        break;
    }
    std::string name = TokenText(t);
    m_elements[static_cast<size_t>(index)].startTagStart = lt;
    m_elements[static_cast<size_t>(index)].parent = parent;

    int at = t.next;
    int gt = -1;
    while (NextToken(at, &t)) {
        if (TokenIs(t, '>')) {
            gt = t.start;
            break;
        }
        at = t.next;
    }
    if (gt < 0) return SetError("End of tag not found", name, index);
    m_elements[static_cast<size_t>(index)].startTagEnd = gt;
    // A '/' just before the '>' marks '<name/>', which has no children and no separate end tag.
    if (m_text[static_cast<size_t>(gt) - 1] == '/') {
        m_elements[static_cast<size_t>(index)].endTagStart = gt - 1;
        m_elements[static_cast<size_t>(index)].endTagEnd = gt;
        return index;
    }

    // The element's end-tag start serves as its own scan position while its children are read.
    m_elements[static_cast<size_t>(index)].endTagStart = gt + 1;
    int previous = 0;
    for (;;) {
        int child = ParseElement(index);
        if (child < 0) {
            FreeElement(index);
            return -1;
        }
        if (child == 0) break;
        if (previous) m_elements[static_cast<size_t>(previous)].nextSibling = child;
        else m_elements[static_cast<size_t>(index)].firstChild = child;
        previous = child;
        // The search for the next child resumes one past the previous child's last '>'.
        m_elements[static_cast<size_t>(index)].endTagStart = m_elements[static_cast<size_t>(child)].endTagEnd + 1;
    }

    int endLt = FindChar('<', m_elements[static_cast<size_t>(index)].endTagStart);
    if (endLt < 0) return SetError("End tag of %s element not found", name, index);
    if (!NextToken(endLt + 1, &t) || !TokenIs(t, '/')) return SetError("Expecting end tag of element %s", name, index);
    // The end tag's name must match the start tag's name exactly, including case.
    if (!NextToken(t.next, &t) || t.quoted || TokenText(t) != name)
        return SetError("End tag does not correspond to %s", name, index);
    int endGt = -1;
    at = t.next;
    while (NextToken(at, &t)) {
        if (TokenIs(t, '>')) {
            endGt = t.start;
            break;
        }
        at = t.next;
    }
    if (endGt < 0) return SetError("End tag not completed for element %s", name, index);
    m_elements[static_cast<size_t>(index)].endTagStart = endLt;
    m_elements[static_cast<size_t>(index)].endTagEnd = endGt;
    return index;
}
