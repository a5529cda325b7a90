// The input strips of each known mixer type, and their installation in the state.
// Window thread; FirstChannelArrayLength also runs on the audio thread.
#include "panel/strip_layout.h"

#include "app/app_state.h"
#include "host/remote_api.h"
#include "panel/panel.h"

namespace {

// Publishes the arrays before the count: a reader that sees the count with
// acquire also sees an array at least as new (see the audio callback).
void InstallStripLayout(AppState* app, const StripLayout* layout) {
    app->link.stripLabels = layout->stripLabels;
    app->link.stripFirstChannel.store(layout->stripFirstChannel, std::memory_order_release);
    app->link.stripCount.store(layout->stripCount, std::memory_order_release);
}

}  // namespace

const StripLayout* FindStripLayout(int32_t mixerType) {
    if (mixerType < 1 || mixerType > KNOWN_MIXER_TYPES) {
        return nullptr;
    }
    return KNOWN_LAYOUTS[mixerType - 1];
}

int32_t FirstChannelArrayLength(const int32_t* stripFirstChannel) REALTIME_SAFE {
    for (const StripLayout* layout : KNOWN_LAYOUTS) {
        if (stripFirstChannel != nullptr && layout->stripFirstChannel == stripFirstChannel) {
            return layout->stripCount;
        }
    }
    return 0;
}

void RefreshStripLayout(AppState* app, HWND window) {
    if (app == nullptr) {
        return;
    }
    const ShownStrips before = StripsShown(app);
    app->link.stripCount.store(0, std::memory_order_release);
    app->link.stripLabels = nullptr;
    int32_t mixerType = 0;
    if (g_remoteApi.OLXR_GetOndaluxType(&mixerType) != 0 || mixerType == app->link.mixerType) {
        AnnounceStripChange(app, window, before);
        return;
    }
    app->link.mixerType = mixerType;
    const StripLayout* layout = FindStripLayout(mixerType);
    if (layout != nullptr) {
        InstallStripLayout(app, layout);
    }
    InvalidateRect(window, nullptr, TRUE);
    AnnounceStripChange(app, window, before);
}

void ForgetStripLayout(AppState* app, HWND window) {
    if (app == nullptr) {
        return;
    }
    const ShownStrips before = StripsShown(app);
    app->link.stripCount.store(0, std::memory_order_release);
    InvalidateRect(window, nullptr, TRUE);
    AnnounceStripChange(app, window, before);
}
