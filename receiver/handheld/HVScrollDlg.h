// The base of every page: on creation it scales all controls so that the page's reference control ends at
// the usable edge of the screen (one template for screens of several sizes), and it keeps the scroll bars'
// positions.
#pragma once
#include "platform/mfc/afxwin.h"

// Horizontal and vertical factors of the scaling from the needed and available extents.
struct ScaleFactors {
    double horz = 1, vert = 1;
};
ScaleFactors ComputeScale(int neededWidth, int neededHeight, int availableWidth, int availableHeight);
// A child's rectangle after scaling (combo boxes keep their size and only move).
RECT ScaleRect(const RECT& r, const ScaleFactors& f, bool keepSize);
// The screen room for a page whose reference control ends at (right, bottom) in screen coordinates: the height
// leaves room for a horizontal scroll bar when the control reaches past the screen's width, the width for a vertical
// one when it reaches below the screen. A page inside a window (the tab view) also ends inside its client area.
int AvailableHeight(int referenceRight);
int AvailableWidth(HWND page, int referenceBottom);
// The new position of a scroll bar for a scroll code.
int ScrollPosition(UINT code, int pos, int trackPos, int minPos, int maxPos);

class CHVScrollDlg : public CDialog {
    DECLARE_MESSAGE_MAP()
public:
    CHVScrollDlg(UINT templateId, CWnd* parent = nullptr) : CDialog(templateId, parent) {}
    BOOL OnInitDialog() override;
    virtual BOOL GetHorzExtent(int* available, int* needed) { return FALSE; }
    virtual BOOL GetVertExtent(int* available, int* needed) { return FALSE; }
    void ScaleChildren(int neededWidth, int neededHeight, int availableWidth, int availableHeight);
    virtual void ScrollContent(int delta, int bar) {}
    void OnVScroll(UINT code, UINT pos, CScrollBar* bar);
    void OnHScroll(UINT code, UINT pos, CScrollBar* bar);
    int m_excludeId = 0;
    // The pages carry no scroll bars: the position and range of each bar are kept here (0 horizontal,
    // 1 vertical).
    struct BarState {
        int minPos = 0, maxPos = 0, pos = 0, trackPos = 0;
    } m_bars[2];

protected:
    // Extents from one reference control for both directions (every page but the status page).
    BOOL ReferenceExtents(int id, bool horizontal, int* available, int* needed);
    void Scroll(int bar, UINT code, UINT trackPos);
};
