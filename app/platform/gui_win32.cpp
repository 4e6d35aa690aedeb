// The window layer on the window library's Win32 back end.
//
// The faults of that back end handled here:
// - it hands window names and slider labels to Windows' ANSI functions, so
//   they are given in the process's code page (UTF-8 under the manifest, GBK
//   on an older Chinese Windows), and each window's title is given again in
//   UTF-16, right on any code page;
// - it shortens a slider's label to a few bytes, cutting a UTF-8 character,
//   so the label is set again whole, in UTF-16, whenever the library sets it;
// - the label's stock font may lack Chinese glyphs (a western Windows has
//   none in it), so the label gets a font that has them;
// - its window class has no icon, so each window is given the program's;
// - a slider bound to a level cell logs a deprecation warning, so the log is
//   muted while it is attached;
// - a key code is the character typed, and on code page 936 a Chinese
//   character arrives as two byte codes, the second of which may be q's;
// - its key wait wakes every millisecond, so the program's sleeps until a
//   message comes, and sleeps longer once no window is left;
// - a window that the user closed is made again, without its slider, by the
//   next image shown in it, so the layer remembers that the user closed it;
// - a slider keeps the width of its window before the window's first
//   picture, so it can reach past the window's edge, out of the mouse's way;
// - its windows open where they were last closed, over one another;
// - its key wait opens a dialog to save the window's image on Ctrl+S, which
//   the Qt build has not, so that key press is taken from its messages;
// - it hands the wheel to the window with the keyboard, at a position
//   relative to that whole window, slider strip included, so the wheel goes
//   to the picture under the cursor, at the cursor's place in it;
// - each image shown is copied whole and then painted whole, which for a
//   pointer's mark under wine costs more than the mark, so once the library
//   has sized a window to its image the layer paints the picture from a
//   bitmap of its own, and a change in part of it copies and paints only
//   that part;
// - a caption set under wine costs more than a pointer's mark, so captions
//   follow the pointer at most 25 times a second, each window's last one
//   always set;
// - it destroys its windows when the program exits, which can hang there
//   (seen under wine), so at exit they are left to vanish with the process.
#include "gui.h"

#include "encoding_win32.h"
#include "gui_desktop.h"
#include "gui_platform.h"

#include "window_grid.h"

#include <opencv2/highgui/highgui_c.h>

#include <windows.h>
#include <commctrl.h>
#include <dwmapi.h>

#include <cstdlib>
#include <map>
#include <set>
#include <vector>

namespace {

// Room allowed beside a picture when deciding whether 1:1 windows fit: the
// frame with its title bar, and the slider's strip, at 96 DPI; they grow
// with the screen's DPI.
const cv::Size roomBesidePictureAt96Dpi(16, 40 + 50);

const DWORD idleSleepMs = 100;

// The exe's icon resource.
const WORD programIconId = 1;

// The outer window of each window opened, by handle.
std::map<std::string, HWND> openedWindows;

// The library's own procedure of each window that keeps its windows at exit.
std::map<HWND, WNDPROC> libraryProcedures;
bool programExiting = false;

// The title of each outer window, and those the user has closed.
std::map<HWND, std::string> titles;
std::set<std::string> closedWindows;

// Each window's picture: its client size as Windows last reported it, and
// the image it paints, kept here in a bitmap of its own once the library
// has sized the window to it.
struct Picture {
    HWND window = nullptr;
    cv::Size clientSize;
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    cv::Mat pixels;  // the bitmap's own pixels: BGR rows, each a multiple of 4 bytes
};
std::map<std::string, Picture> pictures;  // by the window's handle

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
            closedWindows.insert(closing->second);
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

// Empties a Ctrl+S key press that the key wait fetches, before the wait
// looks at it.
LRESULT CALLBACK dropSaveKey(int code, WPARAM removing, LPARAM fetched)
{
    auto& message = *reinterpret_cast<MSG*>(fetched);
    if (code == HC_ACTION && message.message == WM_KEYDOWN && message.wParam == 'S' &&
        GetKeyState(VK_CONTROL) < 0)
        message.message = WM_NULL;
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

// The window's child windows of the window class `className`.
std::vector<HWND> childrenOfClass(HWND window, const char* className)
{
    struct Search {
        const char* className;
        std::vector<HWND> found;
    } search{className, {}};
    EnumChildWindows(
        window,
        [](HWND child, LPARAM searching) -> BOOL {
            auto& wanted = *reinterpret_cast<Search*>(searching);
            char name[32] = {};
            GetClassNameA(child, name, sizeof name);
            if (lstrcmpiA(name, wanted.className) == 0)
                wanted.found.push_back(child);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Dots per inch where the window is; the screen's for no window.
int dpiOf(HWND window)
{
    const HDC context = GetDC(window);
    const int dpi = GetDeviceCaps(context, LOGPIXELSY);
    ReleaseDC(window, context);
    return dpi;
}

// Fits the sliders of the window to its width, right of their labels.
void fitSliders(HWND window)
{
    for (const HWND slider : childrenOfClass(window, TRACKBAR_CLASSA)) {
        const HWND bar = GetParent(slider);
        RECT barArea{};
        RECT place{};
        GetClientRect(bar, &barArea);
        GetWindowRect(slider, &place);
        MapWindowPoints(HWND_DESKTOP, bar, reinterpret_cast<POINT*>(&place), 2);
        MoveWindow(slider, place.left, place.top, barArea.right - place.left,
                   place.bottom - place.top, TRUE);
    }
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

// A 9-point font of the GB2312 character set at the window's DPI, which
// Windows resolves to one that has the label's Chinese glyphs on any locale.
HFONT labelFont(HWND window)
{
    static std::map<int, HFONT> fonts;
    const int dpi = dpiOf(window);
    HFONT& font = fonts[dpi];
    if (!font)
        font = CreateFontW(-MulDiv(9, dpi, 72), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                           GB2312_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                           DEFAULT_QUALITY, DEFAULT_PITCH, L"");
    return font;
}

// Gives a slider label's new text its whole name in UTF-16, `wholeName`,
// followed by the library's ": value".
LRESULT CALLBACK keepWholeLabel(HWND label, UINT message, WPARAM wParam, LPARAM lParam,
                                UINT_PTR, DWORD_PTR wholeName)
{
    if (message != WM_SETTEXT || !lParam)
        return DefSubclassProc(label, message, wParam, lParam);
    const std::wstring given = reinterpret_cast<const wchar_t*>(lParam);
    const std::size_t value = given.rfind(L": ");
    const std::wstring text = *reinterpret_cast<const std::wstring*>(wholeName) +
                              (value == std::wstring::npos ? L"" : given.substr(value));
    return DefSubclassProc(label, message, wParam, reinterpret_cast<LPARAM>(text.c_str()));
}

// Records the picture's client size as it changes, and paints it from its
// own bitmap once it has one; `kept` is its Picture.
LRESULT CALLBACK paintPicture(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                              UINT_PTR, DWORD_PTR kept)
{
    auto& picture = *reinterpret_cast<Picture*>(kept);
    if (message == WM_SIZE) {
        picture.clientSize = {LOWORD(lParam), HIWORD(lParam)};
    } else if (message == WM_PAINT && picture.dc) {
        PAINTSTRUCT paint;
        const HDC screen = BeginPaint(window, &paint);
        const RECT& area = paint.rcPaint;
        BitBlt(screen, area.left, area.top, area.right - area.left, area.bottom - area.top,
               picture.dc, area.left, area.top, SRCCOPY);
        EndPaint(window, &paint);
        return 0;
    }
    return DefSubclassProc(window, message, wParam, lParam);
}

// Setting a caption costs the window system a round trip to its server, so
// a window's caption is set at most this often; a newer one waits, and the
// last is set when its time comes.
const DWORD captionIntervalMs = 40;

struct Caption {
    std::wstring wanted;
    std::wstring shown;
    DWORD setAt = 0;  // GetTickCount() when last set
};
std::map<HWND, Caption> captions;  // by the outer window
UINT_PTR captionTimer = 0;

void setCaption(HWND window, Caption& caption)
{
    caption.setAt = GetTickCount();
    if (caption.shown == caption.wanted)
        return;
    caption.shown = caption.wanted;
    // As the title: in UTF-16, past the library's ANSI procedure.
    DefWindowProcW(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(caption.shown.c_str()));
}

void CALLBACK setDueCaptions(HWND, UINT, UINT_PTR timer, DWORD)
{
    bool waiting = false;
    for (auto& [window, caption] : captions) {
        if (caption.shown == caption.wanted)
            continue;
        if (GetTickCount() - caption.setAt >= captionIntervalMs)
            setCaption(window, caption);
        else
            waiting = true;
    }
    if (!waiting) {
        KillTimer(nullptr, timer);
        captionTimer = 0;
    }
}

// Calls `onLeave`, a void (*)(), when the pointer leaves the picture's
// window: Windows reports that only to a window that asked after a move.
LRESULT CALLBACK reportLeaving(HWND picture, UINT message, WPARAM wParam, LPARAM lParam,
                               UINT_PTR, DWORD_PTR onLeave)
{
    if (message == WM_MOUSEMOVE) {
        TRACKMOUSEEVENT leaving{sizeof(TRACKMOUSEEVENT), TME_LEAVE, picture, 0};
        TrackMouseEvent(&leaving);
    } else if (message == WM_MOUSELEAVE) {
        reinterpret_cast<void (*)()>(onLeave)();
    }
    return DefSubclassProc(picture, message, wParam, lParam);
}

// The slider labels of the window, static controls beside the sliders: the
// library shortens a label to a few bytes, which cuts a UTF-8 character, and
// sets that again on every move, so each label is given its whole text
// whenever its text is set; drawn in the label font.
void keepWholeLabels(HWND window, const std::string& label)
{
    const UINT_PTR subclassId = 1;
    for (const HWND child : childrenOfClass(window, "Static")) {
        // The label lives as long as the program, and so does its name; a
        // second subclassing with the same procedure and id replaces the first.
        const auto* wholeName = new std::wstring(toUtf16(label));
        SetWindowSubclass(child, keepWholeLabel, subclassId,
                          reinterpret_cast<DWORD_PTR>(wholeName));
        SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(labelFont(child)), TRUE);
        wchar_t shown[256] = {};
        GetWindowTextW(child, shown, 256);
        SendMessageW(child, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(shown));
    }
}
}  // namespace

std::string windowHandle(const std::string& title)
{
    return toProcessCodePage(title);
}

cv::Size planWindows(cv::Size pictureSize)
{
    const RECT area = screenWorkArea();
    const int dpi = dpiOf(nullptr);
    const cv::Size roomBesidePicture(MulDiv(roomBesidePictureAt96Dpi.width, dpi, 96),
                                     MulDiv(roomBesidePictureAt96Dpi.height, dpi, 96));
    return shownPictureSize(pictureSize,
                            cv::Size(area.right - area.left, area.bottom - area.top),
                            roomBesidePicture);
}

void openWindow(const std::string& title)
{
    const std::string handle = windowHandle(title);
    if (openedWindows.count(handle))
        return;
    cv::namedWindow(handle, cv::WINDOW_AUTOSIZE);
    const HWND picture = static_cast<HWND>(cvGetWindowHandle(handle.c_str()));
    const HWND window = GetAncestor(picture, GA_ROOT);
    keepAtExit(picture);
    keepAtExit(window);
    pictures[handle].window = picture;
    SetWindowSubclass(picture, paintPicture, 2, reinterpret_cast<DWORD_PTR>(&pictures[handle]));
    static bool saveKeyHooked = false;  // once, on the thread that waits for keys
    if (!saveKeyHooked)
        saveKeyHooked =
            SetWindowsHookExW(WH_GETMESSAGE, dropSaveKey, nullptr, GetCurrentThreadId()) != nullptr;
    // Straight to the default procedure, which keeps the title in UTF-16:
    // the library's own procedure would take it through the ANSI code page.
    const std::wstring wideTitle = toUtf16(title);
    DefWindowProcW(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(wideTitle.c_str()));
    captions[window] = {wideTitle, wideTitle};
    giveProgramIcon(window);
    openedWindows[handle] = window;
    titles[window] = title;
}

bool windowClosed(const std::string& title)
{
    return closedWindows.count(title) != 0;
}

cv::Size windowImageSize(const std::string& title)
{
    const auto picture = pictures.find(windowHandle(title));
    return windowClosed(title) || picture == pictures.end() ? cv::Size() : picture->second.clientSize;
}

void showWindowImage(const std::string& title, const cv::Mat& image)
{
    if (windowClosed(title))
        return;
    openWindow(title);
    const std::string handle = windowHandle(title);
    Picture& picture = pictures[handle];
    if (image.type() != CV_8UC3) {  // the library's to convert
        keepImage(picture, {});
        cv::imshow(handle, image);
        return;
    }
    if (picture.pixels.size() != image.size()) {
        cv::imshow(handle, image);  // which sizes the window to it
        keepImage(picture, image.size());
        if (picture.pixels.empty())  // no bitmap: the library paints what it was given
            return;
    }
    showWindowImagePart(title, image, cv::Rect(cv::Point(), image.size()));
}

void showWindowImagePart(const std::string& title, const cv::Mat& image, cv::Rect changed)
{
    const auto kept = pictures.find(windowHandle(title));
    if (kept == pictures.end() || kept->second.pixels.size() != image.size() ||
        image.type() != CV_8UC3) {
        showWindowImage(title, image);
        return;
    }
    if (windowClosed(title))
        return;
    changed &= cv::Rect(cv::Point(), image.size());
    GdiFlush();  // no drawing from the bitmap is still under way
    cv::Mat into = kept->second.pixels(changed);
    image(changed).copyTo(into);
    const RECT area{changed.x, changed.y, changed.x + changed.width, changed.y + changed.height};
    InvalidateRect(kept->second.window, &area, FALSE);
}

void attachMouse(const std::string& title, cv::MouseCallback onMouse, void (*onLeave)(),
                 void* userData)
{
    // Every picture's window with its callback, for as long as the program runs.
    static std::map<HWND, std::pair<cv::MouseCallback, void*>> callbacks;
    const std::string handle = windowHandle(title);
    const auto picture = static_cast<HWND>(cvGetWindowHandle(handle.c_str()));
    callbacks[picture] = {onMouse, userData};
    SetWindowSubclass(picture, reportLeaving, 1, reinterpret_cast<DWORD_PTR>(onLeave));
    cv::setMouseCallback(
        handle,
        [](int event, int x, int y, int flags, void* shownBy) {
            auto to = callbacks.find(static_cast<HWND>(shownBy));
            if (event == cv::EVENT_MOUSEWHEEL) {
                // The wheel goes to the window with the keyboard: it is
                // handed to the picture under the cursor when it turned.
                const DWORD at = GetMessagePos();
                POINT cursor{static_cast<short>(LOWORD(at)), static_cast<short>(HIWORD(at))};
                to = callbacks.find(WindowFromPoint(cursor));
                if (to == callbacks.end())
                    return;
                ScreenToClient(to->first, &cursor);
                x = cursor.x;
                y = cursor.y;
            }
            if (to != callbacks.end())
                to->second.first(event, x, y, flags, to->second.second);
        },
        picture);
}

void setWindowCaption(const std::string& title, const std::string& caption)
{
    const auto opened = openedWindows.find(windowHandle(title));
    if (opened == openedWindows.end() || windowClosed(title))
        return;
    Caption& shown = captions[opened->second];
    shown.wanted = toUtf16(caption);
    if (GetTickCount() - shown.setAt >= captionIntervalMs) {
        setCaption(opened->second, shown);
    } else if (!captionTimer) {
        captionTimer = SetTimer(nullptr, 0, captionIntervalMs, setDueCaptions);
    }
}

std::string libraryText(const std::string& utf8Text)
{
    return toProcessCodePage(utf8Text);
}

void keepSliderLabel(const std::string& title, const std::string& label)
{
    const auto opened = openedWindows.find(windowHandle(title));
    if (opened != openedWindows.end())
        keepWholeLabels(opened->second, label);
}

bool isTypedKey(int keyCode, char key)
{
    static int previousKeyCode = -1;
    const bool secondByte = previousKeyCode > 0 && previousKeyCode < 0x100 &&
                            IsDBCSLeadByte(static_cast<BYTE>(previousKeyCode));
    if (keyCode != -1)
        previousKeyCode = secondByte ? -1 : keyCode;
    return keyCode == static_cast<unsigned char>(key) && !secondByte;
}

int waitKeyWhileShown(int delay)
{
    for (const auto& [handle, window] : openedWindows)
        if (IsWindow(window) && IsWindowVisible(window)) {
            MsgWaitForMultipleObjectsEx(0, nullptr, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
            const int keyCode = cv::waitKey(delay);
            settleInput();
            return keyCode;
        }
    Sleep(idleSleepMs);
    return -1;
}

std::string chooseDisplay()
{
    return {};  // a Windows session always has a desktop
}

void tileWindows(const std::array<std::string, 4>& titles)
{
    std::array<HWND, 4> windows{};
    for (std::size_t i = 0; i < titles.size(); ++i) {
        const auto opened = openedWindows.find(windowHandle(titles[i]));
        if (opened == openedWindows.end())
            return;
        windows[i] = opened->second;
    }

    for (const HWND window : windows)
        fitSliders(window);

    std::array<RECT, 4> visible{};
    std::array<cv::Size, 4> frames;
    for (std::size_t i = 0; i < windows.size(); ++i) {
        visible[i] = visibleFrame(windows[i]);
        frames[i] = cv::Size(visible[i].right - visible[i].left,
                             visible[i].bottom - visible[i].top);
    }
    const RECT area = screenWorkArea();
    const std::array<cv::Point, 4> positions =
        gridPositions(cv::Point(area.left, area.top), frames);
    for (std::size_t i = 0; i < windows.size(); ++i) {
        RECT outer{};
        GetWindowRect(windows[i], &outer);
        SetWindowPos(windows[i], nullptr, positions[i].x - (visible[i].left - outer.left),
                     positions[i].y - (visible[i].top - outer.top), 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}
