// The parts of the window layer that are the same on every platform.
#include "gui.h"

#include "gui_platform.h"

#include <list>

namespace {

// A slider's move waits for the input to settle: only its last is rendered.
struct DeferredSlider {
    cv::TrackbarCallback onChange;
    const int* level;
    bool moved;
};
std::list<DeferredSlider> sliders;  // kept where the library's callbacks point

void onSliderMoved(int, void* slider)
{
    static_cast<DeferredSlider*>(slider)->moved = true;
}

void (*onInputSettled)() = nullptr;

}  // namespace

void whenInputSettles(void (*settle)())
{
    onInputSettled = settle;
}

void settleInput()
{
    for (DeferredSlider& slider : sliders)
        if (slider.moved) {
            slider.moved = false;
            slider.onChange(*slider.level, nullptr);
        }
    if (onInputSettled)
        onInputSettled();
}

void attachLevelTrackbar(const std::string& label, const std::string& title,
                         int* level, int maximum, cv::TrackbarCallback onChange)
{
    DeferredSlider& slider = sliders.emplace_back(DeferredSlider{onChange, level, false});
    createSlider(label, title, level, maximum, onSliderMoved, &slider);
}
