#include "services/SaveNotice.h"

#include "platform/runtime.h"
#include "platform/settings.h"

namespace bs {

void SaveNotice::Awake() {
    if (!KeepFirstCopy(*this, Instance)) return;
    if (notice) notice->SetActive(false);
}

void SaveNotice::Update() {
    // The commit at the end of the previous frame decides.
    const bool failing = runtime().settings().CommitFailing();
    if (failing == shown) return;
    shown = failing;
    // The settings log the outage and its end; the strip only shows it.
    if (notice) notice->SetActive(shown);
}

void SaveNotice::Fields(FieldVisitor& v) { v.Field("shown", shown); }

}  // namespace bs
