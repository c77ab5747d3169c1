// The setup page: NMEA output rates with the serial-load estimate, fix update rate, baud rate, differential
// correction and datum, each with its query. The page table leaves it out; the test page reads its boxes.
#pragma once
#include <array>
#include <string>

#include "receiver/handheld/HVScrollDlg.h"
#include "receiver/nmea/ProprietaryReplies.h"

extern const char kTextRateWarning[];      // "Warning!! The NMEA frequency must less than 255."
extern const char kTextFixRateWrong[];     // a fix-rate text that is not 1 to 5
extern const char kTextBaudWrong[];        // a baud text that is not a positive integer

class CStpView : public CHVScrollDlg {
    DECLARE_MESSAGE_MAP()
public:
    enum { IDD = 130, IDD_LANDSCAPE = 137 };
    CStpView() : CHVScrollDlg(IDD) {}
    BOOL OnInitDialog() override;
    BOOL GetHorzExtent(int* available, int* needed) override { return ReferenceExtents(1083, true, available, needed); }
    BOOL GetVertExtent(int* available, int* needed) override { return ReferenceExtents(1083, false, available, needed); }

    void OnButtonDefault();
    void OnButtonNmeaQuery();
    void OnButtonConfirm();
    void OnSelchangeComboGLL() { UpdateBandwidth(); }
    void OnSelchangeComboRMC() { UpdateBandwidth(); }
    void OnSelchangeComboVTG() { UpdateBandwidth(); }
    void OnSelchangeComboGSA() { UpdateBandwidth(); }
    void OnSelchangeComboGSV() { UpdateBandwidth(); }
    void OnSelchangeComboGGA() { UpdateBandwidth(); }
    void OnSelchangeComboZDA() { UpdateBandwidth(); }
    void OnSelchangeComboMCHN() { UpdateBandwidth(); }
    void OnSelchangeComboFixRate();
    void OnSelchangeComboBaud();
    void OnButtonFixRateSet();
    void OnButtonFixRateQuery();
    void OnButtonBaudSet();
    void OnButtonDgpsSet();
    void OnButtonDgpsQuery();
    void OnButtonDatumQuery();
    void OnButtonDatumSet();
    void OnButtonUnused() {}
    HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor);

    // Replies of the receiver, on the interface thread.
    void ShowNmeaRates(const rx::ProprietaryReply& reply);
    void ShowFixRate(int32_t intervalMs);
    void ShowCorrection(int32_t mode, int32_t rtcmBaud);
    void ShowDatum(int32_t datum);
    void ShowRtcmBaud(int32_t baud);
    void UpdateBandwidth();

    // The texts the flash command of the test page takes, in the order GLL, RMC, VTG, GSA, GSV, GGA, ZDA, MCHN.
    std::array<std::string, 8> RateTexts();
    std::string BoxText(int id);
    // 2 SBAS, 1 RTCM, 0 none (as the flash command writes it).
    int DgpsMode();
    int DatumPosition();

    bool m_overLimit = false;

private:
    void SendFramed(const std::string& body);
};

extern CStpView theStpView;
