// What a log-memory download does to the user interface. The track-log page implements it (its calls
// are carried out by the user-interface thread); tests implement it to watch the download.
#pragma once
#include <string>
#include <vector>
#include "logger/photos/PhotoLinking.h"
#include "logger/tracks/TrackFiles.h"
#include "platform/win/windef.h"

// The choices of the "Transform to File" dialog that the download uses.
struct TransformOptions {
    std::string trackLogFolder;
    bool writeTotal = false;
    std::string photoFolder;
    bool combinePhotos = false;
};

class DownloadView {
public:
    virtual ~DownloadView() = default;

    // Start of "Upload" (user-interface thread, before the download thread starts): the upload button
    // disabled, the page's controls read; a new file status dialog replaces the old one, hidden, "OK" disabled.
    virtual void PrepareUpload() = 0;
    // Tabs of the connection, conversion, photo and firmware pages, the main dialog's four buttons, the
    // connection page's "Connect" and "Write Name" and the page's "Clear" disabled.
    virtual void LockInterface() = 0;
    // Tabs of the connection, conversion and photo pages, the main dialog's four buttons, "Connect",
    // "Write Name", "Clear" and "Upload" enabled (the firmware tab stays as it is).
    virtual void UnlockInterface() = 0;
    // Progress bar position and the percentage label ("%d%%").
    virtual void SetProgress(int percent) = 0;
    virtual void SetStatusLine(const std::string& text) = 0;
    // Runs "Transform to File" modally; false on Cancel.
    virtual bool RunTransformDialog(TransformOptions* options) = 0;
    virtual void ShowMessage(const std::string& text, const std::string& caption, UINT type) = 0;
    // 0 asks the keep-alive loop to end (it sets theSettings.m_keepAliveEnded when it has), 1 starts it.
    virtual void EnableKeepAlive(int enable) = 0;
    // The connection page's m_connectOnClick := 0, then ToggleConnectQuiet: goodbye, port closed,
    // reply buffer freed, without messages.
    virtual void DisconnectQuiet() = 0;
    // After an abort: tabs of the connection, conversion and photo pages enabled, the connection page
    // selected, the track-log tab disabled, the current page shown.
    virtual void ShowConnectionPage() = 0;
    // The file status dialog of this download (Show, AddLine) and its "OK" button.
    virtual TrackFileStatus& FileStatus() = 0;
    virtual void EnableFileStatusOk() = 0;
    // The page window's timer; its expiry must reach TrackLogDownload::OnTimer(id).
    virtual BOOL SetWatchdogTimer(UINT id, UINT milliseconds) = 0;
    virtual BOOL KillWatchdogTimer(UINT id) = 0;
    // Links one track file with the photos of `photoFolder` into the photo KML `kmlPath` (download thread).
    // The photo page does it with its own zone and calibration and lists what it must tell; without a
    // photo page the shared settings are used and nothing is listed. `failedCopies` receives the line of
    // every GPS copy that was not written, with its reason (zs::photos::LinkPhotos).
    virtual zs::photos::PhotoLinkOutcome CombineTrackWithPhotos(const std::string& trackPath,
                                                                const std::string& kmlPath,
                                                                const std::string& photoFolder,
                                                                zs::photos::PhotoFolderCache* cache,
                                                                std::vector<std::string>* failedCopies);
};
