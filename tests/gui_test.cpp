// The window layer: window handles, sliders bound to level cells, typed keys.
#include "app/platform/gui.h"
#include "app/platform/gui_platform.h"
#include "app/workspace.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>
#include <QWindow>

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

// Slider moves reach the callback once the input settles, only the last of
// them, after the cell holds its position.
int levelCell = 1;
std::vector<std::pair<int, int>> calls;  // (position argument, cell) per call
void recordCall(int position, void*)
{
    calls.emplace_back(position, levelCell);
}

TEST(LevelTrackbar, StartsAtTheCellAndRendersTheLastMoveOnceSettled)
{
    const std::string title = "【效果图】滑块";
    openWindow(title);
    attachLevelTrackbar("参数值：", title, &levelCell, 120, recordCall);
    settleInput();
    EXPECT_TRUE(calls.empty()) << "attaching the slider ran its callback";
    EXPECT_EQ(cv::getTrackbarPos("参数值：", windowHandle(title)), 1);

    for (int position : {7, 120, 0})
        cv::setTrackbarPos("参数值：", windowHandle(title), position);
    EXPECT_TRUE(calls.empty()) << "a move rendered before the input settled";
    EXPECT_EQ(levelCell, 0);
    settleInput();
    const std::vector<std::pair<int, int>> lastOnly = {{0, 0}};
    EXPECT_EQ(calls, lastOnly);
    settleInput();
    EXPECT_EQ(calls, lastOnly) << "settling again rendered again";
    cv::setTrackbarPos("参数值：", windowHandle(title), 5);
    settleInput();
    const std::vector<std::pair<int, int>> both = {{0, 0}, {5, 5}};
    EXPECT_EQ(calls, both);
}

// Key presses as the window system delivers them, to the window: key code
// and typed text; all queued before the program's key wait looks.
void pressKeys(const std::vector<std::pair<Qt::KeyboardModifiers, QString>>& keys)
{
    openWindow("keys");
    QWindow* window = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->windowTitle() == "keys")
            window = widget->windowHandle();
    ASSERT_NE(window, nullptr);
    for (const auto& [modifiers, text] : keys) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Q, modifiers, text);
        QApplication::sendEvent(window, &press);
    }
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
        pressKeys({{c.modifiers, c.text}});
        EXPECT_EQ(isTypedKey(waitKeyWhileShown(1), 'q'), c.isQ) << c.name;
    }
    pressKeys({{Qt::NoModifier, "q"}});
    EXPECT_TRUE(isTypedKey(waitKeyWhileShown(1), 'q'));
    EXPECT_FALSE(isTypedKey('a', 'q')) << "another key code";
    EXPECT_FALSE(isTypedKey(-1, 'q')) << "no key";
    EXPECT_TRUE(isTypedKey(0x100071, 'q')) << "only the low 8 bits count";
}

TEST(TypedKey, KeysPressedBeforeTheWaitComeOneByOneInOrder)
{
    pressKeys({{Qt::ShiftModifier, "Q"}, {Qt::NoModifier, "q"}, {Qt::NoModifier, "q"}});
    EXPECT_FALSE(isTypedKey(waitKeyWhileShown(1), 'q')) << "Shift+q first";
    EXPECT_TRUE(isTypedKey(waitKeyWhileShown(1), 'q'));
    EXPECT_TRUE(isTypedKey(waitKeyWhileShown(1), 'q'));
    // The wait sleeps until an event comes; one that is no key gives none.
    QApplication::postEvent(QApplication::instance(), new QEvent(QEvent::User));
    EXPECT_EQ(waitKeyWhileShown(1), -1) << "a key given twice";
}

}  // namespace
