#!/usr/bin/python3
"""A disc made with the keyboard alone, as a person who uses no mouse makes it.

Starts the installed-layout program under an Xvfb of its own with a private session bus
(main_window_journey's set-up). Every action is a key (xdotool key and type; no pointer
event in the whole journey); the accessibility bus is only read, to see what the keys did:
Ctrl+I and the "Open Media" panel import two ffmpeg-made videos, Ctrl+Shift+I three photos;
Tab reaches the content list, the arrows select the first clip and Return opens its video
edit sheet, where a trim end is typed; Ctrl+E goes to the "menu" tab and Tab reaches the
canvas and its first item. Shift+Tab and Space open the "Background" sheet, whose template
grid is reached by Tab and a template chosen by Right and Return (the tile's selected state,
the canvas's pixels and the sheet opened again judge it); Return on a title of the canvas
opens "Frame Edit", whose frame grid takes the same keys; from the list, Return on the
slideshow's row opens its editor, where Ctrl+Right moves the first photo one place on (the
strip's tiles, named by the photos' files, judge the order), and in the "Sort" sheet Right
and Ctrl+Right move it back; the "Themes" sheet's grid takes Right and Return. Ctrl+B opens
the burn sheet, whose kind, folder, disc name and Start are chosen by Tab, Space and typing.
The ISO is judged with lsdvd and its menu with isoinfo. Saves build/keyboard-*.png of the
main steps.

    keyboard_journey.py INSTALL_PREFIX BUILD_DIR
Inside the session bus it runs itself again with --inside.
"""
import os
import re
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from main_window_journey import (check_with_screenshot, eventually, find,  # noqa: E402
                                 find_in_windows, frame_named, outside, stop)
from content_list_journey import named  # noqa: E402
import video_edit_journey as video_edit  # noqa: E402
from disc_journey import alert_texts, editable_in, showing_node, text_of  # noqa: E402

check = None  # set once the build folder is known
BUILD = None
DISC_NAME = 'Keys'
SECONDS = 3
VIDEOS = (('dawn', 'testsrc'), ('dusk', 'smptebars'))
PHOTOS = 3


def key(*names):
    subprocess.run(['xdotool', 'key', '--clearmodifiers', *names], check=True, timeout=30)
    time.sleep(0.15)


def type_text(text):
    subprocess.run(['xdotool', 'type', '--delay', '5', text], check=True, timeout=120)


def focus_main_window(title='^Untitled'):
    """Gives the window the X input focus, as a window manager does when a sheet or panel
    opens over it or closes (this display runs none); no pointer event."""
    found = subprocess.run(['xdotool', 'search', '--onlyvisible', '--name', title],
                           capture_output=True, text=True, timeout=30).stdout.split()
    for window in found:
        subprocess.run(['xdotool', 'windowfocus', '--sync', window], timeout=30)
    time.sleep(0.3)


def shot(name):
    path = os.path.join(BUILD, 'keyboard-%s.png' % name)
    subprocess.run(['import', '-window', 'root', path], timeout=60)
    return path


def make_media(folder):
    os.makedirs(folder)
    videos = []
    for name, source in VIDEOS:
        path = os.path.join(folder, name + '.mp4')
        subprocess.run(['ffmpeg', '-v', 'error', '-y', '-f', 'lavfi', '-i',
                        '%s=size=640x480:rate=25:duration=%d' % (source, SECONDS), '-f', 'lavfi',
                        '-i', 'sine=frequency=440:sample_rate=48000:duration=%d' % SECONDS,
                        '-ac', '2', '-c:v', 'mpeg4', '-q:v', '5', '-g', '12', '-c:a', 'aac',
                        path], check=True, timeout=120)
        videos.append(path)
    photos = []
    for i in range(PHOTOS):
        path = os.path.join(folder, 'photo%d.jpg' % (i + 1))
        subprocess.run(['ffmpeg', '-v', 'error', '-y', '-f', 'lavfi', '-i',
                        'testsrc2=size=800x600:rate=1:duration=1', '-vf', 'hue=h=%d' % (i * 40),
                        '-frames:v', '1', path], check=True, timeout=60)
        photos.append(path)
    return videos, photos


def focused(pyatspi, node):
    import pyatspi as atspi
    try:
        return node is not None and node.getState().contains(atspi.STATE_FOCUSED)
    except Exception:
        return False


def walk(node, depth=0):
    """The node and everything under it."""
    if node is None or depth > 40:
        return []
    found = [node]
    for i in range(node.childCount):
        found += walk(node.getChildAtIndex(i), depth + 1)
    return found


def tab_to(pyatspi, node, what, limit=40, back=False):
    """Presses Tab (Shift+Tab) until node has the keyboard focus."""
    for _ in range(limit):
        if focused(pyatspi, node):
            return True
        key('shift+Tab' if back else 'Tab')
    check(focused(pyatspi, node), 'Tab reaches %s' % what)
    return True


def import_by_keys(pyatspi, window, shortcut, paths, listed):
    focus_main_window()
    key(shortcut)
    panel = eventually(lambda: showing_node(find_in_windows(pyatspi, 'dialog', 'Open Media')), 30)
    check(panel, '%s opens the "Open Media" panel' % shortcut)
    field = eventually(lambda: editable_in(panel), 20)
    check(field and eventually(lambda: focused(pyatspi, field), 20),
          'the panel\'s name field has the focus')
    typed = ' '.join('"%s"' % path for path in paths)
    type_text(typed)
    check(eventually(lambda: text_of(field) == typed, 30), 'the paths are typed')
    key('Return')
    check(eventually(lambda: all(named(window, n) for n in listed), 60),
          'the list shows %s' % ', '.join(listed))
    check(eventually(lambda: not showing_node(find_in_windows(pyatspi, 'dialog', 'Importing')),
                     60), 'the import sheet is gone')


def trim_by_keys(pyatspi, window):
    """The first clip's sheet from the list with Return; its trim end typed."""
    focus_main_window()
    tree = eventually(lambda: find(window, None, 'Content list tree'), 20)
    check(tree, 'the content list')
    tab_to(pyatspi, tree, 'the content list')
    # From the top of the list: the page, the first title, its clip.
    for _ in range(12):
        key('Up')
    key('Down', 'Down')
    key('Return')
    sheet = eventually(lambda: video_edit.shown_sheet(pyatspi), 30)
    check(sheet, 'Return on the clip opens the video edit sheet')
    focus_main_window('^velmora$')
    add = eventually(lambda: find(sheet, 'push button', 'Add'), 20)
    check(add, 'the trim "Add" button')
    tab_to(pyatspi, add, '"Add"')
    key('space')
    end = eventually(lambda: find(sheet, 'text', 'Trim end'), 20)
    start = find(sheet, 'text', 'Trim start')
    check(end and start, 'the "Trim start" and "Trim end" fields')
    for field, typed, seconds in ((start, '0:00.00', 0), (end, '0:02.00', 2)):
        tab_to(pyatspi, field, 'the field "%s"' % field.name)
        key('ctrl+a')
        type_text(typed)
        key('Return')
        def reads(field=field, seconds=seconds):
            value = video_edit.field_seconds(sheet, field.name)
            return value is not None and abs(value - seconds) < 0.01
        check(eventually(reads, 20),
              'the typed %s reads %d s (%s)' % (field.name, seconds, text_of(field)))
    shot('video-edit')
    done = find(sheet, 'push button', 'Done')
    check(done, 'the "Done" button')
    tab_to(pyatspi, done, '"Done"')
    key('space')
    check(eventually(lambda: not video_edit.shown_sheet(pyatspi), 20), 'Space on "Done" closes it')
    focus_main_window()


def menu_item_by_keys(pyatspi, window):
    key('ctrl+e')
    canvas = eventually(lambda: showing_node(find(window, None, 'Menu items')), 20)
    check(canvas, 'Ctrl+E shows the "menu" tab\'s canvas')
    tab_to(pyatspi, canvas, 'the menu canvas')
    import pyatspi as atspi

    def selected_item():
        for i in range(canvas.childCount):
            child = canvas.getChildAtIndex(i)
            if child is not None and child.getState().contains(atspi.STATE_SELECTED):
                return i, child.name
        return None
    first = eventually(selected_item, 20)
    check(first and first[0] == 0, 'Tab into the canvas selects its first item, %s (%d items)'
          % (first, canvas.childCount))
    key('Tab')
    check(eventually(lambda: (selected_item() or (-1,))[0] == 1, 20),
          'Tab selects the next item, %s' % (selected_item(),))
    shot('menu-tab')
    grid_steps_by_keys(pyatspi, window)
    key('ctrl+l')
    check(eventually(lambda: find(window, 'push button', 'Add Video') is not None
                     and showing_node(find(window, 'push button', 'Add Video')), 20),
          'Ctrl+L goes back to the list')


def grid_steps_by_keys(pyatspi, window):
    """The steps through the tile grids: on the "menu" tab a template background and a
    title's frame chosen by the arrow keys; then, from the list, a slideshow photo moved in
    the editor's strip with Ctrl+arrow. Ends on the "menu" tab again."""
    canvas = find(window, None, 'Menu items')
    before = canvas_signature(canvas)
    template_by_keys(pyatspi, window, canvas)
    check(eventually(lambda: canvas_signature(canvas) != before, 20),
          'the canvas shows the chosen background')
    shot('template-chosen')
    frame_by_keys(pyatspi, window, canvas)
    key('ctrl+l')
    check(eventually(lambda: showing_node(find(window, 'push button', 'Add Video')), 20),
          'Ctrl+L goes to the list')
    photo_moved_by_keys(pyatspi, window)
    key('ctrl+e')
    check(eventually(lambda: showing_node(find(window, None, 'Menu items')), 20),
          'Ctrl+E goes back to the "menu" tab')


def canvas_signature(canvas):
    """A digest of the canvas's pixels on the screen."""
    box = canvas.queryComponent().getExtents(0)  # desktop coordinates
    path = shot('canvas')
    return subprocess.run(['convert', path, '-crop', '%dx%d+%d+%d' % (box.width, box.height,
                                                                     box.x, box.y),
                           '+repage', '-format', '%#', 'info:'],
                          capture_output=True, text=True, timeout=60).stdout.strip()


def tile_nodes(node):
    """The grid's tiles (list items) in the order they stand on the screen, row by row."""
    def place(tile):
        box = tile.queryComponent().getExtents(0)  # desktop coordinates
        return box.y, box.x
    return sorted((tile for tile in walk(node) if tile.getRoleName() == 'list item'), key=place)


def tiles_of(node):
    """The grid's tiles in order, as (name, selected)."""
    import pyatspi as atspi
    return [(tile.name, tile.getState().contains(atspi.STATE_SELECTED))
            for tile in tile_nodes(node)]


def chosen_tile(node):
    chosen = [name for name, selected in tiles_of(node) if selected]
    return chosen[0] if len(chosen) == 1 else None


def choose_next_tile(pyatspi, grid, what):
    """Tab to the grid, Right from the chosen tile to its neighbour, Return: the neighbour
    is then the one chosen tile."""
    tab_to(pyatspi, grid, what)
    tiles = tiles_of(grid)
    names = [name for name, _ in tiles]
    check(len(tiles) > 1, '%s has tiles to choose from (%s)' % (what, names))
    chosen = chosen_tile(grid)
    check(chosen is not None, '%s shows its chosen tile (%s)' % (what, tiles))
    check(names.index(chosen) + 1 < len(names), '%s has a tile after "%s"' % (what, chosen))
    wanted = names[names.index(chosen) + 1]
    key('Right')
    key('Return')
    check(eventually(lambda: chosen_tile(grid) == wanted, 20),
          'Right and Return in %s choose "%s" after "%s" (%s)'
          % (what, wanted, chosen, tiles_of(grid)))
    check(focused(pyatspi, grid), '%s keeps the focus after the choice' % what)
    return wanted


def open_by_keys(pyatspi, window, button_name, title, back=False):
    """Tab (Shift+Tab) to the window's button, Space: the sheet of that title shows and has
    the keys."""
    button = find(window, 'push button', button_name)
    check(button, 'the "%s" button' % button_name)
    tab_to(pyatspi, button, '"%s"' % button_name, back=back)
    key('space')
    sheet = eventually(lambda: showing_node(find_in_windows(pyatspi, 'dialog', title)), 30)
    check(sheet, 'Space on "%s" opens "%s"' % (button_name, title))
    focus_main_window('^%s$' % title)
    return sheet


def close_by_keys(pyatspi, window, button_name, what):
    """Tab to the window's button, Space: the window closes and the main window has the
    keys again."""
    button = find(window, 'push button', button_name)
    check(button, 'the "%s" button' % button_name)
    tab_to(pyatspi, button, '"%s"' % button_name)
    key('space')
    check(eventually(lambda: not showing_node(window), 20),
          'Space on "%s" closes %s' % (button_name, what))
    focus_main_window()


def template_by_keys(pyatspi, window, canvas):
    sheet = open_by_keys(pyatspi, window, 'Background', 'Background Picture', back=True)
    grid = find(sheet, None, 'Template backgrounds')
    check(grid, 'the grid "Template backgrounds"')
    chosen = choose_next_tile(pyatspi, grid, 'the template grid')
    shot('template-grid')
    close_by_keys(pyatspi, sheet, 'Apply', 'the sheet')
    # Opened again, the sheet shows the page's template as the chosen one.
    open_by_keys(pyatspi, window, 'Background', 'Background Picture', back=True)
    check(eventually(lambda: chosen_tile(grid) == chosen, 20),
          'the page keeps the template "%s" (%s)' % (chosen, tiles_of(grid)))
    close_by_keys(pyatspi, sheet, 'Cancel', 'the sheet')


def frame_by_keys(pyatspi, window, canvas):
    """A framed title on the canvas, its window by Return, a frame by the arrows."""
    import pyatspi as atspi
    tab_to(pyatspi, canvas, 'the menu canvas')

    def selected():
        for i in range(canvas.childCount):
            child = canvas.getChildAtIndex(i)
            if child is not None and child.getState().contains(atspi.STATE_SELECTED):
                return child
        return None
    for _ in range(canvas.childCount + 1):
        item = eventually(selected, 10)
        if item is not None and item.getRoleName() == 'link':
            break
        key('Tab')
    item = selected()
    check(item is not None and item.getRoleName() == 'link',
          'Tab selects a title on the canvas (%s)' % (item.name if item else None))
    title = item.name
    key('Return')
    editor = eventually(lambda: showing_node(find_in_windows(pyatspi, 'dialog', 'Frame Edit')),
                        30)
    check(editor, 'Return on the title "%s" opens "Frame Edit"' % title)
    focus_main_window('^Frame Edit$')
    use_frame = find(editor, 'check box', 'Use Frame')
    check(use_frame, 'the "Use Frame" box')
    if not use_frame.getState().contains(atspi.STATE_CHECKED):
        tab_to(pyatspi, use_frame, '"Use Frame"')
        key('space')
        check(eventually(lambda: use_frame.getState().contains(atspi.STATE_CHECKED), 20),
              'Space turns "Use Frame" on')
    grid = eventually(lambda: showing_node(find(editor, None, 'Frames')), 20)
    check(grid, 'the frame grid "Frames"')
    before = canvas_signature(canvas)
    choose_next_tile(pyatspi, grid, 'the frame grid')
    shot('frame-grid')
    check(eventually(lambda: canvas_signature(canvas) != before, 20),
          'the canvas draws the title in the chosen frame')
    close_by_keys(pyatspi, editor, 'Close', '"Frame Edit"')


def photo_moved_by_keys(pyatspi, window):
    """The slideshow's row in the list opens its editor by Return; Ctrl+Right moves the
    current photo one place on in the strip."""
    tree = find(window, None, 'Content list tree')
    tab_to(pyatspi, tree, 'the content list')
    # The page, two titles with their clips, then the slideshow's title and its row.
    for _ in range(12):
        key('Up')
    key(*['Down'] * 6)
    key('Return')
    editor = eventually(lambda: showing_node(find_in_windows(pyatspi, 'dialog', 'Slideshow')),
                        30)
    check(editor, 'Return on the slideshow\'s row opens its editor')
    focus_main_window('^Slideshow$')
    strip = eventually(lambda: find(editor, None, 'Photos'), 20)
    names = ['photo%d.jpg' % (i + 1) for i in range(PHOTOS)]
    check(eventually(lambda: [n for n, _ in tiles_of(strip)] == names, 30),
          'the strip shows %s (%s)' % (names, tiles_of(strip)))
    first = tile_nodes(strip)[0]
    tab_to(pyatspi, first, 'the strip\'s current photo')
    key('ctrl+Right')
    moved = [names[1], names[0], names[2]]
    check(eventually(lambda: [n for n, _ in tiles_of(strip)] == moved, 20),
          'Ctrl+Right moves %s one place on (%s)' % (names[0], tiles_of(strip)))
    check(chosen_tile(strip) == names[0], 'the moved photo stays the current one')
    moved_tile = tile_nodes(strip)[1]
    check(eventually(lambda: focused(pyatspi, moved_tile), 20), 'and keeps the focus')
    shot('photo-moved')
    sorted_by_keys(pyatspi, editor, strip, moved)
    theme_by_keys(pyatspi, editor)
    close_by_keys(pyatspi, editor, 'Done', 'the editor')


def theme_by_keys(pyatspi, editor):
    """The "Themes" sheet by Tab and Space; its template grid takes Right and Return."""
    sheet = open_by_keys(pyatspi, editor, 'Themes', 'Themes')
    grid = find(sheet, None, 'Templates')
    check(grid, 'the grid "Templates"')
    choose_next_tile(pyatspi, grid, 'the theme grid')
    shot('theme-chosen')
    close_by_keys(pyatspi, sheet, 'Done', 'the theme sheet')
    focus_main_window('^Slideshow$')


def sorted_by_keys(pyatspi, editor, strip, order):
    """The "Sort" sheet by Tab and Space; in its grid Right makes the first photo current
    and Ctrl+Right moves it one place on; "Done" brings the order to the editor's strip."""
    sheet = open_by_keys(pyatspi, editor, 'Sort', 'Sort')
    photos = find(sheet, None, 'Photos')
    check(eventually(lambda: [n for n, _ in tiles_of(photos)] == order, 30),
          'the sheet shows %s (%s)' % (order, tiles_of(photos)))
    grid = tile_nodes(photos)[0].parent
    tab_to(pyatspi, grid, 'the sort grid')
    key('Right')
    check(eventually(lambda: chosen_tile(photos) == order[0], 20),
          'Right chooses the first photo, %s (%s)' % (order[0], tiles_of(photos)))
    key('ctrl+Right')
    resorted = [order[1], order[0]] + order[2:]
    check(eventually(lambda: [n for n, _ in tiles_of(photos)] == resorted, 20),
          'Ctrl+Right moves it one place on (%s)' % tiles_of(photos))
    shot('sort-sheet')
    close_by_keys(pyatspi, sheet, 'Done', 'the sort sheet')
    focus_main_window('^Slideshow$')
    check(eventually(lambda: [n for n, _ in tiles_of(strip)] == resorted, 20),
          'the editor\'s strip shows the sorted order (%s)' % tiles_of(strip))


def burn_by_keys(pyatspi, window, folder):
    os.makedirs(folder)
    focus_main_window()
    key('ctrl+b')
    sheet = eventually(lambda: showing_node(find_in_windows(pyatspi, 'dialog', 'Burn Settings')),
                       30)
    check(sheet, 'Ctrl+B opens the burn sheet')
    focus_main_window('^Burn Settings$')
    radio = eventually(lambda: find(sheet, 'radio button', 'ISO Image File'), 20)
    check(radio, 'the kind "ISO Image File"')
    import pyatspi as atspi
    kinds = [node for node in walk(sheet) if node.getRoleName() == 'radio button']
    # Tab reaches a group of radio buttons at its checked one; the arrows choose within it.
    for _ in range(40):
        if any(focused(pyatspi, kind) for kind in kinds):
            break
        key('Tab')
    check(any(focused(pyatspi, kind) for kind in kinds), 'Tab reaches the kinds of output')
    for _ in range(len(kinds) + 1):
        if radio.getState().contains(atspi.STATE_CHECKED):
            break
        key('Down')
    check(eventually(lambda: radio.getState().contains(atspi.STATE_CHECKED), 20),
          'the arrows choose "ISO Image File"')
    choose = eventually(lambda: showing_node(find(sheet, 'push button', 'Choose...')), 20)
    check(choose, 'the folder row with "Choose..."')
    tab_to(pyatspi, choose, '"Choose..."')
    key('space')
    panel = eventually(lambda: showing_node(find_in_windows(pyatspi, 'dialog',
                                                            'Choose Directory')), 30)
    check(panel, 'Space on "Choose..." opens the folder panel')
    focus_main_window('^Choose Directory$')
    field = eventually(lambda: editable_in(panel), 20)
    check(field and eventually(lambda: focused(pyatspi, field), 20), 'its field has the focus')
    key('ctrl+a')
    type_text(folder)
    key('Return')
    check(eventually(lambda: not showing_node(panel), 20), 'Return closes the panel')
    focus_main_window('^Burn Settings$')
    name = find(sheet, 'text', 'DVD Name')
    check(name, 'the "DVD Name" field')
    tab_to(pyatspi, name, 'the disc name')
    key('ctrl+a')
    type_text(DISC_NAME)
    check(eventually(lambda: text_of(name) == DISC_NAME, 20), 'the disc name is typed')
    start = find(sheet, 'push button', 'Start')
    check(start and eventually(lambda: start.getState().contains(atspi.STATE_ENABLED), 30),
          'Start is enabled')
    shot('burn-sheet')
    tab_to(pyatspi, start, '"Start"')
    key('space')
    iso = os.path.join(folder, DISC_NAME + '.iso')
    ended = eventually(lambda: showing_node(find_in_windows(pyatspi, None, 'Rate Velmora'))
                       or alert_texts(pyatspi), 400, 1)
    check(ended and os.path.exists(iso), 'production made %s (%s)' % (iso, alert_texts(pyatspi)))
    check(not alert_texts(pyatspi), 'no alert after production')
    return iso


def judge(iso):
    listing = subprocess.run(['lsdvd', iso], capture_output=True, text=True, timeout=120)
    lengths = re.findall(r'^Title: \d+, Length: (\S+)', listing.stdout, re.M)
    check(len(lengths) == 3, 'lsdvd reads three titles, two clips and the slideshow (%s)'
          % listing.stdout.strip())
    h, m, s = lengths[0].split(':')
    first = int(h) * 3600 + int(m) * 60 + float(s)
    check(abs(first - 2) < 0.6, 'the first title keeps the two typed seconds (%s)' % lengths[0])
    # The menu page with its new background and frame is on the disc: the title set's menu.
    listing = subprocess.run(['isoinfo', '-l', '-i', iso], capture_output=True, text=True,
                             timeout=120).stdout
    sizes = [int(line.split()[4]) for line in listing.splitlines()
             if re.search(r'\bVTS_01_0\.VOB', line)]
    check(sizes and sizes[0] > 0, 'the disc has its menu, VTS_01_0.VOB of %s bytes' % sizes)


def inside(prefix, build, home):
    global check, BUILD
    BUILD = build
    check = check_with_screenshot(os.path.join(build, 'keyboard-failed.png'))
    video_edit.check = check
    videos, photos = make_media(os.path.join(home, 'media'))
    launcher = subprocess.Popen(['/usr/libexec/at-spi-bus-launcher', '--launch-immediately'])
    program = None
    try:
        import pyatspi
        program = subprocess.Popen([os.path.join(prefix, 'bin', 'velmora')], env=os.environ)
        window = eventually(lambda: frame_named(pyatspi, 'Untitled'))
        check(window, 'the main window is shown')
        check(eventually(lambda: find(window, 'push button', 'Add Video'), 30), 'it is ready')
        time.sleep(1)
        import_by_keys(pyatspi, window, 'ctrl+i', videos, ('dawn', 'dusk'))
        import_by_keys(pyatspi, window, 'ctrl+shift+i', photos, ('PhotoSlideshow',))
        shot('imported')
        trim_by_keys(pyatspi, window)
        menu_item_by_keys(pyatspi, window)
        iso = burn_by_keys(pyatspi, window, os.path.join(home, 'discs'))
        judge(iso)
        return 0
    finally:
        stop(program)
        stop(launcher)


if __name__ == '__main__':
    if len(sys.argv) > 1 and sys.argv[1] == '--inside':
        sys.exit(inside(*sys.argv[2:5]))
    sys.exit(outside(*sys.argv[1:3], script=__file__))
