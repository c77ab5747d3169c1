/*
 * Builds the messages shown when a file cannot be written: an errno becomes a localised reason,
 * which is then put under a message box text or after a status-list line.
 */
#include "logger/tracks/FileErrorTexts.h"

#include <cerrno>
#include "platform/mfc/CString.h"

namespace {

std::string LoadedText(UINT id) {
    CString text;
    text.LoadString(id);
    return text.str();
}

}  // namespace

std::string FileErrorReason(int err) {
    switch (err) {
    // Zero means no error, so no reason is added.
    case 0: return {};
    // A full disk, an exceeded quota and a file over the size limit all give the disk-full text.
    case ENOSPC: case EDQUOT: case EFBIG: return LoadedText(kIdsDiskFull);
    case EROFS: return LoadedText(kIdsWriteProtected);
    case EACCES: case EPERM: return LoadedText(kIdsAccessDenied);
    case ENAMETOOLONG: return LoadedText(kIdsNameTooLong);
    default: return {};   // a missing folder, a name that is a folder...: the message with the path says enough
    }
}

std::string WithFileErrorReason(const std::string& text, int err) {
    const std::string reason = FileErrorReason(err);
    return reason.empty() ? text : text + "\n" + reason;
}

std::string FileFailureLine(bool created, const std::string& path, int err) {
    // When `created` is true the file was opened and failed part-way through, so the line says it
    // cannot be written rather than created.
    std::string line = LoadedText(created ? kIdsCannotWriteFileLine : kIdsCannotCreateFile) + " " + path;
    const std::string reason = FileErrorReason(err);
    if (!reason.empty()) line += ": " + reason;
    return line;
}
