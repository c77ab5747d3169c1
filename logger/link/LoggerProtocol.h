// The logger command protocol: sentence framing with its XOR checksum, the $PQZR182 and $ZARVO580
// command texts, reply recognition and the small conversions the pages apply to replies.
#pragma once
#include <cstddef>
#include <string>
#include "platform/win/windef.h"

// Returned by a sender instead of a reply when no port is open. Callers compare against the text.
extern const char kNotConnected[];   // "Not Connected"
bool IsNotConnected(const char* reply);

constexpr int kReplySearchLength = 80;      // replies are looked for within this many characters
constexpr int kReplyStartSearchLength = 20; // FindLogReplyStart

char HexDigit(int v);
// XOR of the bytes after '$' up to (not including) the first '*' or the end.
BYTE SentenceChecksum(const char* body);
// "$BODY" -> "$BODY*HH\r\n" with upper-case digits.
std::string FrameSentence(const std::string& body);

// Field formats of $PQZR182: which of the two fields print in hexadecimal.
struct LogFieldFormat {
    bool firstHex = false;
    bool secondHex = false;
};
LogFieldFormat ArgumentRadix(int type, int first);

// Track-log page rules: first field when non-zero or type 7/12; second when non-zero, type 7/12,
// or type 6 with first field 2; type 400 is the bare "$PQZR400". Framed.
std::string BuildLogSentence(int type, int first, int second);
// Connection page rules: each field only when non-zero; 400 "$PQZR400", 9990 "$Close", 9999 "$Zarvo". Framed.
std::string BuildShortLogSentence(int type, int first, int second);
// "$ZARVO580,n" and, for 4 and 9, ",text". Framed.
std::string BuildZarvoSentence(int n, const char* text);

// Head of the reply that carries the value asked for by a $PQZR182 query: "$PQZR182,3,<item>,".
std::string LogQueryReplyHead(int item);
// Head of the reply to $ZARVO580 command n: "$ZARVO001,<n>,".
std::string ZarvoReplyHead(int n);

DWORD HexToInt(const char* text);
void HexToBytes(const char* hex, BYTE* out, int count);

// First "$PQZR182" / "$ZARVO001" starting within the first n characters (stops at the text's end).
const char* FindLogReply(const char* text, int n);
char* FindLogReply(char* text, int n);
const char* FindZarvoReply(const char* text, int n);
char* FindZarvoReply(char* text, int n);
char* FindLogReplyStart(char* text);

// True when "*", two checksum characters, CR and LF have arrived after the last '*' of the first line within n
// characters (a logger name may hold '*').
// Never reads past the text's terminating zero.
bool IsReplyComplete(const char* text, int n);

// Finds a reply with find() within 80 characters, moves skip characters past it (when skip > 0),
// ends the text keep characters further on (at that place itself when keep <= 0); the position or null.
char* CutReply(char* text, int skip, int keep, char* (*find)(char*, int));

// Position in the log settings lists for a value read from the logger (kind 0 seconds, 1 metres).
int ValueToIndex(int kind, int value);

// Free records for a write address; addresses past the memory's end count as a full memory.
DWORD FreeRecordsForAddress(DWORD writeAddress);

constexpr DWORD kLogMemorySize = 0x200000;
constexpr int kRecordSize = 16;
