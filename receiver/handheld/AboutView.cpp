/*
 * Wires the about page's Query button to send rx::kCmdQueryVersion through theLink.
 */
#include "receiver/handheld/AboutView.h"

#include "receiver/handheld/ReceiverTool.h"
#include "receiver/handheld/res/resource.h"
#include "receiver/nmea/ReceiverCommands.h"

CAboutView theAboutView;

BEGIN_MESSAGE_MAP(CAboutView, CHVScrollDlg)
    ON_BN_CLICKED(IDC_QUERY, &CAboutView::OnButtonQuery)
END_MESSAGE_MAP()

void CAboutView::OnButtonQuery() { theLink.SendCommand(rx::kCmdQueryVersion); }
