// The track conversion page: a track file into text, KML, NMEA and GPX beside it, in a chosen time zone.
#pragma once
#include <cstdio>
#include <string>
#include "platform/mfc/afxwin.h"
#include "platform/sys/outputfile.h"

class CConvertPage : public CDialog {
    DECLARE_MESSAGE_MAP()
public:
    enum { IDD = 136 };
    static constexpr int kZoneCount = 26;   // "+13" at index 0 down to "-12" at index 25
    static constexpr int kZeroZoneIndex = 13;

    explicit CConvertPage(CWnd* parent = nullptr);
    ~CConvertPage() override;
    // The zone preset again, after every Connect/Disconnect of the connection page.
    void RefreshTimeZone();
    void PresetTimeZone();
    void ResetDefaults();

    // `name` with its extension replaced: 0 ".txt", 1 ".kml", 2 "NMEA.txt", 3 ".gpx"; other kinds unchanged.
    static std::string MakeOutputName(const std::string& name, int kind);
    // Runs the writer of the writer index from `source` into `output`; false when nothing good was written.
    bool WriteFormat(FILE* source, zs::sys::OutputFile& output);

    static const char* ZoneText(int index);

    CString m_sourcePath;
    CString m_statusText;
    int m_timeZone = 0;   // hours from UTC of the output's local time
    int m_text = 0, m_kml = 0, m_nmea = 0, m_gpx = 0;
    int m_writerIndex = 0;
    CComboBox m_zoneList;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}

    void OnConvert();
    void OnBrowseSource();
    void OnSelchangeTimeZone();
    void OnFormatCheck();
    void OnFormatRadio();
    // The main dialog's page command (WM_USER+100): wParam 0 OK, 1 Cancel, 2 apply, 3 defaults.
    LRESULT OnPageCommand(WPARAM code, LPARAM);

private:
    void SetTexts();
    void SetStatus(UINT id);
    void Complain(const std::string& text);
    // One format beside the source; false (after telling the user) when it was skipped or failed.
    bool ConvertOne(int kind);
};
