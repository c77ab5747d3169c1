// The photo link page: a track file and a folder of photos into a photo KML, with GPS copies of the
// matched photos when the settings ask for them. The download links its new track files through it too.
#pragma once
#include <string>
#include <vector>
#include "logger/pages/HExtentListBox.h"
#include "logger/photos/PhotoLinking.h"
#include "platform/mfc/afxwin.h"

class CPhotoLinkPage : public CDialog, private zs::photos::PhotoLinkReport {
    DECLARE_MESSAGE_MAP()
public:
    enum { IDD = 135 };
    explicit CPhotoLinkPage(CWnd* parent = nullptr);
    ~CPhotoLinkPage() override;

    // Clears the photo-zone reset mark after every Connect/Disconnect of the connection page.
    void ResetTimeZoneDefault();
    // The download's entry: one track file into its photo KML, with the download's own photo folder
    // (the page's choices stay as the user made them). Runs on the download thread.
    zs::photos::PhotoLinkOutcome CombineTrackWithPhotos(const std::string& trackPath, const std::string& kmlPath,
                                                        const std::string& photoFolder,
                                                        zs::photos::PhotoFolderCache* cache,
                                                        std::vector<std::string>* failedCopies);

    CString m_trackPath;
    CString m_photoFolder;
    CString m_kmlPath;
    int m_timeZone = 0;          // hours, the photo zone
    int m_calibration = 0;       // seconds
    CHExtentListBox m_results;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}

    void OnBrowseTrackLog();
    void OnBrowsePhotoFolder();
    void OnPhotoSetting();
    void OnConvert();
    void OnSelchangeResults() {}
    // The main dialog's page command (WM_USER+100): wParam 0 OK, 1 Cancel, 2 apply, 3 defaults.
    LRESULT OnPageCommand(WPARAM code, LPARAM);

private:
    void SetTexts();
    void ResetPhotoSettings();
    void Complain(const std::string& text);
    zs::photos::PhotoLinkSettings Settings() const;

    // PhotoLinkReport: the list box and the count text.
    void ClearList() override;
    void AddListLine(const std::string& text) override;
    std::string CountsText() override;
    void SetCountsText(const std::string& text) override;
};
