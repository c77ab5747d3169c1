#include "receiver/handheld/ReceiverTool.h"

#include "receiver/handheld/AboutView.h"
#include "receiver/handheld/StatusView.h"
#include "receiver/handheld/StpView.h"
#include "receiver/handheld/TestView.h"
#include "receiver/handheld/res/resource.h"

CeLinkView theLinkView;
orvexce::CeLink theLink(theLinkView);
orvexce::NmeaViewText theNmeaText;

void CeLinkView::ShowMessage(const std::string& text) { AfxMessageBox(text.c_str()); }

void CeLinkView::QueueFrame(orvexce::DisplayFrame frame) {
    {
        std::lock_guard<std::mutex> g(m_lock);
        m_frames.push_back(std::move(frame));
    }
    // One message per frame; the handler shows whatever is queued, so late messages find nothing to do.
    if (theStatusView.m_hWnd) ::PostMessage(theStatusView.m_hWnd, WM_DISPLAY_FRAME, 0, 0);
}

void CeLinkView::QuitProgram() { PostQuitMessage(0); }

size_t CeLinkView::QueuedFrames() {
    std::lock_guard<std::mutex> g(m_lock);
    return m_frames.size();
}

void CeLinkView::ShowQueuedFrames() {
    for (;;) {
        orvexce::DisplayFrame frame;
        {
            std::lock_guard<std::mutex> g(m_lock);
            if (m_frames.empty()) return;
            frame = std::move(m_frames.front());
            m_frames.pop_front();
        }
        ShowFrame(frame);
    }
}

void ShowFrame(const orvexce::DisplayFrame& frame) {
    theNmeaText.Append(frame.nmeaLines);
    for (const rx::ProprietaryReply& r : frame.replies) {
        switch (r.kind) {
        case rx::ReplyKind::Firmware:
            if (theAboutView.m_hWnd) {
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
            if (theTestView.m_hWnd) theTestView.ShowFlashRemain(r.value);
            break;
        default:
            // Pages that do not exist change nothing: their values are kept by the link.
            break;
        }
    }
    if (theStatusView.m_hWnd) {
        rx::TSentenceState state = frame.state;
        theStatusView.UpdateDisplay(state);
    }
}
