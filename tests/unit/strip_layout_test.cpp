// The strip layouts per mixer type and their installation from the type that
// the (fake) mixer reports. Runs on the test thread only.
#include "panel/strip_layout.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "fake_mixer.h"
#include "fake_win32_control.h"
#include "host/remote_api.h"

namespace {

// One row of the table that the StripLayouts tests walk: a mixer type, the layout object its
// lookup must return, and the labels and first channels written out by hand, so that an edit to
// the real arrays shows up as a difference. RefreshStripLayoutTest then covers the other half, how
// the layout for a reported type gets into the link state and when the window is repainted.
struct LayoutExpectation {
    int32_t mixerType;
    const StripLayout* layout;
    std::vector<std::string> labels;
    std::vector<int32_t> firstChannels;
};

// P.IN strips start two channels apart and V.IN strips eight: in type 3 the five P.IN strips start
// at 0 to 8, then the V.IN strips at 10, 18 and 26.
const std::vector<LayoutExpectation> LAYOUTS = {
    {1, &STRIP_LAYOUT_TYPE1, {"P.IN1", "P.IN2", "V.IN1"}, {0, 2, 4}},
    {2, &STRIP_LAYOUT_TYPE2, {"P.IN1", "P.IN2", "P.IN3", "V.IN1", "V.IN2"}, {0, 2, 4, 6, 14}},
    {3,
     &STRIP_LAYOUT_TYPE3,
     {"P.IN1", "P.IN2", "P.IN3", "P.IN4", "P.IN5", "V.IN1", "V.IN2", "V.IN3"},
     {0, 2, 4, 6, 8, 10, 18, 26}},
};

TEST(StripLayouts, EachKnownTypeHasItsStripsLabelsAndFirstChannels) {
    for (const LayoutExpectation& expected : LAYOUTS) {
        SCOPED_TRACE("type " + std::to_string(expected.mixerType));
        const StripLayout* layout = FindStripLayout(expected.mixerType);
        ASSERT_EQ(layout, expected.layout);
        // Fatal on a mismatch, because the loop below indexes the expected vectors by the layout's
        // own count.
        ASSERT_EQ(layout->stripCount, static_cast<int32_t>(expected.labels.size()));
        for (int32_t strip = 0; strip < layout->stripCount; ++strip) {
            EXPECT_STREQ(layout->stripLabels[strip], expected.labels[strip].c_str()) << "strip " << strip;
            EXPECT_EQ(layout->stripFirstChannel[strip], expected.firstChannels[strip]) << "strip " << strip;
        }
    }
}

// The extreme values would expose a lookup that used the type as an array index without checking
// its range.
TEST(StripLayouts, TypesWithoutStripsHaveNoLayout) {
    for (int32_t mixerType : {0, TYPE_WITHOUT_STRIPS, TYPE_WITHOUT_STRIPS + 1, -1, INT32_MIN, INT32_MAX}) {
        EXPECT_EQ(FindStripLayout(mixerType), nullptr) << "type " << mixerType;
    }
}

// Compares addresses, not text: emplace keeps the first pointer seen for a text, so a second copy
// of the same label in another layout fails.
TEST(StripLayouts, EveryLabelTextIsOneSharedString) {
    std::map<std::string, const char*> stringOfText;
    for (const LayoutExpectation& expected : LAYOUTS) {
        for (int32_t strip = 0; strip < expected.layout->stripCount; ++strip) {
            const char* label = expected.layout->stripLabels[strip];
            EXPECT_EQ(std::strlen(label), 5u);
            auto [known, inserted] = stringOfText.emplace(label, label);
            EXPECT_EQ(known->second, label) << "type " << expected.mixerType << " strip " << strip;
        }
    }
    // The three layouts hold 3 + 5 + 8 = 16 labels, but type 3 already contains each text of the
    // other two.
    EXPECT_EQ(stringOfText.size(), 8u);
}

TEST(StripLayouts, FirstChannelArrayLengthKnowsOnlyTheThreeArrays) {
    for (const LayoutExpectation& expected : LAYOUTS) {
        EXPECT_EQ(FirstChannelArrayLength(expected.layout->stripFirstChannel), expected.layout->stripCount);
    }
    // Same numbers as type 1's array at another address: the length is found by the array's start
    // address, not its contents, so a pointer one past the start gives 0 too.
    const int32_t lookalike[] = {0, 2, 4};
    EXPECT_EQ(FirstChannelArrayLength(nullptr), 0);
    EXPECT_EQ(FirstChannelArrayLength(lookalike), 0);
    EXPECT_EQ(FirstChannelArrayLength(STRIP_LAYOUT_TYPE3.stripFirstChannel + 1), 0);
}

class RefreshStripLayoutTest : public ::testing::Test {
protected:
    void SetUp() override {
        fake::Reset();
        ResetFakeMixer();
        g_remoteApi = RemoteApi{};
        InstallFakeMixer();
        // Must follow InstallFakeMixer, since it binds g_remoteApi, just cleared, to the mixer
        // library found then.
        ASSERT_EQ(BindRemoteLibrary(), 0);
        app.window.hwnd = window;
    }

    // The state a running mixer of the given type leaves.
    void Install(int32_t mixerType) {
        // Takes only types that have a layout; the result is dereferenced unchecked.
        const StripLayout* layout = FindStripLayout(mixerType);
        app.link.mixerType = mixerType;
        app.link.stripLabels = layout->stripLabels;
        app.link.stripFirstChannel.store(layout->stripFirstChannel);
        app.link.stripCount.store(layout->stripCount);
    }

    // What the poll does when the mixer goes away.
    void Forget() {
        // Labels and first-channel array stay set, so a test that later finds null labels knows
        // that RefreshStripLayout cleared them.
        app.link.mixerType = 0;
        app.link.stripCount.store(0);
    }

    AppState app{};
    // An arbitrary non-null value, compared only for identity; this fixture creates no window.
    HWND window = reinterpret_cast<HWND>(0x4711);
};

struct RefreshCase {
    const char* name;
    int32_t mixerTypeBefore;  // 0: no mixer known; else that type's layout is installed
    int32_t typeResult;       // what OLXR_GetOndaluxType answers
    int32_t typeRead;
    int32_t mixerTypeAfter;
    const StripLayout* layoutAfter;  // null: no layout
    // Kept apart from layoutAfter because the array pointer outlives the layout: it stays on the
    // last one installed, even with a count of 0.
    const int32_t* firstChannelAfter;
    // True in just those rows where the mixer type changes.
    bool invalidates;
};

// A refresh empties the layout first and installs one only if the type read is new. With type 3
// known and 3 read again, the count drops from 8 to 0 without a repaint, so the known type has to
// be back at 0 before the same mixer can get its strips again.
TEST_F(RefreshStripLayoutTest, InstallsTheLayoutOfTheTypeRead) {
    const RefreshCase cases[] = {
        {"type 1 from no mixer", 0, 0, 1, 1, &STRIP_LAYOUT_TYPE1, STRIP_LAYOUT_TYPE1.stripFirstChannel, true},
        {"type 2 from no mixer", 0, 0, 2, 2, &STRIP_LAYOUT_TYPE2, STRIP_LAYOUT_TYPE2.stripFirstChannel, true},
        {"type 3 from no mixer", 0, 0, 3, 3, &STRIP_LAYOUT_TYPE3, STRIP_LAYOUT_TYPE3.stripFirstChannel, true},
        {"type 0 is no mixer", 0, 0, 0, 0, nullptr, STRIP_LAYOUT_TYPE1.stripFirstChannel, false},
        {"a type without strips", 0, 0, TYPE_WITHOUT_STRIPS, TYPE_WITHOUT_STRIPS, nullptr,
         STRIP_LAYOUT_TYPE1.stripFirstChannel, true},
        {"failing call", 0, -1, 3, 0, nullptr, STRIP_LAYOUT_TYPE1.stripFirstChannel, false},
        {"failing call keeps the type", 2, 5, 3, 2, nullptr, STRIP_LAYOUT_TYPE2.stripFirstChannel, false},
        {"same type empties the layout", 3, 0, 3, 3, nullptr, STRIP_LAYOUT_TYPE3.stripFirstChannel, false},
        {"other type while one is known", 2, 0, 1, 1, &STRIP_LAYOUT_TYPE1, STRIP_LAYOUT_TYPE1.stripFirstChannel, true},
    };
    for (const RefreshCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the call and invalidation records, so the counts below belong to this row alone.
        fake::Reset();
        Install(1);  // a first-channel array left from an earlier layout
        Forget();
        if (c.mixerTypeBefore != 0) {
            Install(c.mixerTypeBefore);
        }
        g_fakeMixer.typeResult = c.typeResult;
        g_fakeMixer.type = c.typeRead;

        RefreshStripLayout(&app, window);

        // The mixer is asked exactly once, whether the call succeeds or fails.
        EXPECT_EQ(fake::CallNamesAmong({"OLXR_GetOndaluxType"}).size(), 1u);
        EXPECT_EQ(app.link.mixerType, c.mixerTypeAfter);
        EXPECT_EQ(app.link.stripFirstChannel.load(), c.firstChannelAfter);
        if (c.layoutAfter != nullptr) {
            EXPECT_EQ(app.link.stripCount.load(), c.layoutAfter->stripCount);
            EXPECT_EQ(app.link.stripLabels, c.layoutAfter->stripLabels);
        } else {
            EXPECT_EQ(app.link.stripCount.load(), 0);
            EXPECT_EQ(app.link.stripLabels, nullptr);
        }
        const std::vector<fake::InvalidateRecord> invalidations = fake::Invalidations();
        // Fatal, as the record is indexed next.
        ASSERT_EQ(invalidations.size(), c.invalidates ? 1u : 0u);
        if (c.invalidates) {
            EXPECT_EQ(invalidations[0].window, window);
            EXPECT_TRUE(invalidations[0].wholeClientArea);
            EXPECT_TRUE(invalidations[0].erase);
        }
    }
}

TEST_F(RefreshStripLayoutTest, AForgottenLayoutKeepsItsFirstChannelArray) {
    g_fakeMixer.type = 3;
    RefreshStripLayout(&app, window);
    ASSERT_EQ(app.link.stripCount.load(), 8);

    Forget();
    EXPECT_EQ(app.link.stripFirstChannel.load(), STRIP_LAYOUT_TYPE3.stripFirstChannel);
    EXPECT_EQ(app.link.stripCount.load(), 0);

    // The fake still holds type 3, but a failed call must not install it.
    g_fakeMixer.typeResult = -1;
    RefreshStripLayout(&app, window);
    EXPECT_EQ(app.link.stripFirstChannel.load(), STRIP_LAYOUT_TYPE3.stripFirstChannel);
    EXPECT_EQ(app.link.stripCount.load(), 0);

    g_fakeMixer.typeResult = 0;
    g_fakeMixer.type = 2;
    // Only a successful read of another type replaces the array pointer.
    RefreshStripLayout(&app, window);
    EXPECT_EQ(app.link.stripFirstChannel.load(), STRIP_LAYOUT_TYPE2.stripFirstChannel);
    EXPECT_EQ(app.link.stripCount.load(), 5);
}

// The null check has to come before the mixer is asked, not just before the state is written.
TEST_F(RefreshStripLayoutTest, ANullStateChangesNothing) {
    RefreshStripLayout(nullptr, window);
    EXPECT_TRUE(fake::CallNamesAmong({"OLXR_GetOndaluxType", "InvalidateRect"}).empty());
}

}  // namespace
