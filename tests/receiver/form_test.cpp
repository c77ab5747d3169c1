// The receiver tool's form driven the way a user's clicks arrive, with the receiver's end of the line played by the
// test (a pty entered as COM5 in a private port map, or a TCP listener on 127.0.0.1).
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <cstring>
#include <iostream>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

#include "platform/serial/comm.h"
#include "platform/win/dialogs.h"
#include "platform/win/testing.h"
#include "receiver/desktop/MainForm.h"
#include "receiver/nmea/NmeaText.h"
#include "tests/support/PrivatePorts.h"
#include "tests/support/SmallDisk.h"

namespace {

std::string S(const std::string& body) { return rx::FrameCommand(body); }

const std::string kStartupQueries =
    "$PQZR605*3A\r\n$PQZR414*38\r\n$PQZR400*3D\r\n$PQZR602*3D\r\n$PQZR401*3C\r\n$PQZR419*35\r\n$PQZR490*34\r\n"
    "$PQZR430*3E\r\n";

template <typename T>
T* Find(const std::string& name) {
    auto* c = dynamic_cast<T*>(FindComponent(name));
    EXPECT_NE(c, nullptr) << name;
    return c;
}

class FormTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_ports = std::make_unique<zs::test::PrivatePorts>("zs-orvex");
        m_dir = m_ports->Dir();
        m_master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
        ASSERT_GE(m_master, 0);
        grantpt(m_master);
        unlockpt(m_master);
        termios t{};
        tcgetattr(m_master, &t);
        cfmakeraw(&t);
        tcsetattr(m_master, TCSANOW, &t);
        std::ofstream(m_ports->MapFile()) << "COM5 " << ptsname(m_master) << " uart\n";
        form = std::make_unique<TMainForm>();
        form->ShowForm();
    }
    void TearDown() override {
        form.reset();
        if (m_master >= 0) close(m_master);
        m_ports.reset();
    }
    void Send(const std::string& bytes) { ASSERT_EQ(write(m_master, bytes.data(), bytes.size()), ssize_t(bytes.size())); }
    // Sends behind what the line still holds, serving the form while the reader takes it.
    void SendServing(const std::string& bytes) {
        size_t done = 0;
        ASSERT_TRUE(zs::test::WaitUntil([&] {
            ssize_t n = write(m_master, bytes.data() + done, bytes.size() - done);
            if (n > 0) done += static_cast<size_t>(n);
            return done == bytes.size();
        }));
    }
    // What the program wrote to the receiver, once `count` bytes have come.
    std::string Received(size_t count) {
        std::string got;
        zs::test::WaitUntil([&] {
            char buf[512];
            ssize_t n = read(m_master, buf, sizeof buf);
            if (n > 0) got.append(buf, static_cast<size_t>(n));
            return got.size() >= count;
        });
        return got;
    }
    void Open() {
        form->CmbCom->SetText("COM5");
        zs::test::Click(form->BtnOpen->Handle());
        ASSERT_TRUE(form->FComHandle.IsOpen());
    }

    zs::sys::FastClock clock;   // the command pauses pass at once, in the same order
    zs::sys::ScopedClock scoped{&clock};
    zs::win::ScriptedDialogs dialogs;
    std::unique_ptr<zs::test::PrivatePorts> m_ports;
    std::string m_dir;
    int m_master = -1;
    std::unique_ptr<TMainForm> form;
};

TEST_F(FormTest, OpeningSendsTheStartupQueriesOnAn8N1LineAt38400) {
    EXPECT_EQ(form->Caption(), "Orvex");
    EXPECT_EQ(form->ClientWidth(), 302);
    EXPECT_EQ(form->ClientHeight(), 438);
    EXPECT_FALSE(form->BtnHot->Enabled());
    uint64_t start = clock.NowMs();
    Open();
    EXPECT_GE(clock.NowMs() - start, 800u);   // eight queries, each followed by 100 ms
    EXPECT_EQ(Received(kStartupQueries.size()), kStartupQueries);
    DCB dcb{};
    ASSERT_TRUE(GetCommState(form->FComHandle.Handle(), &dcb));
    EXPECT_EQ(dcb.BaudRate, 38400u);
    EXPECT_EQ(dcb.ByteSize, 8);
    EXPECT_EQ(dcb.Parity, NOPARITY);
    EXPECT_EQ(dcb.StopBits, ONESTOPBIT);
    EXPECT_EQ(dcb.Flags & (DCB_FOUTXCTSFLOW | DCB_FOUTXDSRFLOW | DCB_FOUTX | DCB_FINX), 0u);
    EXPECT_TRUE(form->BtnClose->Visible());
    EXPECT_TRUE(form->BtnHot->Enabled());
    EXPECT_FALSE(form->CmbCom->Enabled());
    EXPECT_FALSE(form->BtnConnect->Enabled());
    EXPECT_EQ(form->LabelCurrent->Caption(), "Disable");
    zs::test::Click(form->BtnClose->Handle());
    EXPECT_FALSE(form->FComHandle.IsOpen());
    EXPECT_FALSE(form->BtnClose->Visible());
    EXPECT_FALSE(form->BtnHot->Enabled());
}

TEST_F(FormTest, StreamAndRepliesReachTheForm) {
    Open();
    Received(kStartupQueries.size());
    Send("$GPRMC,080503.000,A,2503.1234,S,12134.5678,E,10.0,45.0,311207,,,A*72\r\n"
         "$GPGGA,080503.000,2503.1234,S,12134.5678,E,1,08,0.9,100.0,M,15.5,M,,0000*47\r\n"
         "$PQZR514,1,1,0,1,1,5,0,0,0,0,0,0,0,0,0,0,0,0,1*21\r\n$PQZR530,220*23\r\n"
         "$PQZR705,R130,B2007,M1,S2*01\r\n" + S("$PQZR590,17") + S("$PQZR556,1,0.0000025") +
         "$GPGSA,A,3,01,,05,,,,,,,,,,2.0,1.25,1.5*06\r\n$GP");
    ASSERT_TRUE(zs::test::WaitUntil([&] { return form->LabelHDOP->Caption() == "1.3"; }));
    EXPECT_EQ(form->Caption(), "Orvex (f/w: R130 B2007)");
    EXPECT_EQ(form->LabelDate->Caption(), "2007/12/31");
    EXPECT_EQ(form->LabelTime->Caption(), "8:5:3.000");
    EXPECT_EQ(form->LabelLat->Caption(), "S   25.05206");
    EXPECT_EQ(form->LabelLon->Caption(), "E 121.57610");
    EXPECT_EQ(form->LabelAlt->Caption(), "115.5");
    EXPECT_EQ(form->LabelSpeed->Caption(), "18.5");
    EXPECT_EQ(form->LabelTrack->Caption(), "45.0");
    EXPECT_EQ(form->LabelHDOP->Caption(), "1.3");   // the GSA came after the GGA
    int want[] = {1, 1, 0, 1, 1, 5, 0, 1};
    TComboBox* boxes[] = {form->CmbGLL, form->CmbRMC, form->CmbVTG, form->CmbGGA,
                          form->CmbGSA, form->CmbGSV, form->CmbZDA, form->CmbMCHN};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(boxes[i]->ItemIndex(), want[i]) << i;
    EXPECT_EQ(form->CmbDatum->Text(), "(220) WGS 1984 \"Global Definition\"");
    EXPECT_EQ(form->LabelVersion->Caption(), "R130   B2007");
    EXPECT_EQ(form->StatusBar2->PanelText(1), "M1 / S2");
    EXPECT_EQ(form->GroupBox15->Caption(), "Write setting into flash (remain  17  times to modify)");
    EXPECT_EQ(form->LabelTCXO->Caption(), "2.5  (ppm)");
    std::vector<std::string> memo = form->MemoNMEA->Lines();
    ASSERT_GE(memo.size(), 2u);
    EXPECT_EQ(memo[0].substr(0, 7), "$GPRMC,");
    EXPECT_EQ(memo[1].substr(0, 7), "$GPGGA,");
}

TEST_F(FormTest, TextsOfTheLinkGroupAndTheLog) {
    // No link: the log asks for one.
    zs::test::Click(form->BtnLog->Handle());
    form->BtnLog->Click();
    // Buttons of commands are disabled without a link; a handler called from code still runs.
    auto requests = dialogs.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].text, "Please Open Com port First");
    // A port that does not exist.
    form->CmbCom->SetText("COM77");
    zs::test::Click(form->BtnOpen->Handle());
    requests = dialogs.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].text, "Can't Open ComPort!!");
    // A rate that is no number opens nothing.
    form->CmbCom->SetText("COM5");
    form->CmbBaud->SetText("abc");
    zs::test::Click(form->BtnOpen->Handle());
    requests = dialogs.Requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[2].text, "'abc' is not a valid integer value");
    EXPECT_FALSE(form->FComHandle.IsOpen());
    // The datum list as the user sees it.
    EXPECT_EQ(form->CmbDatum->Count(), 223);
    EXPECT_EQ(form->CmbDatum->Item(3), "(3) User \"Setting\tUser Setting\"");
    EXPECT_EQ(form->CmbDatum->Item(83), "(83) Hongkong 1963 Hongkong");
    EXPECT_EQ(zs::test::AccessibleName(form->BtnOpen->Handle()), "Open");
}

TEST_F(FormTest, TheLogHoldsExactlyTheBytesSent) {
    Open();
    Received(kStartupQueries.size());
    std::string path = m_dir + "/first.nma";
    dialogs.AnswerPath(path);
    form->HandleKey('S', true, true, false);
    form->PageControl1->SetActivePage(form->TabSheet2);
    zs::test::Click(form->BtnLog->Handle());
    auto requests = dialogs.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].text, "Orvex.nma");
    EXPECT_EQ(requests[0].filter, "NMEA Files|*.nma|Text Files|*.txt|All Files|*.*");
    EXPECT_TRUE(form->BtnLogging->Visible());
    // Zero bytes end a piece's text for the parsers, so the reply comes first; the log keeps every byte.
    std::string bytes = S("$PQZR530,84") + "$GPGGA,1,2" + std::string("\0\0", 2) + ",3*00\r\n\xff\x01garbage$GP";
    Send(bytes);
    ASSERT_TRUE(zs::test::WaitUntil([&] { return form->CmbDatum->ItemIndex() == 84; }));
    ASSERT_TRUE(zs::test::WaitUntil([&] {
        std::error_code ec;
        return std::filesystem::file_size(path, ec) == bytes.size();
    }));
    zs::test::Click(form->BtnLogging->Handle());
    EXPECT_FALSE(form->BtnLogging->Visible());
    std::ifstream in(path, std::ios::binary);
    std::string logged((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(logged, bytes);
    // A log that cannot be created says so and logs nothing.
    dialogs.AnswerPath(m_dir + "/no such folder/second.nma");
    zs::test::Click(form->BtnLog->Handle());
    requests = dialogs.Requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[2].text, TMainForm::kTextLogNotCreated);
    EXPECT_FALSE(form->BtnLogging->Visible());
    EXPECT_FALSE(form->FLogFile.IsOpen());
}

TEST_F(FormTest, AHangUpClosesTheLinkWithAMessage) {
    Open();
    Received(kStartupQueries.size());
    close(m_master);
    m_master = -1;
    ASSERT_TRUE(zs::test::WaitUntil([&] { return !form->FComHandle.IsOpen(); }));
    EXPECT_FALSE(form->FThread);
    EXPECT_FALSE(form->BtnClose->Visible());
    EXPECT_TRUE(form->CmbCom->Enabled());
    auto requests = dialogs.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].text, TMainForm::kTextLinkLost);
}

TEST_F(FormTest, HiddenKeys) {
    auto key = [&](char k) { return form->HandleKey(k, true, true, false); };
    EXPECT_EQ(form->PageControl1->VisibleTabs(), (std::vector<std::string>{"Status", "About"}));
    EXPECT_TRUE(key('S'));
    EXPECT_EQ(form->PageControl1->VisibleTabs(),
              (std::vector<std::string>{"Status", "Setup", "Channel", "Test", "About"}));
    EXPECT_TRUE(key('S'));
    EXPECT_EQ(form->PageControl1->VisibleTabs(), (std::vector<std::string>{"Status", "About"}));
    EXPECT_FALSE(form->BtnFactory->Visible());
    key('F');
    EXPECT_TRUE(form->BtnFactory->Visible());
    key('W');
    EXPECT_TRUE(form->GrpSocket->Visible());
    EXPECT_FALSE(form->GrpComport->Visible());
    key('T');
    EXPECT_TRUE(form->GroupBox6->Visible());
    key('V');
    EXPECT_EQ(form->ClientHeight(), 438 + 19);
    key('V');
    EXPECT_EQ(form->ClientHeight(), 438);
    EXPECT_FALSE(form->HandleKey('S', true, false, false));
}

class Listener {
public:
    Listener() {
        m_fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        listen(m_fd, 4);
        socklen_t len = sizeof a;
        getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &len);
        port = ntohs(a.sin_port);
    }
    ~Listener() {
        if (peer >= 0) close(peer);
        close(m_fd);
    }
    void Accept() {
        peer = accept(m_fd, nullptr, nullptr);
        fcntl(peer, F_SETFL, O_NONBLOCK);
    }
    int port = 0;
    int peer = -1;

private:
    int m_fd;
};

TEST_F(FormTest, TcpLinkSendsTheSameQueriesAndClosesWhenThePeerDoes) {
    Listener server;
    form->HandleKey('W', true, true, false);
    form->EditSocket->SetText(std::to_string(server.port));
    zs::test::Click(form->BtnConnect->Handle());
    ASSERT_TRUE(form->ClientSocket1.IsOpen());
    server.Accept();
    std::string got;
    ASSERT_TRUE(zs::test::WaitUntil([&] {
        char buf[512];
        ssize_t n = recv(server.peer, buf, sizeof buf, 0);
        if (n > 0) got.append(buf, static_cast<size_t>(n));
        return got.size() >= kStartupQueries.size();
    }));
    EXPECT_EQ(got, kStartupQueries);
    EXPECT_TRUE(form->BtnDisconnect->Visible());
    EXPECT_FALSE(form->BtnOpen->Enabled());
    std::string reply = S("$PQZR530,84") + "$GP";
    send(server.peer, reply.data(), reply.size(), MSG_NOSIGNAL);
    ASSERT_TRUE(zs::test::WaitUntil([&] { return form->CmbDatum->ItemIndex() == 84; }));
    close(server.peer);
    server.peer = -1;
    ASSERT_TRUE(zs::test::WaitUntil([&] { return !form->ClientSocket1.IsOpen(); }));
    EXPECT_FALSE(form->BtnDisconnect->Visible());
    EXPECT_TRUE(form->BtnOpen->Enabled());
    auto requests = dialogs.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].text, TMainForm::kTextLinkLost);
}

// Over the TCP link the baud rate is the far end's business: "Set" sends nothing and nothing reopens.
TEST_F(FormTest, BaudSetOverTcpSendsNothing) {
    Listener server;
    form->HandleKey('W', true, true, false);
    form->EditSocket->SetText(std::to_string(server.port));
    zs::test::Click(form->BtnConnect->Handle());
    ASSERT_TRUE(form->ClientSocket1.IsOpen());
    server.Accept();
    auto receive = [&](size_t count) {
        std::string got;
        zs::test::WaitUntil([&] {
            char buf[512];
            ssize_t n = recv(server.peer, buf, sizeof buf, 0);
            if (n > 0) got.append(buf, static_cast<size_t>(n));
            return got.size() >= count;
        });
        return got;
    };
    EXPECT_EQ(receive(kStartupQueries.size()), kStartupQueries);
    form->ShowTabExecute(nullptr);   // Ctrl+Alt+S
    form->PageControl1->SetActivePage(form->TabSheet2);
    zs::test::ChooseItem(form->CmbSetBaud->Handle(), 6);
    uint64_t before = clock.NowMs();
    zs::test::Click(form->BtnSetBaud->Handle());
    EXPECT_GE(clock.NowMs() - before, 100u);   // only the pause
    EXPECT_EQ(form->FReopenPending, 0);
    for (int i = 0; i < 5; ++i) form->Timer1Timer(nullptr);
    EXPECT_TRUE(form->ClientSocket1.IsOpen());
    // The next bytes on the link are those of the next command.
    zs::test::Click(form->BtnQueryFixRate->Handle());
    EXPECT_EQ(receive(13), "$PQZR400*3D\r\n");
    EXPECT_TRUE(dialogs.Requests().empty());
}

// The box says only that the port did not open; the standard error stream says why, as the utility does.
TEST_F(FormTest, APortThatWillNotOpenSaysWhyOnStandardError) {
    HANDLE holder = CreateFile("\\\\.\\COM5", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    struct Case {
        const char* port;
        std::string why;
    } cases[] = {
        {"COM77", "Cannot open COM77: no device has this name (see the port map " + m_ports->MapFile() + ")"},
        {"COM5", std::string("Cannot open COM5 (") + ptsname(m_master) + "): the port is in use by another program"},
    };
    size_t boxes = 0;
    for (const Case& c : cases) {
        form->CmbCom->SetText(c.port);
        ::testing::internal::CaptureStderr();
        zs::test::Click(form->BtnOpen->Handle());
        std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find(c.why), std::string::npos) << err;
        auto requests = dialogs.Requests();
        ASSERT_EQ(requests.size(), ++boxes);
        EXPECT_EQ(requests.back().text, "Can't Open ComPort!!");
        EXPECT_FALSE(form->FComHandle.IsOpen());
    }
    CloseHandle(holder);
}

// The box gives the socket error code; the standard error stream says why in words, as for a serial port.
TEST_F(FormTest, AConnectionThatFailsShowsItsCodeAndSaysWhyOnStandardError) {
    int port;
    {
        Listener closed;
        port = closed.port;
    }
    struct Case {
        std::string host, port, box;
        std::vector<std::string> why;   // any one of them (a name server that does not answer is no answer either)
    } cases[] = {
        {"127.0.0.1", std::to_string(port), "Connection Error :10061",
         {"Cannot connect to 127.0.0.1 port " + std::to_string(port) +
          ": the connection was refused (nothing listens on that port)"}},
        {"receiver.invalid", "7005", "Connection Error :10065",
         {"Cannot connect to receiver.invalid port 7005: no such host (the name is not known)",
          "Cannot connect to receiver.invalid port 7005: no such host found (no name server answered)"}},
        {"127.0.0.1", "0", "Connection Error :10049", {"Cannot connect to 127.0.0.1 port 0: no such port (ports are 1 to 65535)"}},
    };
    form->HandleKey('W', true, true, false);
    size_t boxes = 0;
    for (const Case& c : cases) {
        form->EditIP->SetText(c.host);
        form->EditSocket->SetText(c.port);
        ::testing::internal::CaptureStderr();
        zs::test::Click(form->BtnConnect->Handle());
        std::string err = ::testing::internal::GetCapturedStderr();
        bool said = false;
        for (const std::string& why : c.why) said = said || err.find(why + "\n") != std::string::npos;
        EXPECT_TRUE(said) << err;
        auto requests = dialogs.Requests();
        ASSERT_EQ(requests.size(), ++boxes);
        EXPECT_EQ(requests.back().text, c.box);
        EXPECT_FALSE(form->ClientSocket1.IsOpen());
        EXPECT_TRUE(form->BtnConnect->Visible());
    }
}

// A disk that fills while the log is written: a small filesystem of its own (where the test may mount one), or a
// limit on the size of the files this process writes. Either way the system takes part of a write and refuses the rest.
class FillingDisk {
public:
    enum Kind { kSmallFilesystem, kFileSizeLimit };
    static constexpr uintmax_t kRoom = 20 * 1024;   // what the log may still take
    FillingDisk(Kind kind, const std::string& dir) : m_kind(kind), m_dir(dir + "/disk") {
        std::filesystem::create_directories(m_dir);
        if (kind == kSmallFilesystem) {
            // 64 KiB of which a file of another program takes all but the log's room.
            m_small.emplace(m_dir);
            m_ready = m_small->Ready();
            if (m_ready) m_small->FillAllBut(kRoom, "other.bin");
        } else {
            m_ready = true;
            m_oldSignal = std::signal(SIGXFSZ, SIG_IGN);
            getrlimit(RLIMIT_FSIZE, &m_oldLimit);
            rlimit limit = m_oldLimit;
            limit.rlim_cur = kRoom;
            setrlimit(RLIMIT_FSIZE, &limit);
        }
    }
    ~FillingDisk() { Free(); }
    bool Ready() const { return m_ready; }
    std::string Dir() const { return m_dir; }
    // Space again: the other file removed, or the limit lifted.
    void Free() {
        if (m_kind == kSmallFilesystem) {
            if (m_ready) m_small->Free("other.bin");
        } else if (!m_freed) {
            setrlimit(RLIMIT_FSIZE, &m_oldLimit);
            std::signal(SIGXFSZ, m_oldSignal);
        }
        m_freed = true;
    }

private:
    Kind m_kind;
    std::string m_dir;
    std::optional<zs::test::SmallDisk> m_small;
    bool m_ready = false;
    bool m_freed = false;
    rlimit m_oldLimit{};
    void (*m_oldSignal)(int) = SIG_DFL;
};

std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The log on a disk that fills at ten fixes a second: the log closes, "Logging ..." hides, the message says why, the
// file holds every byte written before the failure; the screen and the link go on; once there is space again a log
// chosen anew grows again (the file is appended to, so the Save dialog asks nothing about replacing it).
TEST_F(FormTest, ALogOnADiskThatFillsStopsAndSaysWhy) {
    struct Case {
        FillingDisk::Kind kind;
        const char* reason;
    } cases[] = {
        {FillingDisk::kSmallFilesystem, "the disk is full."},
        {FillingDisk::kFileSizeLimit, "the file has reached the largest size allowed."},
    };
    Open();
    Received(kStartupQueries.size());
    form->HandleKey('S', true, true, false);
    // One second of a receiver at 10 Hz.
    std::string second;
    for (int i = 0; i < 10; ++i) {
        std::string t = "0805" + std::to_string(10 + i) + ".000";
        second += S("$GPGGA," + t + ",2503.1234,S,12134.5678,E,1,08,0.9,100.0,M,15.5,M,,0000") +
                  S("$GPRMC," + t + ",A,2503.1234,S,12134.5678,E,10.0,45.0,311207,,,A") +
                  S("$GPGSA,A,3,01,02,03,04,05,06,07,08,,,,,2.0,0.9,1.5") +
                  S("$GPGSV,2,1,08,01,40,083,46,02,17,308,41,03,07,344,39,04,22,228,45") +
                  S("$GPGSV,2,2,08,05,40,083,46,06,17,308,41,07,07,344,39,08,22,228,45");
    }
    size_t boxes = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        FillingDisk disk(c.kind, m_dir + "/" + std::to_string(c.kind));
        if (!disk.Ready()) {
            std::cout << "[ SKIPPED  ] no filesystem of its own may be mounted here\n";
            continue;
        }
        std::string path = disk.Dir() + "/Orvex.nma";
        dialogs.AnswerPath(path);
        form->PageControl1->SetActivePage(form->TabSheet2);
        zs::test::Click(form->BtnLog->Handle());
        auto requests = dialogs.Requests();
        ASSERT_EQ(requests.size(), ++boxes);
        EXPECT_FALSE(requests.back().overwritePrompt);
        ASSERT_TRUE(form->BtnLogging->Visible());
        // The receiver goes on until the program has said the log stopped (and ends the sentence it was sending).
        std::string sent;
        size_t at = 0;
        auto done = [&] { return dialogs.Requests().size() > boxes && !sent.empty() && sent.back() == '\n'; };
        ASSERT_TRUE(zs::test::WaitUntil([&] {
            if (!done() && (sent.size() < 4 * FillingDisk::kRoom || sent.back() != '\n')) {
                if (at == second.size()) at = 0;
                ssize_t n = write(m_master, second.data() + at, std::min<size_t>(second.size() - at, 512));
                if (n > 0) {
                    sent.append(second, at, static_cast<size_t>(n));
                    at += static_cast<size_t>(n);
                }
            }
            return done();
        }));
        requests = dialogs.Requests();
        ++boxes;
        EXPECT_EQ(requests.back().text, std::string(TMainForm::kTextLogWriteFailed) + " " + c.reason);
        EXPECT_FALSE(form->BtnLogging->Visible());
        EXPECT_FALSE(form->FLogFile.IsOpen());
        // Every byte the disk took is the stream's, in order, up to the failure.
        std::string logged = FileBytes(path);
        EXPECT_EQ(logged.size(), FillingDisk::kRoom);
        EXPECT_EQ(logged, sent.substr(0, logged.size()));
        // The link and the screen go on.
        EXPECT_TRUE(form->FComHandle.IsOpen());
        SendServing(S("$PQZR530," + std::to_string(80 + c.kind)) + "$GP");
        ASSERT_TRUE(zs::test::WaitUntil([&] { return form->CmbDatum->ItemIndex() == 80 + c.kind; }));
        EXPECT_EQ(FileBytes(path), logged);
        // With space again the same file, chosen anew, grows by what comes.
        disk.Free();
        dialogs.AnswerPath(path);
        zs::test::Click(form->BtnLog->Handle());
        ASSERT_EQ(dialogs.Requests().size(), ++boxes);
        ASSERT_TRUE(form->BtnLogging->Visible());
        std::string more = S("$PQZR530,84") + "$GP";
        SendServing(more);
        ASSERT_TRUE(zs::test::WaitUntil([&] { return FileBytes(path).size() == logged.size() + more.size(); }));
        EXPECT_EQ(FileBytes(path), logged + more);
        zs::test::Click(form->BtnLogging->Handle());
        EXPECT_FALSE(form->FLogFile.IsOpen());
        EXPECT_EQ(dialogs.Requests().size(), boxes);
    }
}

// Waits, without serving the interface, until the file holds `size` bytes: the reader has read and logged them, and
// what it wants to show waits for the interface (busy in a handler, as when the user's click arrives).
bool FileReaches(const std::string& path, uintmax_t size) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    std::error_code ec;
    while (std::filesystem::file_size(path, ec) < size || ec) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// A reply read just before the reader stops (a restart, Confirm, the DGPS set, the wake-up, Close) reaches its control,
// and a line its memo: those of the last burst, and a reply that came last (held back for the next sentence start).
TEST_F(FormTest, RepliesReadJustBeforeTheReaderStopsReachTheirControls) {
    const std::string zda = S("$GPZDA,080503.00,31,12,2007,,");
    const std::string burst = zda + S("$PQZR500,200") + S("$PQZR590,17") + S("$PQZR530,84");
    ASSERT_LE(burst.size(), orvex::kReadPiece);   // one read
    struct Case {
        const char* stop;
        TButton* button;
        TTabSheet* page;
    } cases[] = {
        {"Hot Start", form->BtnHot, form->TabSheet1},    {"Confirm", form->BtnConfirm, form->TabSheet2},
        {"DGPS Set", form->BtnDGPSSet, form->TabSheet2}, {"Wake Up", form->BtnWakeUp, form->TabSheet4},
        {"Close", form->BtnClose, form->TabSheet1},
    };
    form->HandleKey('S', true, true, false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stop);
        if (!form->FComHandle.IsOpen()) Open();
        // The receiver's end sees the queries; the log tells when the reader has read the burst.
        std::string path = m_dir + "/" + c.stop + ".nma";
        dialogs.AnswerPath(path);
        form->PageControl1->SetActivePage(form->TabSheet2);
        zs::test::Click(form->BtnLog->Handle());
        ASSERT_TRUE(form->FLogFile.IsOpen());
        form->CmbDatum->SetItemIndex(0);
        form->CmbFixRate->SetItemIndex(0);
        form->GroupBox15->SetCaption(rx::FlashRemainCaption(0));
        form->MemoNMEA->Clear();
        Send(burst);
        ASSERT_TRUE(FileReaches(path, burst.size()));
        form->PageControl1->SetActivePage(c.page);
        zs::test::Click(c.button->Handle());
        EXPECT_EQ(form->CmbDatum->ItemIndex(), 84);
        EXPECT_EQ(form->CmbFixRate->ItemIndex(), 4);
        EXPECT_EQ(form->LabelHz->Caption(), "5");
        EXPECT_EQ(form->GroupBox15->Caption(), "Write setting into flash (remain  17  times to modify)");
        EXPECT_EQ(form->MemoNMEA->Lines(), std::vector<std::string>{zda.substr(0, zda.size() - 2)});
        form->PageControl1->SetActivePage(form->TabSheet2);
        zs::test::Click(form->BtnLogging->Handle());
        EXPECT_FALSE(form->FLogFile.IsOpen());
    }
    EXPECT_FALSE(form->FComHandle.IsOpen());
}

}  // namespace

namespace {

TMainForm* g_keyForm = nullptr;
void CALLBACK_PressHiddenKeys(HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    HWND target = g_keyForm->EditIP->Handle();
    zs::test::PressKey(target, 'S', zs::test::kCtrl | zs::test::kAlt);
    zs::test::PressKey(target, 'S', zs::test::kCtrl);   // not a shortcut
    zs::test::PressKey(target, 'W', zs::test::kCtrl | zs::test::kAlt);
    PostQuitMessage(0);
}

// The hidden actions as the user reaches them: keys pressed in any control, through the program's message loop.
TEST_F(FormTest, HiddenKeysThroughTheMessageLoop) {
    g_keyForm = form.get();
    SetTimer(nullptr, 0, 1, CALLBACK_PressHiddenKeys);
    Application->Run(form.get());
    EXPECT_EQ(form->PageControl1->VisibleTabs(),
              (std::vector<std::string>{"Status", "Setup", "Channel", "Test", "About"}));
    EXPECT_TRUE(form->GrpSocket->Visible());
}

}  // namespace

// A sentence start that lets the sentence before it through, and whose own rest is no sentence of the receiver.
const std::string kTail = "$GPZZZ\r\n";

TEST(SkyPlotGeometry, ZenithHorizonNorthAndEast) {
    struct Case { int elevation, azimuth, x, y; } cases[] = {{90, 0, 90, 90}, {0, 90, 161, 89}, {0, 0, 90, 18}};
    for (const Case& c : cases) {
        rx::TSatInfo sat{7, 0, c.elevation, c.azimuth, 0};
        TSkyMark m = SkyPlotMark(sat);
        EXPECT_EQ(m.x, c.x) << c.elevation << "/" << c.azimuth;
        EXPECT_EQ(m.y, c.y) << c.elevation << "/" << c.azimuth;
        EXPECT_EQ(m.colour, RGB(166, 202, 240));   // no signal: light blue
    }
}

// Values no receiver sends still land near the plot, and in range the marks are where they always were.
TEST(SkyPlotGeometry, OutOfRangeAnglesStayNearThePlot) {
    struct Case { int32_t elevation, azimuth; } cases[] = {
        {INT32_MIN, 45}, {INT32_MAX, 45}, {-90, 0}, {45, INT32_MIN}, {45, INT32_MAX}, {INT32_MIN, INT32_MIN}};
    for (const Case& c : cases) {
        rx::TSatInfo sat{5, 40, c.elevation, c.azimuth, 0};
        TSkyMark m = SkyPlotMark(sat);
        EXPECT_GE(m.x, 90 - 145) << c.elevation << "/" << c.azimuth;
        EXPECT_LE(m.x, 90 + 145) << c.elevation << "/" << c.azimuth;
        EXPECT_GE(m.y, 90 - 145) << c.elevation << "/" << c.azimuth;
        EXPECT_LE(m.y, 90 + 145) << c.elevation << "/" << c.azimuth;
    }
    rx::TSatInfo above{5, 40, INT32_MAX, 0, 0};
    EXPECT_EQ(SkyPlotMark(above).x, 90);   // beyond the zenith: at the zenith
    EXPECT_EQ(SkyPlotMark(above).y, 90);
}

// The first status bar shows the start's kind and the time to the first fix whole, side by side within the form.
TEST_F(FormTest, StatusPanelsShowTheirLongestTextsWhole) {
    HWND bar = form->StatusBar1->Handle();
    RECT whole{};
    GetClientRect(bar, &whole);
    struct Case { int panel; const char* text; } cases[] = {
        {0, "Hot Start"}, {0, "Warm Start"}, {0, "Cold Start"}, {0, "Factory Reset"}, {0, "Problem   IC"},
        {1, "TimeOut 1000 sec(s)"}, {1, "999.9 sec(s)"}, {1, "35.2 sec(s)"}, {1, "Please   Contact   QZR"}};
    for (const Case& c : cases) {
        form->StatusBar1->SetPanelText(c.panel, c.text);
        EXPECT_EQ(form->StatusBar1->PanelText(c.panel), c.text);
        RECT r{};
        ASSERT_TRUE(SendMessage(bar, SB_GETRECT, static_cast<WPARAM>(c.panel), reinterpret_cast<LPARAM>(&r)));
        HDC dc = GetDC(bar);
        SIZE size{};
        GetTextExtentPoint32(dc, c.text, static_cast<int>(strlen(c.text)), &size);
        ReleaseDC(bar, dc);
        // The panel's frame and its margins take 7 pixels of its width.
        EXPECT_LE(size.cx, r.right - r.left - 7) << c.text;
        EXPECT_LE(r.right, whole.right) << c.text;
        EXPECT_GE(r.left, whole.left) << c.text;
    }
    EXPECT_LE(whole.right, form->ClientWidth());
}

// Every window of the form with a text, the pages' included (hidden ones too).
void CollectTexts(HWND parent, std::vector<HWND>* out) {
    for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        if (!zs::test::Text(c).empty()) out->push_back(c);
        CollectTexts(c, out);
    }
}

// What does not fit, by class and text; empty when every text shows whole.
std::vector<std::string> TextsCut(TMainForm& form) {
    std::vector<HWND> windows;
    CollectTexts(form.Handle(), &windows);
    std::vector<std::string> cut;
    for (HWND w : windows) {
        std::string text = zs::test::Text(w);
        zs::test::TextFit fit = zs::test::MeasureTextFit(w, text);
        if (fit.measured && !fit.Fits())
            cut.push_back(text + " (needs " + std::to_string(fit.needWidth) + "x" + std::to_string(fit.needHeight) +
                          ", has " + std::to_string(fit.haveWidth) + "x" + std::to_string(fit.haveHeight) + ")");
    }
    // The rate boxes show every rate they offer, the baud boxes every rate.
    for (TComboBox* c : {form.CmbGLL, form.CmbRMC, form.CmbVTG, form.CmbGSA, form.CmbGSV, form.CmbGGA, form.CmbZDA,
                         form.CmbMCHN, form.CmbBaud, form.CmbSetBaud, form.CmbRTCMBaud, form.CmbFixRate, form.CmbCom})
        for (int i = 0; i < c->Count(); ++i)
            if (zs::test::TextFit f = zs::test::MeasureTextFit(c->Handle(), c->Item(i)); !f.Fits())
                cut.push_back(c->Name + ": " + c->Item(i) + " (needs " + std::to_string(f.needWidth) + ", has " +
                              std::to_string(f.haveWidth) + ")");
    return cut;
}

// The texts the program puts into its controls, at their longest.
void ShowLongestTexts(TMainForm& form) {
    form.LabelDate->SetCaption("2007/12/31");
    form.LabelTime->SetCaption("23:59:59.999");
    form.LabelLat->SetCaption("S   89.99999");
    form.LabelLon->SetCaption("W 179.99999");
    form.LabelAlt->SetCaption("-1234.5");
    form.LabelFix->SetCaption("3D DGPS");
    form.LabelSpeed->SetCaption("1234.5");
    form.LabelTrack->SetCaption("359.9");
    form.LabelPDOP->SetCaption("99.9");
    form.LabelCurrent->SetCaption("Disable");
    form.LabelVersion->SetCaption("R130   B2007");
    form.LabelTCXO->SetCaption("No Fix(Unknown)");
    form.GroupBox15->SetCaption(rx::FlashRemainCaption(4294967295u));
}

TEST_F(FormTest, EveryTextShowsWholeInItsControl) {
    ShowLongestTexts(*form);
    EXPECT_EQ(TextsCut(*form), std::vector<std::string>{});
}

// Under a Chinese interface the form keeps its own Western face and size: its fixed layout holds every text.
TEST_F(FormTest, EveryTextShowsWholeUnderAChineseInterface) {
    form.reset();
    LCID before = GetThreadLocale();
    SetThreadLocale(MAKELCID(MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_TRADITIONAL), SORT_DEFAULT));
    form = std::make_unique<TMainForm>();
    form->ShowForm();
    ShowLongestTexts(*form);
    std::vector<std::string> cut = TextsCut(*form);
    std::string face = zs::test::FaceOfText(form->CmbMCHN->Handle(), "MCHN");
    int pixels = zs::test::FontPixelSize(form->MemoNMEA->Handle());
    SetThreadLocale(before);
    EXPECT_EQ(cut, std::vector<std::string>{});
    EXPECT_EQ(face, "DejaVu Sans");
    EXPECT_EQ(pixels, 11);
}

// A drop-down of the baud rates lists all seven before it would scroll, on the Setup page as on the Status page.
TEST_F(FormTest, BaudDropDownsListTheirRates) {
    form->ShowTabExecute(nullptr);
    for (TComboBox* c : {form->CmbSetBaud, form->CmbRTCMBaud, form->CmbBaud}) {
        form->PageControl1->SetActivePage(c == form->CmbBaud ? form->TabSheet1 : form->TabSheet2);
        zs::test::ProcessEvents();
        SendMessage(c->Handle(), CB_SHOWDROPDOWN, TRUE, 0);
        zs::test::ProcessEvents();
        RECT list{};
        ASSERT_TRUE(SendMessage(c->Handle(), CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&list)));
        SendMessage(c->Handle(), CB_SHOWDROPDOWN, FALSE, 0);
        EXPECT_GE(list.bottom - list.top, 7 * zs::test::TextLineHeight(c->Handle(), "115200")) << c->Name;
    }
    // The datum names drop as wide as the longest of them.
    HDC dc = GetDC(form->CmbDatum->Handle());
    LONG widest = 0;
    for (int i = 0; i < form->CmbDatum->Count(); ++i) {
        std::string item = form->CmbDatum->Item(i);
        SIZE size{};
        GetTextExtentPoint32(dc, item.c_str(), static_cast<int>(item.size()), &size);
        widest = std::max(widest, size.cx);
    }
    ReleaseDC(form->CmbDatum->Handle(), dc);
    EXPECT_GE(SendMessage(form->CmbDatum->Handle(), CB_GETDROPPEDWIDTH, 0, 0), widest);
}

// A caption of the flash group with a long count wraps onto two lines above the group's contents.
TEST_F(FormTest, TheFlashGroupsCaptionShowsWholeWithAnyCount) {
    for (uint32_t count : {0u, 10u, 255u, 4294967295u}) {
        std::string caption = rx::FlashRemainCaption(count);
        form->GroupBox15->SetCaption(caption);
        EXPECT_EQ(form->GroupBox15->Caption(), caption);
        HWND wrapped = zs::test::FindControlByName("GroupBox15Caption", form->GroupBox15->Handle());
        if (!wrapped || !IsWindowVisible(wrapped)) continue;   // one line: the frame's own caption
        EXPECT_EQ(zs::test::Text(wrapped), caption);
        EXPECT_TRUE(zs::test::MeasureTextFit(wrapped, caption).Fits()) << caption;
        RECT r{};
        GetWindowRect(wrapped, &r);
        MapWindowPoints(nullptr, form->GroupBox15->Handle(), reinterpret_cast<POINT*>(&r), 2);
        EXPECT_GE(r.left, 0);
        EXPECT_LE(r.right, form->GroupBox15->Width());
        HWND note = zs::test::FindControlByName("LabelFlashNote", form->GroupBox15->Handle());
        ASSERT_NE(note, nullptr);
        RECT n{};
        GetWindowRect(note, &n);
        MapWindowPoints(nullptr, form->GroupBox15->Handle(), reinterpret_cast<POINT*>(&n), 2);
        EXPECT_LE(r.bottom, n.top + 2) << caption;   // the note's glyphs start below its top
    }
    EXPECT_LE(form->GroupBox15->Top() + form->GroupBox15->Height(), form->TabSheet4->Height());
}

// The lowest row of dark pixels in [left, right) of a grabbed window: where the glyphs of a line without
// descenders stand.
int Baseline(const zs::test::Pixels& p, int left, int right, int top, int bottom) {
    int lowest = -1;
    for (int y = top; y < bottom && y < p.height; ++y)
        for (int x = left; x < right && x < p.width; ++x) {
            COLORREF c = p.At(x, y);
            if (GetRValue(c) < 100 && GetGValue(c) < 100 && GetBValue(c) < 100) lowest = y;
        }
    return lowest;
}

// "Status：" and its value stand on one line.
TEST_F(FormTest, TheCurrentTestsStatusStandsOnItsCaptionsLine) {
    form->ShowTabExecute(nullptr);
    form->PageControl1->SetActivePage(form->TabSheet4);
    form->LabelCurrent->SetCaption("Disable");
    zs::test::ProcessEvents();
    HWND caption = zs::test::FindControlByName("LabelCurrentCaption");
    ASSERT_NE(caption, nullptr);
    zs::test::Pixels group = zs::test::Grab(GetParent(caption));
    // The two labels' rows, above the check box below them.
    int top = form->LabelCurrent->Top() - 6, bottom = form->ChkBoxPower->Top();
    int captionLine = Baseline(group, form->LabelCurrent->Left() - 54, form->LabelCurrent->Left() - 2, top, bottom);
    int valueLine = Baseline(group, form->LabelCurrent->Left(), form->LabelCurrent->Left() + 60, top, bottom);
    ASSERT_GT(captionLine, 0);
    EXPECT_NEAR(valueLine, captionLine, 1);
}

TEST_F(FormTest, ChannelGridAndSkyPlotFollowTheStream) {
    Open();
    Received(kStartupQueries.size());
    Send("$PQZRCHN,14422,03000*4E\r\n" + kTail);
    ASSERT_TRUE(zs::test::WaitUntil([&] { return form->StringGrid1->Cell(1, 1) == "14"; }));
    EXPECT_TRUE(form->StringGrid1->Enabled());
    const char* row1[] = {"1", "14", "42", "Tracking"};
    const char* row2[] = {"2", "3", "0", "Idle"};
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(form->StringGrid1->Cell(c, 1), row1[c]);
        EXPECT_EQ(form->StringGrid1->Cell(c, 2), row2[c]);
    }
    Send("$GPGSV,1,1,01,14,00,090,30*47\r\n" + kTail);
    ASSERT_TRUE(zs::test::WaitUntil([&] { return !form->SkyMarks.empty(); }));
    ASSERT_EQ(form->SkyMarks.size(), 1u);
    EXPECT_EQ(form->SkyMarks[0].prn, 14);
    EXPECT_EQ(form->SkyMarks[0].x, 161);
    EXPECT_EQ(form->SkyMarks[0].y, 89);
    EXPECT_EQ(form->SkyMarks[0].colour, RGB(0, 0, 255));
}

TEST_F(FormTest, AcknowledgementsShowTheirMessages) {
    Open();
    Received(kStartupQueries.size());
    struct Case {
        int command, result;
        TRadioButton* radio;
        const char* text;
    } cases[] = {
        {220, 3, nullptr, "Fix Update Rate Change!!"},
        {330, 3, nullptr, "Datum Change!!"},
        {301, 3, form->RadioRTCMEnable, "RTCM Enable!!"},
        {301, 3, form->RadioWAASEnable, "WAAS Enable!!"},
        {301, 3, form->RadioBothDisable, "Disable All DGPS Correction!!"},
        {314, 3, nullptr, "NMEA Setting OK!!"},
        {319, 3, form->RadioIntegrity, "WAAS Integrity Mode Enable!!"},
        {319, 3, form->RadioTest, "WAAS Test Mode Enable!!"},
        {390, 3, nullptr, "Write Settings into Flash OK!!"},
        {314, 2, nullptr, "NMEA Setting Fail!!"},
        {390, 2, nullptr, "Write Settings into Flash Fail!!"},
        {220, 2, nullptr, "Change Fix Update Rate Fail!!"},
        {251, 2, nullptr, "Change Baudrate Fail!!"},
        {400, 2, nullptr, "Unknown Cmd!!"},
    };
    size_t shown = dialogs.Requests().size();
    for (const Case& c : cases) {
        if (c.radio) c.radio->SetChecked(true);
        Send(S("$PQZR001," + std::to_string(c.command) + "," + std::to_string(c.result)) + kTail);
        std::atomic<int32_t>& field = c.result == 3 ? form->FAckOk : form->FAckFail;
        ASSERT_TRUE(zs::test::WaitUntil([&] { return field == c.command; })) << c.text;
        form->Timer1Timer(nullptr);
        auto requests = dialogs.Requests();
        ASSERT_EQ(requests.size(), shown + 1) << c.text;
        EXPECT_EQ(requests.back().text, c.text);
        shown = requests.size();
        form->Timer1Timer(nullptr);   // a message is shown once
        EXPECT_EQ(dialogs.Requests().size(), shown) << c.text;
    }
}

TEST_F(FormTest, ProblemReportBlinksAndDisablesTheStarts) {
    Open();
    Received(kStartupQueries.size());
    std::vector<std::string> panels;
    for (int i = 0; i < 3; ++i) {
        Send(S("$PQZR001,-1,3") + kTail);
        ASSERT_TRUE(zs::test::WaitUntil([&] { return form->FAckOk == -1; }));
        form->Timer1Timer(nullptr);
        panels.push_back(form->StatusBar1->PanelText(0) + "|" + form->StatusBar1->PanelText(1));
    }
    int blank = 0;
    for (const std::string& p : panels) {
        if (p == "|") ++blank;
        else EXPECT_EQ(p, "Problem   IC|Please   Contact   QZR");
    }
    EXPECT_EQ(blank, 1);
    for (TButton* b : {form->BtnHot, form->BtnWarm, form->BtnCold, form->BtnFactory}) EXPECT_FALSE(b->Enabled());
}

TEST_F(FormTest, HotStartIsTimedOnTheClockUntilTheFixOrTheTimeOut) {
    Open();
    Received(kStartupQueries.size());
    const uint64_t pressedAt = clock.NowMs();
    zs::test::Click(form->BtnHot->Handle());
    EXPECT_EQ(Received(13), S("$PQZR101"));
    // Counted from the command, not from the end of the second's pause after it.
    EXPECT_GE(form->FStartTime, pressedAt);
    EXPECT_GE(clock.NowMs() - form->FStartTime, 1000u);
    EXPECT_EQ(form->FStartMode, 1);
    EXPECT_EQ(form->Timer1->Interval(), 100u);
    form->FStartTime = clock.NowMs() - 5000;
    form->Timer1Timer(nullptr);
    EXPECT_EQ(form->StatusBar1->PanelText(0), "Hot Start");
    EXPECT_EQ(form->StatusBar1->PanelText(1), "5.0 sec(s)");
    Send("$GPGSA,A,3,01,,05,,,,,,,,,,2.0,1.25,1.5*06\r\n" + kTail);
    ASSERT_TRUE(zs::test::WaitUntil([&] { return form->LabelHDOP->Caption() == "1.3"; }));
    clock.Advance(2000);
    form->Timer1Timer(nullptr);
    EXPECT_EQ(form->StatusBar1->PanelText(1), "5.0 sec(s)");   // stops at the fix
    EXPECT_EQ(form->FStartMode, 0);
    EXPECT_EQ(form->Timer1->Interval(), 1000u);
    // A start with no fix ends after 1000 s.
    zs::test::Click(form->BtnWarm->Handle());
    EXPECT_EQ(Received(13), S("$PQZR102"));
    clock.Advance(1000000);
    form->Timer1Timer(nullptr);
    EXPECT_EQ(form->StatusBar1->PanelText(0), "Warm Start");
    EXPECT_EQ(form->StatusBar1->PanelText(1), "TimeOut 1000 sec(s)");
    EXPECT_EQ(form->Timer1->Interval(), 1000u);
}

TEST_F(FormTest, CurrentTestRepeatsUntilAcknowledged) {
    Open();
    Received(kStartupQueries.size());
    form->ChkBoxPower->SetChecked(true);
    form->Timer1Timer(nullptr);
    EXPECT_EQ(Received(12), "$PQZR160*3E\r\n");
    form->Timer1Timer(nullptr);
    EXPECT_EQ(Received(12), "$PQZR160*3E\r\n");
    Send(S("$PQZR001,160,3") + kTail);
    ASSERT_TRUE(zs::test::WaitUntil([&] { return form->FAckOk == 160; }));
    form->Timer1Timer(nullptr);
    EXPECT_EQ(form->LabelCurrent->Caption(), "Enable");
    form->Timer1Timer(nullptr);
    char buf[64];
    EXPECT_LT(read(m_master, buf, sizeof buf), 1);   // nothing more
}

TEST_F(FormTest, BandwidthEstimateAndItsLimits) {
    Open();
    Received(kStartupQueries.size());
    EXPECT_EQ(form->LabelPercent->Caption(), "15.0%");
    EXPECT_TRUE(form->BtnConfirm->Enabled());
    zs::test::ChooseItem(form->CmbFixRate->Handle(), 4);
    EXPECT_EQ(form->LabelHz->Caption(), "5");
    EXPECT_EQ(form->LabelPercent->Caption(), "74.9%");
    // A rate of 0 or a baud below 10 is over the limit, never a division by zero.
    for (const char* baud : {"0", "5"}) {
        form->CmbSetBaud->SetText(baud);
        form->UpdateBandwidth();
        EXPECT_EQ(form->LabelPercent->FontColor(), RGB(255, 0, 0)) << baud;
        EXPECT_FALSE(form->BtnConfirm->Enabled()) << baud;
        EXPECT_EQ(form->LabelPercent->Caption().find("inf"), std::string::npos) << baud;
    }
    form->CmbSetBaud->SetItemIndex(4);
    form->UpdateBandwidth();
    EXPECT_TRUE(form->BtnConfirm->Enabled());
    form->CmbFixRate->SetText("0");
    form->UpdateBandwidth();
    EXPECT_FALSE(form->BtnConfirm->Enabled());
}

TEST_F(FormTest, RateTextsMustBeNumbersFrom0To255) {
    Open();
    Received(kStartupQueries.size());
    form->ShowTabExecute(nullptr);   // Ctrl+Alt+S
    form->PageControl1->SetActivePage(form->TabSheet2);
    struct Case { const char* text; const char* message; } cases[] = {
        {"256", "Warning!! The value of NMEA frequency doesn't allow more than 255."},
        {"-1", "Warning!! The value of NMEA frequency doesn't allow more than 255."},
        {"1x", "'1x' is not a valid integer value"},
    };
    for (const Case& c : cases) {
        for (auto click : {&TMainForm::BtnConfirmClick, &TMainForm::BtnFlashSetClick}) {
            form->CmbGSV->SetText(c.text);
            size_t before = dialogs.Requests().size();
            (form.get()->*click)(nullptr);
            auto requests = dialogs.Requests();
            ASSERT_EQ(requests.size(), before + 1) << c.text;
            EXPECT_EQ(requests.back().text, c.message);
        }
    }
    char buf[64];
    EXPECT_LT(read(m_master, buf, sizeof buf), 1);   // nothing was sent
    // Blanks around a number are no fault; the start values go out in pieces.
    form->CmbGSV->SetText(" 1 ");
    ASSERT_TRUE(form->BtnConfirm->Enabled());
    size_t before = dialogs.Requests().size();
    zs::test::Click(form->BtnConfirm->Handle());
    ASSERT_EQ(dialogs.Requests().size(), before) << dialogs.Requests().back().text;
    EXPECT_EQ(Received(S("$PQZR314,1,1,1,1,1,1,0,0,0,0,0,0,0,0,0,0,0,0,0").size()),
              S("$PQZR314,1,1,1,1,1,1,0,0,0,0,0,0,0,0,0,0,0,0,0"));

}

TEST_F(FormTest, BaudChangeReopensOnTheFourthTick) {
    Open();
    Received(kStartupQueries.size());
    form->ShowTabExecute(nullptr);   // Ctrl+Alt+S
    form->PageControl1->SetActivePage(form->TabSheet2);
    zs::test::ChooseItem(form->CmbSetBaud->Handle(), 6);
    zs::test::Click(form->BtnSetBaud->Handle());
    EXPECT_EQ(Received(S("$PQZR251,115200").size()), S("$PQZR251,115200"));
    EXPECT_EQ(form->FReopenPending, 1);
    for (int i = 0; i < 3; ++i) form->Timer1Timer(nullptr);
    DCB dcb{};
    ASSERT_TRUE(GetCommState(form->FComHandle.Handle(), &dcb));
    EXPECT_EQ(dcb.BaudRate, 38400u);
    form->Timer1Timer(nullptr);
    ASSERT_TRUE(form->FComHandle.IsOpen());
    ASSERT_TRUE(GetCommState(form->FComHandle.Handle(), &dcb));
    EXPECT_EQ(dcb.BaudRate, 115200u);
    EXPECT_EQ(form->CmbBaud->Text(), "115200");
    EXPECT_EQ(Received(kStartupQueries.size()), kStartupQueries);
    // A refusal cancels the reopen.
    zs::test::Click(form->BtnSetBaud->Handle());
    Received(S("$PQZR251,115200").size());
    Send(S("$PQZR001,251,2") + kTail);
    ASSERT_TRUE(zs::test::WaitUntil([&] { return form->FAckFail == 251; }));
    form->Timer1Timer(nullptr);
    EXPECT_EQ(dialogs.Requests().back().text, "Change Baudrate Fail!!");
    EXPECT_EQ(form->FReopenPending, 0);
}

TEST_F(FormTest, SettingsCommands) {
    Open();
    Received(kStartupQueries.size());
    form->ShowTabExecute(nullptr);   // Ctrl+Alt+S
    form->PageControl1->SetActivePage(form->TabSheet2);
    form->RadioRTCMEnable->SetChecked(true);
    zs::test::Click(form->BtnDGPSSet->Handle());
    std::string want = S("$PQZR250,1,0,9600") + S("$PQZR301,1");
    EXPECT_EQ(Received(want.size()), want);
    zs::test::ChooseItem(form->CmbFixRate->Handle(), 2);
    zs::test::Click(form->BtnSetFixRate->Handle());
    EXPECT_EQ(Received(S("$PQZR220,333").size()), S("$PQZR220,333"));
    form->CmbDatum->SetItemIndex(-1);
    form->BtnDatumSetClick(nullptr);
    EXPECT_EQ(Received(S("$PQZR330,-1").size()), S("$PQZR330,-1"));
}
