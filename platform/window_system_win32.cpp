// The window system on the window library's Win32 back end.
//
// The faults of that back end handled here:
// - it hands window names and slider labels to Windows' ANSI functions, so
//   they are given in the process's code page (UTF-8 under the manifest, GBK
//   on an older Chinese Windows), and each window's title is given again in
//   UTF-16, right on any code page;
// - its sliders' labels and widths, mended in sliders_win32.h, where the
//   label also reads as the Qt windows' does;
// - its window class has no icon, so each window is given the program's;
// - a slider bound to a level cell logs a deprecation warning, so the log is
//   muted while it is attached;
// - a key code is the character typed, and on code page 936 a Chinese
//   character arrives as two byte codes, the second of which may be q's, so
//   the key wait gives the two as one code;
// - its key wait wakes every millisecond, so the program's sleeps until a
//   message comes;
// - a window that the user closed is made again, without its slider, by the
//   next image shown in it, so the shared layer is told that the user
//   closed it;
// - its windows open where they were last closed, over one another;
// - its windows open at a size of their own and are sized to their image
//   after, and a window manager that frames a window late (seen under load
//   with wine) may report the size that it opened with, which wine then
//   gives it back: such a window is sized to its image again;
// - its windows keep the size of their image, so the user is let resize and
//   maximise them, and a resized window's picture fills it;
// - its key wait opens a dialog to save the window's image on Ctrl+S, which
//   the Qt build has not, so that key press is taken from its messages;
// - its key wait takes no character typed while a slider has the keyboard,
//   and the wheel then turns the slider, so both go to the picture;
// - it gives no move where the pointer comes back to where it left a
//   picture, nor to a window raised under it (under wine), so once the
//   pointer has left, the layer looks for it ten times a second;
// - it hands the wheel to the window with the keyboard, at a position
//   relative to that whole window, slider strip included, so the wheel goes
//   to the picture under the cursor, at the cursor's place in it;
// - each image shown is copied whole and then painted whole, which for a
//   pointer's mark under wine costs more than the mark, so each window
//   paints its picture from a bitmap of its own;
// - Windows cuts a long caption at its end, where the pointer's value is,
//   so each window gets a readout line below its picture;
// - a caption or readout line set under wine costs more than a pointer's
//   mark, so both follow the pointer at most 25 times a second, each
//   window's last one always set;
// - it destroys its windows when the program exits, which can hang there
//   (seen under wine), so at exit they are left to vanish with the process.
#include "display/window_layer.h"

#include "encoding_win32.h"
#include "sliders_win32.h"
#include "window_system.h"

#include "workspace/library_warnings.h"

#include <opencv2/highgui/highgui_c.h>

#include <windows.h>
#include <commctrl.h>
#include <dwmapi.h>

#include <algorithm>
#include <cstdlib>
#include <map>

namespace {

// The readout line's height and its text's, at 96 DPI.
const int readoutLineHeightAt96Dpi = 15;
const int readoutTextHeightAt96Dpi = 11;

// Room allowed beside a picture when deciding whether 1:1 windows fit: the
// frame with its title bar, the slider's strip and the readout line, at 96
// DPI; they grow with the screen's DPI.
const cv::Size roomBesidePictureAt96Dpi(16, 40 + 50 + readoutLineHeightAt96Dpi);

// The exe's icon resource.
const WORD programIconId = 1;

// The outer window of each window opened, by title.
std::map<std::string, HWND> openedWindows;

// The library's own procedure of each window that keeps its windows at exit.
std::map<HWND, WNDPROC> libraryProcedures;
bool programExiting = false;

// The title of each outer window.
std::map<HWND, std::string> titles;

// Each window's picture: its client size as Windows last reported it, and
// the image it paints, kept here in a bitmap of its own once the library
// has sized the window to it.
struct Picture {
    HWND window = nullptr;
    cv::Size clientSize;  // the readout line's height taken off
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    cv::Mat pixels;  // the bitmap's own pixels: BGR rows, each a multiple of 4 bytes
    HWND readoutLine = nullptr;
    int readoutLineHeight = 0;
    // What invalidate has had repainted since the window last painted: a
    // part inside it is not invalidated again, as each call is a round trip
    // to wine's server.
    cv::Rect invalidated;
    // The outer window's sizes: as it opened, as its frame and as the area
    // inside it, and its frame as the library last sized it to its image.
    cv::Size openingFrame;
    cv::Size openingArea;
    cv::Size frameFromLibrary;
};
std::map<std::string, Picture> pictures;  // by title

// Whether the program itself is sizing its windows, through the library
// or its own calls, rather than the window system.
bool sizingWindows = false;

template <typename Sizing>
void sizeWindows(Sizing sizing)
{
    sizingWindows = true;
    sizing();
    sizingWindows = false;
}

cv::Size frameSize(HWND window)
{
    RECT frame{};
    GetWindowRect(window, &frame);
    return {frame.right - frame.left, frame.bottom - frame.top};
}

// Gives the picture a readout line: a child across its bottom, for which
// the library is shown images taller by the line's height, so that it
// sizes the window with room for it. It takes the mouse, so that the
// pointer on it has left the picture.
void addReadoutLine(Picture& picture)
{
    const int dpi = dpiOf(picture.window);
    static std::map<int, HFONT> fonts;  // by DPI, for as long as the program runs
    HFONT& font = fonts[dpi];
    if (!font)
        font = CreateFontW(-MulDiv(readoutTextHeightAt96Dpi, dpi, 96), 0, 0, 0, FW_BOLD, FALSE,
                           FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                           DEFAULT_QUALITY, DEFAULT_PITCH, L"");
    picture.readoutLine = CreateWindowExW(
        0, L"STATIC", L"", WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX | SS_CENTERIMAGE | SS_NOTIFY,
        0, 0, 0, 0, picture.window, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!picture.readoutLine)
        return;
    if (font)
        SendMessageW(picture.readoutLine, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    picture.readoutLineHeight = MulDiv(readoutLineHeightAt96Dpi, dpi, 96);
    // The picture paints around its line, never over it.
    SetWindowLongPtrW(picture.window, GWL_STYLE,
                      GetWindowLongPtrW(picture.window, GWL_STYLE) | WS_CLIPCHILDREN);
}

// Makes `picture` paint images of `size` from a bitmap of its own.
void keepImage(Picture& picture, cv::Size size)
{
    if (picture.dc) {
        DeleteDC(picture.dc);
        DeleteObject(picture.bitmap);
        picture.dc = nullptr;
        picture.pixels = cv::Mat();
    }
    if (size.empty())
        return;
    BITMAPINFO format{};
    format.bmiHeader.biSize = sizeof format.bmiHeader;
    format.bmiHeader.biWidth = size.width;
    format.bmiHeader.biHeight = -size.height;  // top row first
    format.bmiHeader.biPlanes = 1;
    format.bmiHeader.biBitCount = 24;
    format.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    picture.bitmap = CreateDIBSection(nullptr, &format, DIB_RGB_COLORS, &bits, nullptr, 0);
    picture.dc = picture.bitmap ? CreateCompatibleDC(nullptr) : nullptr;
    if (!picture.dc) {
        if (picture.bitmap)
            DeleteObject(picture.bitmap);
        return;
    }
    SelectObject(picture.dc, picture.bitmap);
    picture.pixels = cv::Mat(size, CV_8UC3, bits, (static_cast<std::size_t>(size.width) * 3 + 3) & ~std::size_t{3});
}

LRESULT CALLBACK ignoreCloseAtExit(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_CLOSE) {
        if (programExiting)
            return 0;
        const auto closing = titles.find(window);
        if (closing != titles.end())
            noteWindowClosed(closing->second);
    }
    return CallWindowProcA(libraryProcedures[window], window, message, wParam, lParam);
}

void keepAtExit(HWND window)
{
    static bool registered = false;
    if (!registered) {
        // Runs before the library's own clean-up, registered with its first window.
        std::atexit([] { programExiting = true; });
        registered = true;
    }
    libraryProcedures[window] = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(
        window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ignoreCloseAtExit)));
}

HWND pictureOfWindow(HWND window);
bool isPicture(HWND window);

// Before the key wait looks at a message that it fetches: empties a Ctrl+S
// key press; hands a character typed while a slider has the keyboard to
// the picture of the slider's window; and hands the wheel to the picture
// under the cursor when a slider has the keyboard.
LRESULT CALLBACK routeInput(int code, WPARAM removing, LPARAM fetched)
{
    auto& message = *reinterpret_cast<MSG*>(fetched);
    if (code == HC_ACTION) {
        if (message.message == WM_KEYDOWN && message.wParam == 'S' &&
            GetKeyState(VK_CONTROL) < 0) {
            message.message = WM_NULL;
        } else if (message.message == WM_CHAR && isSlider(message.hwnd)) {
            if (const HWND picture = pictureOfWindow(GetAncestor(message.hwnd, GA_ROOT)))
                message.hwnd = picture;
        } else if (message.message == WM_MOUSEWHEEL && isSlider(message.hwnd)) {
            const POINT cursor{static_cast<short>(LOWORD(message.lParam)),
                               static_cast<short>(HIWORD(message.lParam))};
            if (const HWND under = WindowFromPoint(cursor); isPicture(under))
                message.hwnd = under;
        }
    }
    return CallNextHookEx(nullptr, code, removing, fetched);
}

RECT screenWorkArea()
{
    RECT area{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    return area;
}

// The frame as the user sees it: without the invisible resizing borders
// that Windows 10 adds around it, where the desktop composes windows.
RECT visibleFrame(HWND window)
{
    RECT frame{};
    if (DwmGetWindowAttribute(window, DWMWA_EXTENDED_FRAME_BOUNDS, &frame, sizeof frame) != S_OK)
        GetWindowRect(window, &frame);
    return frame;
}

// The program's icon, from the exe's resources, in the sizes the window's
// title bar and the task bar ask for.
void giveProgramIcon(HWND window)
{
    const HINSTANCE program = GetModuleHandleW(nullptr);
    const auto icon = [&](int widthMetric, int heightMetric) {
        return reinterpret_cast<LPARAM>(LoadImageW(program, MAKEINTRESOURCEW(programIconId),
                                                   IMAGE_ICON, GetSystemMetrics(widthMetric),
                                                   GetSystemMetrics(heightMetric), LR_SHARED));
    };
    SendMessageW(window, WM_SETICON, ICON_BIG, icon(SM_CXICON, SM_CYICON));
    SendMessageW(window, WM_SETICON, ICON_SMALL, icon(SM_CXSMICON, SM_CYSMICON));
}

// Records the picture's client size as it changes, and paints it from its
// own bitmap once it has one; `kept` is its Picture.
LRESULT CALLBACK paintPicture(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                              UINT_PTR, DWORD_PTR kept)
{
    auto& picture = *reinterpret_cast<Picture*>(kept);
    if (message == WM_SIZE) {
        const int width = LOWORD(lParam);
        const int height = std::max(0, HIWORD(lParam) - picture.readoutLineHeight);
        picture.clientSize = {width, height};
        if (picture.readoutLine)
            MoveWindow(picture.readoutLine, 0, height, width, picture.readoutLineHeight, TRUE);
    } else if (message == WM_PAINT) {
        picture.invalidated = cv::Rect();
        if (picture.dc) {
            PAINTSTRUCT paint;
            const HDC screen = BeginPaint(window, &paint);
            const RECT& area = paint.rcPaint;
            BitBlt(screen, area.left, area.top, area.right - area.left, area.bottom - area.top,
                   picture.dc, area.left, area.top, SRCCOPY);
            EndPaint(window, &paint);
            return 0;
        }
    }
    return DefSubclassProc(window, message, wParam, lParam);
}

// Whether the window system has given the window back the size that it
// opened with, as its frame or as the area inside, since the library sized
// it to its image.
bool givenOpeningSize(HWND window, const Picture& picture, WPARAM sizing, LPARAM area)
{
    if (sizingWindows || sizing != SIZE_RESTORED || picture.frameFromLibrary.empty())
        return false;
    const cv::Size frame = frameSize(window);
    return frame != picture.frameFromLibrary &&
           (frame == picture.openingFrame ||
            cv::Size(LOWORD(area), HIWORD(area)) == picture.openingArea);
}

// The library sizes a window to its image and leaves its picture at that
// size: whenever the window is sized, by the library, the user or the
// window system, the picture fills it below the slider strip, and the
// sliders its width; but a window given back its opening size is sized to
// its image again.
LRESULT CALLBACK fillWithPicture(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                 UINT_PTR, DWORD_PTR kept)
{
    const Picture& picture = *reinterpret_cast<const Picture*>(kept);
    const LRESULT result = DefSubclassProc(window, message, wParam, lParam);
    if (message == WM_SIZE && givenOpeningSize(window, picture, wParam, lParam)) {
        const cv::Size size = picture.frameFromLibrary;
        SetWindowPos(window, nullptr, 0, 0, size.width, size.height,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    } else if (message == WM_SIZE && wParam != SIZE_MINIMIZED) {
        RECT client{};
        GetClientRect(window, &client);
        int top = 0;
        if (const HWND strip = FindWindowExA(window, nullptr, TOOLBARCLASSNAMEA, nullptr)) {
            RECT area{};
            GetWindowRect(strip, &area);
            top = area.bottom - area.top;
        }
        MoveWindow(picture.window, 0, top, client.right,
                   std::max(0L, client.bottom - top), TRUE);
        fitSliders(window);
    }
    return result;
}

// Setting a window's text costs the window system a round trip to its
// server, so a caption or a readout line is set at most this often; a newer
// text waits, and the key wait sets the last once its time has come.
const DWORD captionIntervalMs = 40;

struct Caption {
    std::wstring wanted;
    std::wstring shown;
    DWORD setAt = 0;  // GetTickCount() when last set
    bool isReadoutLine = false;
};
std::map<HWND, Caption> captions;  // by the outer window, or the readout line

bool intervalPassed(const Caption& caption)
{
    return GetTickCount() - caption.setAt >= captionIntervalMs;
}

void showCaption(HWND window, Caption& caption)
{
    caption.setAt = GetTickCount();
    if (caption.shown == caption.wanted)
        return;
    caption.shown = caption.wanted;
    const auto text = reinterpret_cast<LPARAM>(caption.shown.c_str());
    // A title in UTF-16 goes past the library's ANSI procedure; a readout
    // line's own procedure sets its text and paints it.
    if (caption.isReadoutLine)
        SendMessageW(window, WM_SETTEXT, 0, text);
    else
        DefWindowProcW(window, WM_SETTEXT, 0, text);
}

// Sets every waiting text whose interval has passed.
void showDueCaptions()
{
    for (auto& [window, caption] : captions)
        if (caption.shown != caption.wanted && intervalPassed(caption))
            showCaption(window, caption);
}

// Milliseconds until the first waiting text is due: INFINITE while none waits.
DWORD untilCaptionDue()
{
    DWORD soonest = INFINITE;
    for (const auto& [window, caption] : captions)
        if (caption.shown != caption.wanted) {
            const DWORD waited = GetTickCount() - caption.setAt;
            soonest = std::min(soonest, waited >= captionIntervalMs ? 0 : captionIntervalMs - waited);
        }
    return soonest;
}

// Every picture's window with its mouse callback, for as long as the
// program runs.
std::map<HWND, std::pair<cv::MouseCallback, void*>> mouseCallbacks;

// Once the pointer has left the pictures, how often to look whether it is
// back over one: no move may tell, where it comes back to the point where
// it left (wine hears of no point outside its windows) or a window is
// raised under it.
const UINT pointerLookMs = 100;
UINT_PTR pointerLookTimer = 0;

void stopLookingForPointer()
{
    if (pointerLookTimer)
        KillTimer(nullptr, pointerLookTimer);
    pointerLookTimer = 0;
}

bool anyPictureShown();

// Hands the pointer over a picture on as a move, once it is back.
void CALLBACK lookForPointer(HWND, UINT, UINT_PTR, DWORD)
{
    POINT cursor{};
    if (!anyPictureShown() || !GetCursorPos(&cursor)) {
        stopLookingForPointer();
        return;
    }
    const HWND under = WindowFromPoint(cursor);
    const auto to = mouseCallbacks.find(under);
    if (to == mouseCallbacks.end())
        return;
    stopLookingForPointer();
    TRACKMOUSEEVENT leaving{sizeof(TRACKMOUSEEVENT), TME_LEAVE, under, 0};
    TrackMouseEvent(&leaving);
    ScreenToClient(under, &cursor);
    to->second.first(cv::EVENT_MOUSEMOVE, cursor.x, cursor.y,
                     GetKeyState(VK_LBUTTON) < 0 ? cv::EVENT_FLAG_LBUTTON : 0, to->second.second);
}

// Calls `onLeave`, a void (*)(), when the pointer leaves the picture's
// window: Windows reports that only to a window that asked after a move.
LRESULT CALLBACK reportLeaving(HWND picture, UINT message, WPARAM wParam, LPARAM lParam,
                               UINT_PTR, DWORD_PTR onLeave)
{
    if (message == WM_MOUSEMOVE) {
        stopLookingForPointer();
        TRACKMOUSEEVENT leaving{sizeof(TRACKMOUSEEVENT), TME_LEAVE, picture, 0};
        TrackMouseEvent(&leaving);
    } else if (message == WM_MOUSELEAVE) {
        reinterpret_cast<void (*)()>(onLeave)();
        if (!pointerLookTimer)
            pointerLookTimer = SetTimer(nullptr, 0, pointerLookMs, lookForPointer);
    }
    return DefSubclassProc(picture, message, wParam, lParam);
}

bool anyPictureShown()
{
    for (const auto& [title, window] : openedWindows)
        if (IsWindow(window) && IsWindowVisible(window))
            return true;
    return false;
}

HWND openedWindow(const std::string& title)
{
    const auto opened = openedWindows.find(title);
    return opened == openedWindows.end() ? nullptr : opened->second;
}

HWND pictureOfWindow(HWND window)
{
    const auto title = titles.find(window);
    return title == titles.end() ? nullptr : pictures[title->second].window;
}

bool isPicture(HWND window)
{
    for (const auto& [title, picture] : pictures)
        if (picture.window == window)
            return true;
    return false;
}

// A double-byte code page's lead byte that the library's key wait gave,
// whose second byte comes next.
int pendingLeadByte = -1;

}  // namespace

std::string windowHandle(const std::string& title)
{
    return toProcessCodePage(title);
}

cv::Size workAreaSize()
{
    const RECT area = screenWorkArea();
    return {area.right - area.left, area.bottom - area.top};
}

cv::Size leastPictureArea()
{
    return {};
}

cv::Size roomBesidePicture()
{
    const int dpi = dpiOf(nullptr);
    return {MulDiv(roomBesidePictureAt96Dpi.width, dpi, 96),
            MulDiv(roomBesidePictureAt96Dpi.height, dpi, 96)};
}

void makeWindow(const std::string& title)
{
    const std::string handle = windowHandle(title);
    cv::namedWindow(handle, cv::WINDOW_AUTOSIZE);
    const HWND picture = static_cast<HWND>(cvGetWindowHandle(handle.c_str()));
    const HWND window = GetAncestor(picture, GA_ROOT);
    RECT area{};
    GetClientRect(window, &area);
    keepAtExit(picture);
    keepAtExit(window);
    pictures[title].window = picture;
    pictures[title].openingFrame = frameSize(window);
    pictures[title].openingArea = {area.right, area.bottom};
    SetWindowSubclass(picture, paintPicture, 2, reinterpret_cast<DWORD_PTR>(&pictures[title]));
    // A frame that the user may resize and maximise, as on other desktops.
    SetWindowLongPtrW(window, GWL_STYLE,
                      GetWindowLongPtrW(window, GWL_STYLE) | WS_THICKFRAME | WS_MAXIMIZEBOX);
    SetWindowPos(window, nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    SetWindowSubclass(window, fillWithPicture, 3, reinterpret_cast<DWORD_PTR>(&pictures[title]));
    addReadoutLine(pictures[title]);
    static bool inputRouted = false;  // once, on the thread that waits for keys
    if (!inputRouted)
        inputRouted =
            SetWindowsHookExW(WH_GETMESSAGE, routeInput, nullptr, GetCurrentThreadId()) != nullptr;
    // Straight to the default procedure, which keeps the title in UTF-16:
    // the library's own procedure would take it through the ANSI code page.
    const std::wstring wideTitle = toUtf16(title);
    DefWindowProcW(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(wideTitle.c_str()));
    captions[window] = {wideTitle, wideTitle};
    giveProgramIcon(window);
    openedWindows[title] = window;
    titles[window] = title;
}

void showWithLibrary(const std::string& title, const cv::Mat& image)
{
    const int lineHeight = pictures[title].readoutLineHeight;
    sizeWindows([&] {
        if (lineHeight > 0) {
            cv::Mat withLine;
            cv::copyMakeBorder(image, withLine, 0, lineHeight, 0, 0, cv::BORDER_CONSTANT);
            cv::imshow(windowHandle(title), withLine);
        } else {
            cv::imshow(windowHandle(title), image);
        }
    });
    if (const HWND window = openedWindow(title)) {
        pictures[title].frameFromLibrary = frameSize(window);
        fitSliders(window);
    }
}

bool makeSurface(const std::string& title, cv::Size size)
{
    Picture& picture = pictures[title];
    keepImage(picture, size);
    return !picture.pixels.empty();
}

void dropSurface(const std::string& title)
{
    keepImage(pictures[title], {});
}

void copyToSurface(const std::string& title, const cv::Mat& image, cv::Rect part)
{
    GdiFlush();  // no drawing from the bitmap is still under way
    cv::Mat into = pictures[title].pixels(part);
    image(part).copyTo(into);
}

void invalidate(const std::string& title, cv::Rect part)
{
    // The parts of a stream of moves between two paints, as one rectangle
    // that holds them all.
    Picture& picture = pictures[title];
    if ((picture.invalidated & part) == part)
        return;
    picture.invalidated = picture.invalidated.empty() ? part : (picture.invalidated | part);
    const cv::Rect& whole = picture.invalidated;
    const RECT area{whole.x, whole.y, whole.x + whole.width, whole.y + whole.height};
    InvalidateRect(picture.window, &area, FALSE);
}

cv::Size pictureAreaSize(const std::string& title)
{
    const auto picture = pictures.find(title);
    return picture == pictures.end() ? cv::Size() : picture->second.clientSize;
}

// Sets the window's text, or has it set once its interval has passed.
void setText(HWND window, const std::string& text, bool isReadoutLine)
{
    Caption& shown = captions[window];
    shown.wanted = toUtf16(text);
    shown.isReadoutLine = isReadoutLine;
    if (intervalPassed(shown))
        showCaption(window, shown);
}

void setCaption(const std::string& title, const std::string& caption)
{
    if (const HWND window = openedWindow(title))
        setText(window, caption, false);
}

void setReadoutLine(const std::string& title, const std::string& readout)
{
    if (const HWND line = pictures[title].readoutLine)
        setText(line, readout, true);
}

void createSlider(const std::string& label, const std::string& title, int* level, int maximum,
                  LevelMeaning meaning, cv::TrackbarCallback onMove, void* userData)
{
    // The library warns that a bound level cell is deprecated; the cell is
    // what the views read, so the warning is not for the user.
    withoutLibraryWarnings([&] {
        sizeWindows([&] {
            cv::createTrackbar(toProcessCodePage(label), windowHandle(title), level, maximum,
                               onMove, userData);
        });
    });
    if (const HWND window = openedWindow(title)) {
        keepWholeLabels(window, label, maximum, meaning);
        moveSlidersByKeyboard(window);
    }
}

void attachMouse(const std::string& title, cv::MouseCallback onMouse, void (*onLeave)(),
                 void* userData)
{
    const std::string handle = windowHandle(title);
    const auto picture = static_cast<HWND>(cvGetWindowHandle(handle.c_str()));
    mouseCallbacks[picture] = {onMouse, userData};
    SetWindowSubclass(picture, reportLeaving, 1, reinterpret_cast<DWORD_PTR>(onLeave));
    cv::setMouseCallback(
        handle,
        [](int event, int x, int y, int flags, void* shownBy) {
            auto to = mouseCallbacks.find(static_cast<HWND>(shownBy));
            if (event == cv::EVENT_MOUSEWHEEL) {
                // The wheel goes to the window with the keyboard: it is
                // handed to the picture under the cursor when it turned.
                const DWORD at = GetMessagePos();
                POINT cursor{static_cast<short>(LOWORD(at)), static_cast<short>(HIWORD(at))};
                to = mouseCallbacks.find(WindowFromPoint(cursor));
                if (to == mouseCallbacks.end())
                    return;
                ScreenToClient(to->first, &cursor);
                x = cursor.x;
                y = cursor.y;
            }
            if (to != mouseCallbacks.end())
                to->second.first(event, x, y, flags, to->second.second);
        },
        picture);
}

std::optional<cv::Point> workAreaOrigin()
{
    const RECT area = screenWorkArea();
    return cv::Point(area.left, area.top);
}

std::optional<cv::Rect> windowFrame(const std::string& title)
{
    const HWND window = openedWindow(title);
    if (!window)
        return std::nullopt;
    const RECT frame = visibleFrame(window);
    return cv::Rect(frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top);
}

void placeFrame(const std::string& title, cv::Point corner)
{
    const HWND window = openedWindow(title);
    if (!window)
        return;
    const RECT visible = visibleFrame(window);
    RECT outer{};
    GetWindowRect(window, &outer);
    SetWindowPos(window, nullptr, corner.x - (visible.left - outer.left),
                 corner.y - (visible.top - outer.top), 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

bool awaitWindowSystem()
{
    return false;  // a frame is where SetWindowPos put it
}

bool anyWindowShown()
{
    return anyPictureShown();
}

int waitForInput(int delay)
{
    MsgWaitForMultipleObjectsEx(0, nullptr, untilCaptionDue(), QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    showDueCaptions();
    const int code = cv::waitKey(delay);
    if (code == -1)
        return -1;
    if (pendingLeadByte != -1) {
        const int character = pendingLeadByte << 8 | (code & 0xFF);
        pendingLeadByte = -1;
        return character;
    }
    if (code > 0 && code < 0x100 && IsDBCSLeadByte(static_cast<BYTE>(code))) {
        pendingLeadByte = code;
        return -1;
    }
    return code;
}

std::string chooseDisplay()
{
    return {};  // a Windows session always has a desktop
}
