/*
 * Runs a whole linking: sets the export zone, loads and time-sorts the track points, and reads the
 * photos' capture times, reusing a caller's cache when it matches. It then applies calibration and
 * matches photos to points. The KML is written last, and GPS copies are made from inside that
 * writing as each matched photo is emitted. Results go to the PhotoLinkReport as list lines and a
 * count text. KML failures come back as an outcome, with the thread's last error set from the
 * failed file call's errno, or EIO when none is known.
 */
#include "logger/photos/PhotoLinking.h"

#include <cerrno>
#include <cstdio>
#include "logger/photos/CodePageTextFile.h"
#include "logger/photos/GpsTagWriter.h"
#include "logger/photos/PhotoKml.h"
#include "logger/photos/PhotoTime.h"
#include "logger/tracks/FileErrorTexts.h"
#include "platform/mfc/CString.h"
#include "platform/mfc/afxfile.h"
#include "platform/sys/filewrite.h"
#include "platform/sys/timezone.h"

namespace zs::photos {

namespace {

std::string Text(unsigned id) { return LoadText(id).str(); }

// Only called for statuses other than Passed; any status but the two date-time ones gives the
// not-EXIF text.
std::string ReaderMessage(ExifTimeStatus status) {
    switch (status) {
        case ExifTimeStatus::NoDateTime: return Text(kIdsNoTakenTime);
        case ExifTimeStatus::BadDateTime: return Text(kIdsTakenTimeFormat);
        default: return kNotExifFormat;
    }
}

std::string CountLine(unsigned label, size_t passed, size_t failed) {
    return Text(label) + ": " + Text(kIdsPass) + std::to_string(passed) + " " + Text(kIdsError) +
           std::to_string(failed);
}

// Capture times of every photo of the folder, from the cache when it holds this folder and zone.
void ParsePhotos(const PhotoLinkRequest& request, PhotoLinkReport& report, std::vector<PhotoEntry>* photos) {
    // Without a caller cache a throwaway local one is used, so every run rereads the folder.
    PhotoFolderCache local;
    PhotoFolderCache& cache = request.cache ? *request.cache : local;
    // A read is reused only when valid and for the same folder and photo zone; otherwise the cache
    // is reset and refilled.
    const bool cached = cache.valid && cache.folder == request.photoFolder &&
                        cache.zoneHours == request.settings.zoneHours;
    if (!cached) {
        cache = PhotoFolderCache{};
        cache.folder = request.photoFolder;
        cache.zoneHours = request.settings.zoneHours;
        for (std::string& path : ListPhotos(request.photoFolder, &cache.capped)) {
            const ExifTimeResult r = ReadExifDateTimeFile(path, PhotoLocalToUtc);
            // Times are cached before calibration, which is not part of the key, so one read
            // serves any calibration. Only the copy taken below is calibrated later.
            cache.photos.push_back({std::move(path), r.time, r.time});
            cache.statuses.push_back(r.status);
        }
        cache.valid = true;
    }
    // The list is cleared on download runs too, and the capped notice always comes first.
    report.ClearList();
    if (cache.capped) report.AddListLine(Text(kIdsPhotosCapped));
    *photos = cache.photos;
    if (request.fromDownload) return;
    size_t passed = 0, failed = 0;
    for (size_t i = 0; i < cache.photos.size(); ++i) {
        const std::string& path = cache.photos[i].path;
        if (cache.statuses[i] == ExifTimeStatus::Passed) {
            ++passed;
            report.AddListLine(Text(kIdsPhotoParsed) + " " + Text(kIdsPass) + path);
        } else {
            ++failed;
            report.AddListLine(Text(kIdsPhotoParsed) + " " + Text(kIdsError) + path + ";" +
                               ReaderMessage(cache.statuses[i]));
        }
        // Rewritten after each photo, so it ends with the final totals.
        report.SetCountsText(CountLine(kIdsPhotoParsed, passed, failed) + " ");
    }
}

void ReportMatches(const std::vector<PhotoEntry>& photos, const std::vector<PhotoOrderEntry>& order,
                   PhotoLinkReport& report) {
    size_t matched = 0;
    for (const PhotoOrderEntry& o : order) {
        const std::string& path = photos[o.photo].path;
        if (o.matched) {
            ++matched;
            report.AddListLine(Text(kIdsPhotoCombined) + Text(kIdsPass) + path);
        } else {
            report.AddListLine(Text(kIdsPhotoCombined) + " " + Text(kIdsFailed) + path + ";" + Text(kIdsNoMapping));
        }
    }
    // The combine counts go on a new line after the parse counts already shown.
    report.SetCountsText(report.CountsText() + "\n" + CountLine(kIdsPhotoCombined, matched, order.size() - matched));
}

// A copy that should have been written and was not gets a list line, kept in `failedCopies` too.
void WriteCopy(const PhotoEntry& photo, const LinkPoint& point, PhotoLinkReport& report,
               std::vector<std::string>* failedCopies) {
    // The copy gets the matched point's position, altitude and time, not the photo's own time.
    const GpsWriteResult r = WriteGpsToPhoto(photo.path, {point.latitude, point.longitude, point.altitude, point.time});
    // An unsupported maker gets its own line and is not added to failedCopies.
    if (r.detail == GpsTagStatus::Unsupported) {
        report.AddListLine(Text(kIdsUnsupportedCamera) + photo.path);
        return;
    }
    if (r.status == 0) return;
    // The reason the boxes give (disk full, read-only, access denied) ends the line where one is known.
    const std::string reason = FileErrorReason(r.error);
    const std::string line = Text(kIdsGpsCopyFailed) + photo.path + (reason.empty() ? "" : ";" + reason);
    report.AddListLine(line);
    failedCopies->push_back(line);
}

// The KML through the code-page text file, UTF-16 with a byte-order mark. It replaces an older KML only once
// written whole; when anything fails the older one stays as it was and the last error tells why.
PhotoLinkOutcome WriteKml(const PhotoLinkRequest& request, const PhotoKmlInput& input, PhotoLinkReport& report,
                          std::vector<std::string>* failedCopies) {
    CCodePageTextFile file;
    CFileException openError;
    if (!file.Open(request.kmlPath.c_str(),
                   CFile::modeCreate | CFile::modeWrite | CFile::typeText | CCodePageTextFile::modeWriteUtf16,
                   &openError)) {
        const LONG os = openError.m_lOsError;
        SetLastError(zs::sys::Win32ErrorOfFileErrno(os > 0 ? static_cast<int>(os) : EIO));
        return PhotoLinkOutcome::KmlUnwritable;
    }
    bool ok = true;
    int error = 0;
    try {
        ok = WritePhotoKml(
            input,
            [&](std::string_view text) {
                // The callback always returns true; a failed write is expected as a thrown
                // CFileException, caught below.
                file.WriteString(std::string(text).c_str());
                return true;
            },
            [&](const PhotoEntry& photo, const LinkPoint& point) {
                if (request.settings.writeGps) WriteCopy(photo, point, report, failedCopies);
            });
        // Closing puts the new KML in place, while Discard drops the partial one and leaves any
        // older file unchanged.
        if (ok)
            file.Close();
        else
            file.Discard();
    } catch (CFileException* e) {
        error = e->m_lOsError > 0 ? static_cast<int>(e->m_lOsError) : EIO;
        e->Delete();
        file.Discard();
        ok = false;
    }
    if (ok) return PhotoLinkOutcome::Done;
    SetLastError(zs::sys::Win32ErrorOfFileErrno(error ? error : EIO));
    return PhotoLinkOutcome::KmlUnfinished;
}

}  // namespace

std::string CopiesFailedText(size_t count) {
    std::string text = Text(kIdsConvertedCopiesFailed);
    const size_t at = text.find("%d");
    if (at != std::string::npos) text.replace(at, 2, std::to_string(count));
    return text;
}

std::vector<std::string> ListPhotos(const std::string& folder, bool* capped) {
    std::vector<std::string> paths;
    *capped = false;
    std::string pattern = folder;
    // A separator is added only when missing; an empty folder gives the bare pattern "*.jpg".
    if (!pattern.empty() && pattern.back() != '/' && pattern.back() != '\\') pattern += '/';
    pattern += "*.jpg";
    CFileFind find;
    BOOL more = find.FindFile(pattern.c_str());
    while (more) {
        // FindNextFile is called before each entry is read, so the last entry is still handled
        // when it returns FALSE.
        more = find.FindNextFile();
        if (find.IsDirectory()) continue;
        // The cap is checked before adding, so a folder of exactly kMaxLinkEntries photos is not
        // marked capped; one more file sets it.
        if (paths.size() == kMaxLinkEntries) {
            *capped = true;
            break;
        }
        paths.push_back(find.GetFilePath().str());
    }
    return paths;
}

PhotoLinkOutcome LinkPhotos(const PhotoLinkRequest& request, PhotoLinkReport& report,
                            std::vector<std::string>* failedCopies) {
    std::vector<std::string> unused;
    if (!failedCopies) failedCopies = &unused;
    failedCopies->clear();
    // Local times of the capture times and of the KML follow the photo zone from here on.
    zs::sys::SetExportZone(request.settings.zoneHours);
    std::vector<LinkPoint> points;
    bool pointsCapped = false;
    // An unreadable track returns before the report is touched.
    if (!LoadLinkPoints(request.trackPath, &points, &pointsCapped)) return PhotoLinkOutcome::TrackUnreadable;
    const std::vector<PointOrderEntry> pointOrder = SortTrackPoints(points);

    std::vector<PhotoEntry> photos;
    ParsePhotos(request, report, &photos);
    // Added after ParsePhotos because that clears the list.
    if (pointsCapped) report.AddListLine(Text(kIdsPointsCapped));
    ApplyCalibration(&photos, request.settings.calibrationSeconds);
    std::vector<PhotoOrderEntry> order = SortPhotos(photos);
    MatchPhotos(pointOrder, &order);
    if (!request.fromDownload) ReportMatches(photos, order, report);

    const PhotoKmlInput input{points, photos, order, request.settings.calibrationSeconds};
    return WriteKml(request, input, report, failedCopies);
}

}  // namespace zs::photos
