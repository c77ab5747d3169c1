// Resource ids of both viewer builds.
#pragma once

// Desktop
#define IDS_TITLE 103
// IDS_CLASS, IDM_VIEWER and IDA_VIEWER can all be 109 because strings, menus and accelerators are
// looked up separately by resource type.
#define IDS_CLASS 109
#define IDI_VIEWER 107
#define IDM_VIEWER 109
#define IDA_VIEWER 109
#define IDD_ABOUT 103
#define IDD_SCAN 104
#define IDB_STATUS_BACKGROUND 129
#define IDM_ABOUT 104
#define IDM_EXIT 105

// Handheld
#define IDS_CLASS_PPC 101
#define IDS_TITLE_PPC 102
#define IDI_VIEWER_PPC 102
#define IDR_MENUBAR_PPC 103
#define IDA_VIEWER_PPC 101
#define IDD_ABOUT_PPC 104
#define IDD_SCAN_PPC 107
#define IDB_STATUS_BACKGROUND_PPC 106
#define IDS_TOOLS_PPC 40010
#define IDM_ABOUT_PPC 40001
#define IDM_QUIT_PPC 40004
#define IDM_EXIT_PPC 40005

// Both builds
#define IDS_GPS_LOST 111

// Controls and private messages
#define IDC_SCAN_LIST 131
#define IDC_SCAN_LIST_PPC 11120
// OnNotify in the viewer matches tab notifications by this id.
#define IDC_TAB_PPC 10110
