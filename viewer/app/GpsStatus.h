// The status window: local date and time, position, DOPs, fix mode, direction, speed, altitude,
// the sky plot and one signal bar per satellite, drawn into a back buffer over a background
// picture. It subscribes to the GPS manager and repaints on every update.
#pragma once

#include "viewer/app/GpsWnd.h"
#include "viewer/gps/GpsManager.h"

class GpsStatusRenderer {
public:
    virtual ~GpsStatusRenderer() { Release(); }

    int Init(HINSTANCE instance, HWND window);
    void Release();
    int SetPortOpen(int open);
    // The renderer draws from its own copy of the record, never from the device's live one.
    void SetFix(const GpsFix* fix);
    void SetState(uint8_t state) { state_ = state; }
    void Render();
    void Blit(HDC dc);
    // The look of a closed port (the background picture alone) straight onto `dc`, also after Release.
    void DrawClosed(HDC dc) { DrawBackground(dc); }

    bool HasBackBuffer() const { return backBuffer_ != nullptr; }
    // The font the texts are drawn in; the caller deletes it.
    static HFONT MakeStatusFont(HDC dc);

private:
    void DrawBackground(HDC dc);
    void DrawStatus(HDC dc);
    void DrawSatellites(HDC dc);

    HBITMAP background_ = nullptr;
    HBITMAP backBuffer_ = nullptr;
    HINSTANCE instance_ = nullptr;
    HWND window_ = nullptr;
    int portOpen_ = 0;
    bool hasFix_ = false;
    GpsFix fix_;
    uint8_t state_ = GPS_STATE_CLOSED;
    int width_ = 0, height_ = 0;
};

class GpsStatusPanel : public GpsWndObject {
public:
    int Create(HINSTANCE instance, HWND parent, const RECT& rect);
    void Activate(bool on);
    LRESULT MsgProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    int OnCreate();
    void OnDestroy();
    void OnPaint();
    void OnGpsUpdate(WPARAM sequence);
    void Refresh();

    GpsStatusRenderer renderer_;
};

// The program's one GPS manager, made and deleted by the main window.
extern GpsManager* g_gpsManager;
