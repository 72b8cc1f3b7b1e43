#pragma once
// The paging shared by the islands pager and the tool pager: pages are the direct
// children of the scroll view's content; a quick flick moves one page, any other drag
// snaps to the nearest page, and the content glides there.
#include <vector>

#include "platform/scene.h"
#include "platform/ui.h"

namespace bs {

class PagedScroller : public Component {
public:
    std::vector<Ref<GameObject>> Arrows;  // 0: previous page, 1: next page
    float fastSwipeThresholdTime = 0.3f;  // unscaled seconds
    int fastSwipeThresholdDistance = 100;
    float decelerationRate = 10;
    Ref<ScrollRect> _scrollRectComponent;

    unsigned InterfaceEvents() const override { return kBeginDrag | kDrag | kEndDrag; }
    void OnBeginDrag(const PointerEvent& e) override;
    void OnDrag(const PointerEvent& e) override;
    void OnEndDrag(const PointerEvent& e) override;
    void Update() override;
    void Fields(FieldVisitor& v) override;

    void SetPage(int aPageIndex);
    void LerpToPage(int aPageIndex);
    virtual void NextScreen();
    virtual void PreviousScreen();
    int GetNearestPage() const;

    int currentPage() const { return _currentPage; }
    int pageCount() const { return _pageCount; }
    bool isGliding() const { return _lerp; }
    bool isHorizontal() const { return _horizontal; }
    Vector2 glideTarget() const { return _lerpTo; }
    const std::vector<Vector2>& pagePositions() const { return _pagePositions; }

protected:
    // Lays the pages out and opens the starting page; false when the scene left no scroll view.
    bool SetUp();

    // Variant steps.
    virtual void ComputeWidthDivisor() = 0;
    virtual void LayOutPages() = 0;
    virtual int StartingPage() = 0;
    virtual void AfterSetUp() {}
    virtual void AfterGlideFrame() {}
    virtual void Flick(bool forward) = 0;
    virtual void AfterDragEnd() {}

    // Empties the page positions; then each placed page records the content position that centres it.
    void BeginLayout();
    void PlacePage(int i, Vector2 position);
    void UpdateArrows();
    RectTransform* Page(int i) const;

    float _fastSwipeThresholdMaxLimit = 0;
    Ref<RectTransform> _scrollRectRect;
    Ref<RectTransform> _container;
    bool _horizontal = true;
    int _pageCount = 0;
    int _currentPage = 0;
    bool _lerp = false;
    Vector2 _lerpTo;
    std::vector<Vector2> _pagePositions;
    bool _dragging = false;
    float _timeStamp = 0;
    Vector2 _startPosition;
};

}  // namespace bs
