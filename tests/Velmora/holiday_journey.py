#!/usr/bin/python3
"""A holiday disc made from start to end as a person makes it.

Starts the installed-layout program under an Xvfb of its own with a private session bus
(main_window_journey's set-up) and, through the accessibility bus and real pointer and key
events (xdotool) only: File > New; imports three ffmpeg-made videos through the "Open Media"
panel (one with chapter marks, answering "YES" to the chapter question) and twelve photos;
drags the third title above the first; keeps two ranges of one clip in the video edit
sheet; on the "menu" tab picks a template background, gives the page a photo slideshow
background and music, and drags a title on the canvas; previews the disc (the preview's
menu shows its buttons, a click on one plays its title); burns an ISO through the burn
sheet. The disc is judged from outside: lsdvd's titles, chapters and lengths, isoinfo's
volume id, dvd-nav-walk (every button reaches its designed target, every title returns to
its menu) and ffprobe's reading of the streams. Saves build/holiday-*.png of the main steps.

It prints the wall time of each step a person waits for (start-up, import, opening the video
edit sheet, preview start, production) beside `ffmpeg -target ntsc-dvd` (and pal-dvd, the
disc's own format) run on the same videos one after another, and the floor of encoding
alone: the disc's length of decoded frames encoded in one piece a core at once. The figures
are printed, not judged.

    holiday_journey.py INSTALL_PREFIX BUILD_DIR DVD_NAV_WALK
Inside the session bus it runs itself again with --inside.
"""
import json
import os
import re
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from main_window_journey import (application, check_with_screenshot, eventually,  # noqa: E402
                                 find, find_in_windows, find_starting, frame_named, outside,
                                 stop)
from content_list_journey import centre, drag, named, top, xdotool  # noqa: E402
import menu_editor_journey as menu_editor  # noqa: E402
import video_edit_journey as video_edit  # noqa: E402
from disc_journey import alert_texts, editable_in, showing_node, type_into  # noqa: E402

check = None  # set once the build folder is known
BUILD = None
DISC_NAME = 'Holiday'
SECONDS = 3
# name: (ffmpeg source, chapter marks in seconds)
VIDEOS = (('beach', 'testsrc', (0, 1.5)), ('hills', 'smptebars', ()),
          ('harbour', 'rgbtestsrc', ()))
PHOTOS = 12
TIMES = []


def timed(what, started):
    TIMES.append((what, time.monotonic() - started))


def shot(name):
    path = os.path.join(BUILD, 'holiday-%s.png' % name)
    subprocess.run(['import', '-window', 'root', path], timeout=60)
    check(os.path.exists(path), 'screenshot saved to ' + path)
    return path


def click(pyatspi, node, dx=0):
    xdotool('mousemove', *centre(pyatspi, node, dx))
    time.sleep(0.1)
    xdotool('click', 1)


def make_media(folder):
    """The three videos, twelve photos and a music file; their paths."""
    os.makedirs(folder)
    videos = []
    for name, source, marks in VIDEOS:
        path = os.path.join(folder, name + ('.mkv' if marks else '.mp4'))
        arguments = ['ffmpeg', '-v', 'error', '-y', '-f', 'lavfi', '-i',
                     '%s=size=640x480:rate=25:duration=%d' % (source, SECONDS), '-f', 'lavfi',
                     '-i', 'sine=frequency=440:sample_rate=48000:duration=%d' % SECONDS]
        maps = ['-map', '0:v', '-map', '1:a']
        if marks:
            metadata = os.path.join(folder, name + '.txt')
            with open(metadata, 'w') as f:
                f.write(';FFMETADATA1\n')
                ends = list(marks[1:]) + [SECONDS]
                for start, end in zip(marks, ends):
                    f.write('[CHAPTER]\nTIMEBASE=1/1000\nSTART=%d\nEND=%d\n'
                            % (start * 1000, end * 1000))
            arguments += ['-i', metadata]
            maps += ['-map_chapters', '2']
        subprocess.run(arguments + maps + ['-ac', '2', '-c:v', 'mpeg4', '-q:v', '5', '-g', '12',
                                           '-c:a', 'aac', path], check=True, timeout=120)
        videos.append(path)
    photos = []
    for i in range(PHOTOS):
        path = os.path.join(folder, 'photo%02d.jpg' % (i + 1))
        subprocess.run(['ffmpeg', '-v', 'error', '-y', '-f', 'lavfi', '-i',
                        'testsrc2=size=800x600:rate=1:duration=1', '-vf',
                        'hue=h=%d' % (i * 30), '-frames:v', '1', path], check=True, timeout=60)
        photos.append(path)
    music = os.path.join(folder, 'music.wav')
    subprocess.run(['ffmpeg', '-v', 'error', '-y', '-f', 'lavfi', '-i',
                    'sine=frequency=660:sample_rate=48000:duration=6', '-ac', '2', music],
                   check=True, timeout=60)
    return videos, photos, music


def type_paths(pyatspi, panel, paths):
    """Types the quoted paths into the file panel's name field, as a person types several."""
    field = eventually(lambda: editable_in(panel), 20)
    check(field, 'the panel "%s" has a file name field' % panel.name)
    xdotool('mousemove', *centre(pyatspi, field))
    xdotool('click', 1)
    # Quoted, so that the field's completion list, a popup that takes the next click, stays shut.
    typed = ' '.join('"%s"' % path for path in paths)
    xdotool('type', '--delay', 3, typed)
    check(eventually(lambda: field.queryText().getText(0, -1) == typed, 30),
          'the %d paths are typed into "%s"' % (len(paths), panel.name))


def open_panel(pyatspi, button, title):
    button.queryAction().doAction(0)
    panel = eventually(lambda: showing_node(find_in_windows(pyatspi, 'dialog', title)), 30)
    check(panel, 'the "%s" panel opens' % title)
    return panel


def accept_panel(panel, label):
    button = eventually(lambda: find(panel, 'push button', label), 20)
    check(button, 'the panel\'s button reads "%s"' % label)
    button.queryAction().doAction(0)


def edit_two_ranges(pyatspi, window, clip):
    """Opens the video edit sheet from the clip's row and keeps two ranges of a second."""
    video_edit.check, video_edit.SECONDS = check, SECONDS
    button = eventually(lambda: find_starting(named(window, clip), None, 'Video edit'), 20)
    check(button, 'the "Video edit" button of "%s"' % clip)
    started = time.monotonic()
    click(pyatspi, button)
    sheet = eventually(lambda: video_edit.shown_sheet(pyatspi), 30)
    check(sheet, 'the button opens the video edit sheet')
    play = eventually(lambda: find(sheet, 'push button', 'Play or pause'), 20)
    timed('open of the video edit sheet', started)
    check(play, 'the "Play or pause" button')
    click(pyatspi, play)
    timeline = find(sheet, None, 'Trim timeline')
    check(timeline, 'the "Trim timeline"')
    box = video_edit.extents(pyatspi, timeline)
    for at in (0.5, 1.8):
        xdotool('mousemove', video_edit.timeline_x(box, at), box.y + box.height // 2)
        time.sleep(0.1)
        xdotool('click', 1)
        click(pyatspi, find(sheet, 'push button', 'Add'))

        def kept():
            # The fields show milliseconds: the range starts at the click, a second long.
            start = video_edit.field_seconds(sheet, 'Trim start')
            end = video_edit.field_seconds(sheet, 'Trim end')
            return start is not None and end is not None and abs(start - at) < 0.1 \
                and abs(end - start - 1) < 0.0005
        check(eventually(kept, 20),
              '"Add" at %.1f s keeps a second (%s to %s)'
              % (at, video_edit.text_of(find(sheet, 'text', 'Trim start')),
                 video_edit.text_of(find(sheet, 'text', 'Trim end'))))
    shot('video-edit')
    click(pyatspi, find(sheet, 'push button', 'Done'))
    check(eventually(lambda: not video_edit.shown_sheet(pyatspi), 20), '"Done" closes the sheet')
    check(eventually(lambda: find(named(window, clip), 'label', '00:00:02'), 20),
          'the row of "%s" shows the two seconds kept' % clip)


def shown_dialog(pyatspi, title):
    return showing_node(find_in_windows(pyatspi, 'dialog', title))


def choose_tab(pyatspi, sheet, name):
    tab = eventually(lambda: find(sheet, 'page tab', name), 20)
    check(tab, 'the "%s" tab' % name)
    click(pyatspi, tab)
    check(eventually(lambda: find(sheet, 'page tab list').name == name, 20),
          'the "%s" tab is chosen' % name)


def background_and_music(pyatspi, window, pictures, music):
    """A template background, then a slideshow of the pictures over it, then the music."""
    find(window, 'push button', 'Background').queryAction().doAction(0)
    sheet = eventually(lambda: shown_dialog(pyatspi, 'Background Picture'), 20)
    check(sheet, 'the "Background" button opens the "Background Picture" sheet')
    cell = eventually(lambda: find(sheet, None, 'Holiday'), 20)
    check(cell, 'the template background "Holiday"')
    click(pyatspi, cell)
    shot('background-template')
    choose_tab(pyatspi, sheet, 'Slideshow')
    use = find(sheet, 'check box', 'Use picture slideshow')
    check(use, 'the "Use picture slideshow" box')
    click(pyatspi, use)
    check(eventually(lambda: use.getState().contains(pyatspi.STATE_CHECKED), 20),
          'the slideshow is chosen')
    panel = open_panel(pyatspi, find(sheet, 'push button', 'Add Pictures\u2026'),
                       'Add Pictures')
    type_paths(pyatspi, panel, pictures)
    accept_panel(panel, 'Open')
    listed = find(sheet, None, 'Slideshow pictures')
    check(listed, 'the slideshow\'s picture list')
    check(eventually(lambda: all(find(listed, None, os.path.basename(p)) for p in pictures), 30),
          'the slideshow lists a cell for each of the %d pictures' % len(pictures))
    time.sleep(0.5)
    shot('background-slideshow')
    click(pyatspi, find(sheet, 'push button', 'Apply'))
    check(eventually(lambda: not shown_dialog(pyatspi, 'Background Picture'), 20),
          '"Apply" closes the background sheet')

    find(window, 'push button', 'Music').queryAction().doAction(0)
    sheet = eventually(lambda: shown_dialog(pyatspi, 'Background Music'), 20)
    check(sheet, 'the "Music" button opens the "Background Music" sheet')
    panel = open_panel(pyatspi, find(sheet, 'push button', 'Choose music'), 'Choose Music')
    type_paths(pyatspi, panel, [music])
    accept_panel(panel, 'Open')
    check(eventually(lambda: not showing_node(panel), 20), 'the panel closes')
    choose = find(sheet, 'push button', 'Choose music')
    check(eventually(lambda: choose.getState().contains(pyatspi.STATE_ENABLED), 30),
          'the music is read (its button is enabled again)')
    shot('music')
    apply = find(sheet, 'push button', 'Apply')
    click(pyatspi, apply)
    check(eventually(lambda: not shown_dialog(pyatspi, 'Background Music'), 20),
          '"Apply" closes the music sheet')


def extents(pyatspi, node):
    return node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)


def move_title(pyatspi, window, canvas):
    """Selects the title at the canvas's upper left quarter and drags it; the item bar,
    which stands under the selected item and moves with it, tells where it is."""
    area = extents(pyatspi, canvas)
    start = (area.x + area.width // 4, area.y + area.height // 4)
    xdotool('mousemove', *start)
    xdotool('click', 1)
    bar = find(window, None, 'Item bar')
    check(eventually(lambda: showing_node(bar), 20), 'a click on the title selects it')
    before = extents(pyatspi, bar)
    drag(start, (start[0] + 60, start[1] + 40))

    def moved():
        after = extents(pyatspi, bar)
        return (abs(after.x - before.x - 60) <= 2 and abs(after.y - before.y - 40) <= 2
                and after.width == before.width)
    check(eventually(moved, 20), 'the title moved with the pointer (%s to %s)'
          % ((before.x, before.y), (extents(pyatspi, bar).x, extents(pyatspi, bar).y)))
    pixels_per_unit = menu_editor.Canvas(area).pixels
    MOVED['dx'], MOVED['dy'] = 60 / pixels_per_unit, 40 / pixels_per_unit
    time.sleep(0.5)
    shot('menu-moved')


def pixels(shot, box):
    """The picture's (r, g, b) rows within box (x, y, width, height), read by ImageMagick."""
    x, y, w, h = box
    out = subprocess.run(['convert', shot, '-crop', '%dx%d+%d+%d' % (w, h, x, y), '-depth', '8',
                          'rgb:-'], capture_output=True, timeout=60).stdout
    return [[tuple(out[(r * w + c) * 3:(r * w + c) * 3 + 3]) for c in range(w)]
            for r in range(h)]


def patch(shot, centre_point, size=24):
    return [p for row in pixels(shot, (centre_point[0] - size // 2, centre_point[1] - size // 2,
                                       size, size)) for p in row]


def distinct(colours):
    return len({(r // 32, g // 32, b // 32) for r, g, b in colours})


def mean(colours):
    return tuple(sum(c[i] for c in colours) / max(len(colours), 1) for i in range(3))


def bands_of_harbour(shot, box):
    """The picture of "harbour" (rgbtestsrc: red, green and blue bands from the top) fills
    box, as a played title does."""
    x, y, w, h = box
    means = [mean(patch(shot, (x + w * 4 // 5, y + h * k // 6), 16)) for k in (1, 3, 5)]
    return all(m[i] > 120 and m[i] > 2 * max(m[j] for j in range(3) if j != i)
               for i, m in enumerate(means))


def x_window_named(title):
    """Whether the X server shows a window of that title."""
    found = subprocess.run(['xdotool', 'search', '--onlyvisible', '--name',
                            '^%s$' % re.escape(title)], capture_output=True, timeout=30)
    return found.returncode == 0 and bool(found.stdout.strip())


def top_window(pyatspi, name):
    """The program's window of that name, whatever its role."""
    app = application(pyatspi)
    for i in range(app.childCount if app else 0):
        try:
            child = app.getChildAtIndex(i)
            if child is not None and child.name == name:
                return child
        except Exception:
            continue  # a window that closed while the list was read
    return None


def preview(pyatspi, window):
    """The preview's menu shows its four buttons, each a picture; a click on the button of
    "harbour" plays that title."""
    started = time.monotonic()
    find(window, 'push button', 'Preview').queryAction().doAction(0)
    player = eventually(lambda: showing_node(top_window(pyatspi, 'Disc preview')), 60)
    check(player, 'the "Disc preview" window opens')
    picture = eventually(lambda: showing_node(find(player, None, 'Disc picture')), 20)
    check(picture, 'it shows the disc\'s picture')
    timed('preview start', started)
    box = extents(pyatspi, picture)
    area = (box.x, box.y, box.width, box.height)
    # The page's four buttons stand about the quarter points of the picture.
    quarters = [(box.x + box.width * i // 4, box.y + box.height * j // 4)
                for j in (1, 3) for i in (1, 3)]
    menu = os.path.join(BUILD, 'holiday-preview-menu.png')

    # The third button, lower left, shows "harbour": its bands within the button.
    harbour = (quarters[2][0] - 75, quarters[2][1] - 55, 150, 110)

    def buttons_shown():
        subprocess.run(['import', '-window', 'root', menu], timeout=60, check=True)
        return (all(distinct(patch(menu, q, 60)) >= 3 for q in quarters)
                and bands_of_harbour(menu, harbour))
    check(eventually(buttons_shown, 30, 0.5),
          'the preview\'s menu shows a picture on each of its four buttons, "harbour" '
          'lower left')
    check(not bands_of_harbour(menu, area), 'the menu is not the title "harbour"')
    xdotool('mousemove', *quarters[2])
    time.sleep(0.3)
    xdotool('click', 1)
    played = os.path.join(BUILD, 'holiday-preview-title.png')

    def harbour_plays():
        subprocess.run(['import', '-window', 'root', played], timeout=60, check=True)
        return bands_of_harbour(played, area)
    check(eventually(harbour_plays, 20, 0.3), 'a click on its button plays "harbour"')
    close = find(player, None, 'Close')
    check(close, 'the preview\'s "Close" button')
    click(pyatspi, close)
    check(eventually(lambda: not showing_node(top_window(pyatspi, 'Disc preview')), 20),
          '"Close" ends the preview')
    check(eventually(lambda: showing_node(frame_named(pyatspi, 'Untitled*')), 20),
          'the main window is back')


def burn_iso(pyatspi, window, folder):
    """The ISO through the burn sheet: the kind, the folder typed into the "Choose
    Directory" panel, the disc name and "Start"; its path once production has ended."""
    os.makedirs(folder)
    click(pyatspi, find(window, 'push button', 'Burn'))
    sheet = eventually(lambda: showing_node(find_in_windows(pyatspi, 'dialog',
                                                            'Burn Settings')), 30)
    check(sheet, 'the burn sheet "Burn Settings" opens')
    radio = eventually(lambda: find(sheet, 'radio button', 'ISO Image File'), 20)
    check(radio, 'the kind "ISO Image File"')
    click(pyatspi, radio)
    choose = eventually(lambda: showing_node(find(sheet, 'push button', 'Choose...')), 20)
    check(choose, 'the kind shows the folder row with "Choose..."')
    click(pyatspi, choose)
    panel = eventually(lambda: showing_node(find_in_windows(pyatspi, 'dialog',
                                                            'Choose Directory')), 30)
    check(panel, 'the "Choose Directory" panel opens')
    field = eventually(lambda: editable_in(panel), 20)
    check(field and type_into(pyatspi, field, folder), 'the folder typed into the panel')
    xdotool('key', 'Return')
    check(eventually(lambda: not showing_node(panel), 20), 'Return closes the panel')
    name = find(sheet, 'text', 'DVD Name')
    check(name and type_into(pyatspi, name, DISC_NAME), 'the disc name typed')
    start = find(sheet, 'push button', 'Start')
    check(start and eventually(lambda: start.getState().contains(pyatspi.STATE_ENABLED), 30),
          'Start is enabled')
    shot('burn-sheet')
    xdotool('mousemove', *centre(pyatspi, start))
    time.sleep(0.1)
    started = time.monotonic()  # the press: what the person waits for starts there
    xdotool('click', 1)
    iso = os.path.join(folder, DISC_NAME + '.iso')
    # The end sheet is watched for on the X server, which answers at once; the accessibility
    # tree is walked by the program's own busy main thread, so alerts are looked for seldom.
    deadline = started + 400
    alerts_at = started + 1
    while time.monotonic() < deadline and not x_window_named('Rate Velmora'):
        if time.monotonic() >= alerts_at:
            if alert_texts(pyatspi):
                break
            alerts_at = time.monotonic() + 1
        time.sleep(0.05)
    timed('production', started)
    ended = eventually(lambda: showing_node(find_in_windows(pyatspi, None, 'Rate Velmora'))
                       or alert_texts(pyatspi), 30, 0.5)
    check(ended and os.path.exists(iso), 'production made %s (%s)' % (iso, alert_texts(pyatspi)))
    check(not alert_texts(pyatspi), 'no alert after production')
    check(sorted(os.listdir(folder)) == [DISC_NAME + '.iso'],
          'the chosen folder holds the image alone (%s)' % os.listdir(folder))
    shot('burn-done')
    return iso


def run_tool(arguments):
    return subprocess.run(arguments, capture_output=True, text=True, timeout=120)


# The disc's titles in the list's order after the drag: (clip, length in s, chapters).
TITLES = [('harbour', SECONDS, 1), ('beach', SECONDS, 2), ('hills', 2, 1),
          ('PhotoSlideshow', PHOTOS * 5, 1)]
# Where each clip's button stands on the page (the page keeps the order of import).
PLACES = {'upper left': 'beach', 'upper right': 'hills', 'lower left': 'harbour',
          'lower right': 'PhotoSlideshow'}
MENU_SECONDS = 10  # the menu's length, as the preview shows it
MOVED = {}  # the canvas drag in design units: dx, dy (rows down)
# A DVD frame's height: (height, frame rate).
FORMATS = {576: (576, '25/1'), 480: (480, '30000/1001')}


def seconds_of(text):
    h, m, s = text.split(':')
    return int(h) * 3600 + int(m) * 60 + float(s)


def judge(iso, walker):
    listing = run_tool(['lsdvd', '-c', iso])
    titles = [(seconds_of(length), int(chapters)) for length, chapters in re.findall(
        r'^Title: \d+, Length: (\S+) Chapters: (\d+)', listing.stdout, re.M)]
    check(len(titles) == len(TITLES) and all(
        abs(length - want) <= 0.1 and chapters == marks
        for (length, chapters), (_, want, marks) in zip(titles, TITLES)),
        'lsdvd reads the titles, lengths and chapters of the list %s' % titles)
    first = re.search(r'^Title: 02,.*\n\s+Chapter: 01, Length: ([\d:.]+)', listing.stdout, re.M)
    # The mark at 1.5 s falls on the GOP start nearest to it (a GOP lasts 0.6 s).
    check(first and abs(seconds_of(first.group(1)) - 1.5) <= 0.31,
          'the chaptered title\'s first chapter ends near its mark at 1.5 s (%s)'
          % (first.group(1) if first else None))

    info = run_tool(['isoinfo', '-d', '-i', iso])
    volume = re.search(r'Volume id: ([^\n]*)', info.stdout)
    check(volume and volume.group(1) == DISC_NAME,
          'isoinfo -d names the disc "%s" (%s)' % (DISC_NAME, volume.group(1) if volume else None))

    height = check_streams(iso)
    walk = run_tool([walker, '--places', iso])
    lines = [line for line in walk.stdout.splitlines() if re.match(r'^(start |vtsm:|vmgm:)', line)]
    print('\n  '.join(['dvd-nav-walk:'] + lines), flush=True)
    check(walk.returncode == 0 and lines[:1] == ['start vtsm:1'], 'the disc starts in its menu')
    check(not [line for line in lines if line.endswith((' lost', ' nothing'))],
          'no button is lost or leads nowhere')
    places = {int(n): tuple(int(v) for v in box) for n, *box in re.findall(
        r'^vtsm:1 button (\d+) at (\d+) (\d+) (\d+) (\d+)$', walk.stdout, re.M)}
    targets = {int(n): (int(t), c, then) for n, t, c, then in re.findall(
        r'^vtsm:1 button (\d+) title (\d+) chapter (\d+) then (\S+)$', walk.stdout, re.M)}
    check(len(places) == 4 and sorted(targets) == sorted(places),
          'the menu has four buttons and each plays a title')
    width = 720
    for button, (x0, y0, x1, y1) in sorted(places.items()):
        where = '%s %s' % ('upper' if (y0 + y1) / 2 < height / 2 else 'lower',
                           'left' if (x0 + x1) / 2 < width / 2 else 'right')
        title, chapter, then = targets[button]
        clip = TITLES[title - 1][0] if 0 < title <= len(TITLES) else None
        check(clip == PLACES[where] and chapter == '1' and then == 'vtsm:1',
              'button %d, %s, plays "%s" from its start and returns to the menu (title %d, '
              'chapter %s, then %s)' % (button, where, PLACES[where], title, chapter, then))
        places[where] = (x0, y0, x1, y1)
    # The dragged title stands off its column and row by the drag; the frame is 720 x 480
    # for the 854 x 480 design.
    dx = places['upper left'][0] - places['lower left'][0]
    dy = places['upper left'][1] - places['upper right'][1]
    want = (MOVED['dx'] * 720 / 854, MOVED['dy'] * height / 480)
    check(abs(dx - want[0]) <= 3 and abs(dy - want[1]) <= 3,
          'the dragged title stands where it was dragged to on the disc (%d, %d for %.0f, %.0f)'
          % (dx, dy, want[0], want[1]))


def check_streams(iso):
    """Every title's and the menu's stream is DVD MPEG-2 video and AC-3, all of the disc's
    format (the new project's: PAL, or NTSC); the frame's height."""
    names = re.findall(r'^/VIDEO_TS/(VTS_\d\d_\d\.VOB);1$', run_tool(
        ['isoinfo', '-f', '-i', iso]).stdout, re.M)
    check(names, 'the image holds title set streams (%s)' % names)
    folder = os.path.join(os.path.dirname(iso), 'streams')
    frame = None
    os.makedirs(folder, exist_ok=True)
    for name in names:
        path = os.path.join(folder, name)
        with open(path, 'wb') as f:
            subprocess.run(['isoinfo', '-i', iso, '-x', '/VIDEO_TS/%s;1' % name], stdout=f,
                           check=True, timeout=120)
        probed = run_tool(['ffprobe', '-v', 'error', '-of', 'json', '-show_streams',
                           '-show_format', path])
        data = json.loads(probed.stdout or '{}')
        video = [s for s in data.get('streams', []) if s.get('codec_type') == 'video']
        audio = [s for s in data.get('streams', []) if s.get('codec_type') == 'audio']
        v = video[0] if video else {}
        a = audio[0] if audio else {}
        frame = frame or FORMATS.get(v.get('height'), (None, None))
        found = (data.get('format', {}).get('format_name'), v.get('codec_name'), v.get('width'),
                 v.get('height'), v.get('r_frame_rate'), a.get('codec_name'),
                 a.get('sample_rate'), a.get('channels'))
        check(found[:4] + found[5:] == ('mpeg', 'mpeg2video', 720, frame[0], 'ac3', '48000', 2)
              and found[4] == frame[1], '%s is DVD MPEG-2 and AC-3 of one format %s'
              % (name, found))
        os.remove(path)
    return frame[0]


def bench(videos, folder):
    os.makedirs(folder)
    # The disc is of the new project's format, PAL; ffmpeg's figure for both.
    for target in ('ntsc-dvd', 'pal-dvd'):
        started = time.monotonic()
        for i, video in enumerate(videos):
            subprocess.run(['ffmpeg', '-v', 'error', '-y', '-i', video, '-target', target,
                            os.path.join(folder, '%d.mpg' % i)], check=True, timeout=300)
        timed('ffmpeg -target %s, 3 videos' % target, started)
    # The disc holds more than the videos: the slideshow's minute and the menu. ffmpeg on a
    # clip as long as all of the disc's pictures, for scale.
    length = sum(seconds for _, seconds, _ in TITLES) + MENU_SECONDS
    started = time.monotonic()
    subprocess.run(['ffmpeg', '-v', 'error', '-y', '-f', 'lavfi', '-i',
                    'testsrc2=size=800x600:rate=25:duration=%d' % length, '-f', 'lavfi', '-i',
                    'sine=sample_rate=48000:duration=%d' % length, '-target', 'pal-dvd',
                    os.path.join(folder, 'all.mpg')], check=True, timeout=300)
    timed('ffmpeg -target pal-dvd, %d s' % length, started)
    encoding_floor(length, folder)


def encoding_floor(length, folder):
    """What encoding alone of the disc's pictures takes at best: its length of frames, already
    decoded, in one piece a core, each encoded at once by an ffmpeg run of one thread with the
    rate-distortion decision production uses; no decoding, drawing, sound or authoring."""
    cores = len(os.sched_getaffinity(0))
    per = -(-length * 25 // cores)
    frames = os.path.join(folder, 'piece.yuv')
    subprocess.run(['ffmpeg', '-v', 'error', '-y', '-f', 'lavfi', '-i',
                    'testsrc2=size=720x576:rate=25', '-frames:v', str(per), '-f', 'rawvideo',
                    '-pix_fmt', 'yuv420p', frames], check=True, timeout=300)
    started = time.monotonic()
    runs = [subprocess.Popen(['ffmpeg', '-v', 'error', '-y', '-f', 'rawvideo', '-pix_fmt',
                              'yuv420p', '-s', '720x576', '-r', '25', '-i', frames,
                              '-threads', '1', '-target', 'pal-dvd', '-mbd', 'rd',
                              '-flags', '+cgop', '-sc_threshold', '1000000000', '-an',
                              '-f', 'mpeg2video', os.path.join(folder, 'piece%d.m2v' % k)])
            for k in range(cores)]
    check(all(run.wait(timeout=300) == 0 for run in runs), 'the encoding floor ran')
    timed('floor: %d s encoded in %d pieces' % (length, cores), started)
    os.remove(frames)


def inside(prefix, build, home, walker):
    global check, BUILD
    BUILD = build
    check = check_with_screenshot(os.path.join(build, 'holiday-failed.png'))
    videos, photos, music = make_media(os.path.join(home, 'media'))
    launcher = subprocess.Popen(['/usr/libexec/at-spi-bus-launcher', '--launch-immediately'])
    program = None
    try:
        import pyatspi
        started = time.monotonic()
        program = subprocess.Popen([os.path.join(prefix, 'bin', 'velmora')], env=os.environ)
        window = eventually(lambda: frame_named(pyatspi, 'Untitled'))
        check(window, 'the main window is shown')
        check(eventually(lambda: find(window, 'push button', 'Add Video'), 30), 'it is ready')
        timed('start-up', started)

        new = eventually(lambda: find(application(pyatspi), 'menu item', 'New'), 20)
        check(new, 'the "New" menu item')
        new.queryAction().doAction(0)
        window = eventually(lambda: frame_named(pyatspi, 'Untitled'), 20)
        check(window, 'File > New gives an untitled window')

        # The videos; the chaptered one asks whether its marks become the title's chapters.
        add = eventually(lambda: find(window, 'push button', 'Add Video'))
        panel = open_panel(pyatspi, add, 'Open Media')
        type_paths(pyatspi, panel, videos)
        started = time.monotonic()
        accept_panel(panel, 'Add')
        yes = eventually(lambda: find_in_windows(pyatspi, 'push button', 'YES'), 60)
        check(yes, 'the chapter question is asked')
        timed('import of 3 videos, to the question', started)
        shot('chapter-question')
        started = time.monotonic()
        yes.queryAction().doAction(0)
        # The marks make the chaptered video a merged clip of one clip per chapter.
        listed = ('beach_chapter_1', 'beach_chapter_2', 'hills', 'harbour')
        rows = [eventually(lambda n=n: named(window, n), 60) for n in listed]
        check(all(rows), 'the videos are listed, the chaptered one by its chapters')
        timed('import of 3 videos, after YES', started)

        add = eventually(lambda: find(window, 'push button', 'Add Picture'))
        panel = open_panel(pyatspi, add, 'Open Media')
        type_paths(pyatspi, panel, photos)
        started = time.monotonic()
        accept_panel(panel, 'Add')
        check(eventually(lambda: named(window, 'PhotoSlideshow'), 60),
              'the photos make the title "PhotoSlideshow"')
        timed('import of 12 photos', started)
        check(eventually(lambda: not showing_node(find_in_windows(pyatspi, 'dialog',
                                                                  'Importing')), 60),
              'the import sheet is gone')
        shot('imported')

        # The import scrolled the list to the new title; back at its top, the first title
        # lies clear of the edge where a drag scrolls the list.
        xdotool('mousemove', *centre(pyatspi, named(window, 'Title_2')))
        for _ in range(10):
            xdotool('click', '4')
        time.sleep(0.5)
        # The third title above the first: dropped in the upper half of the first's block.
        titles = [named(window, 'Title_%d' % n) for n in (1, 2, 3)]
        drag(centre(pyatspi, titles[2], 60), (centre(pyatspi, titles[0], 60)[0],
                                               centre(pyatspi, titles[0])[1] - 4),
             shot=os.path.join(build, 'holiday-drag.png'))

        def reordered():
            rows = [named(window, n) for n in ('harbour', 'beach_chapter_1', 'hills')]
            return all(rows) and [top(pyatspi, r) for r in rows] == sorted(
                top(pyatspi, r) for r in rows)
        check(eventually(reordered, 20), 'the dragged title "harbour" now stands first')

        edit_two_ranges(pyatspi, window, 'hills')
        tab = find(window, 'page tab', 'menu')
        check(tab, 'the "menu" tab')
        click(pyatspi, tab)
        canvas = eventually(lambda: showing_node(find(window, None, 'Menu items')), 20)
        check(canvas, 'the "menu" tab shows the page\'s canvas')
        time.sleep(1)
        shot('menu-tab')
        background_and_music(pyatspi, window, photos[:3], music)
        move_title(pyatspi, window, canvas)
        preview(pyatspi, window)
        window = frame_named(pyatspi, 'Untitled*')
        iso = burn_iso(pyatspi, window, os.path.join(home, 'discs'))
        judge(iso, walker)
        bench(videos, os.path.join(home, 'bench'))
        return 0
    finally:
        stop(program)
        stop(launcher)
        for what, seconds in TIMES:
            print('bench: %-32s %6.2f s' % (what, seconds), flush=True)


if __name__ == '__main__':
    if len(sys.argv) > 1 and sys.argv[1] == '--inside':
        sys.exit(inside(*sys.argv[2:6]))
    sys.exit(outside(*sys.argv[1:4], script=__file__))
