// The window layer on the window library's Win32 back end.
//
// The faults of that back end handled here:
// - it hands window names and slider labels to Windows' ANSI functions, so
//   they are given as GBK bytes, right on a Chinese Windows (code page 936),
//   and each window's title is given again in UTF-16, right on any;
// - a slider bound to a level cell logs a deprecation warning, so the log is
//   muted while it is attached;
// - a key code is the character typed, and on code page 936 a Chinese
//   character arrives as two byte codes, the second of which may be q's;
// - its key wait wakes every millisecond even when no window is left;
// - a slider keeps the width of its window before the window's first
//   picture, so it can reach past the window's edge, out of the mouse's way;
// - its windows open where they were last closed, over one another;
// - it destroys its windows when the program exits, which can hang there
//   (seen under wine), so at exit they are left to vanish with the process.
#include "gui.h"

#include "encoding_win32.h"
#include "library_warnings.h"
#include "window_grid.h"

#include <opencv2/highgui/highgui_c.h>

#include <windows.h>
#include <commctrl.h>
#include <dwmapi.h>

#include <cstdlib>
#include <map>

namespace {

// Room allowed beside a picture when deciding whether 1:1 windows fit: the
// frame with its title bar, and the slider's strip.
const cv::Size roomBesidePicture(16, 40 + 50);

const DWORD idleSleepMs = 100;

// The size at which windows show their picture; empty while they show it 1:1.
cv::Size scaledPictureSize;

// The outer window of each window opened, by handle.
std::map<std::string, HWND> openedWindows;

// The library's own procedure of each window that keeps its windows at exit.
std::map<HWND, WNDPROC> libraryProcedures;
bool programExiting = false;

LRESULT CALLBACK ignoreCloseAtExit(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (programExiting && message == WM_CLOSE)
        return 0;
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

// Fits the sliders of the window to its width, right of their labels.
void fitSliders(HWND window)
{
    EnumChildWindows(
        window,
        [](HWND child, LPARAM) -> BOOL {
            char className[32] = {};
            GetClassNameA(child, className, sizeof className);
            if (lstrcmpiA(className, TRACKBAR_CLASSA) != 0)
                return TRUE;
            const HWND bar = GetParent(child);
            RECT barArea{};
            RECT slider{};
            GetClientRect(bar, &barArea);
            GetWindowRect(child, &slider);
            MapWindowPoints(HWND_DESKTOP, bar, reinterpret_cast<POINT*>(&slider), 2);
            MoveWindow(child, slider.left, slider.top, barArea.right - slider.left,
                       slider.bottom - slider.top, TRUE);
            return TRUE;
        },
        0);
}

}  // namespace

std::string windowHandle(const std::string& title)
{
    return toGbk(title);
}

void planWindows(cv::Size pictureSize)
{
    const RECT area = screenWorkArea();
    const cv::Size shown = shownPictureSize(
        pictureSize, cv::Size(area.right - area.left, area.bottom - area.top), roomBesidePicture);
    if (shown != pictureSize)
        scaledPictureSize = shown;
}

void openWindow(const std::string& title)
{
    const std::string handle = windowHandle(title);
    cv::namedWindow(handle, scaledPictureSize.empty() ? cv::WINDOW_AUTOSIZE : cv::WINDOW_NORMAL);
    const HWND picture = static_cast<HWND>(cvGetWindowHandle(handle.c_str()));
    const HWND window = GetAncestor(picture, GA_ROOT);
    keepAtExit(picture);
    keepAtExit(window);
    // Straight to the default procedure, which keeps the title in UTF-16:
    // the library's own procedure would take it through the ANSI code page.
    const std::wstring wideTitle = toUtf16(title);
    DefWindowProcW(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(wideTitle.c_str()));
    openedWindows[handle] = window;
}

void showInWindow(const std::string& title, const cv::Mat& image)
{
    const std::string handle = windowHandle(title);
    if (!openedWindows.count(handle))
        openWindow(title);
    cv::imshow(handle, image);
}

void attachLevelTrackbar(const std::string& label, const std::string& title,
                         int* level, int maximum, cv::TrackbarCallback onChange)
{
    // The library warns that a bound level cell is deprecated; the cell is
    // what the views read, so the warning is not for the user.
    withoutLibraryWarnings([&] {
        cv::createTrackbar(toGbk(label), windowHandle(title), level, maximum, onChange,
                           nullptr);
    });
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
        if (IsWindow(window) && IsWindowVisible(window))
            return cv::waitKey(delay);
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

    if (!scaledPictureSize.empty())
        for (const std::string& title : titles)
            cv::resizeWindow(windowHandle(title), scaledPictureSize);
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
