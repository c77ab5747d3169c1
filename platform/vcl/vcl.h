// The VCL-style class library of the form program, on the window core: every component with a window is a
// window of the core's classes (buttons, edits, combo boxes, statics, the tab control) or of the classes this
// library registers (form, panel, group box, string grid). Events are plain function objects, so a handler can
// be called from code; change events come only from the user's actions, as the core notifies them.
// Everything here runs on the interface thread except TThread's own loop.
#pragma once
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>
#include "platform/win/windows.h"

class TObject {
public:
    virtual ~TObject() = default;
};
using TNotifyEvent = std::function<void(TObject* sender)>;

// Errors a handler raises are shown as a message by the application, never thrown through the event loop.
class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message) : std::runtime_error(message) {}
    std::string Message() const { return what(); }
};
class EConvertError : public Exception {
public:
    using Exception::Exception;
};
// "'<text>' is not a valid integer value" as an EConvertError for anything but a whole decimal number.
int StrToInt(const std::string& text);

class TComponent : public TObject {
public:
    std::string Name;
    int Tag = 0;
};

class TWinControl;

// A component with a window.
class TControl : public TComponent {
public:
    ~TControl() override;
    HWND Handle() const { return m_hwnd; }
    TWinControl* Parent() const { return m_parent; }

    bool Enabled() const;
    void SetEnabled(bool enabled);
    bool Visible() const;
    void SetVisible(bool visible);
    void Show() { SetVisible(true); }
    void Hide() { SetVisible(false); }
    std::string Caption() const;
    void SetCaption(const std::string& text);
    std::string Text() const { return Caption(); }
    void SetText(const std::string& text) { SetCaption(text); }
    int Left() const;
    int Top() const;
    int Width() const;
    int Height() const;
    void SetBounds(int left, int top, int width, int height);
    void BringToFront();
    // The label beside the control names it for accessibility tools (and follows the label's caption).
    void SetLabel(TControl* label);
    // The hint the user sees while the mouse rests on the control.
    void SetHint(const std::string& hint);
    std::string Hint() const { return m_hint; }

    // A WM_COMMAND notification from the control (on its parent container).
    virtual void Notify(UINT code) {}
    virtual LRESULT NotifyMessage(NMHDR* header) { return 0; }

protected:
    // Creates the window as a child of `parent` with the object name `name`.
    void Create(TWinControl* parent, const std::string& name, const char* windowClass, DWORD style,
                const std::string& text, int left, int top, int width, int height, DWORD exStyle = 0);
    HWND m_hwnd = nullptr;
    TWinControl* m_parent = nullptr;
    std::string m_hint;
};

// A control that holds other controls.
class TWinControl : public TControl {
public:
    // Client area of the container for its children.
    virtual HWND ClientHandle() const { return m_hwnd; }
};

class TForm;

class TLabel : public TControl {
public:
    enum Alignment { taLeftJustify, taRightJustify, taCenter };
    TLabel(TWinControl* parent, const std::string& name, const std::string& caption, int left, int top, int width,
           int height, Alignment align = taLeftJustify);
    TNotifyEvent OnClick;
    // The label's font colour (COLORREF); the core draws it through WM_CTLCOLORSTATIC.
    void SetFontColor(COLORREF color);
    COLORREF FontColor() const { return m_color; }
    // The label's font size in pixels, and bold or not (the form's font otherwise).
    void SetFontSize(int pixels, bool bold);
    ~TLabel() override;

private:
    COLORREF m_color = 0;
    HFONT m_font = nullptr;
};

class TButton : public TControl {
public:
    TButton(TWinControl* parent, const std::string& name, const std::string& caption, int left, int top, int width,
            int height);
    TNotifyEvent OnClick;
    void Click();
    void Notify(UINT code) override;
};

class TCheckBox : public TControl {
public:
    TCheckBox(TWinControl* parent, const std::string& name, const std::string& caption, int left, int top,
              int width, int height);
    bool Checked() const;
    void SetChecked(bool checked);
    TNotifyEvent OnClick;
    void Notify(UINT code) override;
};

class TRadioButton : public TControl {
public:
    TRadioButton(TWinControl* parent, const std::string& name, const std::string& caption, int left, int top,
                 int width, int height);
    bool Checked() const;
    // Checking one unchecks the other radio buttons of its container.
    void SetChecked(bool checked);
    TNotifyEvent OnClick;
    void Notify(UINT code) override;
};

class TEdit : public TControl {
public:
    TEdit(TWinControl* parent, const std::string& name, const std::string& text, int left, int top, int width,
          int height);
    TNotifyEvent OnChange;
    void Notify(UINT code) override;
};

class TMemo : public TControl {
public:
    TMemo(TWinControl* parent, const std::string& name, int left, int top, int width, int height);
    void Add(const std::string& line);
    // The lines added one after the other, as Add does, in one change of the box.
    void AddLines(const std::vector<std::string>& lines);
    void Clear();
    std::vector<std::string> Lines() const;
};

class TComboBox : public TControl {
public:
    enum Style { csDropDown, csDropDownList };
    TComboBox(TWinControl* parent, const std::string& name, int left, int top, int width, int height,
              Style style = csDropDownList);
    void AddItem(const std::string& item);
    void SetItems(const std::vector<std::string>& items);
    int Count() const;
    std::string Item(int index) const;
    // -1 means no selection; an index outside the items selects nothing.
    int ItemIndex() const;
    void SetItemIndex(int index);
    // The dropped list at least this wide (the box's own width otherwise).
    void SetDroppedWidth(int pixels) { SendMessage(m_hwnd, CB_SETDROPPEDWIDTH, static_cast<WPARAM>(pixels), 0); }
    TNotifyEvent OnChange;   // the user's choice or typing only
    void Notify(UINT code) override;
};

// A container window: panel, tab sheet, group box (with its frame and caption), the form's client.
class TPanel : public TWinControl {
public:
    TPanel(TWinControl* parent, const std::string& name, int left, int top, int width, int height);
protected:
    TPanel() = default;
};

class TGroupBox : public TPanel {
public:
    TGroupBox(TWinControl* parent, const std::string& name, const std::string& caption, int left, int top,
              int width, int height);
    void SetCaption(const std::string& text);
    std::string Caption() const;

private:
    static constexpr int kCaptionInset = 8;
    void ShowCaption(const std::string& text);
    HWND m_frame = nullptr;
    HWND m_wrapped = nullptr;   // the caption on two lines, when one line is wider than the box
};

class TPageControl;
class TTabSheet : public TPanel {
public:
    TTabSheet(TPageControl* pages, const std::string& name, const std::string& caption);
    bool TabVisible() const { return m_tabVisible; }
    void SetTabVisible(bool visible);
    std::string Caption() const { return m_caption; }

private:
    friend class TPageControl;
    TPageControl* m_pages;
    std::string m_caption;
    bool m_tabVisible = true;
};

// The tab control with its pages; a page whose tab is hidden has no tab and is never shown.
class TPageControl : public TWinControl {
public:
    TPageControl(TWinControl* parent, const std::string& name, int left, int top, int width, int height);
    TTabSheet* ActivePage() const { return m_active; }
    void SetActivePage(TTabSheet* page);
    // Tab captions as the user sees them, in order.
    std::vector<std::string> VisibleTabs() const;
    LRESULT NotifyMessage(NMHDR* header) override;

private:
    friend class TTabSheet;
    void AddPage(TTabSheet* page);
    void RebuildTabs();
    RECT PageRect() const;
    std::vector<TTabSheet*> m_pages;
    TTabSheet* m_active = nullptr;
};

class TStatusBar : public TWinControl {
public:
    enum Alignment { taLeftJustify, taCenter };
    // The platform's status bar control, placed where the form puts it (not aligned to the parent by itself).
    TStatusBar(TWinControl* parent, const std::string& name, int left, int top, int width, int height);
    void AddPanel(int width, Alignment align = taLeftJustify);
    int PanelCount() const { return static_cast<int>(m_rights.size()); }
    std::string PanelText(int index) const;
    void SetPanelText(int index, const std::string& text);

private:
    std::vector<int> m_rights;
    std::vector<Alignment> m_align;
};

// A grid of text cells drawn by the library.
class TStringGrid : public TControl {
public:
    TStringGrid(TWinControl* parent, const std::string& name, int left, int top, int cols, int rows,
                const std::vector<int>& colWidths, int rowHeight);
    int ColCount() const { return m_cols; }
    int RowCount() const { return m_rows; }
    std::string Cell(int col, int row) const;
    void SetCell(int col, int row, const std::string& text);
    // The first row shown below the fixed row 0, and how many rows the window shows below it. The user scrolls with
    // the scroll bar beside the columns (a click above or below its thumb moves a page), the wheel and the keys.
    int TopRow() const { return m_topRow; }
    void SetTopRow(int row);
    int VisibleRowCount() const;

private:
    friend LRESULT GridProc(HWND, UINT, WPARAM, LPARAM);
    void Paint(HDC dc);
    int ColumnsWidth() const;
    RECT ThumbRect() const;
    bool Scrolls() const { return m_rows - 1 > VisibleRowCount(); }
    int m_topRow = 1;
    int m_cols, m_rows, m_rowHeight;
    std::vector<int> m_colWidths;
    std::vector<std::string> m_cells;
};

// Colours of the class library, as COLORREF values.
constexpr COLORREF clBlack = 0x000000;
constexpr COLORREF clWhite = 0xFFFFFF;
constexpr COLORREF clRed = 0x0000FF;
constexpr COLORREF clBlue = 0xFF0000;
constexpr COLORREF clYellow = 0x00FFFF;
constexpr COLORREF clPurple = 0x800080;

// A drawing surface with the class library's pen, brush and font: each call draws with their current values.
// Text is written at its top-left corner, on the brush colour unless the brush is clear.
class TCanvas {
public:
    struct TFontProps { COLORREF Color = clBlack; };
    struct TBrushProps { COLORREF Color = clWhite; bool Clear = false; };
    struct TPenProps { COLORREF Color = clBlack; int Width = 1; };
    TFontProps Font;
    TBrushProps Brush;
    TPenProps Pen;

    explicit TCanvas(HDC dc, std::function<void()> changed = nullptr) : m_dc(dc), m_changed(std::move(changed)) {}
    HDC Handle() const { return m_dc; }
    void Ellipse(int left, int top, int right, int bottom);
    void Rectangle(int left, int top, int right, int bottom);
    void FillRect(const RECT& rect);
    void MoveTo(int x, int y);
    void LineTo(int x, int y);
    void TextOut(int x, int y, const std::string& text);
    COLORREF Pixel(int x, int y) const;

private:
    template <typename F>
    void Draw(F&& f);
    HDC m_dc;
    std::function<void()> m_changed;
};

// A picture of a fixed size in memory, shown by a window; its canvas draws into the picture.
class TImage : public TControl {
public:
    TImage(TWinControl* parent, const std::string& name, int left, int top, int width, int height);
    ~TImage() override;
    TCanvas* Canvas() { return m_canvas.get(); }
    // Picture->Assign: this picture becomes a copy of the other's.
    void AssignPicture(const TImage& from);

private:
    friend LRESULT ImageProc(HWND, UINT, WPARAM, LPARAM);
    HDC m_dc = nullptr;
    HBITMAP m_bitmap = nullptr;
    HGDIOBJ m_oldBitmap = nullptr;
    int m_width, m_height;
    std::unique_ptr<TCanvas> m_canvas;
};

class TChart;

// The bar series of a chart: each bar has an X value, a height, a label under it and a colour.
class TBarSeries {
public:
    struct TBar {
        double x = 0, y = 0;
        std::string label;
        COLORREF color = clBlue;
    };
    explicit TBarSeries(TChart* chart) : m_chart(chart) {}
    void Clear();
    void AddXY(double x, double y, const std::string& label, COLORREF color);
    int Count() const { return static_cast<int>(m_bars.size()); }
    const TBar& Bar(int index) const { return m_bars.at(static_cast<size_t>(index)); }

private:
    TChart* m_chart;
    std::vector<TBar> m_bars;
};

// A flat bar chart drawn by the library: a title, a bottom axis with the bars' labels, each bar's value above it,
// the value axis fixed to a range (and hidden), and a number of bars per page with the pages numbered from 1.
// A click and a double click arrive as the class library delivers them: a double click is one click (the first
// press) followed by the double click.
class TChart : public TControl {
public:
    TChart(TWinControl* parent, const std::string& name, int left, int top, int width, int height);
    TBarSeries* Series() { return &m_series; }
    std::string Title() const { return m_title; }
    void SetTitle(const std::string& title);
    COLORREF TitleColor() const { return m_titleColor; }
    void SetTitleColor(COLORREF color);
    void SetLeftAxisRange(double minimum, double maximum);
    void SetMaxPointsPerPage(int count);
    int MaxPointsPerPage() const { return m_perPage; }
    // The page shown (1 to NumPages; a page beyond the bars shows the last one).
    int Page() const;
    int NumPages() const;
    void NextPage();
    void PreviousPage();
    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;

    // Where bar `index` of the series is drawn on the current page (empty when it is on another page), and the
    // plot area, in client coordinates.
    RECT BarRect(int index) const;
    RECT PlotRect() const;
    void Changed();

private:
    friend LRESULT ChartProc(HWND, UINT, WPARAM, LPARAM);
    struct TLayout {
        int first = 0, onPage = 0;   // the page's first bar and how many bars it holds
        int slot = 0, x0 = 0;        // each bar's share of the plot's width, from x0
        int barWidth = 0;
    };
    TLayout Layout() const;
    void Paint(HDC dc);
    int BarHeight(double value) const;
    TBarSeries m_series{this};
    std::string m_title;
    COLORREF m_titleColor = clBlue;
    double m_min = 0, m_max = 100;
    int m_perPage = 0;
    int m_page = 1;
    bool m_clicked = false;
};

class TTimer : public TComponent {
public:
    TTimer(TForm* owner, const std::string& name, UINT interval = 1000);
    ~TTimer() override;
    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool enabled);
    UINT Interval() const { return m_interval; }
    void SetInterval(UINT ms);
    TNotifyEvent OnTimer;

private:
    friend class TForm;
    void Restart();
    TForm* m_owner;
    UINT_PTR m_id;
    UINT m_interval;
    bool m_enabled = false;
};

// A keyboard shortcut: virtual key with Ctrl and Alt.
struct TShortCut {
    int key = 0;
    bool ctrl = false, alt = false, shift = false;
};
class TAction : public TComponent {
public:
    TShortCut ShortCut;
    TNotifyEvent OnExecute;
    void Execute();
};
class TActionList : public TComponent {
public:
    ~TActionList() override;
    TAction* Add(const std::string& name, TShortCut shortcut, TNotifyEvent onExecute);
    // Runs the action bound to the key; false when none is.
    bool IsShortCut(int key, bool ctrl, bool alt, bool shift);
    TAction* Find(const std::string& name);
    // The shortcuts as an accelerator table for the message loop (command ids kFirstCommand + index).
    HACCEL Accelerators();
    // Runs the action of an accelerator command; false when the id is not one of the list's.
    bool ExecuteCommand(UINT id);
    static constexpr UINT kFirstCommand = 0xE000;

private:
    std::vector<std::unique_ptr<TAction>> m_actions;
    HACCEL m_table = nullptr;
};

// Options of the file dialogs.
enum TOpenOption : unsigned { ofOverwritePrompt = 1u << 0 };

class TSaveDialog : public TComponent {
public:
    std::string FileName;
    std::string Filter;
    std::string DefaultExt;
    // As in the class library, a dialog asks whether to replace a chosen file that exists only when
    // ofOverwritePrompt is set: what the program then does with the file (append, replace) is its own business.
    unsigned Options = 0;
    // False when the user cancelled.
    bool Execute(HWND owner);
};

class TForm : public TWinControl {
public:
    TForm(const std::string& name, const std::string& caption, int clientWidth, int clientHeight);
    ~TForm() override;
    void SetClientSize(int width, int height);
    int ClientWidth() const;
    int ClientHeight() const;
    void ShowForm();
    void Close();
    // Shows a message on the form (modal; timers and synchronised calls keep being served).
    void ShowMessage(const std::string& text);
    TActionList ActionList;
    // Messages of the form's own (posted from other threads); true when handled.
    virtual bool HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) { return false; }
    // A key with its modifiers goes through the action list first; true when an action took it.
    bool HandleKey(int key, bool ctrl, bool alt, bool shift);

private:
    friend class TTimer;
    friend LRESULT FormProc(HWND, UINT, WPARAM, LPARAM);
    std::map<UINT_PTR, TTimer*> m_timers;
    UINT_PTR m_nextTimer = 1;
};

// The thread class: Execute runs on its own thread; Synchronize runs a call on the interface thread while the
// thread waits, and is skipped once the thread has been told to stop.
class TThread : public TObject {
public:
    TThread() = default;
    ~TThread() override;
    void Start();
    void Terminate() { m_terminated = true; }
    bool Terminated() const { return m_terminated; }
    bool Finished() const { return m_finished; }
    // Waits for Execute to end; on the interface thread it keeps serving synchronised calls meanwhile.
    void WaitFor();
    void Synchronize(const std::function<void()>& call);

protected:
    virtual void Execute() = 0;

private:
    std::thread m_thread;
    std::atomic<bool> m_terminated{false};
    std::atomic<bool> m_finished{false};
};

// Runs a call on the interface thread while the caller waits, skipping it when `skip` holds by then.
void SynchronizeCall(const std::function<void()>& call, const std::function<bool()>& skip);
// Waits on the interface thread until `done` holds, serving synchronised calls and the event loop.
void WaitServing(const std::function<bool()>& done);

class TApplication {
public:
    std::string Title;
    // Shows the error's message the way the application shows every error of a handler.
    void ShowException(const std::exception& e);
    // Runs the message loop until the main form has been closed: closing the main form ends the application (the
    // form stays for its owner to destroy, which runs its clean-up).
    void Run(TForm* mainForm);
    // Ends the message loop of Run once the current message has been handled.
    void Terminate();
    bool Terminated() const { return m_terminated; }
    TForm* MainForm() const { return m_mainForm; }

private:
    TForm* m_mainForm = nullptr;
    bool m_terminated = false;
};
extern TApplication* Application;

// The component with this object name among the live ones, or nullptr (tests find components by name).
TControl* FindComponent(const std::string& name);
