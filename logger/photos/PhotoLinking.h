// Photo linking: reads a track file's points and the capture times of the photos in a folder, matches
// them, writes the photo KML and, when asked, the GPS copies of the matched photos. The photo page's
// "Convert" and the download both run it, each passing its own track file, folder, output and settings.
#pragma once
#include <cstdint>
#include <string>
#include <vector>
#include "logger/photos/ExifJpeg.h"
#include "logger/photos/PhotoMatching.h"

namespace zs::photos {

struct PhotoLinkSettings {
    int zoneHours = 0;                // the photo zone: UTC offset of the camera's clock
    int64_t calibrationSeconds = 0;   // added to every capture time
    bool writeGps = false;            // GPS copies of the matched photos
};

// Where the linking reports: the page's list box (1124) and count text (1125).
class PhotoLinkReport {
public:
    virtual ~PhotoLinkReport() = default;
    virtual void ClearList() = 0;
    virtual void AddListLine(const std::string& text) = 0;
    virtual std::string CountsText() = 0;
    virtual void SetCountsText(const std::string& text) = 0;
};

// The photos of one folder with their capture times, kept by a download for its next track.
struct PhotoFolderCache {
    bool valid = false;
    std::string folder;
    int zoneHours = 0;
    bool capped = false;
    std::vector<PhotoEntry> photos;  // capture times before calibration
    std::vector<ExifTimeStatus> statuses;
};

struct PhotoLinkRequest {
    std::string trackPath;
    std::string photoFolder;
    std::string kmlPath;
    PhotoLinkSettings settings;
    bool fromDownload = false;          // no parse or combine lines, no counts
    PhotoFolderCache* cache = nullptr;  // optional
};

enum class PhotoLinkOutcome {
    Done,
    TrackUnreadable,  // nothing written
    KmlUnwritable,    // could not be started: no new KML, an older one as it was
    KmlUnfinished,    // failed part-way: no new KML, an older one as it was
};
// After KmlUnwritable and KmlUnfinished, GetLastError() tells why (ERROR_DISK_FULL, ERROR_WRITE_PROTECT,
// ERROR_ACCESS_DENIED...), as after a failed file call.

// `failedCopies`, when given, receives the list line of every GPS copy that should have been written and was
// not, with its reason where one is known (a maker that is not supported is no failure of this kind: it has
// its own list line). The list is cleared at the start of every linking; the lines are kept here for a caller
// whose list outlives it, as the download's.
PhotoLinkOutcome LinkPhotos(const PhotoLinkRequest& request, PhotoLinkReport& report,
                            std::vector<std::string>* failedCopies = nullptr);

// String 444 with the number of GPS copies that failed: the status after a linking that left some out.
std::string CopiesFailedText(size_t count);

// The "*.jpg" files of a folder, matched without regard to case, in name order; at most kMaxLinkEntries.
std::vector<std::string> ListPhotos(const std::string& folder, bool* capped);

// String ids of the texts the linking shows.
inline constexpr unsigned kIdsPhotoParsed = 366;
inline constexpr unsigned kIdsPass = 367;
inline constexpr unsigned kIdsError = 368;
inline constexpr unsigned kIdsPhotoCombined = 369;
inline constexpr unsigned kIdsFailed = 370;
inline constexpr unsigned kIdsNoTakenTime = 387;
inline constexpr unsigned kIdsTakenTimeFormat = 388;
inline constexpr unsigned kIdsNoMapping = 389;
inline constexpr unsigned kIdsUnsupportedCamera = 414;
inline constexpr unsigned kIdsPointsCapped = 440;
inline constexpr unsigned kIdsPhotosCapped = 441;
inline constexpr unsigned kIdsGpsCopyFailed = 442;
inline constexpr unsigned kIdsConvertFailed = 443;
inline constexpr unsigned kIdsConvertedCopiesFailed = 444;  // "%d": how many GPS copies failed
inline constexpr unsigned kIdsCannotReadTrack = 445;        // "%s": the track file
inline constexpr unsigned kIdsCannotWriteFile = 446;        // "%s": the output file
inline constexpr unsigned kIdsOutputIsSource = 447;         // "%s": the output file

}  // namespace zs::photos
