// Plays a DVD-Video disc through libdvdnav to its first menu with buttons and prints the
// colours a player shows its first button in: the subpicture palette entry and contrast of
// each of the four pixel kinds, for the highlighted and the activated state. The menu dialog
// tests judge the produced highlight colours by it.
//
//   dvd-menu-colours DISC      (a folder holding VIDEO_TS, or an image)
//
// Lines (libdvdread may print notices of its own among them):
//   <state> <kind> <red> <green> <blue> <contrast>
// state "highlight" or "activated", kind 0..3 (background, pattern, emphasis 1, emphasis 2),
// the colour converted from the palette's video-range YCrCb, contrast 0..15 (15 opaque).
// Exits 1 when the disc cannot be opened or reaches no menu with buttons.

#include <dvdnav/dvdnav.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

// Blocks read before giving up (a disc that never shows a menu with buttons).
constexpr long blockBudget = 200000;

int clamped(double v)
{
    return std::clamp(int(v + 0.5), 0, 255);
}

// A palette entry 0x00YYCrCb as red, green and blue.
void printColour(uint32_t entry)
{
    const double y = 1.164 * (int((entry >> 16) & 0xff) - 16);
    const int cr = int((entry >> 8) & 0xff) - 128;
    const int cb = int(entry & 0xff) - 128;
    std::printf("%d %d %d", clamped(y + 1.596 * cr), clamped(y - 0.813 * cr - 0.391 * cb),
        clamped(y + 2.018 * cb));
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DISC\n", argv[0]);
        return 2;
    }
    dvdnav_t *nav = nullptr;
    if (dvdnav_open(&nav, argv[1]) != DVDNAV_STATUS_OK) {
        std::fprintf(stderr, "cannot open %s\n", argv[1]);
        return 1;
    }
    uint32_t palette[16] = {};
    uint8_t block[DVD_VIDEO_LB_LEN];
    for (long budget = blockBudget; budget > 0; --budget) {
        int32_t event = 0, length = 0;
        if (dvdnav_get_next_block(nav, block, &event, &length) != DVDNAV_STATUS_OK)
            break;
        if (event == DVDNAV_STILL_FRAME)
            dvdnav_still_skip(nav);
        else if (event == DVDNAV_WAIT)
            dvdnav_wait_skip(nav);
        else if (event == DVDNAV_STOP)
            break;
        else if (event == DVDNAV_SPU_CLUT_CHANGE)
            std::memcpy(palette, block, sizeof palette);
        if (event != DVDNAV_NAV_PACKET || dvdnav_is_domain_vts(nav))
            continue;
        const pci_t *pci = dvdnav_get_current_nav_pci(nav);
        if (!pci || pci->hli.hl_gi.btn_ns == 0)
            continue;
        const int group = pci->hli.btnit[0].btn_coln;
        if (group < 1 || group > 3)
            break;
        const char *states[] = { "highlight", "activated" };
        for (int state = 0; state < 2; ++state) {
            const uint32_t colours = pci->hli.btn_colit.btn_coli[group - 1][state];
            for (int kind = 0; kind < 4; ++kind) {
                std::printf("%s %d ", states[state], kind);
                printColour(palette[(colours >> (16 + 4 * kind)) & 0xf]);
                std::printf(" %u\n", unsigned((colours >> (4 * kind)) & 0xf));
            }
        }
        dvdnav_close(nav);
        return 0;
    }
    dvdnav_close(nav);
    std::fprintf(stderr, "no menu with buttons reached\n");
    return 1;
}
