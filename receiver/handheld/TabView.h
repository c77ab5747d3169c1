// The tab control of the main dialog with the table of the seven pages; it creates the enabled ones
// (Status and About) and shows one at a time.
#pragma once
#include <array>

#include "receiver/handheld/HVScrollDlg.h"

constexpr int kPageCount = 7;

class CTabView : public CTabCtrl {
    DECLARE_MESSAGE_MAP()
public:
    CTabView();
    ~CTabView() override;
    void Init(int left, int top, int right, int bottom, BOOL create);
    void PositionPages(int shown);
    int GetSelectedPage() const;
    void OnSelchange();
    void ShowPage(int page, BOOL show);
    void DestroyPage(int index);
    void DestroyPages();

    std::array<CHVScrollDlg*, kPageCount> m_pages{};
    std::array<UINT, kPageCount> m_templates{};
    std::array<bool, kPageCount> m_enabled{};
    std::array<const char*, kPageCount> m_captions{};
    int m_current = 0;
};
