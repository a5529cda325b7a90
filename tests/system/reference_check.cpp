// Holds the simulated mixer's reference tone, as its i686 build works it out,
// to sines worked out with bc: each entry must be the same float. Prints each
// entry that differs and then "reference: N entries, M apart"; exits 0 only
// when every entry was built and none differs.
#include <cstdint>
#include <cstdio>

#include "sim_signal.h"
#include "worked_out_sines.h"

int main() {
    ReferenceTone tone{nullptr, 0};
    int32_t builtFor = 0;
    int32_t entries = 0;
    int32_t apart = 0;
    for (const WorkedOutSine& each : WORKED_OUT_SINES) {
        if (each.rate != builtFor) {
            if (BuildReferenceTone(&tone, WORKED_OUT_CYCLES, each.rate) != 0) {
                std::printf("reference: no table at %d Hz\n", static_cast<int>(each.rate));
                return 1;
            }
            builtFor = each.rate;
        }
        ++entries;
        const uint32_t built = FloatBits(tone.table[each.index]);
        const uint32_t worked = FloatBits(each.sine);
        if (built != worked) {
            ++apart;
            std::printf("rate %d entry %d: built 0x%08X, worked out 0x%08X\n", static_cast<int>(each.rate),
                        static_cast<int>(each.index), static_cast<unsigned>(built), static_cast<unsigned>(worked));
        }
    }
    FreeReferenceTone(&tone);
    std::printf("reference: %d entries, %d apart\n", static_cast<int>(entries), static_cast<int>(apart));
    return entries > 0 && apart == 0 ? 0 : 1;
}
