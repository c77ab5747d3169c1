// GDI over QPainter: device contexts, fonts, pens, brushes, bitmaps and icons. Shapes are drawn without
// antialiasing (pixels as Windows sets them); text is antialiased, so small Chinese glyphs keep their strokes apart.
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>
#include <cmath>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QRegularExpression>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>
#include "platform/qt/host.h"
#include "platform/qt/textlines.h"
#include "platform/win/resources.h"
#include "platform/win/testing.h"
#include "platform/sys/profile.h"
#include <QGuiApplication>
#include <QScreen>

namespace zs::qt {

enum class Kind { Font, Pen, Brush, Bitmap, Icon };

struct GdiObject {
    explicit GdiObject(Kind k) : kind(k) {}
    Kind kind;
    bool stock = false;
    QFont font;
    QPen pen;
    QBrush brush;
    QImage image;
    LOGFONT logFont{};
};

}  // namespace zs::qt

struct HDC__ {
    QPainter* painter = nullptr;
    bool ownsPainter = false;
    HWND hwnd = nullptr;
    zs::qt::GdiObject* font = nullptr;
    zs::qt::GdiObject* pen = nullptr;
    zs::qt::GdiObject* brush = nullptr;
    zs::qt::GdiObject* bitmap = nullptr;  // memory DCs draw into their selected bitmap
    zs::qt::GdiObject ownBitmap{zs::qt::Kind::Bitmap};
    COLORREF text = 0;
    COLORREF bk = 0xFFFFFF;
    int bkMode = OPAQUE;
    POINT pos;
    bool memory = false;
    bool measureOnly = false;
    QImage scratch;
    // A window DC outside painting draws here; ReleaseDC lays it over the window (see SurfaceLayer).
    QImage layer;
};

namespace zs::qt {
namespace {

GdiObject* Obj(HGDIOBJ h) { return static_cast<GdiObject*>(h); }

bool IsMonospaceFace(const std::string& f) {
    return f == "Courier New" || f == "Courier" || f == "Lucida Console" || f == "Terminal" || f == "Fixedsys";
}

// The written form of a language: Latin letters, or one of the Chinese forms (whose glyph shapes differ), or
// Japanese and Korean (only as fallbacks for names in a Latin interface).
enum class Writing { Latin, Traditional, Simplified, Japanese, Korean };

Writing WritingOf(LANGID lang) {
    switch (PRIMARYLANGID(lang)) {
    case LANG_CHINESE: {
        WORD sub = SUBLANGID(lang);
        return sub == SUBLANG_CHINESE_SIMPLIFIED || sub == SUBLANG_CHINESE_SINGAPORE ? Writing::Simplified
                                                                                     : Writing::Traditional;
    }
    case LANG_JAPANESE: return Writing::Japanese;
    case LANG_KOREAN: return Writing::Korean;
    default: return Writing::Latin;
    }
}

// The interface's language is the one the program's texts answer in: the calling thread's (the one LoadString
// uses) when the program's string tables hold it. A program without texts in that language shows its own
// (English) ones, and a Chinese desktop does not make them Chinese.
Writing InterfaceWriting() {
    const LANGID lang = LANGIDFROMLCID(GetThreadLocale());
    const Writing w = WritingOf(lang);
    if (w == Writing::Latin) return w;
    const std::vector<LANGID> held = zs::win::StringTableLanguages();
    return std::find(held.begin(), held.end(), lang) != held.end() ? w : Writing::Latin;
}

// The CJK face of fonts-noto-cjk for a written form: "Noto Sans CJK TC", "Noto Sans Mono CJK SC", ...
QString CjkFamily(Writing w, bool mono) {
    const char* region = w == Writing::Traditional ? "TC" : w == Writing::Japanese ? "JP" : w == Writing::Korean ? "KR" : "SC";
    return QStringLiteral("Noto Sans %1CJK %2").arg(mono ? QStringLiteral("Mono ") : QString(), QLatin1String(region));
}

// A Chinese interface draws its text in the Chinese face of its written form, never smaller than this; a Latin
// interface keeps DejaVu with the template's size and metrics, whatever the desktop's language, and falls back for
// Chinese names to the face of the desktop's language (Simplified Chinese when that is no CJK language).
constexpr int kLegibleCjkPixels = 12;

// Faces a program names that Debian ships with the same widths under another name (fonts-urw-base35).
QString NarrowFamily(const std::string& face) {
    return face == "Arial Narrow" ? QStringLiteral("Nimbus Sans Narrow") : QString();
}

QFont InterfaceFont(const std::string& face, int px) {
    bool mono = IsMonospaceFace(face);
    Writing ui = InterfaceWriting();
    QStringList families;
    if (QString narrow = NarrowFamily(face); !narrow.isEmpty()) families << narrow;
    if (ui == Writing::Traditional || ui == Writing::Simplified) {
        if (mono) families << QStringLiteral("DejaVu Sans Mono");
        families << CjkFamily(ui, mono);
        if (!mono) px = std::max(px, kLegibleCjkPixels);
    } else {
        Writing fallback = WritingOf(GetSystemDefaultLangID());
        if (fallback == Writing::Latin) fallback = Writing::Simplified;
        families << (mono ? QStringLiteral("DejaVu Sans Mono") : QStringLiteral("DejaVu Sans")) << CjkFamily(fallback, mono);
    }
    QFont f(families.front());
    f.setFamilies(families);
    f.setPixelSize(std::max(px, 1));
    f.setStyleStrategy(static_cast<QFont::StyleStrategy>(QFont::PreferAntialias | QFont::NoSubpixelAntialias));
    f.setHintingPreference(QFont::PreferFullHinting);
    return f;
}

GdiObject* Stock(int index) {
    static std::map<int, std::unique_ptr<GdiObject>> stock;
    static std::mutex lock;
    std::lock_guard<std::mutex> g(lock);
    auto it = stock.find(index);
    if (it != stock.end()) return it->second.get();
    auto* o = new GdiObject(Kind::Brush);
    o->stock = true;
    switch (index) {
    case WHITE_BRUSH: o->brush = QBrush(Qt::white); break;
    case LTGRAY_BRUSH: o->brush = QBrush(QColor(192, 192, 192)); break;
    case GRAY_BRUSH: o->brush = QBrush(QColor(128, 128, 128)); break;
    case DKGRAY_BRUSH: o->brush = QBrush(QColor(64, 64, 64)); break;
    case BLACK_BRUSH: o->brush = QBrush(Qt::black); break;
    case NULL_BRUSH: o->brush = QBrush(Qt::NoBrush); break;
    case WHITE_PEN: o->kind = Kind::Pen; o->pen = QPen(Qt::white); break;
    case BLACK_PEN: o->kind = Kind::Pen; o->pen = QPen(Qt::black); break;
    case NULL_PEN: o->kind = Kind::Pen; o->pen = QPen(Qt::NoPen); break;
    default:
        o->kind = Kind::Font;   // the interface font of the language in use when it is selected (FontOf)
        std::strcpy(o->logFont.lfFaceName, "MS Shell Dlg");
        o->logFont.lfHeight = -11;
        break;
    }
    stock[index].reset(o);
    return o;
}

QColor SysColor(int index) {
    switch (index) {
    case COLOR_WINDOW: return QColor(255, 255, 255);
    case COLOR_WINDOWTEXT: return QColor(0, 0, 0);
    case COLOR_HIGHLIGHT: return QColor(51, 153, 255);
    case COLOR_HIGHLIGHTTEXT: return QColor(255, 255, 255);
    case COLOR_BTNFACE: return QColor(240, 240, 240);
    case COLOR_BTNSHADOW: return QColor(160, 160, 160);
    case COLOR_GRAYTEXT: return QColor(109, 109, 109);
    case COLOR_BTNTEXT: return QColor(0, 0, 0);
    case COLOR_BTNHIGHLIGHT: return QColor(255, 255, 255);
    default: return QColor(0, 0, 0);
    }
}

QPainter* PainterOf(HDC dc) {
    if (!dc) return nullptr;
    if (dc->painter) return dc->painter;
    if (dc->memory && dc->bitmap && !dc->bitmap->image.isNull()) {
        dc->painter = new QPainter(&dc->bitmap->image);
        dc->ownsPainter = true;
    } else if (dc->measureOnly && dc->hwnd) {
        // A window's DC outside painting: what is drawn reaches the window when the DC is released.
        if (dc->layer.isNull()) {
            RECT rc{0, 0, 0, 0};
            GetClientRect(dc->hwnd, &rc);
            dc->layer = QImage(std::max<int>(rc.right, 1), std::max<int>(rc.bottom, 1), QImage::Format_ARGB32_Premultiplied);
            dc->layer.fill(Qt::transparent);
        }
        dc->painter = new QPainter(&dc->layer);
        dc->ownsPainter = true;
    } else {
        // Measuring only (the screen's DC): a scratch image keeps the calls harmless.
        if (dc->scratch.isNull()) dc->scratch = QImage(1, 1, QImage::Format_ARGB32);
        dc->painter = new QPainter(&dc->scratch);
        dc->ownsPainter = true;
    }
    dc->painter->setRenderHint(QPainter::Antialiasing, false);
    dc->painter->setRenderHint(QPainter::TextAntialiasing, true);
    return dc->painter;
}

void EndPainter(HDC dc) {
    if (dc && dc->ownsPainter) {
        delete dc->painter;
        dc->painter = nullptr;
        dc->ownsPainter = false;
    }
}

QFont DcFont(HDC dc) { return dc && dc->font ? FontOf(reinterpret_cast<HFONT>(dc->font)) : (dc && dc->hwnd ? WindowFont(dc->hwnd) : DefaultFont()); }

HDC NewDc(HWND hwnd) {
    auto* dc = new HDC__;
    dc->hwnd = hwnd;
    dc->pen = Stock(BLACK_PEN);
    dc->brush = Stock(WHITE_BRUSH);
    return dc;
}

// The paint DC of the WM_PAINT in progress per window, and the part of the window it paints.
thread_local std::map<HWND, HDC> t_paintDcs;
thread_local std::map<HWND, QRect> t_paintRects;

// The test seam's recording of drawing calls (one at a time): while none runs, drawing only reads the pointer (one
// atomic load) and takes no lock.
std::mutex g_recordLock;
std::atomic<std::vector<std::pair<HWND, std::string>>*> g_record{nullptr};

std::string Hex(COLORREF c) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "#%02X%02X%02X", c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
    return buf;
}

std::string PenText(HDC dc) {
    QPen pen = dc->pen ? dc->pen->pen : QPen(Qt::black);
    if (pen.style() == Qt::NoPen) return "null";
    std::string s = Hex(RefOf(pen.color()));
    if (pen.width() > 1) s += ":" + std::to_string(pen.width());
    return s;
}

std::string BrushText(const QBrush& b) { return b.style() == Qt::NoBrush ? "null" : Hex(RefOf(b.color())); }

std::string TextColours(HDC dc) {
    return " text=" + Hex(dc->text) + " bk=" + (dc->bkMode == TRANSPARENT ? std::string("transparent") : Hex(dc->bk));
}

std::string Quoted(const QString& s) { return "\"" + U(s) + "\""; }

std::string Nums(std::initializer_list<long> v) {
    std::string s;
    for (long n : v) s += (s.empty() ? "" : ",") + std::to_string(n);
    return s;
}

bool Recording() { return g_record.load(std::memory_order_acquire) != nullptr; }

void Record(HDC dc, const std::string& line) {
    std::lock_guard<std::mutex> g(g_recordLock);
    if (auto* record = g_record.load(std::memory_order_relaxed)) record->emplace_back(dc ? dc->hwnd : nullptr, line);
}

// What a program draws through a window's DC outside painting stays on the window, over what the window paints
// itself, until the program invalidates that part of it (as on a Windows screen, where it stays until repainted).
// It lives with the window's widget and is only touched on the GUI thread.
class SurfaceLayer : public QObject {
public:
    explicit SurfaceLayer(QWidget* widget) : QObject(widget), m_widget(widget) { widget->installEventFilter(this); }

    static SurfaceLayer* Of(QWidget* w, bool create) {
        if (!w) return nullptr;
        for (QObject* child : w->children())
            if (auto* layer = dynamic_cast<SurfaceLayer*>(child)) return layer;
        return create ? new SurfaceLayer(w) : nullptr;
    }

    void Merge(const QImage& drawn) {
        QSize size = m_image.size().expandedTo(drawn.size()).expandedTo(m_widget->size());
        if (size != m_image.size()) {
            QImage bigger(size, QImage::Format_ARGB32_Premultiplied);
            bigger.fill(Qt::transparent);
            if (!m_image.isNull()) QPainter(&bigger).drawImage(0, 0, m_image);
            m_image = bigger;
        }
        QPainter(&m_image).drawImage(0, 0, drawn);
        m_widget->update();
    }

    void Clear(const QRect* area) {
        if (m_image.isNull()) return;
        if (!area) {
            m_image = QImage();
            return;
        }
        QPainter p(&m_image);
        p.setCompositionMode(QPainter::CompositionMode_Clear);
        p.fillRect(*area, Qt::transparent);
    }

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (o != m_widget || e->type() != QEvent::Paint || m_image.isNull() || m_painting) return false;
        // The window paints itself first, then the layer goes on top.
        m_painting = true;
        static_cast<QObject*>(m_widget)->event(e);
        m_painting = false;
        QPainter p(m_widget);
        p.setClipRegion(static_cast<QPaintEvent*>(e)->region());
        p.drawImage(0, 0, m_image);
        return true;
    }

private:
    QWidget* m_widget;
    QImage m_image;
    bool m_painting = false;
};

void MergeLayer(HWND hwnd, const QImage& drawn) {
    if (SurfaceLayer* layer = SurfaceLayer::Of(WidgetOf(hwnd), true)) layer->Merge(drawn);
}

}  // namespace

void ClearSurfaceLayer(HWND hwnd, const RECT* rect) {
    SurfaceLayer* layer = SurfaceLayer::Of(WidgetOf(hwnd), false);
    if (!layer) return;
    if (rect) {
        QRect area(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top);
        layer->Clear(&area);
    } else {
        layer->Clear(nullptr);
    }
}

QFont DefaultFont() { return InterfaceFont("MS Shell Dlg", 11); }

QFont FontOf(HFONT font) {
    GdiObject* o = Obj(font);
    if (!o || o->kind != Kind::Font || o->stock) return DefaultFont();
    return o->font;
}

namespace {
// The ascent and descent of a line of `text`: each run is drawn in the face that has its glyphs, and the line holds
// the tallest of them.
void LaidOutLineExtent(const QFont& font, const QString& text, qreal* ascent, qreal* descent) {
    QFontMetricsF fm(font);
    *ascent = fm.ascent();
    *descent = fm.descent();
    if (text.isEmpty()) return;
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    for (const QGlyphRun& run : layout.glyphRuns()) {
        *ascent = std::max(*ascent, run.rawFont().ascent());
        *descent = std::max(*descent, run.rawFont().descent());
    }
}

// The extents of the texts measured lately, per font: lists and painted labels ask for the same texts on
// every update, and each is laid out once.
void RealLineExtent(const QFont& font, const QString& text, qreal* ascent, qreal* descent) {
    constexpr size_t kRemembered = 2048;
    thread_local std::unordered_map<QString, std::pair<qreal, qreal>> extents;
    const QString key = font.key() + QChar(0x1F) + text;
    auto it = extents.find(key);
    if (it == extents.end()) {
        if (extents.size() >= kRemembered) extents.clear();
        qreal a = 0, d = 0;
        LaidOutLineExtent(font, text, &a, &d);
        it = extents.emplace(key, std::make_pair(a, d)).first;
    }
    *ascent = it->second.first;
    *descent = it->second.second;
}
}  // namespace

void LineExtent(const QFont& font, const QString& text, int* ascent, int* descent) {
    qreal a = 0, d = 0;
    RealLineExtent(font, text, &a, &d);
    *ascent = static_cast<int>(std::ceil(a));
    *descent = static_cast<int>(std::ceil(d));
}

int LineHeight(const QFont& font, const QString& text) {
    qreal a = 0, d = 0;
    RealLineExtent(font, text, &a, &d);
    return std::max(QFontMetrics(font).height(), static_cast<int>(std::ceil(a + d)));
}

QFont WindowFont(HWND hwnd) { return FontOf(reinterpret_cast<HFONT>(SendMessage(hwnd, WM_GETFONT, 0, 0))); }

QColor ColorOf(COLORREF c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }
COLORREF RefOf(const QColor& c) { return RGB(c.red(), c.green(), c.blue()); }

HDC DcForPainter(QPainter* painter, HWND hwnd) {
    HDC dc = NewDc(hwnd);
    dc->painter = painter;
    dc->font = nullptr;
    painter->save();
    return dc;
}

void ReleasePainterDc(HDC dc) {
    if (!dc) return;
    if (dc->painter && !dc->ownsPainter) dc->painter->restore();
    EndPainter(dc);
    delete dc;
}

CtlColor AskCtlColor(QPainter* painter, HWND control, HWND target, UINT msg) {
    CtlColor c;
    int face = msg == WM_CTLCOLOREDIT || msg == WM_CTLCOLORLISTBOX ? COLOR_WINDOW : COLOR_BTNFACE;
    HDC dc = DcForPainter(painter, control);
    dc->text = GetSysColor(COLOR_WINDOWTEXT);
    dc->bk = GetSysColor(face);
    dc->bkMode = OPAQUE;
    LRESULT r = target ? SendMessage(target, msg, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(control)) : 0;
    c.brush = reinterpret_cast<HBRUSH>(r);
    GdiObject* o = Obj(c.brush);
    c.defaultBrush = !o || c.brush == GetSysColorBrush(face) || o->brush.style() == Qt::NoBrush;
    c.text = dc->text;
    c.bk = dc->bk;
    c.bkMode = dc->bkMode;
    c.defaultText = c.text == GetSysColor(COLOR_WINDOWTEXT) && (c.bkMode == TRANSPARENT || c.bk == GetSysColor(face));
    ReleasePainterDc(dc);
    return c;
}

void FillCtlBackground(QPainter* painter, const CtlColor& c, const QRect& r) {
    if (c.defaultBrush) return;
    // A colour index + 1 in place of a brush, as Windows allows.
    GdiObject* o = reinterpret_cast<uintptr_t>(c.brush) <= 64
                       ? Obj(GetSysColorBrush(static_cast<int>(reinterpret_cast<uintptr_t>(c.brush)) - 1))
                       : Obj(c.brush);
    if (o && o->kind == Kind::Brush) painter->fillRect(r, o->brush);
}

void PaintWindow(HWND hwnd, QPainter* painter, const QRect& rect) {
    HDC dc = DcForPainter(painter, hwnd);
    t_paintDcs[hwnd] = dc;
    t_paintRects[hwnd] = rect;
    SendMessage(hwnd, WM_PAINT, 0, 0);
    t_paintDcs.erase(hwnd);
    t_paintRects.erase(hwnd);
    ReleasePainterDc(dc);
}

bool IsOpaqueBrush(HBRUSH brush) {
    if (!brush) return false;
    // A colour index + 1 in place of a brush, as FillRect takes it.
    const auto index = reinterpret_cast<uintptr_t>(brush);
    GdiObject* o = index <= 64 ? Obj(GetSysColorBrush(static_cast<int>(index) - 1)) : Obj(brush);
    return o && o->kind == Kind::Brush && o->brush.style() == Qt::SolidPattern && o->brush.color().alpha() == 255;
}

QImage* ImageOf(HBITMAP bitmap) {
    GdiObject* o = Obj(bitmap);
    return o && o->kind == Kind::Bitmap ? &o->image : nullptr;
}

HBITMAP BitmapFromImage(const QImage& image) {
    auto* o = new GdiObject(Kind::Bitmap);
    o->image = image.convertToFormat(QImage::Format_ARGB32);
    return reinterpret_cast<HBITMAP>(o);
}

HBITMAP LoadResourceBitmap(UINT id) {
    const zs::win::ResImage* r = zs::win::FindImage(id, false);
    if (!r) return nullptr;
    QImage img;
    if (!img.loadFromData(r->bytes, static_cast<int>(r->size))) return nullptr;
    return BitmapFromImage(img);
}

HICON LoadResourceIcon(UINT id) {
    const zs::win::ResImage* r = zs::win::FindImage(id, true);
    if (!r) return nullptr;
    QImage img;
    if (!img.loadFromData(r->bytes, static_cast<int>(r->size))) return nullptr;
    auto* o = new GdiObject(Kind::Icon);
    o->image = img.convertToFormat(QImage::Format_ARGB32);
    return reinterpret_cast<HICON>(o);
}

QPixmap PixmapOfIcon(HICON icon) {
    GdiObject* o = Obj(icon);
    return o && (o->kind == Kind::Icon || o->kind == Kind::Bitmap) ? QPixmap::fromImage(o->image) : QPixmap();
}

}  // namespace zs::qt

using namespace zs::qt;

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps) {
    auto it = t_paintDcs.find(hwnd);
    HDC dc = it != t_paintDcs.end() ? it->second : nullptr;
    if (ps) {
        *ps = PAINTSTRUCT{};
        ps->hdc = dc;
        GetClientRect(hwnd, &ps->rcPaint);
        // The part being painted, as Windows reports it: a window may draw only there.
        auto part = t_paintRects.find(hwnd);
        if (dc && part != t_paintRects.end() && !part->second.isNull()) {
            const QRect& r = part->second;
            const RECT asked{r.left(), r.top(), r.right() + 1, r.bottom() + 1};
            if (!IntersectRect(&ps->rcPaint, &ps->rcPaint, &asked)) ps->rcPaint = RECT{};
        }
        ps->fErase = TRUE;
    }
    if (dc) {
        // Windows erases the background before the paint; the toolkit has already done so.
        SendMessage(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    }
    return dc;
}

BOOL EndPaint(HWND, const PAINTSTRUCT*) { return TRUE; }

HDC GetDC(HWND hwnd) {
    auto it = t_paintDcs.find(hwnd);
    if (it != t_paintDcs.end()) return it->second;
    HDC dc = NewDc(hwnd);
    dc->measureOnly = true;
    return dc;
}

int ReleaseDC(HWND hwnd, HDC dc) {
    auto it = t_paintDcs.find(hwnd);
    if (it != t_paintDcs.end() && it->second == dc) return 1;
    if (!dc) return 0;
    EndPainter(dc);
    if (!dc->layer.isNull() && dc->hwnd) {
        // The drawing joins the window on its own thread; a worker's drawing follows there in order.
        if (zs::host::IsHostThread()) MergeLayer(dc->hwnd, dc->layer);
        else zs::host::PostTask([h = dc->hwnd, image = dc->layer] { if (IsWindow(h)) MergeLayer(h, image); });
    }
    delete dc;
    return 1;
}

HDC CreateCompatibleDC(HDC) {
    HDC dc = NewDc(nullptr);
    dc->memory = true;
    dc->ownBitmap.image = QImage(1, 1, QImage::Format_ARGB32);
    dc->bitmap = &dc->ownBitmap;
    return dc;
}

BOOL DeleteDC(HDC dc) {
    if (!dc) return FALSE;
    EndPainter(dc);
    delete dc;
    return TRUE;
}

HBITMAP CreateCompatibleBitmap(HDC, int cx, int cy) {
    QImage img(std::max(cx, 1), std::max(cy, 1), QImage::Format_ARGB32);
    img.fill(Qt::black);
    return BitmapFromImage(img);
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
    GdiObject* o = Obj(object);
    if (!dc || !o) return nullptr;
    GdiObject* old = nullptr;
    switch (o->kind) {
    case Kind::Font: old = dc->font ? dc->font : Stock(DEFAULT_GUI_FONT); dc->font = o; break;
    case Kind::Pen: old = dc->pen; dc->pen = o; break;
    case Kind::Brush: old = dc->brush; dc->brush = o; break;
    case Kind::Bitmap:
        EndPainter(dc);
        old = dc->bitmap;
        dc->bitmap = o;
        break;
    case Kind::Icon: return nullptr;
    }
    return old;
}

BOOL DeleteObject(HGDIOBJ object) {
    GdiObject* o = Obj(object);
    if (!o || o->stock) return FALSE;
    delete o;
    return TRUE;
}

HGDIOBJ GetStockObject(int index) { return Stock(index); }

int GetObject(HGDIOBJ object, int size, LPVOID out) {
    GdiObject* o = Obj(object);
    if (!o) return 0;
    if (o->kind == Kind::Bitmap && out && size >= static_cast<int>(sizeof(BITMAP))) {
        auto* b = static_cast<BITMAP*>(out);
        *b = BITMAP{0, o->image.width(), o->image.height(), o->image.width() * 4, 1, 32, nullptr};
        return sizeof(BITMAP);
    }
    if (o->kind == Kind::Font && out && size >= static_cast<int>(sizeof(LOGFONT))) {
        *static_cast<LOGFONT*>(out) = o->logFont;
        return sizeof(LOGFONT);
    }
    return 0;
}

HFONT CreateFontIndirect(const LOGFONT* lf) {
    if (!lf) return nullptr;
    auto* o = new GdiObject(Kind::Font);
    o->logFont = *lf;
    int px = lf->lfHeight < 0 ? -lf->lfHeight : (lf->lfHeight > 0 ? lf->lfHeight * 4 / 5 : 11);
    QFont f = InterfaceFont(lf->lfFaceName, px);
    f.setBold(lf->lfWeight >= FW_BOLD);
    f.setItalic(lf->lfItalic);
    f.setUnderline(lf->lfUnderline);
    f.setStrikeOut(lf->lfStrikeOut);
    if (lf->lfWidth > 0) {
        // An average character width narrows or widens the face to it, as Windows does; 0 keeps its own.
        const int natural = QFontMetrics(f).averageCharWidth();
        if (natural > 0) f.setStretch(std::clamp(static_cast<int>(lf->lfWidth) * 100 / natural, 1, 4000));
    }
    o->font = f;
    return reinterpret_cast<HFONT>(o);
}

HFONT CreateFont(int height, int width, int escapement, int orientation, int weight, DWORD italic, DWORD underline,
                 DWORD strikeOut, DWORD charSet, DWORD, DWORD, DWORD, DWORD pitchAndFamily, LPCSTR face) {
    LOGFONT lf;
    lf.lfHeight = height;
    lf.lfWidth = width;
    lf.lfEscapement = escapement;
    lf.lfOrientation = orientation;
    lf.lfWeight = weight;
    lf.lfItalic = static_cast<BYTE>(italic);
    lf.lfUnderline = static_cast<BYTE>(underline);
    lf.lfStrikeOut = static_cast<BYTE>(strikeOut);
    lf.lfCharSet = static_cast<BYTE>(charSet);
    lf.lfPitchAndFamily = static_cast<BYTE>(pitchAndFamily);
    if (face) std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    return CreateFontIndirect(&lf);
}

HPEN CreatePen(int style, int width, COLORREF color) {
    auto* o = new GdiObject(Kind::Pen);
    o->pen = QPen(ColorOf(color), std::max(width, 1));
    o->pen.setStyle(style == PS_NULL ? Qt::NoPen : style == PS_DASH ? Qt::DashLine : style == PS_DOT ? Qt::DotLine : Qt::SolidLine);
    return reinterpret_cast<HPEN>(o);
}

HBRUSH CreateSolidBrush(COLORREF color) {
    auto* o = new GdiObject(Kind::Brush);
    o->brush = QBrush(ColorOf(color));
    return reinterpret_cast<HBRUSH>(o);
}

HBRUSH GetSysColorBrush(int index) {
    static std::map<int, std::unique_ptr<GdiObject>> brushes;
    static std::mutex lock;
    std::lock_guard<std::mutex> g(lock);
    auto& o = brushes[index];
    if (!o) {
        o = std::make_unique<GdiObject>(Kind::Brush);
        o->stock = true;
        o->brush = QBrush(SysColor(index));
    }
    return reinterpret_cast<HBRUSH>(o.get());
}

DWORD GetSysColor(int index) { return RefOf(SysColor(index)); }

COLORREF SetTextColor(HDC dc, COLORREF color) {
    if (!dc) return CLR_INVALID;
    COLORREF old = dc->text;
    dc->text = color;
    return old;
}
COLORREF GetTextColor(HDC dc) { return dc ? dc->text : CLR_INVALID; }
COLORREF SetBkColor(HDC dc, COLORREF color) {
    if (!dc) return CLR_INVALID;
    COLORREF old = dc->bk;
    dc->bk = color;
    return old;
}
COLORREF GetBkColor(HDC dc) { return dc ? dc->bk : CLR_INVALID; }
int GetBkMode(HDC dc) { return dc ? dc->bkMode : 0; }
int SetBkMode(HDC dc, int mode) {
    if (!dc) return 0;
    int old = dc->bkMode;
    dc->bkMode = mode;
    return old;
}

static QString TextOf(LPCSTR text, int length) {
    if (!text) return QString();
    return length < 0 ? QString::fromUtf8(text) : QString::fromUtf8(text, length);
}

BOOL TextOut(HDC dc, int x, int y, LPCSTR text, int length) {
    QPainter* p = PainterOf(dc);
    if (!p) return FALSE;
    QString s = TextOf(text, length);
    if (Recording()) Record(dc, "TextOut " + Nums({x, y}) + " " + Quoted(s) + TextColours(dc));
    QFont f = DcFont(dc);
    QFontMetrics fm(f);
    p->setFont(f);
    if (dc->bkMode == OPAQUE) p->fillRect(QRect(x, y, fm.horizontalAdvance(s), fm.height()), ColorOf(dc->bk));
    p->setPen(ColorOf(dc->text));
    p->drawText(x, y + fm.ascent(), s);
    return TRUE;
}

namespace zs::qt {
namespace {

// Where the glyphs of `text` put ink when drawn with `flags` into a rectangle of `size` at (0, 0), before any
// clipping: the box of every pixel they touch. Measured by drawing them as DrawText does, once per font, text,
// flags and size (the lines a window draws come again at every paint).
QRect InkOf(const QFont& font, const QString& text, int flags, const QSize& size) {
    constexpr size_t kRemembered = 2048;
    thread_local std::unordered_map<QString, QRect> inks;
    const QString key = font.key() + QChar(0x1F) + font.families().join(QChar(0x1E)) + QChar(0x1F) +
                        QString::number(flags) + QChar(0x1F) + QString::number(size.width()) + QChar(0x1F) +
                        QString::number(size.height()) + QChar(0x1F) + text;
    if (auto it = inks.find(key); it != inks.end()) return it->second;
    const QFontMetrics fm(font);
    const int marginY = 2 * fm.height() + 4;
    // A line may reach past either side of its rectangle by its whole length (a word too long for its line too).
    const int marginX = fm.horizontalAdvance(text) + fm.height() + 4;
    const int w = std::max(size.width(), 0), h = std::max(size.height(), 0);
    QImage canvas(w + 2 * marginX, h + 2 * marginY, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    {
        QPainter p(&canvas);
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setRenderHint(QPainter::TextAntialiasing, true);
        p.setFont(font);
        p.setPen(Qt::black);
        p.drawText(QRect(marginX, marginY, w, h), flags | Qt::TextDontClip, text);
    }
    int left = canvas.width(), top = canvas.height(), right = -1, bottom = -1;
    for (int y = 0; y < canvas.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(canvas.constScanLine(y));
        for (int x = 0; x < canvas.width(); ++x) {
            if ((row[x] & 0xFFFFFF) == 0xFFFFFF) continue;
            left = std::min(left, x), right = std::max(right, x);
            top = std::min(top, y), bottom = std::max(bottom, y);
        }
    }
    const QRect ink = right < 0 ? QRect() : QRect(QPoint(left - marginX, top - marginY), QPoint(right - marginX, bottom - marginY));
    if (inks.size() >= kRemembered) inks.clear();
    inks.emplace(key, ink);
    return ink;
}

// How far a span of ink from `first` to `last` moves so that it lies inside [0, room), as far as the empty space on
// the other side allows.
int ShiftInto(int first, int last, int room) {
    if (last >= room) return -std::clamp(last - (room - 1), 0, std::max(first, 0));
    if (first < 0) return std::clamp(-first, 0, std::max(room - 1 - last, 0));
    return 0;
}

// How far a text drawn into a rectangle of `size` moves so that its ink lies inside it, as far as the empty space on
// the other side allows. A face whose line reaches higher or lower than its glyphs (a Type 1 face's bounding box, a
// CJK face's ascent) would otherwise lose the bottom of its descenders, or of its digits, at the rectangle's bottom
// edge; a first letter reaching left of its place (the antialiased edge of a "T") its left column. A single line
// keeps room for the face's tallest and deepest letters whatever its text, so that a rectangle keeps its baseline as
// its text changes, where the rectangle holds them.
QPoint InkShift(const QFont& font, const QString& text, int flags, const QSize& size) {
    if (text.isEmpty() || size.height() <= 0 || size.width() <= 0) return QPoint();
    QRect ink = InkOf(font, text, flags, size);
    if (ink.isNull()) return QPoint();
    if (flags & Qt::TextSingleLine) {
        const QRect letters = InkOf(font, QStringLiteral("Hbdfgjpqy"), flags, size);
        const int top = std::min(ink.top(), letters.top()), bottom = std::max(ink.bottom(), letters.bottom());
        if (!letters.isNull() && bottom - top + 1 <= size.height()) ink.setTop(top), ink.setBottom(bottom);
    }
    return QPoint(ShiftInto(ink.left(), ink.right(), size.width()), ShiftInto(ink.top(), ink.bottom(), size.height()));
}

// The texts DrawText draws while a test records them, with their ink (a test seam: while none runs, DrawText only
// reads the pointer and takes no lock).
std::mutex g_inkLock;
std::atomic<std::vector<zs::test::DrawnText>*> g_inks{nullptr};

}  // namespace
}  // namespace zs::qt

int DrawText(HDC dc, LPCSTR text, int length, LPRECT rect, UINT format) {
    if (!dc || !rect) return 0;
    QString s = TextOf(text, length);
    QFont f = DcFont(dc);
    QFontMetrics fm(f);
    QString shown = s;
    if (!(format & DT_NOPREFIX) && shown.contains(QLatin1Char('&'))) shown.remove(QRegularExpression(QStringLiteral("&(?=[^&])")));
    int flags = 0;
    flags |= (format & DT_CENTER) ? Qt::AlignHCenter : (format & DT_RIGHT) ? Qt::AlignRight : Qt::AlignLeft;
    if (format & DT_SINGLELINE)
        flags |= (format & DT_VCENTER) ? Qt::AlignVCenter : (format & DT_BOTTOM) ? Qt::AlignBottom : Qt::AlignTop;
    else
        flags |= Qt::AlignTop;
    if (format & DT_SINGLELINE) flags |= Qt::TextSingleLine;
    QRect r(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top);
    // Lines break as Windows breaks them, between words only; a line too long for its ellipsis format is shortened.
    if ((format & DT_WORDBREAK) && !(format & DT_SINGLELINE)) shown = WrapAsWindows(fm, shown, r.width());
    const Ellipsis ellipsis = (format & DT_PATH_ELLIPSIS) ? Ellipsis::kPath : (format & DT_END_ELLIPSIS) ? Ellipsis::kEnd : Ellipsis::kNone;
    if (ellipsis != Ellipsis::kNone && !(format & DT_CALCRECT)) {
        QStringList lines = shown.split(QLatin1Char('\n'));
        for (QString& line : lines) line = ElideAsWindows(fm, line, r.width(), ellipsis);
        shown = lines.join(QLatin1Char('\n'));
    }
    // A single transparent line needs no measuring: its height is the font's.
    const bool measure = (format & DT_CALCRECT) || dc->bkMode == OPAQUE || !(format & DT_SINGLELINE);
    QRect bound = measure ? fm.boundingRect(r, flags, shown) : QRect(r.topLeft(), QSize(0, fm.height()));
    if (format & DT_CALCRECT) {
        rect->right = rect->left + bound.width();
        rect->bottom = rect->top + bound.height();
        return bound.height();
    }
    QPainter* p = PainterOf(dc);
    if (!p) return 0;
    if (Recording()) {
        char fmt[16];
        std::snprintf(fmt, sizeof fmt, "0x%X", format);
        Record(dc, "DrawText " + Nums({rect->left, rect->top, rect->right, rect->bottom}) + " " + Quoted(s) +
                       " format=" + fmt + TextColours(dc));
    }
    // The lines move inside the rectangle so that their glyphs show whole; what still does not fit is clipped at
    // the rectangle, unless DT_NOCLIP.
    const QPoint shift = InkShift(f, shown, flags, r.size());
    if (g_inks.load(std::memory_order_acquire)) {
        std::lock_guard<std::mutex> g(g_inkLock);
        if (auto* inks = g_inks.load(std::memory_order_relaxed)) {
            const QRect ink = InkOf(f, shown, flags, r.size()).translated(r.topLeft() + shift);
            inks->push_back({dc->hwnd, *rect, U(s),
                             ink.isNull() ? RECT{} : RECT{ink.left(), ink.top(), ink.right() + 1, ink.bottom() + 1}});
        }
    }
    p->save();
    if (!(format & DT_NOCLIP)) p->setClipRect(r, Qt::IntersectClip);
    p->setFont(f);
    if (dc->bkMode == OPAQUE) p->fillRect(bound.translated(shift), ColorOf(dc->bk));
    p->setPen(ColorOf(dc->text));
    p->drawText(r.translated(shift), flags | Qt::TextDontClip, shown);
    p->restore();
    return bound.height();
}

BOOL GetTextExtentPoint32(HDC dc, LPCSTR text, int length, LPSIZE size) {
    if (!dc || !size) return FALSE;
    QFontMetrics fm(DcFont(dc));
    QString s = TextOf(text, length);
    size->cx = fm.horizontalAdvance(s);
    size->cy = LineHeight(DcFont(dc), s);
    return TRUE;
}

BOOL GetTextMetrics(HDC dc, TEXTMETRIC* tm) {
    if (!dc || !tm) return FALSE;
    QFontMetrics fm(DcFont(dc));
    tm->tmHeight = fm.height();
    tm->tmAscent = fm.ascent();
    tm->tmDescent = fm.descent();
    tm->tmInternalLeading = fm.leading();
    tm->tmExternalLeading = 0;
    tm->tmAveCharWidth = fm.averageCharWidth();
    tm->tmMaxCharWidth = fm.maxWidth();
    tm->tmWeight = DcFont(dc).bold() ? FW_BOLD : FW_NORMAL;
    return TRUE;
}

int FillRect(HDC dc, const RECT* rect, HBRUSH brush) {
    QPainter* p = PainterOf(dc);
    // A colour index + 1 in place of a brush, as Windows allows.
    GdiObject* o = reinterpret_cast<uintptr_t>(brush) <= 64 ? Obj(GetSysColorBrush(static_cast<int>(reinterpret_cast<uintptr_t>(brush)) - 1))
                                                          : Obj(brush);
    if (!p || !rect || !o) return 0;
    if (Recording())
        Record(dc, "FillRect " + Nums({rect->left, rect->top, rect->right, rect->bottom}) + " brush=" + BrushText(o->brush));
    p->fillRect(QRect(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top), o->brush);
    return 1;
}

int FrameRect(HDC dc, const RECT* rect, HBRUSH brush) {
    QPainter* p = PainterOf(dc);
    GdiObject* o = Obj(brush);
    if (!p || !rect || !o) return 0;
    if (Recording())
        Record(dc, "FrameRect " + Nums({rect->left, rect->top, rect->right, rect->bottom}) + " brush=" + BrushText(o->brush));
    p->setPen(QPen(o->brush.color()));
    p->setBrush(Qt::NoBrush);
    p->drawRect(rect->left, rect->top, rect->right - rect->left - 1, rect->bottom - rect->top - 1);
    return 1;
}

static std::string PenBrush(HDC dc) {
    return " pen=" + PenText(dc) + " brush=" + BrushText(dc->brush ? dc->brush->brush : QBrush(Qt::white));
}

static void UsePenBrush(HDC dc, QPainter* p) {
    p->setPen(dc->pen ? dc->pen->pen : QPen(Qt::black));
    p->setBrush(dc->brush ? dc->brush->brush : QBrush(Qt::white));
}

BOOL Rectangle(HDC dc, int l, int t, int r, int b) {
    QPainter* p = PainterOf(dc);
    if (!p) return FALSE;
    if (Recording()) Record(dc, "Rectangle " + Nums({l, t, r, b}) + PenBrush(dc));
    UsePenBrush(dc, p);
    p->drawRect(l, t, r - l - 1, b - t - 1);
    return TRUE;
}

BOOL Ellipse(HDC dc, int l, int t, int r, int b) {
    QPainter* p = PainterOf(dc);
    if (!p) return FALSE;
    if (Recording()) Record(dc, "Ellipse " + Nums({l, t, r, b}) + PenBrush(dc));
    UsePenBrush(dc, p);
    p->drawEllipse(l, t, r - l - 1, b - t - 1);
    return TRUE;
}

BOOL MoveToEx(HDC dc, int x, int y, LPPOINT previous) {
    if (!dc) return FALSE;
    if (previous) *previous = dc->pos;
    dc->pos = POINT{x, y};
    return TRUE;
}

BOOL LineTo(HDC dc, int x, int y) {
    QPainter* p = PainterOf(dc);
    if (!p) return FALSE;
    if (Recording()) Record(dc, "LineTo " + Nums({dc->pos.x, dc->pos.y}) + "-" + Nums({x, y}) + " pen=" + PenText(dc));
    p->setPen(dc->pen ? dc->pen->pen : QPen(Qt::black));
    // GDI lines leave out their last pixel.
    QLineF line(dc->pos.x, dc->pos.y, x, y);
    if (line.length() >= 1) {
        line.setLength(line.length() - 1);
        p->drawLine(line);
    }
    dc->pos = POINT{x, y};
    return TRUE;
}

BOOL Polyline(HDC dc, const POINT* pts, int count) {
    if (!pts || count < 2) return FALSE;
    MoveToEx(dc, pts[0].x, pts[0].y, nullptr);
    for (int i = 1; i < count; ++i) LineTo(dc, pts[i].x, pts[i].y);
    return TRUE;
}

BOOL Polygon(HDC dc, const POINT* pts, int count) {
    QPainter* p = PainterOf(dc);
    if (!p || !pts || count < 2) return FALSE;
    if (Recording()) {
        std::string line = "Polygon";
        for (int i = 0; i < count; ++i) line += " " + Nums({pts[i].x, pts[i].y});
        Record(dc, line + PenBrush(dc));
    }
    UsePenBrush(dc, p);
    QPolygon poly;
    for (int i = 0; i < count; ++i) poly << QPoint(pts[i].x, pts[i].y);
    p->drawPolygon(poly);
    return TRUE;
}

COLORREF SetPixel(HDC dc, int x, int y, COLORREF color) {
    QPainter* p = PainterOf(dc);
    if (!p) return CLR_INVALID;
    if (Recording()) Record(dc, "SetPixel " + Nums({x, y}) + " " + Hex(color));
    p->setPen(ColorOf(color));
    p->drawPoint(x, y);
    return color;
}

COLORREF GetPixel(HDC dc, int x, int y) {
    if (!dc || !dc->memory || !dc->bitmap) return CLR_INVALID;
    EndPainter(dc);
    const QImage& img = dc->bitmap->image;
    if (x < 0 || y < 0 || x >= img.width() || y >= img.height()) return CLR_INVALID;
    return RefOf(img.pixelColor(x, y));
}

constexpr int kBlitBand = 64;

static BOOL Blit(const char* name, HDC dest, int x, int y, int cx, int cy, HDC src, int sx, int sy, int scx, int scy,
                 DWORD rop, bool stretch) {
    if (!src || !src->bitmap) return FALSE;
    EndPainter(src);
    QPainter* p = PainterOf(dest);
    if (!p) return FALSE;
    if (Recording()) {
        char r[16];
        std::snprintf(r, sizeof r, "0x%06X", rop);
        Record(dest, std::string(name) + " " + Nums({x, y, cx, cy}) + " from " +
                         (stretch ? Nums({sx, sy, scx, scy}) : Nums({sx, sy})) + " rop=" + r);
    }
    if (stretch || cy <= kBlitBand) {
        p->drawImage(QRect(x, y, cx, cy), src->bitmap->image, QRect(sx, sy, scx, scy));
        return TRUE;
    }
    // A copy goes in bands the toolkit draws on this thread: it hands taller ones to its worker threads, whose
    // waking costs more than a window-sized copy.
    for (int band = 0; band < cy; band += kBlitBand) {
        const int rows = std::min(kBlitBand, cy - band);
        p->drawImage(QRect(x, y + band, cx, rows), src->bitmap->image, QRect(sx, sy + band, cx, rows));
    }
    return TRUE;
}

BOOL StretchBlt(HDC dest, int x, int y, int cx, int cy, HDC src, int sx, int sy, int scx, int scy, DWORD rop) {
    return Blit("StretchBlt", dest, x, y, cx, cy, src, sx, sy, scx, scy, rop, true);
}

BOOL BitBlt(HDC dest, int x, int y, int cx, int cy, HDC src, int sx, int sy, DWORD rop) {
    return Blit("BitBlt", dest, x, y, cx, cy, src, sx, sy, cx, cy, rop, false);
}

BOOL DrawIcon(HDC dc, int x, int y, HICON icon) {
    QPainter* p = PainterOf(dc);
    GdiObject* o = Obj(icon);
    if (!p || !o) return FALSE;
    p->drawImage(x, y, o->image);
    return TRUE;
}

BOOL DrawState(HDC dc, HBRUSH, void*, LPARAM data, WPARAM, int x, int y, int, int, UINT flags) {
    QPainter* p = PainterOf(dc);
    GdiObject* o = Obj(reinterpret_cast<HGDIOBJ>(data));
    if (!p || !o) return FALSE;
    UINT type = flags & 0x000F;
    if (type != DST_ICON && type != DST_BITMAP) return FALSE;
    if (flags & DSS_DISABLED) {
        // The embossed gray picture of a disabled item.
        QImage gray = o->image.convertToFormat(QImage::Format_ARGB32);
        for (int yy = 0; yy < gray.height(); ++yy)
            for (int xx = 0; xx < gray.width(); ++xx) {
                QColor c = gray.pixelColor(xx, yy);
                int v = qGray(c.rgb()) < 128 ? 128 : 255;
                gray.setPixelColor(xx, yy, QColor(v, v, v, c.alpha()));
            }
        p->drawImage(x, y, gray);
    } else {
        p->drawImage(x, y, o->image);
    }
    return TRUE;
}

namespace zs::qt {

void DrawThinEdge(QPainter* p, const QRect& r, bool raised) {
    const QColor light = SysColor(COLOR_BTNHIGHLIGHT), dark = SysColor(COLOR_BTNSHADOW);
    p->save();
    p->setPen(raised ? light : dark);
    p->drawLine(r.left(), r.top(), r.right(), r.top());
    p->drawLine(r.left(), r.top(), r.left(), r.bottom());
    p->setPen(raised ? dark : light);
    p->drawLine(r.right(), r.top(), r.right(), r.bottom());
    p->drawLine(r.left(), r.bottom(), r.right(), r.bottom());
    p->restore();
}

}  // namespace zs::qt

BOOL DrawEdge(HDC dc, LPRECT rect, UINT edge, UINT) {
    QPainter* p = PainterOf(dc);
    if (!p || !rect) return FALSE;
    zs::qt::DrawThinEdge(p, QRect(QPoint(rect->left, rect->top), QPoint(rect->right - 1, rect->bottom - 1)),
                         edge == EDGE_RAISED);
    return TRUE;
}

BOOL DestroyIcon(HICON icon) { return DeleteObject(icon); }

int GetDeviceCaps(HDC, int index) { return index == LOGPIXELSX || index == LOGPIXELSY ? 96 : 0; }

int GetSystemMetrics(int index) {
    if (zs::sys::IsHandheld()) {
        // A Pocket PC's screen and shell.
        switch (index) {
        case SM_CXSCREEN: return zs::sys::kHandheldWidth;
        case SM_CYSCREEN: return zs::sys::kHandheldHeight;
        case SM_CYCAPTION: return zs::sys::kHandheldCaption;
        case SM_CYMENU: return zs::sys::kHandheldMenuBar;
        case SM_CXVSCROLL:
        case SM_CYHSCROLL: return 13;
        default: break;
        }
    }
    switch (index) {
    case SM_CXSCREEN:
    case SM_CYSCREEN: {
        // The real screen's size (a common one when the toolkit has no screen).
        QScreen* screen = QGuiApplication::primaryScreen();
        QSize size = screen ? screen->geometry().size() : QSize(1024, 768);
        return index == SM_CXSCREEN ? size.width() : size.height();
    }
    case SM_CXVSCROLL:
    case SM_CYHSCROLL: return 17;
    case SM_CYCAPTION: return 22;
    case SM_CYMENU: return kMenuBarHeight;
    case SM_CXBORDER:
    case SM_CYBORDER: return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME: return 3;
    case SM_CXICON:
    case SM_CYICON: return 32;
    case SM_CXEDGE:
    case SM_CYEDGE: return 2;
    case SM_CXSMICON:
    case SM_CYSMICON: return 16;
    default: return 0;
    }
}

// An icon loaded by id is shared: every call for the id gets the same handle, which lives as long as the
// process (DestroyIcon leaves it), so callers that never destroy it lose nothing.
HICON LoadIcon(HINSTANCE, LPCSTR name) {
    if (!IS_INTRESOURCE(name)) return nullptr;
    UINT id = static_cast<UINT>(reinterpret_cast<uintptr_t>(name));
    static std::map<UINT, std::unique_ptr<GdiObject>> shared;
    static std::mutex lock;
    std::lock_guard<std::mutex> g(lock);
    auto it = shared.find(id);
    if (it != shared.end()) return reinterpret_cast<HICON>(it->second.get());
    GdiObject* o = Obj(LoadResourceIcon(id));
    if (!o) return nullptr;
    o->stock = true;
    shared[id].reset(o);
    return reinterpret_cast<HICON>(o);
}

HCURSOR LoadCursor(HINSTANCE, LPCSTR) { return nullptr; }

HBITMAP LoadBitmap(HINSTANCE, LPCSTR name) {
    if (!IS_INTRESOURCE(name)) return nullptr;
    return LoadResourceBitmap(static_cast<UINT>(reinterpret_cast<uintptr_t>(name)));
}

// ---- image lists ----
struct HIMAGELIST__ {
    int cx, cy;
    std::vector<QImage> images;
};

HIMAGELIST ImageList_Create(int cx, int cy, UINT, int, int) { return new HIMAGELIST__{cx, cy, {}}; }
BOOL ImageList_Destroy(HIMAGELIST list) {
    delete list;
    return TRUE;
}
int ImageList_Add(HIMAGELIST list, HBITMAP image, HBITMAP) {
    QImage* img = ImageOf(image);
    if (!list || !img) return -1;
    int first = static_cast<int>(list->images.size());
    for (int x = 0; x + list->cx <= img->width(); x += list->cx) list->images.push_back(img->copy(x, 0, list->cx, list->cy));
    return first;
}
BOOL ImageList_GetIconSize(HIMAGELIST list, int* cx, int* cy) {
    if (!list) return FALSE;
    if (cx) *cx = list->cx;
    if (cy) *cy = list->cy;
    return TRUE;
}
HICON ImageList_GetIcon(HIMAGELIST list, int index, UINT) {
    if (!list || index < 0 || index >= static_cast<int>(list->images.size())) return nullptr;
    auto* o = new GdiObject(Kind::Icon);
    o->image = list->images[static_cast<size_t>(index)];
    return reinterpret_cast<HICON>(o);
}
BOOL ImageList_Draw(HIMAGELIST list, int index, HDC dc, int x, int y, UINT) {
    QPainter* p = PainterOf(dc);
    if (!p || !list || index < 0 || index >= static_cast<int>(list->images.size())) return FALSE;
    p->drawImage(x, y, list->images[static_cast<size_t>(index)]);
    return TRUE;
}
BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX*) { return TRUE; }
void InitCommonControls() {}

// ---- test seam: the recording of drawing calls ----
namespace zs::test {

TextInkRecording::TextInkRecording() {
    std::lock_guard<std::mutex> g(zs::qt::g_inkLock);
    zs::qt::g_inks.store(&m_texts, std::memory_order_release);
}

TextInkRecording::~TextInkRecording() {
    std::lock_guard<std::mutex> g(zs::qt::g_inkLock);
    if (zs::qt::g_inks.load(std::memory_order_relaxed) == &m_texts) zs::qt::g_inks.store(nullptr, std::memory_order_release);
}

std::vector<DrawnText> TextInkRecording::Texts() const {
    std::lock_guard<std::mutex> g(zs::qt::g_inkLock);
    return m_texts;
}

GdiRecording::GdiRecording() {
    std::lock_guard<std::mutex> g(g_recordLock);
    g_record.store(&m_calls, std::memory_order_release);
}

GdiRecording::~GdiRecording() {
    std::lock_guard<std::mutex> g(g_recordLock);
    if (g_record.load(std::memory_order_relaxed) == &m_calls) g_record.store(nullptr, std::memory_order_release);
}

std::vector<std::string> GdiRecording::Lines(HWND hwnd) const {
    std::lock_guard<std::mutex> g(g_recordLock);
    std::vector<std::string> out;
    for (auto& [h, line] : m_calls)
        if (!hwnd || h == hwnd) out.push_back(line);
    return out;
}

std::vector<std::string> GdiRecording::MemoryLines() const {
    std::lock_guard<std::mutex> g(g_recordLock);
    std::vector<std::string> out;
    for (auto& [h, line] : m_calls)
        if (!h) out.push_back(line);
    return out;
}

void GdiRecording::Clear() {
    std::lock_guard<std::mutex> g(g_recordLock);
    m_calls.clear();
}

}  // namespace zs::test
