// The status window: local date and time, position, DOPs, fix mode, direction, speed, altitude,
// the sky plot and one signal bar per satellite, drawn into a back buffer over a background
// picture. It subscribes to the GPS manager and repaints on every update.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "viewer/app/GpsWnd.h"
#include "viewer/gps/GpsManager.h"

// One thing the status draws (a text, a satellite's ball with its label, a signal bar with its SNR) and the
// rectangle its pixels stay inside: two equal pieces draw the same pixels.
struct GpsStatusPiece {
    enum Kind : uint8_t { kText, kBall, kBar };
    Kind kind = kText;
    RECT rect{};            // the text's rectangle, the ball's ellipse, the bar
    RECT bounds{};          // where its pixels may fall
    std::string text;       // the text, the ball's label, the bar's SNR
    COLORREF colour = 0;    // a text's colour
    UINT format = 0;        // a text's DrawText format
    POINT at{};             // where a ball's label starts
    bool used = false;      // a satellite of the fix: blue ball, blue bar
    bool operator==(const GpsStatusPiece& o) const;
    bool operator!=(const GpsStatusPiece& o) const { return !(*this == o); }
};
using GpsStatusScene = std::vector<GpsStatusPiece>;

class GpsStatusRenderer {
public:
    virtual ~GpsStatusRenderer() { Release(); }

    int Init(HINSTANCE instance, HWND window);
    void Release();
    int SetPortOpen(int open);
    // The renderer draws from its own copy of the record, never from the device's live one.
    void SetFix(const GpsFix* fix);
    void SetState(uint8_t state) { state_ = state; }
    // Draws everything into the back buffer.
    void Render();
    // Draws into the back buffer what changed since it was last drawn, and everything inside `area` (none: the
    // whole window): the pixels are those Render() draws. True when pixels changed, inside `changed`.
    bool Render(const RECT* area, RECT* changed);
    // The part of the back buffer the next Render would change (from the record and time as they are now);
    // false when nothing would.
    bool Changes(RECT* changed);
    void Blit(HDC dc);
    // The look of a closed port (the background picture alone) straight onto `dc`, also after Release.
    void DrawClosed(HDC dc) { DrawBackground(dc); }

    bool HasBackBuffer() const { return backBuffer_ != nullptr; }
    // The font the texts are drawn in; the caller deletes it.
    static HFONT MakeStatusFont(HDC dc);

private:
    void DrawBackground(HDC dc);
    // The background inside `area` alone, as DrawBackground leaves it there.
    void DrawBackgroundIn(HDC dc, const std::vector<RECT>& area);
    // What DrawStatus draws, in its order; nothing while the port is closed or without a record. `dc` holds the
    // status font (none: labels not measured yet are measured on a context of the window's own).
    GpsStatusScene Compose(HDC dc) const;
    SIZE LabelExtent(HDC dc, const char* label) const;
    void ComposeSatellites(HDC dc, GpsStatusScene& scene) const;
    static void DrawPiece(HDC dc, const GpsStatusPiece& piece);
    // The rectangles of pieces that differ between what the back buffer shows and `scene`.
    std::vector<RECT> Differences(const GpsStatusScene& scene) const;

    HBITMAP background_ = nullptr;
    HBITMAP backBuffer_ = nullptr;
    HINSTANCE instance_ = nullptr;
    HWND window_ = nullptr;
    int portOpen_ = 0;
    bool hasFix_ = false;
    GpsFix fix_;
    uint8_t state_ = GPS_STATE_CLOSED;
    int width_ = 0, height_ = 0;
    GpsStatusScene drawn_;      // what the back buffer shows
    bool drawnValid_ = false;   // false until the back buffer was drawn whole
    mutable std::map<std::string, SIZE> extents_;  // satellite labels in the status font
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
