// Inside the window core: the window record, the per-thread message queues and the calls the host toolkit
// backend (platform/qt) implements. Programs do not include this file.
#pragma once
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <tuple>
#include <vector>
#include "platform/win/windows.h"

namespace zs::win {

struct ThreadQueue;

struct WindowClass {
    std::string name;
    WNDPROC proc = nullptr;
    UINT style = 0;
    HBRUSH background = nullptr;
    HICON icon = nullptr;
    int wndExtra = 0;
    UINT menuId = 0;            // a class menu given by resource id
};

struct Window {
    HWND handle = nullptr;
    std::string className;
    WNDPROC proc = nullptr;
    HWND parent = nullptr;      // child windows
    HWND owner = nullptr;       // top-level windows
    int id = 0;
    DWORD style = 0;
    DWORD exStyle = 0;
    std::string text;
    RECT rect;                  // child: in the parent's client coordinates; top-level: screen coordinates
    bool enabled = true;
    bool visible = false;
    bool minimized = false;
    LONG_PTR userData = 0;
    std::map<int, LONG_PTR> extra;  // DWLP_* and cbWndExtra slots
    std::shared_ptr<ThreadQueue> queue;
    void* host = nullptr;       // the toolkit widget
    std::vector<HWND> children; // z-order, first is top
    UINT templateId = 0;        // dialogs made from a template
    bool isDialog = false;
    bool modalEnded = false;
    INT_PTR modalResult = 0;
    int baseX = 6, baseY = 13;  // dialog base units
    HFONT font = nullptr;
    HICON icons[2] = {nullptr, nullptr};
    HMENU sysMenu = nullptr;
    HWND labelFor = nullptr;    // a static text that names the next control of its template
    HWND label = nullptr;
    bool destroying = false;
    std::string objectName;     // the class library's component name
    HMENU menu = nullptr;       // a top-level window's menu bar
    int menuHeight = 0;         // its height above the client area
    HBRUSH background = nullptr;    // the class's background brush
};

struct SentMessage {
    HWND hwnd = nullptr;
    UINT msg = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    std::function<LRESULT()> task;  // a call marshalled to the owner thread instead of a message
    LRESULT result = 0;
    bool done = false;
    std::shared_ptr<ThreadQueue> sender;
};

struct ThreadQueue {
    std::thread::id thread;
    DWORD threadId = 0;
    std::mutex lock;
    std::condition_variable wake;
    std::deque<MSG> posted;
    std::deque<std::shared_ptr<SentMessage>> sent;
    bool quit = false;
    int quitCode = 0;
    bool hostThread = false;        // runs the toolkit's event loop
    int finishedThreads = 0;        // bumped when a thread this one waits for ends
    uint64_t wakes = 0;             // bumped by every Wake: a wait of a thread without a toolkit loop ends on it
};

// ---- core services used by the host backend ----
std::shared_ptr<ThreadQueue> CurrentQueue();
std::shared_ptr<ThreadQueue> QueueOf(DWORD threadId);
// Runs every cross-thread send waiting for the calling thread; true when one ran.
bool ServeSentMessages();
// Dispatches at most one posted message of the calling thread; true when one ran.
bool DispatchOnePosted();
// Runs fn with the window record under the core lock; false when the handle is not a live window.
bool WithWindow(HWND hwnd, const std::function<void(Window&)>& fn);
Window* LockedFind(HWND hwnd);     // caller holds CoreLock()
std::recursive_mutex& CoreLock();
LRESULT CallProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Runs task on the thread that owns hwnd (or the GUI thread when hwnd is null) while the caller waits.
LRESULT RunOnOwnerThread(HWND hwnd, std::function<LRESULT()> task);
// Waits until pred() holds, serving sends and, on the GUI thread, the event loop meanwhile.
void WaitServing(const std::function<bool()>& pred);
// Wakes the thread's waits (condition variable and the toolkit loop) so they re-check their state.
void Wake(ThreadQueue& q);
void SetLastInputPos(POINT screen);
DWORD GuiThreadId();

// Called after a window has been destroyed (the class library drops its temporary objects there).
void SetDestroyListener(void (*listener)(HWND));

// Hook run once for the next window created on this thread, before WM_NCCREATE (the class library binds its
// object to the handle there).
void SetCreateHook(std::function<void(HWND)> hook);

HWND CreateWindowRecord(DWORD exStyle, const char* className, const char* name, DWORD style, RECT rect, HWND parent,
                        int id, LPVOID param);
// The GUI thread (the toolkit's thread) registers itself once.
void MarkHostThread();
// The newest live dialog made from a template id (handles grow with creation).
HWND NewestDialog(UINT templateId);
// The newest live window named `name` among `within` and its descendants (null: all windows).
HWND NewestNamed(const std::string& name, HWND within);
std::vector<std::tuple<UINT, UINT_PTR, std::string>> MenuItems(HMENU menu);
// Whether the thread waits inside a program's own GetMessage loop (keys then travel through its queue, so that
// the loop's TranslateAccelerator sees them) and whether any accelerator table exists.
bool InProgramMessageLoop();
int ProgramLoopLevel();     // the toolkit's loop level when that loop began waiting
bool AcceleratorsInUse();
// A modal loop or another wait of the core runs its own events: keys go straight to their windows meanwhile.
struct OutsideProgramLoop {
    OutsideProgramLoop();
    ~OutsideProgramLoop();
    int saved;
};
// Registers the core's own classes (dialog) and the standard controls' classes; run once at start.
void RegisterStandardClasses();

// Dialog creation from a template (used by CreateDialogParam, DialogBoxParam and the class library).
HWND CreateDialogFromTemplate(const DialogTemplate* tmpl, HWND parent, DLGPROC proc, LPARAM param);
// Runs fn once inside the next modal loop of the calling thread (tests).
void SetModalLoopHook(std::function<void(HWND)> fn);
// Enter or Escape typed in `from` (a dialog or a control of one): presses OK or Cancel of its dialog.
void PressDialogKey(HWND from, int vk);
// Runs the modal loop of a dialog window until EndDialog; disables and re-enables the owner.
INT_PTR RunModalLoop(HWND dialog);

}  // namespace zs::win

// ---- the host toolkit backend (platform/qt) ----
namespace zs::host {
void CreateWidget(zs::win::Window& w);     // core lock not held
void DestroyWidget(void* widget);
void SyncGeometry(HWND hwnd);
void SyncVisible(HWND hwnd);
void SyncEnabled(HWND hwnd);
// A top-level window's minimised state (ShowWindow's SW_MINIMIZE, SW_RESTORE...) reaches the window manager.
void SyncMinimized(HWND hwnd);
void SyncText(HWND hwnd);
void SyncAccessibleName(HWND hwnd, const std::string& name);
void SyncToolTip(HWND hwnd, const std::string& text);   // the hint shown while the mouse rests on the window
void SyncObjectName(HWND hwnd);
void SetRedraw(HWND hwnd, bool on);
void BringToFront(HWND hwnd);           // raises and activates a top-level window
void SyncMenuBar(HWND hwnd);                // builds (or removes) the window's menu bar after SetMenu/DrawMenuBar
// SC_KEYMENU: selects the window's menu bar, its first menu highlighted and the keyboard on the bar (again: leaves it).
void SelectMenuBar(HWND hwnd);
// Shows a pop-up menu at a screen point (aligned by the TPM_*ALIGN flags) and returns the chosen command (0: none);
// WM_INITMENUPOPUP first.
UINT_PTR TrackPopup(HMENU menu, HWND owner, POINT screen, UINT flags);
// A key message the toolkit put into the queue: delivers the original key event to its widget (true), or false
// when the message is none of those.
bool ReplayKey(const MSG& msg);
// Turns the key message into its character message (WM_CHAR/WM_SYSCHAR), posted; false when it has none.
bool PostCharOf(const MSG& msg);
// Modifier keys held for a key message (FSHIFT, FCONTROL, FALT), from the event when the toolkit queued it.
BYTE KeyModifiers(const MSG* msg);
int LoopLevel();                            // the toolkit's nested event loop level on this thread
void Invalidate(HWND hwnd, const RECT* rect);
void Update(HWND hwnd);
void WakeHostThread();                     // posts a wake event to the GUI thread's loop
bool IsHostThread();
void ProcessHostEvents();                  // one non-blocking round of the toolkit's event loop
// Blocks until at least one toolkit event was processed, or `timeoutMs` passed (-1: no limit); false on the
// time-out alone.
bool WaitHostEvents(int timeoutMs = -1);
UINT_PTR StartTimer(HWND hwnd, UINT_PTR id, UINT ms, TIMERPROC proc);
void StopTimer(UINT_PTR hostId);
void SetFocus(HWND hwnd);
HWND FocusWindow();
POINT ClientOrigin(HWND hwnd);             // screen position of the client origin
HDC PaintDC(HWND hwnd);                    // the DC of the paint event in progress, or a new one
void EndPaintDC(HWND hwnd, HDC dc);
int ShowMessageBox(HWND owner, const std::string& text, const std::string& caption, UINT type);
void ShowSystemMenu(HWND hwnd, POINT screen);
void PostTask(std::function<void()> fn);   // runs fn later on the GUI thread's event loop
}  // namespace zs::host
