// The window layer: window handles, sliders bound to level cells, typed keys.
#include "app/platform/gui.h"
#include "app/workspace.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include <set>
#include <vector>

namespace {

TEST(WindowHandle, IsAsciiAndOnePerTitle)
{
    const std::vector<std::string> titles = {
        sourceWindowTitle, cannyWindowTitle, sobelWindowTitle, scharrWindowTitle,
        "plain", "a%41", "aA", "a b", "a%20b", ""};
    std::set<std::string> handles;
    for (const std::string& title : titles) {
        const std::string handle = windowHandle(title);
        EXPECT_EQ(handle, windowHandle(title));
        for (char c : handle)
            EXPECT_TRUE(c > 0x20 && c < 0x7F) << "in the handle of " << title;
        handles.insert(handle);
    }
    EXPECT_EQ(handles.size(), titles.size());
}

// Slider moves reach the callback only after the cell holds the new position.
int levelCell = 1;
std::vector<std::pair<int, int>> calls;  // (position argument, cell) per call
void recordCall(int position, void*)
{
    calls.emplace_back(position, levelCell);
}

TEST(LevelTrackbar, StartsAtTheCellAndUpdatesItBeforeEachCall)
{
    const std::string title = "【效果图】滑块";
    openWindow(title);
    attachLevelTrackbar("参数值：", title, &levelCell, 120, recordCall);
    EXPECT_TRUE(calls.empty()) << "attaching the slider ran its callback";
    EXPECT_EQ(cv::getTrackbarPos("参数值：", windowHandle(title)), 1);

    for (int position : {7, 120, 0})
        cv::setTrackbarPos("参数值：", windowHandle(title), position);
    const std::vector<std::pair<int, int>> expected = {{7, 7}, {120, 120}, {0, 0}};
    EXPECT_EQ(calls, expected);
    EXPECT_EQ(levelCell, 0);
}

// A key press as the window system delivers it: key code and typed text.
void pressKey(Qt::Key key, Qt::KeyboardModifiers modifiers, const QString& text)
{
    openWindow("keys");
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(QApplication::topLevelWidgets().first(), &press);
}

TEST(TypedKey, TellsQFromShiftQAndCapsLockQ)
{
    struct Case {
        const char* name;
        Qt::KeyboardModifiers modifiers;
        QString text;
        bool isQ;
    };
    const Case cases[] = {
        {"q", Qt::NoModifier, "q", true},
        {"Shift+q", Qt::ShiftModifier, "Q", false},
        {"Caps Lock q", Qt::NoModifier, "Q", false},
    };
    for (const Case& c : cases) {
        pressKey(Qt::Key_Q, c.modifiers, c.text);
        EXPECT_EQ(isTypedKey('q', 'q'), c.isQ) << c.name;
    }
    pressKey(Qt::Key_Q, Qt::NoModifier, "q");
    EXPECT_FALSE(isTypedKey('a', 'q')) << "another key code";
    EXPECT_FALSE(isTypedKey(-1, 'q')) << "no key";
    EXPECT_TRUE(isTypedKey(0x100071, 'q')) << "only the low 8 bits count";
}

}  // namespace
