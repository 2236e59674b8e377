#!/usr/bin/python3
"""The disc a person makes from the main window, judged from outside.

Makes four 2 s clips with ffmpeg, writes a project package of them with disc-journey-project
(one list page: "Title_1" of three clips, which opens a sub page, and "Title_2" of one),
starts the installed-layout program on the package under an Xvfb of its own with a private
session bus and the accessibility bus, and makes the disc as a person would: the "Burn"
button, the kind in the burn sheet, the "Choose Directory" panel, the disc name, "Start"
(pointer clicks and typing through xdotool; controls found through AT-SPI). When production
has ended it judges the output: lsdvd reads a title per clip with one chapter each, the ISO's
volume id (isoinfo -d) is the disc name, and every menu button, walked through libdvdnav by
dvd-nav-walk, reaches the target the menu structure gives it. Saves screenshots of the sheet
and of the end into the build folder.

    disc_journey.py Iso|VideoTs INSTALL_PREFIX BUILD_DIR PROJECT_MAKER DVD_NAV_WALK
Inside the session bus it runs itself again with --inside.
"""
import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from main_window_journey import (application, check, eventually, find,  # noqa: E402
                                 find_in_windows, frame_named, outside, stop, text_of)

DISC_NAME = 'Journey Disc'
KIND_VARIABLE = 'VELMORA_DISC_JOURNEY_KIND'
KINDS = {
    # kind: (the sheet's radio button, the output's name in the chosen folder after the
    # disc's name)
    'Iso': ('ISO Image File', '.iso'),
    'VideoTs': ('DVD Folder (VIDEO_TS)', ''),
}
# Each clip a pattern of its own, so that a title showing the wrong clip would be seen.
PATTERNS = ('testsrc', 'smptebars', 'rgbtestsrc', 'testsrc2')

# Where each button leads by design. The description gives a title to every playable item,
# top page first, then the sub page; the top page: "Title_1" opens the sub page, "Title_2"
# plays its clip (disc title 1); the sub page: a button a clip of "Title_1" (disc titles 2
# to 4), then the one back to the top page. A new project shows no play button. After a
# title the player comes back to the menu it was chosen from.
DESIGNED = [
    'start vtsm:1',
    'vtsm:1 button 1 menu vtsm:2',
    'vtsm:1 button 2 title 1 chapter 1 then vtsm:1',
    'vtsm:2 button 1 title 2 chapter 1 then vtsm:2',
    'vtsm:2 button 2 title 3 chapter 1 then vtsm:2',
    'vtsm:2 button 3 title 4 chapter 1 then vtsm:2',
    'vtsm:2 button 4 menu vtsm:1',
]
# lsdvd: the four clips as four titles of one chapter.
CHAPTERS = ['01', '01', '01', '01']


def make_clip(path, pattern, seconds=2, marks=()):
    """A clip of seconds of the lavfi picture pattern with a tone, made at path with ffmpeg;
    with a chapter mark at each of marks (seconds, the first 0) when there are any."""
    chapters = []
    if marks:
        metadata = path + '.chapters.txt'
        with open(metadata, 'w') as written:
            written.write(';FFMETADATA1\n')
            for i, (start, end) in enumerate(zip(marks, list(marks[1:]) + [seconds])):
                written.write('[CHAPTER]\nTIMEBASE=1/1000\nSTART=%d\nEND=%d\ntitle=Part %d\n'
                              % (round(start * 1000), round(end * 1000), i + 1))
        chapters = ['-i', metadata, '-map_chapters', '2']
    subprocess.run(['ffmpeg', '-v', 'error', '-y', '-f', 'lavfi', '-i',
                    '%s=size=320x240:rate=25:duration=%s' % (pattern, seconds), '-f', 'lavfi',
                    '-i', 'sine=sample_rate=48000:duration=%s' % seconds]
                   + chapters[:2] + ['-map', '0:v', '-map', '1:a'] + chapters[2:]
                   + ['-ac', '2', '-c:v', 'mpeg4', '-q:v', '5', '-c:a', 'aac', path],
                   check=True, timeout=60)


def make_package(home, prefix, maker):
    """The journey's package of four clips made with ffmpeg; its path."""
    clips = []
    for pattern in PATTERNS:
        clip = os.path.join(home, 'clips', pattern + '.mp4')
        os.makedirs(os.path.dirname(clip), exist_ok=True)
        make_clip(clip, pattern)
        clips.append(clip)
    package = os.path.join(home, 'Journey.velmora')
    env = dict(os.environ, QT_QPA_PLATFORM='offscreen',
               VELMORA_RESOURCES=os.path.join(prefix, 'share', 'velmora', 'Resources'))
    made = subprocess.run([maker, package] + clips, env=env, capture_output=True, text=True,
                          timeout=120)
    check(made.returncode == 0, 'disc-journey-project wrote the package ' + made.stderr)
    return package


def centre(pyatspi, node):
    extents = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return extents.x + extents.width // 2, extents.y + extents.height // 2


def click(pyatspi, node):
    x, y = centre(pyatspi, node)
    subprocess.run(['xdotool', 'mousemove', str(x), str(y), 'click', '1'], check=True, timeout=30)


def type_into(pyatspi, field, text):
    """Clicks the field (which gives its window the focus), selects all and types."""
    click(pyatspi, field)
    subprocess.run(['xdotool', 'key', '--clearmodifiers', 'ctrl+a'], check=True, timeout=30)
    subprocess.run(['xdotool', 'type', '--delay', '20', text], check=True, timeout=60)
    return eventually(lambda: text_of(field) == text, 20)


def windows(pyatspi):
    app = application(pyatspi)
    return [app.getChildAtIndex(i) for i in range(app.childCount)] if app else []


def showing(node):
    try:
        import pyatspi
        return node.getState().contains(pyatspi.STATE_SHOWING)
    except Exception:
        return False


def shot(build, name, check=check):
    path = os.path.join(build, name)
    subprocess.run(['import', '-window', 'root', path], timeout=60)
    check(os.path.exists(path), 'screenshot saved to ' + path)


def alert_texts(pyatspi):
    """The texts of every message box showing (an alert is a dialog or an alert role)."""
    texts = []
    for window in windows(pyatspi):
        if window is None or window.getRoleName() not in ('alert', 'dialog'):
            continue
        # The rate prompt is a dialog too, but asks nothing about the run.
        if window.name in ('Burn Settings', 'Making the DVD', 'Rate Velmora') \
                or not showing(window):
            continue
        texts.append(window.name + ': ' + ' | '.join(labels(window)))
    return texts


def labels(node, depth=0):
    found = []
    if node is None or depth > 20:
        return found
    try:
        if node.getRoleName() == 'label' and node.name:
            found.append(node.name)
        for i in range(node.childCount):
            found += labels(node.getChildAtIndex(i), depth + 1)
    except Exception:
        pass
    return found


def run_tool(arguments):
    return subprocess.run(arguments, capture_output=True, text=True, timeout=120)


def judge(kind, output, walker):
    listing = run_tool(['lsdvd', output])
    chapters = re.findall(r'Title: \d+, Length: \S+ Chapters: (\d+)', listing.stdout)
    check(chapters == CHAPTERS, 'lsdvd reads the titles and chapters of the list %s (%s)'
          % (chapters, listing.stderr.strip()[-200:]))
    if kind == 'Iso':
        info = run_tool(['isoinfo', '-d', '-i', output])
        volume = re.search(r'Volume id: ([^\n]*)', info.stdout)
        check(volume and volume.group(1) == DISC_NAME,
              'isoinfo -d names the disc "%s" (%s)' % (DISC_NAME,
                                                       volume.group(1) if volume else None))
    else:
        check(os.path.isfile(os.path.join(output, 'VIDEO_TS', 'VIDEO_TS.IFO')),
              'the folder holds VIDEO_TS/VIDEO_TS.IFO')
    walk = run_tool([walker, output])
    # libdvdread writes notices of its own among the lines.
    walked = [line for line in walk.stdout.splitlines()
              if re.match(r'^(start |v(ts|mg)m:\d+ )', line)]
    check(walk.returncode == 0 and walked == DESIGNED,
          'every button reaches its designed target:\n  ' + '\n  '.join(walked))


def choose_output(pyatspi, sheet, radio_name, folder, check=check, typed=False):
    """Picks the kind of that radio button in the burn sheet and types folder into its
    "Choose Directory" panel, as a person does; with typed, into the sheet's Output field
    itself, left with Tab."""
    radio = eventually(lambda: find(sheet, 'radio button', radio_name), 20)
    check(radio, 'the kind "%s"' % radio_name)
    click(pyatspi, radio)
    choose = eventually(lambda: showing_node(find(sheet, 'push button', 'Choose...')), 20)
    check(choose, 'the kind shows the folder row with "Choose..."')
    if typed:
        directory = find(sheet, 'text', 'Output Directory')
        check(directory and type_into(pyatspi, directory, folder),
              'the folder typed into the Output field')
        subprocess.run(['xdotool', 'key', 'Tab'], check=True, timeout=30)
        start = find(sheet, 'push button', 'Start')
        check(eventually(lambda: text_of(directory) == folder and start
                         and start.getState().contains(pyatspi.STATE_ENABLED), 20),
              'the typed folder stays after Tab and "Start" is enabled (%s)' % text_of(directory))
        return
    click(pyatspi, choose)
    panel = eventually(lambda: showing_node(
        find_in_windows(pyatspi, 'dialog', 'Choose Directory')), 30)
    check(panel, 'the "Choose Directory" panel opens')
    accept = eventually(lambda: find(panel, 'push button', 'Choose'), 20)
    check(accept, 'the panel\'s accept button reads "Choose"')
    field = eventually(lambda: editable_in(panel), 20)
    check(field and type_into(pyatspi, field, folder), 'the folder typed into the panel')
    # Return takes the typed folder (the completer's list, showing over the buttons,
    # passes it on to the panel).
    subprocess.run(['xdotool', 'key', 'Return'], check=True, timeout=30)
    check(eventually(lambda: not showing_node(panel), 20), 'Return closes the panel')
    directory = find(sheet, 'text', 'Output Directory')
    check(eventually(lambda: text_of(directory) == folder, 20),
          'the sheet shows the chosen folder (%s)' % text_of(directory))


def make_through_sheet(pyatspi, window, kind, folder, disc_name, build, tag, standard=None,
                       check=check, typed=False):
    """Makes the disc of that kind (of KINDS) named disc_name into folder (made here) as a
    person does: the window's "Burn" button, the kind in the burn sheet, the "Choose
    Directory" panel, the TV standard of that name when one is given ("NTSC", "PAL"; not the
    one the sheet starts on), the disc name, "Start". When production has ended, checks that
    no alert shows and that the folder holds the output alone, and answers the rating
    prompt; the output's path. Saves the screenshots TAG-sheet.png and TAG-done.png into
    build."""
    radio_name, extension = KINDS[kind]
    burn = eventually(lambda: find(window, 'push button', 'Burn'), 20)
    check(burn, 'the "Burn" button')
    click(pyatspi, burn)
    sheet = eventually(lambda: find_in_windows(pyatspi, 'dialog', 'Burn Settings'), 30)
    check(sheet, 'the burn sheet "Burn Settings" opens')

    os.makedirs(folder)
    choose_output(pyatspi, sheet, radio_name, folder, check, typed)

    if standard:
        radio = find(sheet, 'radio button', standard)
        check(radio and not radio.getState().contains(pyatspi.STATE_CHECKED),
              'the TV standard "%s", not the one the sheet starts on' % standard)
        click(pyatspi, radio)
        check(eventually(lambda: radio.getState().contains(pyatspi.STATE_CHECKED), 20),
              'the TV standard "%s" is chosen' % standard)
    name = find(sheet, 'text', 'DVD Name')
    check(name and type_into(pyatspi, name, disc_name), 'the disc name typed')
    start = find(sheet, 'push button', 'Start')
    check(start and eventually(lambda: start.getState().contains(pyatspi.STATE_ENABLED), 30),
          'Start is enabled')
    shot(build, tag + '-sheet.png', check)
    click(pyatspi, start)

    output_name = disc_name + extension
    output = os.path.join(folder, output_name)
    # A production that ends well moves its result into place and then asks for a rating;
    # one that fails says why in an alert.
    rating = lambda: showing_node(find_in_windows(pyatspi, None, 'Rate Velmora'))  # noqa: E731
    ended = eventually(lambda: rating() or alert_texts(pyatspi), 300, 0.5)
    check(ended and os.path.exists(output),
          'production made %s (%s)' % (output, alert_texts(pyatspi)))
    check(not alert_texts(pyatspi), 'no alert after production')
    check(sorted(os.listdir(folder)) == [output_name],
          'the chosen folder holds the output alone (%s)' % os.listdir(folder))
    shot(build, tag + '-done.png', check)
    revealed = os.path.join(os.environ['HOME'], 'revealed.txt')
    check(eventually(lambda: os.path.exists(revealed) and any(
        line.rstrip('/') == 'file://' + folder.rstrip('/') for line in open(revealed).read().split())),
        'the desktop was asked to show the output\'s folder')
    no_thanks = find(rating(), 'push button', 'No, Thanks')
    check(no_thanks, 'the rating prompt\'s "No, Thanks"')
    click(pyatspi, no_thanks)
    check(eventually(lambda: not rating(), 20), 'the rating prompt is gone')
    return output


def inside(prefix, build, home, maker, walker):
    kind = os.environ[KIND_VARIABLE]
    package = make_package(home, prefix, maker)
    launcher = subprocess.Popen(['/usr/libexec/at-spi-bus-launcher', '--launch-immediately'])
    program = None
    try:
        import pyatspi
        program = subprocess.Popen([os.path.join(prefix, 'bin', 'velmora'), package],
                                   env=os.environ)
        window = eventually(lambda: frame_named(pyatspi, 'Journey'))
        check(window, 'the hand-over opened the package: the window is "Journey"')
        # The capacity bar is a plain widget: a "filler" by its accessible name.
        bar = eventually(lambda: find(window, 'filler', 'Disc space'), 20)
        # 8 s of clips and two menu pages of 1 s at "Standard" (4000 kbit/s): 5.8 MB.
        check(bar and bar.description == 'Need Spend DVD Space: 6 MB',
              'the capacity bar shows the opened project\'s estimate (%s)'
              % (bar and bar.description))
        # The folder run types its folder into the sheet; the image run uses the panel.
        output = make_through_sheet(pyatspi, window, kind, os.path.join(home, 'discs'),
                                    DISC_NAME, build, 'disc-journey-%s' % kind.lower(),
                                    typed=kind == 'VideoTs')
        judge(kind, output, walker)
        return 0
    finally:
        stop(program)
        stop(launcher)


def showing_node(node):
    return node if node is not None and showing(node) else None


def editable_in(panel, depth=0):
    """The panel's file name field: its only editable text showing."""
    import pyatspi
    if panel is None or depth > 30:
        return None
    try:
        state = panel.getState()
        if (panel.getRoleName() == 'text' and state.contains(pyatspi.STATE_EDITABLE)
                and state.contains(pyatspi.STATE_SHOWING)):
            return panel
        for i in range(panel.childCount):
            found = editable_in(panel.getChildAtIndex(i), depth + 1)
            if found:
                return found
    except Exception:
        return None
    return None


if __name__ == '__main__':
    if len(sys.argv) > 1 and sys.argv[1] == '--inside':
        sys.exit(inside(*sys.argv[2:7]))
    # The shared start takes paths only after the build folder; the kind goes with the
    # environment.
    os.environ[KIND_VARIABLE] = sys.argv[1]
    sys.exit(outside(*sys.argv[2:6], script=__file__))
