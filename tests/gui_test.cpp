// The window layer on Qt: window handles, sliders bound to level cells, typed keys.
#include "display/window_layer.h"
#include "platform/window_system.h"
#include "workspace/workspace.h"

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
    attachLevelTrackbar(
        "参数值：", title, &levelCell, 120,
        [](int level) { return "level " + std::to_string(level); }, recordCall);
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

// A wait with nothing queued sleeps until an event comes: one that is no key.
void postNonKeyEvent()
{
    QApplication::postEvent(QApplication::instance(), new QEvent(QEvent::User));
}

TEST(TypedKey, IsTheCharacterTyped)
{
    struct Case {
        const char* name;
        Qt::KeyboardModifiers modifiers;
        QString text;
        int typed;
    };
    const Case cases[] = {
        {"q", Qt::NoModifier, "q", 'q'},
        {"Shift+q", Qt::ShiftModifier, "Q", 'Q'},
        {"Caps Lock q", Qt::NoModifier, "Q", 'Q'},
        {"U+0171, whose low byte is q's", Qt::NoModifier, QString(QChar(0x0171)), 0x0171},
        {"U+1F600, beyond 16 bits", Qt::NoModifier, QString::fromUcs4(U"\U0001F600"), 0x1F600},
        {"a key that types nothing", Qt::NoModifier, "", -1},
    };
    for (const Case& c : cases) {
        pressKeys({{c.modifiers, c.text}});
        postNonKeyEvent();
        EXPECT_EQ(waitKeyWhileShown(1), c.typed) << c.name;
        postNonKeyEvent();
        EXPECT_EQ(waitKeyWhileShown(1), -1) << c.name << " was given twice";
    }
}

TEST(TypedKey, KeysPressedBeforeTheWaitComeOneByOneInOrder)
{
    pressKeys({{Qt::ShiftModifier, "Q"}, {Qt::NoModifier, "q"}, {Qt::NoModifier, "a"}});
    EXPECT_EQ(waitKeyWhileShown(1), 'Q') << "Shift+q first";
    EXPECT_EQ(waitKeyWhileShown(1), 'q');
    EXPECT_EQ(waitKeyWhileShown(1), 'a');
    postNonKeyEvent();
    EXPECT_EQ(waitKeyWhileShown(1), -1) << "a key given twice";
}

}  // namespace
