/*
 * Defines the program-wide link, its view and the NMEA text, and carries display frames from the
 * reader thread to the interface thread. QueueFrame folds frames into one waiting slot and posts
 * WM_DISPLAY_FRAME at most once. The status page's handler then calls ShowQueuedFrames, which
 * empties the slot and passes the frame to ShowFrame, and that updates only the pages that exist.
 */
#include "receiver/handheld/ReceiverTool.h"

#include "receiver/handheld/AboutView.h"
#include "receiver/handheld/StatusView.h"
#include "receiver/handheld/StpView.h"
#include "receiver/handheld/TestView.h"
#include "receiver/handheld/res/resource.h"

CeLinkView theLinkView;
// theLinkView is defined first, so it is constructed before theLink receives it.
orvexce::CeLink theLink(theLinkView);
orvexce::NmeaViewText theNmeaText;

void CeLinkView::ShowMessage(const std::string& text) { AfxMessageBox(text.c_str()); }

void CeLinkView::QueueFrame(orvexce::DisplayFrame frame) {
    bool post = false;
    {
        std::lock_guard<std::mutex> g(m_lock);
        // One frame waits at most: a stream faster than the screen is shown at the screen's pace, in bounded
        // memory, and one message carries it.
        if (m_frame) orvexce::FoldFrame(*m_frame, std::move(frame));
        else m_frame = std::move(frame);
        // Only the first frame since the last take posts a message; later frames fold in and are
        // shown with it.
        post = !m_posted;
        m_posted = true;
    }
    // If there is no status window or the post fails, the flag is cleared so the next frame tries
    // again, and the frame keeps waiting.
    if (post && !(theStatusView.m_hWnd && ::PostMessage(theStatusView.m_hWnd, WM_DISPLAY_FRAME, 0, 0))) {
        std::lock_guard<std::mutex> g(m_lock);
        m_posted = false;
    }
}

void CeLinkView::QuitProgram() { PostQuitMessage(0); }

void CeLinkView::LinkLost() {
    if (theStatusView.m_hWnd) ::PostMessage(theStatusView.m_hWnd, WM_LINK_LOST, 0, 0);
}

size_t CeLinkView::QueuedFrames() {
    std::lock_guard<std::mutex> g(m_lock);
    return m_frame ? 1 : 0;
}

void CeLinkView::ShowQueuedFrames() {
    std::optional<orvexce::DisplayFrame> frame;
    {
        std::lock_guard<std::mutex> g(m_lock);
        // Swapping empties the slot, and clearing m_posted under the same lock lets the next
        // QueueFrame post anew.
        frame.swap(m_frame);
        m_posted = false;
    }
    // Frames the reader queues meanwhile wait for the next message: the loop serves the user in between.
    if (frame) ShowFrame(*frame);
}

void ShowFrame(const orvexce::DisplayFrame& frame) {
    // Append does nothing unless the NMEA page exists.
    theNmeaText.Append(frame.nmeaLines);
    for (const rx::ProprietaryReply& r : frame.replies) {
        switch (r.kind) {
        case rx::ReplyKind::Firmware:
            if (theAboutView.m_hWnd) {
                // The firmware text comes from the link's stored reply values, not from the reply
                // itself.
                orvexce::ReplyValues v = theLink.Replies();
                theAboutView.SetDlgItemText(IDC_FIRMWARE, (v.firmwareRelease + " " + v.firmwareBuild).c_str());
            }
            break;
        case rx::ReplyKind::FixInterval:
            if (theStpView.m_hWnd) theStpView.ShowFixRate(r.value);
            break;
        case rx::ReplyKind::Correction:
            if (theStpView.m_hWnd) theStpView.ShowCorrection(r.value, theLink.Replies().rtcmBaud);
            break;
        case rx::ReplyKind::NmeaRates:
            if (theStpView.m_hWnd) theStpView.ShowNmeaRates(r);
            break;
        case rx::ReplyKind::Datum:
            if (theStpView.m_hWnd) theStpView.ShowDatum(r.value);
            break;
        case rx::ReplyKind::RtcmPort:
            if (theStpView.m_hWnd && r.rtcmFixedFields) theStpView.ShowRtcmBaud(r.value);
            break;
        case rx::ReplyKind::SbasMode:
            if (theTestView.m_hWnd) theTestView.ShowSbasMode(r.value);
            break;
        case rx::ReplyKind::Tcxo:
            if (theTestView.m_hWnd) theTestView.ShowTcxo(frame.state.FPosition.FixType, r.fraction);
            break;
        case rx::ReplyKind::FlashRemain:
            if (theTestView.m_hWnd) theTestView.ShowFlashRemain(r.text);
            break;
        default:
            // Pages that do not exist change nothing: their values are kept by the link.
            break;
        }
    }
    if (theStatusView.m_hWnd) {
        // UpdateDisplay takes the state by non-const reference and passes it to SortSatsByPrn, so
        // it gets a copy rather than the frame's own state.
        rx::TSentenceState state = frame.state;
        theStatusView.UpdateDisplay(state);
    }
}
