// "Transform to File": the download's output folder and options, asked before the log memory is read.
#pragma once
#include <cstdio>
#include "platform/mfc/afxwin.h"

class CTransformDlg : public CDialog {
    DECLARE_MESSAGE_MAP()
public:
    enum { IDD = 144 };
    explicit CTransformDlg(CWnd* parent = nullptr);
    ~CTransformDlg() override;

    CString GetTrackLogFolder() const { return m_trackLogFolder; }
    CString GetPhotoFolder() const { return m_photoFolder; }

    // What the download reads after OK.
    CString m_trackLogFolder;
    int m_folderChosen = 0;
    CString m_photoFolder;
    int m_combinePhotos = 0;
    int m_writeTotal = 0;
    // The hidden text, KML and raw-dump outputs: their controls are hidden and disabled, so they are never
    // opened; the handles and streams stay 0 and the download writes none of them.
    CString m_textName, m_kmlName, m_rawName;
    int m_textHandle = 0, m_kmlHandle = 0, m_rawHandle = 0;
    FILE* m_textStream = nullptr;
    FILE* m_kmlStream = nullptr;
    FILE* m_rawStream = nullptr;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    void OnBrowseTrackLogFolder();
    void OnBrowsePhotoFolder();
    void OnCombineJpg();
    void OnWriteTotalLog();
    void OnBrowseText();
    void OnBrowseKml();
    void OnTextCheck();
    void OnKmlCheck();

private:
    void SetTexts();
    void BrowseOutput(UINT filterId, const char* fileName, const char* defExt, CString* name, int display);
};
