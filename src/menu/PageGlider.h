#pragma once
// The islands pager: scrolls the mode pages of the islands panel and selects the mode of
// the page it rests on.
#include "menu/PagedScroller.h"

namespace bs {

class MainMenuController;

class PageGlider : public PagedScroller {
public:
    Ref<MainMenuController> menuController;
    float wightOffset = 1.3f;

    // The width divisor for a screen width in pixels.
    static float WidthDivisorFor(float screenWidth);

    void Start() override;
    void NextScreen() override;
    void PreviousScreen() override;
    void Fields(FieldVisitor& v) override;

protected:
    void ComputeWidthDivisor() override;
    void LayOutPages() override;
    int StartingPage() override;
    void Flick(bool forward) override;
    void AfterDragEnd() override { ChangeMode(); }

private:
    void ChangeMode();
};

}  // namespace bs
