// Walks a DVD-Video disc the way a player does, through libdvdnav, and prints where every
// menu button leads. The production tests judge the discs they make by it.
//
//   dvd-nav-walk [--places] [--links] DISC      (a folder holding VIDEO_TS, or an image)
//   dvd-nav-walk --chapters TITLE DISC
//
// Lines, menus in the order first reached (a menu is "<domain>:<program chain>"); libdvdread
// may print notices of its own among them:
//   start <menu>
//   <menu> button <n> menu <menu>
//   <menu> button <n> title <t> chapter <c> then <menu>|end
//   <menu> button <n> nothing
// and with --places, before a menu's first line, each of its buttons' rectangles in the
// menu's frame (pixels, rows from the top):
//   <menu> button <n> at <x0> <y0> <x1> <y1>
// and with --links, the button lit as the menu starts and where each button's arrows lead:
//   <menu> lit <n>
//   <menu> button <n> up <u> down <d> left <l> right <r>
// With --chapters, instead, where each chapter of that title starts, in 90 kHz ticks after
// its first chapter's start, from the presentation time of the first VOBU a player reaches
// when it plays the chapter (exact, unlike the cells' playback times in whole frames):
//   title <t> chapter <c> at <ticks>
// Exits 1 when the disc cannot be opened or reaches no menu (no chapter, with --chapters).

#include <dvdnav/dvdnav.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <string>
#include <vector>

namespace {

// Blocks read per walk before it counts as lost (a menu that loops without end).
constexpr long blockBudget = 200000;

struct Place
{
    enum Kind { None, Menu, Title } kind = None;
    std::string menu;
    int buttons = 0;
    std::vector<std::array<int, 4>> rectangles; // of the buttons, x0 y0 x1 y1
    std::vector<std::array<int, 4>> links; // of the buttons, up down left right
    int lit = 0;
    int title = 0;
    int chapter = 0;
    uint32_t start = 0; // of a title's first VOBU reached, 90 kHz
};

class Walk
{
public:
    explicit Walk(const char *disc)
    {
        if (dvdnav_open(&m_nav, disc) != DVDNAV_STATUS_OK)
            m_nav = nullptr;
    }
    ~Walk()
    {
        if (m_nav)
            dvdnav_close(m_nav);
    }
    Walk(const Walk &) = delete;
    Walk &operator=(const Walk &) = delete;
    bool isOpen() const { return m_nav != nullptr; }

    // Plays on to the next menu with buttons, or to the first packet of a title unless
    // skipTitle; None when the disc stops or the budget runs out.
    Place next(bool skipTitle)
    {
        uint8_t block[DVD_VIDEO_LB_LEN];
        while (m_budget-- > 0) {
            int32_t event = 0, length = 0;
            if (dvdnav_get_next_block(m_nav, block, &event, &length) != DVDNAV_STATUS_OK)
                return {};
            switch (event) {
            case DVDNAV_STILL_FRAME:
                dvdnav_still_skip(m_nav);
                break;
            case DVDNAV_WAIT:
                dvdnav_wait_skip(m_nav);
                break;
            case DVDNAV_STOP:
                return {};
            case DVDNAV_NAV_PACKET: {
                Place place;
                if (dvdnav_is_domain_vts(m_nav)) {
                    if (skipTitle)
                        break;
                    int32_t title = 0, part = 0;
                    dvdnav_current_title_info(m_nav, &title, &part);
                    place.kind = Place::Title;
                    place.title = title;
                    place.chapter = part;
                    if (const pci_t *pci = dvdnav_get_current_nav_pci(m_nav))
                        place.start = pci->pci_gi.vobu_s_ptm;
                    return place;
                }
                pci_t *pci = dvdnav_get_current_nav_pci(m_nav);
                if (!pci || pci->hli.hl_gi.btn_ns == 0)
                    break;
                int32_t title = 0, pgcn = 0, pgn = 0;
                dvdnav_current_title_program(m_nav, &title, &pgcn, &pgn);
                place.kind = Place::Menu;
                place.menu = std::string(dvdnav_is_domain_vmgm(m_nav) ? "vmgm:" : "vtsm:")
                    + std::to_string(pgcn);
                place.buttons = pci->hli.hl_gi.btn_ns;
                for (int i = 0; i < place.buttons && i < 36; ++i) {
                    const btni_t &button = pci->hli.btnit[i];
                    place.rectangles.push_back({ int(button.x_start), int(button.y_start),
                        int(button.x_end), int(button.y_end) });
                    place.links.push_back(
                        { int(button.up), int(button.down), int(button.left), int(button.right) });
                }
                int32_t lit = 0;
                dvdnav_get_current_highlight(m_nav, &lit);
                place.lit = lit;
                m_pci = pci;
                return place;
            }
            default:
                break;
            }
        }
        return {};
    }

    // Plays the chapter of the title, as a player's chapter key does, once the first block
    // has started the virtual machine; its chapters (0 when the title has none).
    bool playChapter(int title, int chapter)
    {
        uint8_t block[DVD_VIDEO_LB_LEN];
        int32_t event = 0, length = 0;
        return dvdnav_get_next_block(m_nav, block, &event, &length) == DVDNAV_STATUS_OK
            && dvdnav_part_play(m_nav, title, chapter) == DVDNAV_STATUS_OK;
    }
    int chapters(int title)
    {
        int32_t parts = 0;
        return dvdnav_get_number_of_parts(m_nav, title, &parts) == DVDNAV_STATUS_OK ? parts : 0;
    }

    bool press(int button)
    {
        return m_pci && dvdnav_button_select_and_activate(m_nav, m_pci, button) == DVDNAV_STATUS_OK;
    }

private:
    dvdnav_t *m_nav = nullptr;
    pci_t *m_pci = nullptr;
    long m_budget = blockBudget;
};

// From the start, follows the presses from menu to menu; the menu reached, or None.
Place replay(Walk &walk, const std::vector<int> &presses)
{
    Place at = walk.next(true);
    for (int button : presses) {
        if (at.kind != Place::Menu || !walk.press(button))
            return {};
        at = walk.next(true);
    }
    return at;
}

} // namespace

// --chapters: each chapter of the title played on its own, from a fresh start.
int printChapters(const char *disc, int title)
{
    Walk probe(disc);
    if (!probe.isOpen())
        return 1;
    const int count = probe.chapters(title);
    uint32_t first = 0;
    for (int chapter = 1; chapter <= count; ++chapter) {
        Walk walk(disc);
        if (!walk.playChapter(title, chapter))
            return 1;
        const Place reached = walk.next(false);
        if (reached.kind != Place::Title)
            return 1;
        if (chapter == 1)
            first = reached.start;
        std::printf("title %d chapter %d at %ld\n", title, reached.chapter,
            long(reached.start) - long(first));
    }
    return count > 0 ? 0 : 1;
}

int main(int argc, char **argv)
{
    if (argc == 4 && std::string(argv[1]) == "--chapters")
        return printChapters(argv[3], std::atoi(argv[2]));
    bool places = false;
    bool links = false;
    for (int i = 1; i + 1 < argc; ++i) {
        places = places || std::string(argv[i]) == "--places";
        links = links || std::string(argv[i]) == "--links";
    }
    if (argc < 2 || argc != 2 + int(places) + int(links)) {
        std::fprintf(stderr, "usage: %s [--places] [--links] DISC\n", argv[0]);
        return 2;
    }
    const char *disc = argv[argc - 1];
    Walk first(disc);
    if (!first.isOpen()) {
        std::fprintf(stderr, "cannot open %s\n", disc);
        return 1;
    }
    const Place start = first.next(true);
    if (start.kind != Place::Menu) {
        std::fprintf(stderr, "no menu reached\n");
        return 1;
    }
    std::printf("start %s\n", start.menu.c_str());

    // Breadth first over the menus, each known with the presses that reach it.
    std::map<std::string, std::vector<int>> known { { start.menu, {} } };
    std::deque<std::pair<Place, std::vector<int>>> queue { { start, {} } };
    while (!queue.empty()) {
        const auto [menu, path] = queue.front();
        queue.pop_front();
        for (size_t i = 0; places && i < menu.rectangles.size(); ++i) {
            const auto &r = menu.rectangles[i];
            std::printf(
                "%s button %zu at %d %d %d %d\n", menu.menu.c_str(), i + 1, r[0], r[1], r[2], r[3]);
        }
        if (links)
            std::printf("%s lit %d\n", menu.menu.c_str(), menu.lit);
        for (size_t i = 0; links && i < menu.links.size(); ++i) {
            const auto &l = menu.links[i];
            std::printf("%s button %zu up %d down %d left %d right %d\n", menu.menu.c_str(), i + 1,
                l[0], l[1], l[2], l[3]);
        }
        for (int button = 1; button <= menu.buttons; ++button) {
            Walk walk(disc);
            const Place there = replay(walk, path);
            if (there.kind != Place::Menu || there.menu != menu.menu || !walk.press(button)) {
                std::printf("%s button %d lost\n", menu.menu.c_str(), button);
                continue;
            }
            const Place reached = walk.next(false);
            if (reached.kind == Place::None) {
                std::printf("%s button %d nothing\n", menu.menu.c_str(), button);
            } else if (reached.kind == Place::Menu) {
                std::printf(
                    "%s button %d menu %s\n", menu.menu.c_str(), button, reached.menu.c_str());
                if (!known.count(reached.menu)) {
                    std::vector<int> next = path;
                    next.push_back(button);
                    known[reached.menu] = next;
                    queue.push_back({ reached, next });
                }
            } else {
                const Place after = walk.next(true);
                std::printf("%s button %d title %d chapter %d then %s\n", menu.menu.c_str(), button,
                    reached.title, reached.chapter,
                    after.kind == Place::Menu ? after.menu.c_str() : "end");
            }
        }
    }
    return 0;
}
