// The program-wide objects of OrvexCE: the one link to the receiver and its view, which shows message boxes
// and carries the reader's display frames to the interface thread.
#pragma once
#include <mutex>
#include <optional>

#include "platform/mfc/afxwin.h"
#include "receiver/handheld/CeLink.h"
#include "receiver/handheld/NmeaViewText.h"

// Posted to the status page when the reader left a frame waiting.
constexpr UINT WM_DISPLAY_FRAME = WM_APP + 1;
// Posted to the status page when the reader ended on a lost port.
constexpr UINT WM_LINK_LOST = WM_APP + 2;

class CeLinkView : public orvexce::LinkView {
public:
    void ShowMessage(const std::string& text) override;
    void QueueFrame(orvexce::DisplayFrame frame) override;
    void QuitProgram() override;
    void LinkLost() override;
    // On the interface thread: shows the waiting frame (the reader folds every newer piece into it).
    void ShowQueuedFrames();
    size_t QueuedFrames();

private:
    std::mutex m_lock;
    std::optional<orvexce::DisplayFrame> m_frame;
    bool m_posted = false;   // a WM_DISPLAY_FRAME is on its way for the waiting frame
};

extern CeLinkView theLinkView;
extern orvexce::CeLink theLink;
// The NMEA page's text, filled from the frames while that page exists.
extern orvexce::NmeaViewText theNmeaText;

// Shows one frame: its "$GP" lines in the NMEA text, the replies' effects on the pages that exist, then the
// status page's display.
void ShowFrame(const orvexce::DisplayFrame& frame);
