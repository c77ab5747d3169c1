// Resource ids of the logger utility.
// Several pages reuse the same control numbers for different controls, so each
// dialog has its own names; the numbers are what the program code relies on.

// Icon and bitmaps
#define IDR_MAINFRAME                   128
// Bitmap ids share numbers with dialog ids (IDB_BANNER_NONE and IDD_GPS_STATUS_PAGE are both 129),
// which is allowed because a Windows resource is looked up by its type as well as its number.
#define IDB_BANNER_NONE                 129
#define IDB_LIGHT_ON                    130
#define IDB_LIGHT_OFF                   131
#define IDB_SMALL_LOGO                  132
// The banner ids are not consecutive (133, 135, 141), so a banner has to be chosen by its own name
// and cannot be reached by adding an offset to IDB_BANNER_NONE.
#define IDB_BANNER_VN412                133
#define IDB_BANNER_SPARE                135
#define IDB_BANNER_T580                 141

// Dialogs
#define IDD_ABOUTBOX                    100
// Dialog ids start at 100 and, apart from the main dialog, leave gaps, so a page id cannot be
// derived by counting from another page's id.
#define IDD_MAIN                        102
#define IDD_GPS_STATUS_PAGE             129
// This page's controls use the same numbers as the track-log page (143) for similar roles: enable
// 1001, clear 1007, groups 1031 and 1034, upload 1035 to 1038, read 1082 and 1083.
#define IDD_OLD_LOGGER_PAGE             130
#define IDD_CONNECT_PAGE                133
#define IDD_WAYPOINT_PAGE               134
#define IDD_PHOTO_LINK_PAGE             135
#define IDD_CONVERT_PAGE                136
#define IDD_TRACK_LOG_PAGE              143
#define IDD_TRANSFORM                   144
#define IDD_PHOTO_SETTING               145
#define IDD_FILE_STATUS                 146
#define IDD_FIRMWARE_PAGE               147

// Standard buttons
#define IDOK                            1
// These are the Windows values for the standard buttons; the dialog manager sends IDCANCEL for
// Escape, so redefining them would break that mapping.
#define IDCANCEL                        2

// System menu entry of the About box
#define IDM_ABOUTBOX                    0x0010

// About box (100)
#define IDC_ABOUT_COPYRIGHT             1179
#define IDC_ABOUT_VERSION_LABEL         1180
#define IDC_ABOUT_VERSION               1181

// Main dialog (102)
#define IDC_APPLY_ALL                   1001
// 1002 is also IDC_CONN_CONNECT, and 1001 is the first control of several pages, so a control id
// is unique only within its own dialog and must be looked up in the right window.
#define IDC_DEFAULT_ALL                 1002
// The tab control that holds the pages; its number 1006 is not used by any of the page controls,
// which all have their own names.
#define IDC_TAB                         1006
#define IDC_BANNER                      1046
#define IDC_SMALL_PICTURE               1047

// Connection page (133)
#define IDC_CONN_CONNECT                1002
// The connection page reuses 1002 to 1014, numbers that the main dialog, the GPS page and the
// firmware page use for their own controls.
#define IDC_CONN_STATUS_MSG             1003
#define IDC_CONN_STATUS_LABEL           1004
#define IDC_CONN_AUTO_DETECT            1005
#define IDC_CONN_MEMORY_USAGE           1007
#define IDC_CONN_DEVICE_GROUP           1009
#define IDC_CONN_TYPE_LABEL             1010
#define IDC_CONN_TYPE                   1011
#define IDC_CONN_VERSION_LABEL          1012
#define IDC_CONN_VERSION                1013
#define IDC_CONN_MEMORY_LABEL           1014
// 1095 is also IDC_PHOTO_SETTING and IDC_XF_BROWSE_PHOTO; three dialogs use the same number for
// three different controls.
#define IDC_CONN_WRITE_NAME             1095
#define IDC_CONN_PORT                   1116
#define IDC_CONN_BAUD                   1117
#define IDC_CONN_USER_NAME              1161
#define IDC_CONN_USER_LABEL             1170
#define IDC_CONN_PORT_GROUP             1171

// GPS status page (129)
#define IDC_GPS_RESET                   1001
// The four position values 1008 to 1011 are consecutive; their labels (1022 to 1025) follow a
// different order, with altitude before speed.
#define IDC_GPS_LATITUDE                1008
#define IDC_GPS_LONGITUDE               1009
#define IDC_GPS_SPEED                   1010
#define IDC_GPS_ALTITUDE                1011
#define IDC_GPS_FACTORY_RESET           1012
#define IDC_GPS_TIME_ZONE               1013
#define IDC_GPS_UTC_LABEL               1015
#define IDC_GPS_UTC                     1016
#define IDC_GPS_TIME_ZONE_LABEL         1017
#define IDC_GPS_LOCAL_TIME              1018
#define IDC_GPS_LOCAL_TIME_LABEL        1019
#define IDC_GPS_RESET_GROUP             1020
#define IDC_GPS_RESET_MODE_LABEL        1021
#define IDC_GPS_LATITUDE_LABEL          1022
#define IDC_GPS_LONGITUDE_LABEL         1023
#define IDC_GPS_ALTITUDE_LABEL          1024
#define IDC_GPS_SPEED_LABEL             1025
// Hot, warm and cold start are consecutive (1026 to 1028); code that handles them as one
// first-to-last radio range depends on that order.
#define IDC_GPS_HOT_START               1026
#define IDC_GPS_WARM_START              1027
#define IDC_GPS_COLD_START              1028
#define IDC_GPS_POSITION_FRAME          1029
#define IDC_GPS_ZONE_FRAME              1030

// Older loggers' track-log page (130)
#define IDC_OLD_ENABLE                  1001
// By time and by distance are a consecutive pair (1003, 1004), as are meter and foot at 1014 and
// 1015.
#define IDC_OLD_BY_TIME                 1003
#define IDC_OLD_BY_DISTANCE             1004
#define IDC_OLD_INTERVAL                1005
#define IDC_OLD_DISTANCE                1006
#define IDC_OLD_CLEAR                   1007
#define IDC_OLD_CLEAR_PROGRESS          1009
#define IDC_OLD_METER                   1014
#define IDC_OLD_FOOT                    1015
#define IDC_OLD_SETTING_GROUP           1031
#define IDC_OLD_INTERVAL_UNIT           1032
#define IDC_OLD_DISTANCE_UNIT           1033
#define IDC_OLD_PROCESS_GROUP           1034
#define IDC_OLD_UPLOAD_LABEL            1035
#define IDC_OLD_UPLOAD                  1036
#define IDC_OLD_UPLOAD_PROGRESS         1037
#define IDC_OLD_UPLOAD_PERCENT          1038
#define IDC_OLD_CLEAR_LABEL             1039
#define IDC_OLD_CLEAR_PERCENT           1040
#define IDC_OLD_RECORD_GROUP            1041
#define IDC_OLD_STATUS                  1048
#define IDC_OLD_READ_STATUS             1050
// Record once and record cycle take 1073 and 1074, the same numbers as full-and-stop and overwrite
// on the track-log page.
#define IDC_OLD_RECORD_ONCE             1073
#define IDC_OLD_RECORD_CYCLE            1074
#define IDC_OLD_READ                    1082
#define IDC_OLD_READ_LABEL              1083

// Waypoint page (134)
#define IDC_WPT_DOWNLOAD                1000
// The waypoint page's progress bar is 1008, which the GPS page uses for latitude and the firmware
// page for its percentage text.
#define IDC_WPT_PROGRESS                1008
#define IDC_WPT_NAME_LABEL              1030
#define IDC_WPT_NAME                    1031
#define IDC_WPT_VERSION_LABEL           1032
#define IDC_WPT_DATE_LABEL              1033
#define IDC_WPT_DATE                    1034
#define IDC_WPT_VERSION                 1035
#define IDC_WPT_FILE_GROUP              1041
#define IDC_WPT_DOWNLOAD_GROUP          1042
#define IDC_WPT_DOWNLOAD_LABEL          1043
#define IDC_WPT_PERCENT                 1044
#define IDC_WPT_STATUS                  1045

// Photo link page (135)
#define IDC_PHOTO_FOLDER                1050
#define IDC_PHOTO_BROWSE_FOLDER         1051
#define IDC_PHOTO_FOLDER_LABEL          1057
// The convert button is 1058; the photo link page's other buttons are spread over 1051, 1077 and
// 1095.
#define IDC_PHOTO_CONVERT               1058
#define IDC_PHOTO_STATUS                1059
#define IDC_PHOTO_SOURCE_LABEL          1076
#define IDC_PHOTO_BROWSE_SOURCE         1077
#define IDC_PHOTO_SOURCE                1078
#define IDC_PHOTO_GROUP                 1079
#define IDC_PHOTO_SETTING               1095
#define IDC_PHOTO_RESULTS               1124
#define IDC_PHOTO_COUNTS                1125

// Conversion page (136)
#define IDC_CONV_GROUP                  1062
#define IDC_CONV_CONVERT                1065
#define IDC_CONV_STATUS                 1066
// The text, KML and NMEA radios are 1067 to 1069, but GPX is 1073, so a range from text to GPX
// would also take in the three labels at 1070 to 1072.
#define IDC_CONV_RADIO_TEXT             1067
#define IDC_CONV_RADIO_KML              1068
#define IDC_CONV_RADIO_NMEA             1069
#define IDC_CONV_OUTPUT_LABEL           1070
#define IDC_CONV_SOURCE_LABEL           1071
#define IDC_CONV_ZONE_LABEL             1072
#define IDC_CONV_RADIO_GPX              1073
#define IDC_CONV_BROWSE_SOURCE          1074
#define IDC_CONV_SOURCE                 1075
#define IDC_CONV_FORMAT_LABEL           1081
#define IDC_CONV_TIME_ZONE              1085
// The four check boxes 1152 to 1155 follow the same format order as the radios: text, KML, NMEA,
// GPX.
#define IDC_CONV_CHECK_TEXT             1152
#define IDC_CONV_CHECK_KML              1153
#define IDC_CONV_CHECK_NMEA             1154
#define IDC_CONV_CHECK_GPX              1155

// Track-log page (143)
#define IDC_TRK_ENABLE                  1001
// Most ids here match the older page (130); 1009 and 1040, which are the clear progress there, are
// named spare progress here.
#define IDC_TRK_CLEAR                   1007
#define IDC_TRK_SPARE_PROGRESS          1009
#define IDC_TRK_SETTING_GROUP           1031
#define IDC_TRK_DISTANCE_UNIT           1033
#define IDC_TRK_PROCESS_GROUP           1034
#define IDC_TRK_UPLOAD_LABEL            1035
#define IDC_TRK_UPLOAD                  1036
#define IDC_TRK_PROGRESS                1037
#define IDC_TRK_PERCENT                 1038
#define IDC_TRK_CLEAR_LABEL             1039
#define IDC_TRK_SPARE_PERCENT           1040
#define IDC_TRK_RECORD_GROUP            1041
#define IDC_TRK_STATUS                  1048
#define IDC_TRK_SETTING_STATUS          1050
#define IDC_TRK_FULL_AND_STOP           1073
#define IDC_TRK_OVERWRITE               1074
#define IDC_TRK_READ                    1082
#define IDC_TRK_READ_LABEL              1083
#define IDC_TRK_INTERVAL                1096
#define IDC_TRK_DISTANCE                1097
// By second and by distance are a consecutive pair, apart from the interval and distance edits at
// 1096 and 1097.
#define IDC_TRK_BY_SECOND               1122
#define IDC_TRK_BY_DISTANCE             1123
#define IDC_TRK_SECOND_LABEL            1126
#define IDC_TRK_DISTANCE_LABEL          1127
#define IDC_TRK_INTERVAL_UNIT           1176

// Transform to File dialog (144)
#define IDC_XF_BROWSE_PHOTO             1095
// The photo, text and KML browse buttons are consecutive, as are the text and KML edits, but in
// the opposite order (1099 text, 1100 KML).
#define IDC_XF_BROWSE_TEXT              1096
#define IDC_XF_BROWSE_KML               1097
#define IDC_XF_BROWSE_FOLDER            1098
#define IDC_XF_TEXT                     1099
#define IDC_XF_KML                      1100
#define IDC_XF_COMBINE_JPG              1101
#define IDC_XF_KML_NAME                 1102
#define IDC_XF_TEXT_NAME                1103
#define IDC_XF_PHOTO_FOLDER             1104
#define IDC_XF_WRITE_TOTAL              1105
#define IDC_XF_FOLDER                   1115
#define IDC_XF_HEADING                  1177
#define IDC_XF_FOLDER_LABEL             1178

// Photo Combine Setting dialog (145)
#define IDC_PS_TIME_ZONE_LABEL          1086
#define IDC_PS_TIME_ZONE                1087
// Each spin control's number is its edit's number plus four (days 1131 to 1135, seconds 1134 to
// 1138), and each label's number is the edit's plus eight.
#define IDC_PS_DAYS                     1131
#define IDC_PS_HOURS                    1132
#define IDC_PS_MINUTES                  1133
#define IDC_PS_SECONDS                  1134
#define IDC_PS_DAYS_SPIN                1135
#define IDC_PS_HOURS_SPIN               1136
#define IDC_PS_MINUTES_SPIN             1137
#define IDC_PS_SECONDS_SPIN             1138
#define IDC_PS_DAY_LABEL                1139
#define IDC_PS_HOUR_LABEL               1140
#define IDC_PS_MIN_LABEL                1141
#define IDC_PS_SEC_LABEL                1142
#define IDC_PS_CALIBRATE_LABEL          1147
// The threshold and the write-GPS box, with its group, come after the calibration label at 1184 to
// 1187, away from the other time fields.
#define IDC_PS_THRESHOLD                1184
#define IDC_PS_WRITE_GPS_GROUP          1186
#define IDC_PS_WRITE_GPS                1187

// Track Log File Status dialog (146)
#define IDC_FS_LIST                     1156

// Firmware page (147)
#define IDC_FW_FILE_LABEL               1003
// The firmware page's file, browse, download, progress and percent are 1003 to 1008, while its
// group, status and warning are at 1188 to 1190.
#define IDC_FW_FILE                     1004
#define IDC_FW_BROWSE                   1005
#define IDC_FW_DOWNLOAD                 1006
#define IDC_FW_PROGRESS                 1007
#define IDC_FW_PERCENT                  1008
#define IDC_FW_GROUP                    1188
#define IDC_FW_STATUS                   1189
#define IDC_FW_WARNING                  1190
