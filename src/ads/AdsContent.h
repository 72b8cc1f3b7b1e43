#pragma once
// Scene content of the advertising, consent and analytics services.
namespace bs {

class Runtime;

// The application-wide objects "Start_Admob", "ADManager" and "My_GoogleAnalytics";
// each keeps itself across scene changes.
void BuildAdsServices(Runtime& rt);

// The consent scene: its controller and the Yes / No / Submit buttons.
void BuildConsentScene(Runtime& rt);

}  // namespace bs
