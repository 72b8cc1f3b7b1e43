/*
 * Builds the title picture on a canvas of its own, drawing everything from a flat back image to
 * the loading line in one call. Images and texts are children of that canvas, and all but the
 * loading line hang from its centre. Nothing is returned or kept, so whoever replaces the splash
 * has to find it by its object name.
 */
#include "content/Splash.h"

#include "content/ContentKit.h"
#include "platform/LayoutIntent.h"
#include "platform/runtime.h"
#include "platform/ui.h"

namespace bs {

using namespace kit;

void BuildSplash(Runtime& rt) {
    const Color gold{1.00f, 0.84f, 0.10f, 1};
    // No camera here: the canvas is the whole picture. It takes no touch.
    GameObject* canvas = MakeCanvas(rt, "SplashCanvas", -10);
    canvas->GetComponent<Canvas>()->matchWidthOrHeight = 0;
    auto* back = canvas->AddComponent<Image>();
    back->color = {0.17f, 0.23f, 0.45f, 1};
    back->raycastTarget = false;
    // Returns the Image rather than its object, so the glow and the logo can be adjusted further
    // after placing. The centre anchor is fixed here.
    auto picture = [&](const std::string& name, GameObject* parent, const std::string& sprite, Vector2 at,
                       Vector2 size, Color color) {
        return Icon(rt, name, parent, {0.5f, 0.5f}, at, size, sprite, color)->GetComponent<Image>();
    };
    // The glow fades out past the edges; the title sits on the ribbon.
    picture("SplashGlow", canvas, "Glow", {0, 120}, {1400, 1300}, {0.55f, 0.75f, 1, 0.35f})
        ->gameObject()
        .AddComponent<LayoutIntent>()
        ->bleeds = true;
    Image* logo = picture("SplashLogo", canvas, "Logo", {0, 120}, {1060, 530}, {0.93f, 0.32f, 0.22f, 1});
    logo->shadow = true;
    auto* onLogo = logo->gameObject().AddComponent<LayoutIntent>();
    onLogo->overlaps = true;
    onLogo->over = canvas;
    Label(rt, "SplashTitle", canvas, {0.5f, 0.5f}, {0, 155}, {800, 170}, "传送带大粉碎", 112, gold);
    picture("SplashStarLeft", canvas, "Icon/Star", {-425, 320}, {110, 110}, gold);
    picture("SplashStarRight", canvas, "Icon/Star", {440, 310}, {80, 80}, gold);
    Label(rt, "SplashMotto", canvas, {0.5f, 0.5f}, {0, -170}, {900, 80}, "挥动工具，砸碎一切！", 52);
    // Anchored to the bottom edge instead of the centre, so its 220 units are counted from there
    // whatever the canvas height.
    Label(rt, "SplashLoading", canvas, {0.5f, 0}, {0, 220}, {600, 70}, "加载中…", 44, {1, 1, 1, 0.7f});
}

}  // namespace bs
