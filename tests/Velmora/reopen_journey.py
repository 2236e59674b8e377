#!/usr/bin/python3
"""A project saved, the program quit and started again on it: the same disc as before.

Starts the installed-layout program under an Xvfb of its own with a private session bus and
the accessibility bus (main_window_journey's set-up) and, through AT-SPI and real pointer
and key events (xdotool), as a person would:
- imports three ffmpeg-made clips, one with chapter marks, through "Add Video" and the
  "Open Media" panel, typing their paths, and answers "YES" to the chapter question; gives
  the menu page a template background in the "Background Picture" dialog;
- makes a VIDEO_TS folder through "Burn" and the burn sheet;
- saves the project through File > Save and the non-native "Save" panel, typing its name
  (the panel starts in the home folder);
- changes the quality, so that Quit asks about the unsaved change: "Cancel" keeps the
  window, Quit again and "Save" saves and ends the program;
- starts the program again with the package as its argument, makes a VIDEO_TS folder
  again and quits, asked nothing.
Judges from outside: plistutil reads the saved package; lsdvd reads the same titles of the
same lengths and chapters from both folders, every button walked through libdvdnav by
dvd-nav-walk reaches the same target in both (the one each was designed for), and the
menu's picture, decoded by ffmpeg, shows the template background in both. Saves
screenshots of the main steps into the build folder.

    reopen_journey.py INSTALL_PREFIX BUILD_DIR DVD_NAV_WALK
Inside the session bus it runs itself again with --inside.
"""
import os
import plistlib
import re
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from main_window_journey import (application, check_with_screenshot, eventually,  # noqa: E402
                                 find, find_in_windows, frame_named, outside, stop)
from main_window_journey import check as plain_check  # noqa: E402
from disc_journey import (alert_texts, click, editable_in, make_clip,  # noqa: E402
                          make_through_sheet, showing_node, text_of, type_into)
from disc_journey import shot as saved_shot  # noqa: E402
from content_list_journey import import_media  # noqa: E402

PROJECT = 'Reopen'
DISC_NAME = 'Reopen Disc'
# Each clip a pattern of its own, so that a title showing the wrong clip would be seen.
# name, pattern, length, chapter marks (taken at import: "YES")
CLIPS = (('city', 'testsrc', 2, ()), ('beach', 'smptebars', 2, ()),
         ('forest', 'rgbtestsrc', 3, (0, 1.0, 2.0)))
QUESTION = 'Do you want to apply the chapter markers of the video to the DVD video ?'
TEMPLATE = 'Dark'
# The list's rows: a clip by its name; one with chapters as "Merge_Videos" of its chapters.
ROWS = [row for name, _, _, marks in CLIPS
        for row in (['Merge_Videos', '%d video chapters' % len(marks)]
                    + ['%s_chapter_%d' % (name, i + 1) for i in range(len(marks))]
                    if marks else [name])]
# lsdvd: a title a clip, a chapter a mark.
CHAPTERS = ['%02d' % max(len(marks), 1) for *_, marks in CLIPS]
# One list page of three one-clip titles: a button for each, no play button on a new project,
# and after a title the player comes back to the menu.
DESIGNED = [
    'start vtsm:1',
    'vtsm:1 button 1 title 1 chapter 1 then vtsm:1',
    'vtsm:1 button 2 title 2 chapter 1 then vtsm:1',
    'vtsm:1 button 3 title 3 chapter 1 then vtsm:1',
]
# The check in use; a journey that borrows the steps below sets its own.
check = plain_check


def shot(build, name):
    saved_shot(build, name, check)


def make_clips(folder):
    os.makedirs(folder)
    paths = []
    for name, pattern, seconds, marks in CLIPS:
        path = os.path.join(folder, name + '.mp4')
        make_clip(path, pattern, seconds, marks)
        paths.append(path)
    return paths


def answer_chapter_question(pyatspi):
    question = eventually(lambda: find_in_windows(pyatspi, 'alert', QUESTION), 60)
    check(question, 'the import asks whether to apply the chapter marks')
    yes = eventually(lambda: find(question, 'push button', 'YES'), 20)
    check(yes, 'the question\'s "YES"')
    click(pyatspi, yes)
    check(eventually(lambda: not find_in_windows(pyatspi, 'alert', QUESTION), 20),
          'the question is gone')


def choose_template_background(pyatspi, window, build):
    """The menu tab, "Background", a template cell, "Apply"."""
    tab = eventually(lambda: find(window, 'page tab', 'menu'), 20)
    check(tab, 'the "menu" tab')
    click(pyatspi, tab)
    button = eventually(lambda: showing_node(find(window, 'push button', 'Background')), 20)
    check(button, 'the menu editor\'s "Background" button')
    click(pyatspi, button)
    dialog = eventually(lambda: find_in_windows(pyatspi, 'dialog', 'Background Picture'), 30)
    check(dialog, 'the "Background Picture" dialog opens')
    cell = eventually(lambda: showing_node(find(dialog, None, TEMPLATE)), 20)
    check(cell, 'the template background "%s"' % TEMPLATE)
    click(pyatspi, cell)
    shot(build, 'reopen-journey-template.png')
    apply = find(dialog, 'push button', 'Apply')
    check(apply, 'the dialog\'s "Apply" button')
    click(pyatspi, apply)
    check(eventually(lambda: not showing_node(dialog), 20), '"Apply" closes the dialog')


def read_disc(output, walker):
    """lsdvd's titles (length, chapters, cells) and dvd-nav-walk's lines of the disc."""
    listing = subprocess.run(['lsdvd', output], capture_output=True, text=True, timeout=120)
    titles = re.findall(r'Title: \d+, Length: (\S+) Chapters: (\d+), Cells: (\d+)',
                        listing.stdout)
    walk = subprocess.run([walker, output], capture_output=True, text=True, timeout=120)
    # libdvdread writes notices of its own among the lines.
    walked = [line for line in walk.stdout.splitlines()
              if re.match(r'^(start |v(ts|mg)m:\d+ )', line)]
    return titles, walked, walk.returncode


def judge(output, walker, what):
    """The titles and the walk of the folder, checked against the design; with its path."""
    titles, walked, code = read_disc(output, walker)
    check([t[1] for t in titles] == CHAPTERS,
          'lsdvd reads three titles of %s chapters from the %s folder (%s)'
          % (', '.join(CHAPTERS), what, titles))
    check(code == 0 and walked == DESIGNED,
          'every button of the %s folder reaches its designed target:\n  %s'
          % (what, '\n  '.join(walked)))
    return titles, walked, output


WIDTH, HEIGHT = 64, 36


def small_picture(path, frame=0):
    """A frame of the file as WIDTH x HEIGHT RGB bytes, decoded by ffmpeg; None when none."""
    decoded = subprocess.run(['ffmpeg', '-v', 'error', '-i', path, '-vf',
                              r'select=eq(n\,%d),scale=%d:%d' % (frame, WIDTH, HEIGHT),
                              '-frames:v', '1', '-f', 'rawvideo', '-pix_fmt', 'rgb24', '-'],
                             capture_output=True, timeout=120)
    return decoded.stdout if len(decoded.stdout) == WIDTH * HEIGHT * 3 else None


def menu_picture(output):
    return small_picture(os.path.join(output, 'VIDEO_TS', 'VTS_01_0.VOB'), 10)


def difference(first, second, columns=range(WIDTH), rows=range(HEIGHT)):
    """The mean difference of the two pictures' bytes in those columns and rows."""
    values = [abs(first[(y * WIDTH + x) * 3 + c] - second[(y * WIDTH + x) * 3 + c])
              for y in rows for x in columns for c in range(3)]
    return sum(values) / len(values)


def menu_item(pyatspi, name):
    return eventually(lambda: find(application(pyatspi), 'menu item', name), 20)


def save_through_panel(pyatspi, window, build):
    """File > Save, then the "Save" panel with the project's name."""
    item = menu_item(pyatspi, 'Save')
    check(item, 'the "Save" menu item')
    item.queryAction().doAction(0)
    name_in_save_panel(pyatspi, PROJECT, build, 'reopen-journey-save-panel.png')
    check(eventually(lambda: frame_named(pyatspi, PROJECT), 60),
          'the window takes the saved name "%s", not edited' % PROJECT)


def name_in_save_panel(pyatspi, name, build, screenshot):
    """The "Save" panel of a project never saved: its name typed, Return."""
    panel = eventually(lambda: find_in_windows(pyatspi, 'dialog', 'Save'), 30)
    check(panel, 'the "Save" panel opens')
    check(find(panel, 'push button', 'Save'), 'the panel\'s accept button reads "Save"')
    field = eventually(lambda: editable_in(panel), 20)
    check(field and text_of(field) == 'Untitled',
          'the panel proposes the name "Untitled" (%s)' % text_of(field))
    check(type_into(pyatspi, field, name), 'the project\'s name typed into the panel')
    shot(build, screenshot)
    subprocess.run(['xdotool', 'key', 'Return'], check=True, timeout=30)


def package_reads(package):
    xml = subprocess.run(['plistutil', '-i', os.path.join(package, 'project.data'), '-f',
                          'xml'], capture_output=True, text=True, timeout=60)
    return xml.returncode == 0 and xml.stdout or ''


def archived_object(xml, key):
    """From the keyed archive plistutil wrote as xml: the first archived object that has
    key, its references to other objects followed one step ({} when there is none)."""
    try:
        objects = plistlib.loads(xml.encode())['$objects']
    except Exception:
        return {}

    def value(item):
        if isinstance(item, dict) and set(item) == {'CF$UID'}:
            return objects[item['CF$UID']]
        return item
    for item in objects:
        if isinstance(item, dict) and key in item:
            return {name: value(field) for name, field in item.items()}
    return {}


def pick_in_popup(pyatspi, combo, wanted):
    """Opens the popup with a click and clicks its item wanted."""
    click(pyatspi, combo)
    item = eventually(lambda: showing_node(find(combo, None, wanted)), 20)
    check(item, 'the popup lists "%s"' % wanted)
    # An item's box is as wide as the list's row, which may run past a narrow popup: the
    # click goes near the item's left end.
    box = item.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    subprocess.run(['xdotool', 'mousemove', str(box.x + min(box.width // 2, 12)),
                    str(box.y + box.height // 2), 'click', '1'], check=True, timeout=30)


def choose_in_popup(pyatspi, window, purpose, current, wanted):
    """Picks wanted in the popup of that purpose, which reads current."""
    combo = eventually(lambda: showing_node(find(window, 'combo box', purpose)), 20)
    check(combo and text_of(combo) == current,
          'the "%s" popup reads "%s" (%s)' % (purpose, current, combo and text_of(combo)))
    pick_in_popup(pyatspi, combo, wanted)
    check(eventually(lambda: text_of(combo) == wanted, 20),
          'the "%s" popup reads "%s" (%s)' % (purpose, wanted, text_of(combo)))


def quit_asking(pyatspi, answer):
    item = menu_item(pyatspi, 'Quit Velmora')
    check(item, 'the "Quit Velmora" menu item')
    item.queryAction().doAction(0)
    question = 'Do you want to save the changes made to the document?'
    check(eventually(lambda: find_in_windows(pyatspi, 'alert', question), 30),
          'Quit asks the save-changes question')
    button = eventually(lambda: find(find_in_windows(pyatspi, 'alert', question), 'push button',
                                     answer), 20)
    check(button, 'the question\'s "%s"' % answer)
    click(pyatspi, button)
    check(eventually(lambda: not find_in_windows(pyatspi, 'alert', question), 20),
          'the question is gone')


def inside(prefix, build, home, walker):
    global check
    check = check_with_screenshot(os.path.join(build, 'reopen-journey-failed.png'))
    clips = make_clips(os.path.join(home, 'clips'))
    # The save panel starts in the home folder.
    package = os.path.join(home, PROJECT + '.velmora')
    velmora = os.path.join(prefix, 'bin', 'velmora')
    launcher = subprocess.Popen(['/usr/libexec/at-spi-bus-launcher', '--launch-immediately'])
    program = None
    try:
        import pyatspi
        program = subprocess.Popen([velmora], env=os.environ)
        window = eventually(lambda: frame_named(pyatspi, 'Untitled'))
        check(window, 'the main window "Untitled" is shown')
        import_media(pyatspi, window, clips, check=check)
        answer_chapter_question(pyatspi)
        check(all(eventually(lambda n=n: find(window, None, n), 60) for n in ROWS),
              'the three clips stand in the list, one as its chapters')
        shot(build, 'reopen-journey-imported.png')
        choose_template_background(pyatspi, window, build)
        first = judge(make_through_sheet(pyatspi, window, 'VideoTs', os.path.join(home, 'first'),
                                         DISC_NAME, build, 'reopen-journey-first', check=check),
                      walker, 'first')

        window = eventually(lambda: frame_named(pyatspi, 'Untitled*'), 20)
        check(window, 'the new project is marked edited')
        save_through_panel(pyatspi, window, build)
        saved = package_reads(package)
        check('/%s.png</string>' % TEMPLATE in saved,
              'plistutil reads the saved package, its background "%s" in it' % TEMPLATE)
        copies = sorted(os.listdir(os.path.join(package, 'dvd-file')))
        check(len(copies) == len(CLIPS) and all(c.endswith('.mp4') for c in copies),
              'the package holds a copy of each clip (%s)' % copies)

        window = frame_named(pyatspi, PROJECT)
        choose_in_popup(pyatspi, window, 'Quality', 'Standard', 'High')
        check(eventually(lambda: frame_named(pyatspi, PROJECT + '*'), 20),
              'the quality change marks the window edited')
        quit_asking(pyatspi, 'Cancel')
        time.sleep(2)  # the time a close would take
        check(program.poll() is None and frame_named(pyatspi, PROJECT + '*'),
              '"Cancel" keeps the window open and edited')
        shot(build, 'reopen-journey-cancelled-quit.png')
        quit_asking(pyatspi, 'Save')
        check(eventually(lambda: program.poll() is not None, 60), '"Save" ends the program')

        program = subprocess.Popen([velmora, package], env=os.environ)
        window = eventually(lambda: frame_named(pyatspi, PROJECT))
        check(window, 'started on the package, the window is "%s", not edited' % PROJECT)
        check(not alert_texts(pyatspi), 'no alert on opening (%s)' % alert_texts(pyatspi))
        check(all(eventually(lambda n=n: find(window, None, n), 30) for n in ROWS),
              'the three clips stand in the list again, one as its chapters')
        check(eventually(lambda: text_of(find(window, 'combo box', 'Quality')) == 'High', 20),
              'the quality saved on quitting is kept: "High"')
        shot(build, 'reopen-journey-reopened.png')
        second = judge(make_through_sheet(pyatspi, window, 'VideoTs',
                                          os.path.join(home, 'second'), DISC_NAME, build,
                                          'reopen-journey-second', check=check),
                       walker, 'second')
        check(second[0] == first[0], 'lsdvd reads the same titles, lengths and chapters again')
        check(second[1] == first[1], 'the same buttons lead to the same places again')
        pictures = [menu_picture(output) for output in (first[2], second[2])]
        check(all(pictures), 'ffmpeg decodes a menu frame of each folder')
        # Between the top row's two buttons the page shows its background alone.
        template = small_picture(os.path.join(prefix, 'share', 'velmora', 'Resources',
                                              'menu_template.plugin', 'backgrounds',
                                              TEMPLATE + '.png'))
        shown = difference(pictures[0], template, range(26, 38), range(2, 18))
        check(shown < 6, 'the menu shows the template background "%s" (mean difference %.2f)'
              % (TEMPLATE, shown))
        again = difference(*pictures)
        check(again < 3, 'the menu looks the same again (mean difference %.2f)' % again)

        # Nothing changed since the package was opened: Quit asks nothing.
        check(frame_named(pyatspi, PROJECT), 'production leaves the window not edited')
        item = menu_item(pyatspi, 'Quit Velmora')
        check(item, 'the "Quit Velmora" menu item')
        item.queryAction().doAction(0)
        check(eventually(lambda: program.poll() is not None, 30),
              'Quit ends the unchanged project\'s program without a question')
        return 0
    finally:
        stop(program)
        stop(launcher)


if __name__ == '__main__':
    if len(sys.argv) > 1 and sys.argv[1] == '--inside':
        sys.exit(inside(*sys.argv[2:6]))
    sys.exit(outside(*sys.argv[1:4], script=__file__))
