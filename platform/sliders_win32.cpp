#include "sliders_win32.h"

#include "encoding_win32.h"

#include <commctrl.h>

#include <algorithm>
#include <cwchar>
#include <map>
#include <string>
#include <vector>

namespace {

// The window's child windows of the window class `className`.
std::vector<HWND> childrenOfClass(HWND window, const char* className)
{
    struct Search {
        const char* className;
        std::vector<HWND> found;
    } search{className, {}};
    EnumChildWindows(
        window,
        [](HWND child, LPARAM searching) CALLBACK -> BOOL {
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

// A 9-point font of the GB2312 character set at the window's DPI.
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

struct WholeLabel {
    std::wstring name;
    int maximum;
    LevelMeaning meaning;
};

// The widths of each label: what its widest text takes, and the library's
// own, narrower.
struct LabelWidths {
    int widestText;
    int library;
};
std::map<HWND, LabelWidths> labelWidths;

// The least width that a slider keeps beside a wide label, and the gap
// that the label leaves between its text and the slider, at 96 DPI.
const int leastSliderWidthAt96Dpi = 100;
const int labelGapAt96Dpi = 8;

// The label's text for the library's "<name, cut short>: <position>".
std::wstring wholeLabelText(const WholeLabel& label, const std::wstring& given)
{
    const std::size_t value = given.rfind(L": ");
    if (value == std::wstring::npos)
        return label.name;
    const long position = std::wcstol(given.c_str() + value + 2, nullptr, 10);
    const std::wstring maximum = std::to_wstring(label.maximum);
    std::wstring shown = std::to_wstring(position);
    if (shown.size() < maximum.size())
        shown.insert(0, maximum.size() - shown.size(), L'0');
    return label.name + L" (" + shown + L"/" + maximum + L")  " +
           toUtf16(label.meaning(static_cast<int>(position)));
}

// Gives a slider label's new text its whole form in UTF-16, from the
// WholeLabel `label`.
LRESULT CALLBACK keepWholeLabel(HWND label, UINT message, WPARAM wParam, LPARAM lParam,
                                UINT_PTR, DWORD_PTR whole)
{
    if (message != WM_SETTEXT || !lParam)
        return DefSubclassProc(label, message, wParam, lParam);
    const std::wstring text = wholeLabelText(*reinterpret_cast<const WholeLabel*>(whole),
                                             reinterpret_cast<const wchar_t*>(lParam));
    return DefSubclassProc(label, message, wParam, reinterpret_cast<LPARAM>(text.c_str()));
}

// The levels that Page Up and Page Down and a click in the groove move.
const int pageLevels = 5;

// Gives the slider back the keyboard that the library's procedure of the
// bar it lies on hands to the picture after each of its moves.
LRESULT CALLBACK keepSliderKeyboard(HWND bar, UINT message, WPARAM wParam, LPARAM lParam,
                                    UINT_PTR, DWORD_PTR)
{
    if (message != WM_HSCROLL || !lParam)
        return DefSubclassProc(bar, message, wParam, lParam);
    const auto slider = reinterpret_cast<HWND>(lParam);
    const bool hadKeyboard = GetFocus() == slider;
    const LRESULT result = DefSubclassProc(bar, message, wParam, lParam);
    if (hadKeyboard && IsWindow(slider))
        SetFocus(slider);
    return result;
}

// Windows' horizontal slider lowers its level on Up and Page Down, and
// raises it on Down and Page Up: the keys are swapped, as on Linux.
LRESULT CALLBACK raiseOnUp(HWND slider, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                           DWORD_PTR)
{
    if (message == WM_KEYDOWN || message == WM_KEYUP) {
        static const std::map<WPARAM, WPARAM> swapped = {
            {VK_UP, VK_DOWN}, {VK_DOWN, VK_UP}, {VK_PRIOR, VK_NEXT}, {VK_NEXT, VK_PRIOR}};
        const auto key = swapped.find(wParam);
        if (key != swapped.end())
            wParam = key->second;
    }
    return DefSubclassProc(slider, message, wParam, lParam);
}

}  // namespace

bool isSlider(HWND window)
{
    char name[32] = {};
    GetClassNameA(window, name, sizeof name);
    return lstrcmpiA(name, TRACKBAR_CLASSA) == 0;
}

void moveSlidersByKeyboard(HWND window)
{
    const UINT_PTR subclassId = 2;
    for (const HWND slider : childrenOfClass(window, TRACKBAR_CLASSA)) {
        SendMessageW(slider, TBM_SETPAGESIZE, 0, pageLevels);
        SetWindowSubclass(slider, raiseOnUp, subclassId, 0);
        SetWindowSubclass(GetParent(slider), keepSliderKeyboard, subclassId, 0);
    }
}

int dpiOf(HWND window)
{
    const HDC context = GetDC(window);
    const int dpi = GetDeviceCaps(context, LOGPIXELSY);
    ReleaseDC(window, context);
    return dpi;
}

void keepWholeLabels(HWND window, const std::string& label, int maximum, LevelMeaning meaning)
{
    const UINT_PTR subclassId = 1;
    const HWND strip = FindWindowExA(window, nullptr, TOOLBARCLASSNAMEA, nullptr);
    for (const HWND child : strip ? childrenOfClass(strip, "Static") : std::vector<HWND>()) {
        // The label lives as long as the program, and so does its text; a
        // second subclassing with the same procedure and id replaces the first.
        const auto* whole = new WholeLabel{toUtf16(label), maximum, meaning};
        SetWindowSubclass(child, keepWholeLabel, subclassId, reinterpret_cast<DWORD_PTR>(whole));
        // From its left, as the Qt label reads, with the gap at its right.
        SetWindowLongPtrW(child, GWL_STYLE,
                          (GetWindowLongPtrW(child, GWL_STYLE) & ~SS_TYPEMASK) | SS_LEFT);
        const HFONT font = labelFont(child);
        SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
        const HDC context = GetDC(child);
        const HGDIOBJ kept = SelectObject(context, font);
        int widest = 0;
        for (int position = 0; position <= maximum; ++position) {
            const std::wstring text = wholeLabelText(*whole, L": " + std::to_wstring(position));
            SIZE extent{};
            GetTextExtentPoint32W(context, text.c_str(), static_cast<int>(text.size()), &extent);
            widest = std::max(widest, static_cast<int>(extent.cx));
        }
        SelectObject(context, kept);
        ReleaseDC(child, context);
        RECT place{};
        GetWindowRect(child, &place);
        // Wine draws the Chinese glyphs from a fallback font, a little wider.
        labelWidths[child] = {widest + widest / 8 + MulDiv(8, dpiOf(child), 96),
                              static_cast<int>(place.right - place.left)};
        wchar_t shown[256] = {};
        GetWindowTextW(child, shown, 256);
        SendMessageW(child, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(shown));
    }
}

void fitSliders(HWND window)
{
    for (const HWND slider : childrenOfClass(window, TRACKBAR_CLASSA)) {
        const HWND bar = GetParent(slider);
        RECT barArea{};
        RECT place{};
        GetClientRect(bar, &barArea);
        GetWindowRect(slider, &place);
        MapWindowPoints(HWND_DESKTOP, bar, reinterpret_cast<POINT*>(&place), 2);
        for (const HWND label : childrenOfClass(bar, "Static")) {
            const auto width = labelWidths.find(label);
            if (width == labelWidths.end())
                continue;
            RECT labelPlace{};
            GetWindowRect(label, &labelPlace);
            MapWindowPoints(HWND_DESKTOP, bar, reinterpret_cast<POINT*>(&labelPlace), 2);
            // Its whole text where the slider keeps its least width beside
            // it; otherwise cut at its end, at no less than the library's.
            const int dpi = dpiOf(bar);
            const int room = barArea.right - labelPlace.left -
                             MulDiv(leastSliderWidthAt96Dpi + labelGapAt96Dpi, dpi, 96);
            const int labelWidth =
                std::max(width->second.library, std::min(width->second.widestText, room)) +
                MulDiv(labelGapAt96Dpi, dpi, 96);
            MoveWindow(label, labelPlace.left, labelPlace.top, labelWidth,
                       labelPlace.bottom - labelPlace.top, TRUE);
            place.left = labelPlace.left + labelWidth;
        }
        MoveWindow(slider, place.left, place.top, std::max(0L, barArea.right - place.left),
                   place.bottom - place.top, TRUE);
    }
}
