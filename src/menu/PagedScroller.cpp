/*
 * Turns drags on a scroll view into page changes. SetUp finds the view and its content, has the
 * subclass lay out the pages and jumps to the starting one; later moves go through LerpToPage,
 * which sets a target that Update approaches frame by frame. _currentPage changes when a glide
 * starts, not when it lands, so the arrows and subclasses already see the destination. Jumps,
 * glides and the nearest-page search share _pagePositions, which holds one content position per
 * page.
 */
#include "menu/PagedScroller.h"

#include <algorithm>

#include "platform/log.h"
#include "platform/runtime.h"

namespace bs {

// The order is fixed: the divisor feeds the layout, the layout fills the positions SetPage reads,
// and the arrows depend on the page SetPage chose. On failure the page count becomes 0, which
// turns SetPage and LerpToPage into no-ops.
bool PagedScroller::SetUp() {
    ComputeWidthDivisor();
    if (!_scrollRectComponent) _scrollRectComponent = gameObject().GetComponent<ScrollRect>();
    _scrollRectRect = gameObject().GetComponent<RectTransform>();
    if (!_scrollRectComponent || !_scrollRectComponent->content || !_scrollRectRect) {
        Log("Листалка " + gameObject().name + ": нет прокрутки или её содержимого");
        _pageCount = 0;
        return false;
    }
    _container = _scrollRectComponent->content;
    _pageCount = _container->transform().childCount();

    bool h = _scrollRectComponent->horizontal, vert = _scrollRectComponent->vertical;
    if (h != vert) {
        _horizontal = h;
    } else {
        Log("Confusing setting of horizontal/vertical direction. Default set to horizontal.");
        _horizontal = true;
    }

    // Set-up can run again on the same object; a glide left from before would pull the content off
    // the starting page.
    _lerp = false;
    LayOutPages();
    SetPage(StartingPage());
    UpdateArrows();
    AfterSetUp();
    return true;
}

void PagedScroller::BeginLayout() { _pagePositions.clear(); }

RectTransform* PagedScroller::Page(int i) const {
    if (!_container || i < 0 || i >= _container->transform().childCount()) return nullptr;
    return _container->transform().GetChild(i)->gameObject().GetComponent<RectTransform>();
}

void PagedScroller::PlacePage(int i, Vector2 position) {
    if (RectTransform* page = Page(i)) page->anchoredPosition = position;
    // The content moves opposite to the page it centres: a page at x 300 needs the content at
    // -300. The entry is added even when the page has no RectTransform, so that index i still
    // means page i; callers must therefore place pages in rising order.
    _pagePositions.push_back(-position);
}

void PagedScroller::SetPage(int aPageIndex) {
    if (_pageCount <= 0 || !_container) return;
    aPageIndex = std::clamp(aPageIndex, 0, _pageCount - 1);
    if (aPageIndex < static_cast<int>(_pagePositions.size()))
        _container->anchoredPosition = _pagePositions[aPageIndex];
    _currentPage = aPageIndex;
}

void PagedScroller::LerpToPage(int aPageIndex) {
    if (_pageCount <= 0 || !_container) return;
    // The count check above must come first: with no pages the upper bound would be -1, below the
    // lower one, which std::clamp does not allow.
    aPageIndex = std::clamp(aPageIndex, 0, _pageCount - 1);
    if (aPageIndex < static_cast<int>(_pagePositions.size())) _lerpTo = _pagePositions[aPageIndex];
    _lerp = true;
    // The glide owns the content from here: the release's fling would carry it past the page.
    if (_scrollRectComponent) _scrollRectComponent->StopMovement();
    _currentPage = aPageIndex;
    UpdateArrows();
}

void PagedScroller::NextScreen() {
    if (_currentPage + 1 != _pageCount) LerpToPage(_currentPage + 1);
}

void PagedScroller::PreviousScreen() {
    if (_currentPage - 1 >= 0) LerpToPage(_currentPage - 1);
}

void PagedScroller::UpdateArrows() {
    if (Arrows.size() > 0 && Arrows[0]) Arrows[0]->SetActive(_currentPage != 0);
    if (Arrows.size() > 1 && Arrows[1]) Arrows[1]->SetActive(_currentPage != _pageCount - 1);
}

int PagedScroller::GetNearestPage() const {
    if (!_container || _pagePositions.empty()) return _currentPage;
    Vector2 at = _container->anchoredPosition;
    int best = _currentPage;
    float bestDistance = 0;
    for (int i = 0; i < static_cast<int>(_pagePositions.size()); ++i) {
        Vector2 d = _pagePositions[i] - at;
        float sq = d.x * d.x + d.y * d.y;
        if (i == 0 || sq < bestDistance) {  // strictly nearer: a tie keeps the lower page
            best = i;
            bestDistance = sq;
        }
    }
    return best;
}

void PagedScroller::Update() {
    if (!_lerp || !_container) return;
    if (_scrollRectComponent) _scrollRectComponent->StopMovement();
    // At rate 10 a frame of 0.02 s covers a fifth of the remaining way. The cap makes a frame
    // longer than 0.1 s land on the target instead of overshooting it.
    float t = std::min(decelerationRate * runtime().time.deltaTime, 1.0f);
    Vector2 pos = Vector2::Lerp(_container->anchoredPosition, _lerpTo, t);
    Vector2 d = pos - _lerpTo;
    // Each step covers only a share of the distance, so the glide snaps to its target once it is
    // within half a unit (0.25 is the square).
    if (d.x * d.x + d.y * d.y < 0.25f) {
        pos = _lerpTo;
        _lerp = false;
        if (_scrollRectComponent) _scrollRectComponent->StopMovement();
    }
    _container->anchoredPosition = pos;
    AfterGlideFrame();
}

void PagedScroller::OnBeginDrag(const PointerEvent&) {
    _lerp = false;
    _dragging = false;
}

void PagedScroller::OnDrag(const PointerEvent& e) {
    if (_dragging || !_container) return;
    // Only a drag towards an existing page is a flick candidate; horizontal motion decides
    // in both paging directions.
    bool towardsPrevious = e.delta.x > 0 && _currentPage != 0;
    bool towardsNext = e.delta.x < 0 && _currentPage != _pageCount - 1;
    if (!towardsPrevious && !towardsNext) return;
    // Later events of the same drag return early, so the time and start position stay those of the
    // first one that counted.
    _dragging = true;
    _timeStamp = runtime().time.unscaledTime;
    _startPosition = _container->anchoredPosition;
}

void PagedScroller::OnEndDrag(const PointerEvent&) {
    if (!_container) return;
    Vector2 at = _container->anchoredPosition;
    // Positive means forward in both directions: content going from x -100 to -250 gives 150, the
    // next page.
    float d = _horizontal ? _startPosition.x - at.x : at.y - _startPosition.y;
    float held = runtime().time.unscaledTime - _timeStamp;
    float size = std::abs(d);
    if (held < fastSwipeThresholdTime && size > static_cast<float>(fastSwipeThresholdDistance) &&
        size < _fastSwipeThresholdMaxLimit)
        Flick(d > 0);
    else
        LerpToPage(GetNearestPage());
    _dragging = false;
    // Runs once the page is chosen, so an override reads the new _currentPage while the glide has
    // barely begun.
    AfterDragEnd();
}

void PagedScroller::Fields(FieldVisitor& v) {
    v.Field("fastSwipeThresholdTime", fastSwipeThresholdTime);
    v.Field("fastSwipeThresholdDistance", fastSwipeThresholdDistance);
    v.Field("decelerationRate", decelerationRate);
    v.Field("_fastSwipeThresholdMaxLimit", _fastSwipeThresholdMaxLimit);
    v.Field("_horizontal", _horizontal);
    v.Field("_pageCount", _pageCount);
    v.Field("_currentPage", _currentPage);
    v.Field("_lerp", _lerp);
    v.Field("_dragging", _dragging);
    v.Field("_timeStamp", _timeStamp);
}

}  // namespace bs
