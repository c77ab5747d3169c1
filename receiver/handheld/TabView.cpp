/*
 * Builds the main dialog's tab control from a fixed table of seven pages. Only Status and About
 * are enabled; Init creates those pages from templates chosen by screen orientation and adds a tab
 * for each. Tab indexes count only enabled pages, and GetSelectedPage maps them back to table
 * indexes. OnSelchange hides the page in m_current and shows the newly selected one, and
 * destruction closes the enabled pages.
 */
#include "receiver/handheld/TabView.h"

#include <cstring>

#include "receiver/handheld/AboutView.h"
#include "receiver/handheld/CnlView.h"
#include "receiver/handheld/CommandView.h"
#include "receiver/handheld/NemaView.h"
#include "receiver/handheld/ReceiverToolApp.h"
#include "receiver/handheld/StatusView.h"
#include "receiver/handheld/StpView.h"
#include "receiver/handheld/TestView.h"

BEGIN_MESSAGE_MAP(CTabView, CTabCtrl)
END_MESSAGE_MAP()

namespace {
struct PageRow {
    const char* caption;
    CHVScrollDlg* page;
    UINT portrait, landscape;
};
}  // namespace

CTabView::CTabView() {
    // Each row holds a caption, the page object, and its portrait and landscape template ids; the
    // ids match the IDD values the page classes declare.
    const PageRow rows[kPageCount] = {
        {"Status", &theStatusView, 129, 138},
        {"Setup", &theStpView, 130, 137},
        {"Channel", &theCnlView, 132, 135},
        {"Test", &theTestView, 133, 139},
        {"Command", &theCommandView, 141, 142},
        {"NMEA", &theNemaView, 134, 136},
        {"About", &theAboutView, 131, 101},
    };
    for (int i = 0; i < kPageCount; ++i) {
        m_captions[i] = rows[i].caption;
        m_pages[i] = rows[i].page;
        m_templates[i] = rows[i].portrait;
        // A page is enabled by its caption, so renaming "Status" or "About" here would also
        // disable it.
        m_enabled[i] = std::strcmp(rows[i].caption, "Status") == 0 || std::strcmp(rows[i].caption, "About") == 0;
    }
}

CTabView::~CTabView() { DestroyPages(); }

void CTabView::Init(int left, int top, int right, int bottom, BOOL create) {
    // The screen counts as portrait when it is narrower than it is tall; a square screen uses the
    // landscape templates.
    bool portrait = GetSystemMetrics(SM_CXSCREEN) < GetSystemMetrics(SM_CYSCREEN);
    const UINT landscape[kPageCount] = {138, 137, 135, 139, 142, 136, 101};
    const UINT upright[kPageCount] = {129, 130, 132, 133, 141, 134, 131};
    for (int i = 0; i < kPageCount; ++i) m_templates[i] = portrait ? upright[i] : landscape[i];
    MoveWindow(0, 0, right - left, bottom - top);
    for (int i = 0; i < kPageCount; ++i) {
        // With create FALSE, no tabs or pages are made; the templates and sizes are still set.
        if (!m_enabled[i] || !create || !m_pages[i]) continue;
        InsertItem(i, m_captions[i]);
        m_pages[i]->Create(m_templates[i], this);
    }
    TraceLine("All Dialog Page Create ok!");
    PositionPages(0);
    TraceLine("All Dialog Page Show ok!");
}

void CTabView::PositionPages(int shown) {
    RECT rc;
    GetClientRect(&rc);
    for (int i = 0; i < kPageCount; ++i) {
        CHVScrollDlg* page = m_pages[i];
        if (!page || !page->m_hWnd) continue;
        // Each page fills the client area inset by one pixel, with 22 pixels left at the bottom of
        // its height.
        page->SetWindowPos(nullptr, 1, 1, rc.right - 2, rc.bottom - 22, SWP_NOZORDER);
        page->ShowWindow(i == shown ? SW_SHOW : SW_HIDE);
    }
}

// Tab index s is the s-th enabled page: with only Status and About enabled, tab 1 gives page 6. An
// index with no match keeps m_current.
int CTabView::GetSelectedPage() const {
    int s = GetCurSel();
    int seen = -1;
    for (int i = 0; i < kPageCount; ++i) {
        if (m_enabled[i] && m_pages[i] && ++seen == s) return i;
    }
    return m_current;
}

void CTabView::OnSelchange() {
    // The old page is hidden before m_current changes, because ShowPage is called with the stored
    // index.
    ShowPage(m_current, FALSE);
    m_current = GetSelectedPage();
    ShowPage(m_current, TRUE);
}

void CTabView::ShowPage(int page, BOOL show) {
    // Out-of-range indexes and pages without a window are ignored.
    if (page < 0 || page >= kPageCount || !m_pages[page] || !m_pages[page]->m_hWnd) return;
    m_pages[page]->ShowWindow(show ? SW_SHOW : SW_HIDE);
}

void CTabView::DestroyPage(int index) {
    if (index < 0 || index >= kPageCount || !m_pages[index] || !m_pages[index]->m_hWnd) return;
    m_pages[index]->DestroyWindow();
}

void CTabView::DestroyPages() {
    // Only enabled pages are destroyed, matching the ones Init creates.
    for (int i = 0; i < kPageCount; ++i)
        if (m_enabled[i]) DestroyPage(i);
}
