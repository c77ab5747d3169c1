// The "Photo Combine Setting" dialog: the photo zone, the camera-clock calibration and whether GPS data
// is written into photo copies. Everything it sets lives in theSettings.
#pragma once
#include "platform/mfc/afxwin.h"

class CPhotoSettingDlg : public CDialog {
    DECLARE_MESSAGE_MAP()
public:
    enum { IDD = 145 };
    static constexpr int kZoneCount = 26;
    static constexpr int kZeroZoneIndex = 13;
    static constexpr int kThresholdSize = 1024;

    explicit CPhotoSettingDlg(CWnd* parent = nullptr);

    void GetTimeZone(int* offset) const { *offset = m_timeZone; }
    void GetCalibrationSeconds(int* seconds) const { *seconds = m_calibrationSeconds; }

    static const char* ZoneText(int index);

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;

    void OnChangeCalibration();
    void OnSelchangeTimeZone();
    void OnWriteGpsCheck();

private:
    void SetTexts();
    void PresetTimeZone();
    void ReadCalibration();

    int m_timeZone = 0;
    int m_calibrationSeconds = 0;
    int m_days = 0, m_hours = 0, m_minutes = 0, m_seconds = 0;
    int m_writeGps = 0;
    // The edits change while the dialog fills them: those changes are not the user's.
    bool m_filling = false;
    bool m_ready = false;
    CComboBox m_zoneList;
};
