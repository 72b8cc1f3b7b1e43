#pragma once
// The tool pager of a store page: scrolls a mode's tools, enlarges the centred one and
// opens on the equipped tool.
#include "menu/PagedScroller.h"

namespace bs {

class ItemsInStoreAnimController;

class ScrollStore : public PagedScroller {
public:
    int startingPage = 0;
    Ref<ItemsInStoreAnimController> itemsInStore;
    float tempScreenOffset = 1.3f;

    // The width divisor for the camera aspect (width over height) and the screen in pixels.
    static float WidthDivisorFor(float aspect, Vector2 screen);

    void OnEnable() override;
    void Fields(FieldVisitor& v) override;

    // Shrinks every page but the current one.
    void ScalingCenterItem();

protected:
    void ComputeWidthDivisor() override;
    void LayOutPages() override;
    int StartingPage() override;
    void AfterSetUp() override;
    void AfterGlideFrame() override { SetScale(_currentPage, 1); }
    void Flick(bool forward) override;
    void AfterDragEnd() override { ScalingCenterItem(); }

private:
    void SetScale(int page, float s);
    void ChangeAnim();
    bool toldNoItems_ = false;
};

}  // namespace bs
