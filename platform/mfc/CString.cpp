/*
 * Implements the out-of-line CString members over a std::string of bytes: searching, substring
 * extraction, in-place editing, trimming, printf-style formatting and raw buffer access. Every
 * index is a byte offset, and out-of-range positions are clamped or answered with -1 rather than
 * thrown. Format and AppendFormat both go through FormatV. GetBuffer hands out the string's own
 * storage, and ReleaseBuffer must follow writes into it to fix the length.
 */
#include "platform/mfc/CString.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

// Both sides are lowercased bytewise on copies and compared with std::string::compare, so "ABC"
// against "abd" is negative; a null argument compares as empty.
int CString::CompareNoCase(const char* s) const {
    std::string a = m_s, b = s ? s : "";
    for (auto& c : a) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (auto& c : b) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return a.compare(b);
}

// start must lie inside the string, so a start equal to the length gives -1.
int CString::Find(char ch, int start) const {
    if (start < 0 || start >= GetLength()) return -1;
    auto pos = m_s.find(ch, static_cast<size_t>(start));
    return pos == std::string::npos ? -1 : static_cast<int>(pos);
}

// Unlike the char overload, start may equal the length, so Find("", GetLength()) returns the
// length.
int CString::Find(const char* sub, int start) const {
    if (!sub || start < 0 || start > GetLength()) return -1;
    auto pos = m_s.find(sub, static_cast<size_t>(start));
    return pos == std::string::npos ? -1 : static_cast<int>(pos);
}

int CString::ReverseFind(char ch) const {
    auto pos = m_s.rfind(ch);
    return pos == std::string::npos ? -1 : static_cast<int>(pos);
}

int CString::FindOneOf(const char* set) const {
    if (!set) return -1;
    auto pos = m_s.find_first_of(set);
    return pos == std::string::npos ? -1 : static_cast<int>(pos);
}

// Count is the length minus first (with first floored at 0), so on "abcdef" Mid(-3) asks for 6
// bytes and returns the whole string.
CString CString::Mid(int first) const { return Mid(first, GetLength() - std::max(first, 0)); }

CString CString::Mid(int first, int count) const {
    // first is clamped to [0, length], then count to what remains: "abcdef".Mid(4, 10) gives first
    // 4 and count 2, so "ef"; a negative count gives an empty string.
    first = std::clamp(first, 0, GetLength());
    count = std::clamp(count, 0, GetLength() - first);
    return CString(m_s.substr(static_cast<size_t>(first), static_cast<size_t>(count)));
}

CString CString::Left(int count) const { return Mid(0, count); }

// "abcdef".Right(2) becomes Mid(4, 2), which is "ef"; a count above the length returns the whole
// string.
CString CString::Right(int count) const {
    count = std::clamp(count, 0, GetLength());
    return Mid(GetLength() - count, count);
}

// Only ASCII letters change, so the bytes of multibyte UTF-8 characters stay intact.
void CString::MakeUpper() {
    for (auto& c : m_s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
}

void CString::MakeLower() {
    for (auto& c : m_s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
}

int CString::Replace(char from, char to) {
    int n = 0;
    for (auto& c : m_s)
        if (c == from) { c = to; ++n; }
    return n;
}

int CString::Replace(const char* from, const char* to) {
    // An empty pattern would match at every position, so it replaces nothing; a null replacement
    // deletes each match.
    if (!from || !*from) return 0;
    std::string f = from, t = to ? to : "";
    int n = 0;
    // The search resumes after the inserted text, so a replacement containing the pattern is not
    // scanned again: "aa" with "a" to "aa" gives "aaaa" and returns 2.
    for (size_t pos = 0; (pos = m_s.find(f, pos)) != std::string::npos; pos += t.size(), ++n)
        m_s.replace(pos, f.size(), t);
    return n;
}

int CString::Remove(char ch) {
    auto before = m_s.size();
    m_s.erase(std::remove(m_s.begin(), m_s.end(), ch), m_s.end());
    return static_cast<int>(before - m_s.size());
}

int CString::Insert(int index, const char* s) {
    index = std::clamp(index, 0, GetLength());
    m_s.insert(static_cast<size_t>(index), s ? s : "");
    return GetLength();
}

// Nothing happens for an index outside the string or a count of 0 or less; a count running past
// the end stops at the end.
int CString::Delete(int index, int count) {
    if (index >= 0 && index < GetLength() && count > 0)
        m_s.erase(static_cast<size_t>(index), static_cast<size_t>(count));
    return GetLength();
}

CString& CString::TrimLeft() {
    size_t i = 0;
    while (i < m_s.size() && std::isspace(static_cast<unsigned char>(m_s[i]))) ++i;
    m_s.erase(0, i);
    return *this;
}

CString& CString::TrimRight() {
    while (!m_s.empty() && std::isspace(static_cast<unsigned char>(m_s.back()))) m_s.pop_back();
    return *this;
}

void CString::FormatV(const char* fmt, va_list args) {
    va_list copy;
    va_copy(copy, args);
    // The first pass measures the length on a copy, because a va_list can be walked only once; the
    // second pass writes into a buffer one byte larger, for the terminator.
    int n = std::vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    if (n < 0) { m_s.clear(); return; }
    std::vector<char> buf(static_cast<size_t>(n) + 1);
    std::vsnprintf(buf.data(), buf.size(), fmt, args);
    m_s.assign(buf.data(), static_cast<size_t>(n));
}

void CString::Format(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    FormatV(fmt, args);
    va_end(args);
}

// Formatting into a temporary leaves the existing text untouched until the result is appended.
void CString::AppendFormat(const char* fmt, ...) {
    CString tail;
    va_list args;
    va_start(args, fmt);
    tail.FormatV(fmt, args);
    va_end(args);
    m_s += tail.m_s;
}

char* CString::GetBuffer(int minLength) {
    // The buffer only grows; a smaller minLength keeps the current length.
    if (minLength > GetLength()) m_s.resize(static_cast<size_t>(minLength));
    return m_s.data();
}

char* CString::GetBufferSetLength(int length) {
    m_s.resize(static_cast<size_t>(std::max(length, 0)));
    return m_s.data();
}

void CString::ReleaseBuffer(int newLength) {
    // -1 measures to the first zero byte: after a C call writes "abc" into GetBuffer(10), the
    // length becomes 3. The min keeps a too-large newLength from growing the string.
    if (newLength < 0) newLength = static_cast<int>(std::strlen(m_s.c_str()));
    m_s.resize(static_cast<size_t>(std::min(newLength, GetLength())));
}
