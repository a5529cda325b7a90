// The input strips of each known mixer type, and their installation in the state.
// Window thread; FirstChannelArrayLength also runs on the audio thread.
#include "panel/strip_layout.h"

#include <iterator>

#include "app/app_state.h"
#include "host/remote_api.h"
#include "panel/panel.h"

namespace {

// One string per label: every layout that shows a label points to the same text.
const char LABEL_P_IN1[] = "P.IN1";
const char LABEL_P_IN2[] = "P.IN2";
const char LABEL_P_IN3[] = "P.IN3";
const char LABEL_P_IN4[] = "P.IN4";
const char LABEL_P_IN5[] = "P.IN5";
const char LABEL_V_IN1[] = "V.IN1";
const char LABEL_V_IN2[] = "V.IN2";
const char LABEL_V_IN3[] = "V.IN3";

const char* const TYPE1_LABELS[] = {LABEL_P_IN1, LABEL_P_IN2, LABEL_V_IN1};
const char* const TYPE2_LABELS[] = {LABEL_P_IN1, LABEL_P_IN2, LABEL_P_IN3, LABEL_V_IN1, LABEL_V_IN2};
const char* const TYPE3_LABELS[] = {LABEL_P_IN1, LABEL_P_IN2, LABEL_P_IN3, LABEL_P_IN4,
                                    LABEL_P_IN5, LABEL_V_IN1, LABEL_V_IN2, LABEL_V_IN3};

// "P.IN" strips span two channels, "V.IN" strips eight.
const int32_t TYPE1_FIRST_CHANNELS[] = {0, 2, 4};
const int32_t TYPE2_FIRST_CHANNELS[] = {0, 2, 4, 6, 14};
const int32_t TYPE3_FIRST_CHANNELS[] = {0, 2, 4, 6, 8, 10, 18, 26};

static_assert(std::size(TYPE1_LABELS) == std::size(TYPE1_FIRST_CHANNELS), "one label per strip");
static_assert(std::size(TYPE2_LABELS) == std::size(TYPE2_FIRST_CHANNELS), "one label per strip");
static_assert(std::size(TYPE3_LABELS) == std::size(TYPE3_FIRST_CHANNELS), "one label per strip");

// Publishes the arrays before the count: a reader that sees the count with
// acquire also sees an array at least as new (see the audio callback).
void InstallStripLayout(AppState* app, const StripLayout* layout) {
    app->link.stripLabels = layout->stripLabels;
    app->link.stripFirstChannel.store(layout->stripFirstChannel, std::memory_order_release);
    app->link.stripCount.store(layout->stripCount, std::memory_order_release);
}

}  // namespace

const StripLayout STRIP_LAYOUT_TYPE1 = {static_cast<int32_t>(std::size(TYPE1_FIRST_CHANNELS)), TYPE1_LABELS,
                                        TYPE1_FIRST_CHANNELS};
const StripLayout STRIP_LAYOUT_TYPE2 = {static_cast<int32_t>(std::size(TYPE2_FIRST_CHANNELS)), TYPE2_LABELS,
                                        TYPE2_FIRST_CHANNELS};
const StripLayout STRIP_LAYOUT_TYPE3 = {static_cast<int32_t>(std::size(TYPE3_FIRST_CHANNELS)), TYPE3_LABELS,
                                        TYPE3_FIRST_CHANNELS};

namespace {

const StripLayout* const KNOWN_LAYOUTS[] = {&STRIP_LAYOUT_TYPE1, &STRIP_LAYOUT_TYPE2, &STRIP_LAYOUT_TYPE3};

}  // namespace

const StripLayout* FindStripLayout(int32_t mixerType) {
    if (mixerType < 1 || mixerType > static_cast<int32_t>(std::size(KNOWN_LAYOUTS))) {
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
