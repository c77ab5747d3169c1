// What every part of the utility tells when one of the user's files cannot be written (the download's track
// files and KMLs, the conversions, the photo KML and GPS copies, the firmware update's temporary image and
// registry copy): the status list's lines and the reason (disk full, read-only, permission, a name too long) the
// message boxes add. Kept in the lowest of the utility's libraries so that all of them reach it.
#pragma once
#include <string>
#include "platform/win/windef.h"

constexpr UINT kIdsCannotCreateFile = 460;       // "Cannot create file"
constexpr UINT kIdsCannotWriteFileLine = 461;    // "Cannot write file"
constexpr UINT kIdsDiskFull = 462;               // "There is not enough space on the disk."
constexpr UINT kIdsWriteProtected = 463;         // "The media is write protected."
constexpr UINT kIdsAccessDenied = 464;           // "Access is denied."
constexpr UINT kIdsNameTooLong = 465;            // "The filename or extension is too long."

// The reason of a failed open or write (an errno) in the user's language: a full disk, a read-only disk, a
// denied access, a name longer than the disk takes; empty for any other.
std::string FileErrorReason(int err);
// A message box text with the reason on a line of its own below it (the text alone when no reason is known).
std::string WithFileErrorReason(const std::string& text, int err);
// "Cannot create file <path>" when the file could not be started, "Cannot write file <path>" when it failed
// part-way, each followed by ": " and the reason when one is known.
std::string FileFailureLine(bool created, const std::string& path, int err);
