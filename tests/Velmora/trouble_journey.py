#!/usr/bin/python3
"""Trouble a person runs into, through the real program, judged from outside.

Each case opens a package of four ffmpeg-made clips (written by disc-journey-project) in the
installed-layout program under an Xvfb of its own with a private session bus, drives it
through the accessibility bus and real pointer and key events (xdotool), and ends with the
program's message on the screen (saved as a screenshot into the build folder), the project
intact (the package's files byte for byte as saved, the window still showing the list) and
nothing left behind: no output in the chosen folder and nothing new in the application's
temporary area, where production keeps its work folders.

  DamagedVideo   a video cut short and one whose frames are random bytes after a valid
                 header, imported through "Add Video": both named in the refusal message.
  MissingSource  a clip whose file and package copy were deleted: opening lists it as
                 missing; Start of a VIDEO_TS folder names it and its title, and the sheet
                 stays open.
  FullDisk       a 2 MB tmpfs as the output folder of a VIDEO_TS folder and of an ISO image:
                 the free-space question ("Stop Burn" keeps the sheet, "Continue Burn" goes
                 on) and production's refusal for want of space; then a tmpfs with room
                 that another program fills while the titles are encoded: saving the result
                 fails with a message and leaves nothing of it there.
  Cancel         the progress window's Cancel while titles are being encoded: the window
                 closes without a message and no output is left.
  LongName       a disc name of 40 bytes (ASCII, then 20 two-byte letters): the name alert,
                 the sheet stays open with the name as typed.

    trouble_journey.py CASE INSTALL_PREFIX BUILD_DIR PROJECT_MAKER
Inside the session bus it runs itself again with --inside.
"""
import hashlib
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from main_window_journey import (application, eventually, find,  # noqa: E402
                                 find_in_windows, frame_named, outside, stop)
from main_window_journey import check as plain_check  # noqa: E402
from disc_journey import (alert_texts, choose_output, click,  # noqa: E402
                          labels, showing, showing_node, text_of, type_into)
from content_list_journey import import_media  # noqa: E402

CASE_VARIABLE = 'VELMORA_TROUBLE_JOURNEY_CASE'
PATTERNS = ('testsrc', 'smptebars', 'rgbtestsrc', 'testsrc2')
SHEET = 'Burn Settings'
PROGRESS = 'Making the DVD'
VIDEO_TS = 'DVD Folder (VIDEO_TS)'
ISO = 'ISO Image File'
BUILD = None
CASE = None


def check(condition, what):
    """As main_window_journey's, with a screenshot of the screen when it fails."""
    if not condition and BUILD:
        subprocess.run(['import', '-window', 'root',
                        os.path.join(BUILD, 'trouble-%s-failed.png' % CASE.lower())], timeout=60)
    plain_check(condition, what)


def shot(name):
    path = os.path.join(BUILD, 'trouble-%s-%s.png' % (CASE.lower(), name))
    subprocess.run(['import', '-window', 'root', path], timeout=60)
    plain_check(os.path.exists(path), 'screenshot saved to ' + path)


def ffmpeg(*arguments):
    subprocess.run(['ffmpeg', '-v', 'error', '-y'] + list(arguments), check=True, timeout=120)


def make_clip(path, pattern, seconds, *extra):
    ffmpeg('-f', 'lavfi', '-i', '%s=size=320x240:rate=25:duration=%d' % (pattern, seconds),
           '-f', 'lavfi', '-i', 'sine=sample_rate=48000:duration=%d' % seconds,
           '-map', '0:v', '-map', '1:a', '-ac', '2', '-c:v', 'mpeg4', '-q:v', '5',
           '-c:a', 'aac', *extra, path)


def make_package(home, prefix, maker, seconds=2):
    """The package of four clips; its path and the clips' paths."""
    folder = os.path.join(home, 'clips')
    os.makedirs(folder)
    clips = []
    for pattern in PATTERNS:
        clip = os.path.join(folder, pattern + '.mp4')
        make_clip(clip, pattern, seconds)
        clips.append(clip)
    package = os.path.join(home, 'Journey.velmora')
    env = dict(os.environ, QT_QPA_PLATFORM='offscreen',
               VELMORA_RESOURCES=os.path.join(prefix, 'share', 'velmora', 'Resources'))
    made = subprocess.run([maker, package] + clips, env=env, capture_output=True, text=True,
                          timeout=120)
    check(made.returncode == 0, 'disc-journey-project wrote the package ' + made.stderr)
    return package, clips


def fingerprint(folder):
    """Every file below the folder with the SHA-256 of its bytes."""
    found = {}
    for root, _, files in os.walk(folder):
        for name in files:
            path = os.path.join(root, name)
            with open(path, 'rb') as data:
                found[os.path.relpath(path, folder)] = hashlib.sha256(data.read()).hexdigest()
    return found


def temporary_area(home):
    """The application's temporary area (production's work folders are in it)."""
    return os.path.join(home, 'cache', 'Velmora', 'tmp')


def area_listing(home):
    """Everything in the temporary area, by its path in it."""
    area = temporary_area(home)
    found = set()
    for root, folders, files in os.walk(area):
        found.update(os.path.relpath(os.path.join(root, n), area) for n in folders + files)
    return found


def leftovers(home, before):
    """What is in the temporary area now and was not before; production's own folder, which
    holds the work folders, may stay once it is empty."""
    left = area_listing(home) - before
    if not work_folders_left(home):
        left.discard('production')
    return sorted(left)


def work_folders_left(home):
    """Production's work folders: none may be left once a run has ended."""
    production = os.path.join(temporary_area(home), 'production')
    return os.listdir(production) if os.path.isdir(production) else []


def texts(node, depth=0):
    """The whole texts of the labels below node (a label's name holds its first line only)."""
    found = []
    if node is None or depth > 20:
        return found
    try:
        if node.getRoleName() == 'label':
            found.append(text_of(node) or node.name)
        for i in range(node.childCount):
            found += texts(node.getChildAtIndex(i), depth + 1)
    except Exception:
        pass
    return found


def message(pyatspi, title, limit=300):
    """The texts of the shown message box of that accessible name, or None."""
    def shown():
        app = application(pyatspi)
        for i in range(app.childCount if app else 0):
            box = app.getChildAtIndex(i)
            if box is not None and box.name == title and showing(box):
                return title + ': ' + ' | '.join(t for t in texts(box) if t)
        return None
    return eventually(shown, limit, 0.5)


def answer(pyatspi, title, button, real=True):
    """Presses the button of the message box titled so: a real click, or its accessible
    action for a box that opened while the program started (without a window manager the
    main window, shown after it, covers it)."""
    app = application(pyatspi)
    for i in range(app.childCount if app else 0):
        box = app.getChildAtIndex(i)
        if box is not None and box.name == title and showing(box):
            pressed = find(box, 'push button', button)
            if pressed:
                if real:
                    click(pyatspi, pressed)
                else:
                    pressed.queryAction().doAction(0)
                return eventually(lambda: not showing(box), 20)
    return False


def open_package(pyatspi, prefix, package, title='Journey'):
    program = subprocess.Popen([os.path.join(prefix, 'bin', 'velmora'), package],
                               env=os.environ)
    window = eventually(lambda: frame_named(pyatspi, title))
    return program, window


def open_sheet(pyatspi, window):
    burn = eventually(lambda: find(window, 'push button', 'Burn'), 20)
    check(burn, 'the "Burn" button')
    click(pyatspi, burn)
    sheet = eventually(lambda: showing_node(find_in_windows(pyatspi, 'dialog', SHEET)), 30)
    check(sheet, 'the burn sheet opens')
    return sheet


def start(pyatspi, sheet, name):
    field = find(sheet, 'text', 'DVD Name')
    if field and name.isascii():
        typed = type_into(pyatspi, field, name)
    elif field:
        # xdotool types a letter outside the keymap by remapping a spare key for it, and
        # now and then a letter is lost; the accessible text then takes the name whole.
        click(pyatspi, field)
        subprocess.run(['xdotool', 'key', '--clearmodifiers', 'ctrl+a'], check=True, timeout=30)
        subprocess.run(['xdotool', 'type', '--delay', '40', name], check=True, timeout=60)
        typed = eventually(lambda: text_of(field) == name, 3)
        if not typed:
            field.queryEditableText().setTextContents(name)
            typed = eventually(lambda: text_of(field) == name, 20)
    check(typed, 'the disc name "%s" typed (%s)' % (name, text_of(field)))
    button = find(sheet, 'push button', 'Start')
    check(button and eventually(
        lambda: button.getState().contains(pyatspi.STATE_ENABLED), 30), 'Start is enabled')
    click(pyatspi, button)
    return field


def sheet_cancelled(pyatspi, sheet):
    """No production started from the open sheet; its "Cancel" closes it."""
    check(not showing_node(find_in_windows(pyatspi, 'dialog', PROGRESS)),
          'no production started')
    click(pyatspi, find(sheet, 'push button', 'Cancel'))
    check(eventually(lambda: not showing(sheet), 20), '"Cancel" closes the sheet')


def finished(pyatspi, program):
    """Production's progress window has closed (the run has ended)."""
    return eventually(lambda: program.poll() is None
                      and not showing_node(find_in_windows(pyatspi, 'dialog', PROGRESS)), 300,
                      0.5)


def intact(pyatspi, package, saved, title='Journey'):
    """The package's files are as saved and the window still holds the project's list."""
    check(fingerprint(package) == saved, 'the package is unchanged, file for file')
    window = frame_named(pyatspi, title) or frame_named(pyatspi, title + '*')
    check(window and find(window, None, 'Title_1') and find(window, None, 'Title_2'),
          'the window still shows the project\'s titles')
    return window


def nothing_left(home, before, folder=None):
    check(not work_folders_left(home), 'no work folder is left (%s)' % work_folders_left(home))
    left = leftovers(home, before)
    check(not left, 'nothing new is left in the temporary area (%s)' % left)
    if folder is not None:
        check(not os.listdir(folder), 'the output folder is empty (%s)' % os.listdir(folder))


def opened_project(pyatspi, prefix, home, maker, seconds=2):
    """A new package of four clips opened in the program: the program, its window, the
    package and the fingerprint of its files."""
    package, _ = make_package(home, prefix, maker, seconds)
    saved = fingerprint(package)
    program, window = open_package(pyatspi, prefix, package)
    if not window:
        stop(program)
    check(window, 'the package opened: the window is "Journey"')
    return program, window, package, saved


def folder_sheet(pyatspi, window, home):
    """The burn sheet set to make a VIDEO_TS folder in a new empty folder; both."""
    output = os.path.join(home, 'discs')
    os.makedirs(output)
    sheet = open_sheet(pyatspi, window)
    choose_output(pyatspi, sheet, VIDEO_TS, output, check)
    return sheet, output


def damaged_video(pyatspi, prefix, home, maker):
    program, window, package, saved = opened_project(pyatspi, prefix, home, maker)
    try:
        media = os.path.join(home, 'damaged')
        os.makedirs(media)
        whole = os.path.join(media, 'whole.mp4')
        make_clip(whole, 'testsrc', 3, '-movflags', '+faststart')
        with open(whole, 'rb') as data:
            bytes_ = data.read()
        # With the index first, the header says 3 s whatever follows it.
        header = bytes_.find(b'mdat') + 4
        check(header > 8, 'the clip\'s index comes before its data')
        cut = os.path.join(media, 'cut-short.mp4')
        with open(cut, 'wb') as data:
            data.write(bytes_[:header + (len(bytes_) - header) // 10])
        garbage = os.path.join(media, 'random-frames.mp4')
        with open(garbage, 'wb') as data:
            data.write(bytes_[:header] + os.urandom(len(bytes_) - header))
        os.remove(whole)
        probe = subprocess.run(['ffprobe', '-v', 'error', '-show_entries', 'format=duration',
                                '-of', 'csv=p=0', garbage], capture_output=True, text=True)
        check(probe.stdout.strip().startswith('3'), 'ffprobe still reads 3 s from the header')

        before = area_listing(home)
        import_media(pyatspi, window, [cut, garbage], check=check)
        text = message(pyatspi, 'Files not added', 120)
        check(text, 'the refusal message shows')
        shot('message')
        check('cut-short.mp4' in text and 'random-frames.mp4' in text,
              'it names both damaged files: ' + text)
        check(answer(pyatspi, 'Files not added', 'OK'), '"OK" closes the message')
        window = intact(pyatspi, package, saved)
        check(not find(window, None, 'cut-short') and not find(window, None, 'random-frames'),
              'no title was made of them')
        nothing_left(home, before)
        return 0
    finally:
        stop(program)


def missing_source(pyatspi, prefix, home, maker):
    package, clips = make_package(home, prefix, maker)
    gone = clips[0]
    with open(gone, 'rb') as data:
        bytes_ = data.read()
    copies = os.path.join(package, 'dvd-file')
    for name in os.listdir(copies):
        with open(os.path.join(copies, name), 'rb') as data:
            if data.read() == bytes_:
                os.remove(os.path.join(copies, name))
    os.remove(gone)
    saved = fingerprint(package)
    check(len(saved) and all(open(os.path.join(package, f), 'rb').read() != bytes_
                             for f in saved), 'the clip and its copy are deleted')

    program, _ = open_package(pyatspi, prefix, package)
    try:
        text = message(pyatspi, 'Some files of \u201cJourney.velmora\u201d are missing.', 60)
        check(text, 'opening tells that files are missing')
        shot('open-message')
        check('\n' + PATTERNS[0] + '\n' in text + '\n',
              'the message names the deleted clip by its name: ' + text)
        check(answer(pyatspi, 'Some files of \u201cJourney.velmora\u201d are missing.', 'OK',
                     real=False), '"OK" closes it')
        window = frame_named(pyatspi, 'Journey') or frame_named(pyatspi, 'Journey*')
        check(window, 'the window shows the project')
        before = area_listing(home)
        sheet, output = folder_sheet(pyatspi, window, home)
        start(pyatspi, sheet, 'Missing Disc')
        title = 'Some clips have nothing to play.'
        text = message(pyatspi, title, 60)
        check(text, 'Start says that a clip has nothing to play')
        shot('message')
        check('\u201c%s_Submenu_Title_1\u201d of Title_1' % PATTERNS[0] in text,
              'it names the clip and its title: ' + text)
        check(answer(pyatspi, title, 'OK'), '"OK" closes it')
        check(showing_node(find_in_windows(pyatspi, 'dialog', SHEET)), 'the sheet stays open')
        sheet_cancelled(pyatspi, sheet)
        intact(pyatspi, package, saved)
        nothing_left(home, before, output)
        return 0
    finally:
        stop(program)


def mount_small_disk(folder, size='2m'):
    os.makedirs(folder)
    mounted = subprocess.run(['mount', '-t', 'tmpfs', '-o', 'size=' + size, 'tmpfs', folder],
                             capture_output=True, text=True)
    return mounted.returncode == 0


def fills_while_encoding(pyatspi, program, window, home, disk):
    """A disk with room enough at the start fills up (another program writes to it) while
    the titles are encoded: saving the result fails, and only the other program's file is
    left on it."""
    sheet = open_sheet(pyatspi, window)
    choose_output(pyatspi, sheet, VIDEO_TS, disk, check)
    start(pyatspi, sheet, 'Filled Disc')
    check(eventually(lambda: (progress_percent(pyatspi) or 0) > 0, 120, 0.1),
          'the encode is under way')
    filler = os.path.join(disk, 'other-program.bin')
    subprocess.run(['dd', 'if=/dev/zero', 'of=' + filler, 'bs=64k'], capture_output=True,
                   timeout=120)
    check(os.statvfs(disk).f_bavail == 0, 'the disk is full')
    text = message(pyatspi, 'DVD Folder Not Made')
    check(text, 'production says the folder was not made')
    shot('filled-message')
    check('Saving the result failed' in text, 'saving the result failed: ' + text)
    check(answer(pyatspi, 'DVD Folder Not Made', 'OK'), '"OK" closes it')
    check(finished(pyatspi, program), 'the run has ended')
    check(os.listdir(disk) == ['other-program.bin'],
          'only the other program\'s file is on the disk (%s)' % os.listdir(disk))


def full_disk(pyatspi, prefix, home, maker):
    small = os.path.join(home, 'small-disk')
    filling = os.path.join(home, 'filling-disk')
    if not mount_small_disk(small):
        print('SKIPPED: a tmpfs cannot be mounted here (needs root)', flush=True)
        return 0
    try:
        # Clips of 4 s: the encode outlasts the filling of the disk.
        program, window, package, saved = opened_project(pyatspi, prefix, home, maker, 4)
        try:
            before = area_listing(home)
            for kind, name in ((VIDEO_TS, 'folder'), (ISO, 'image')):
                sheet = open_sheet(pyatspi, window)
                choose_output(pyatspi, sheet, kind, small, check)
                start(pyatspi, sheet, 'Full Disc')
                question = 'Free disk space is not enough.'
                check(message(pyatspi, question, 60), 'the sheet asks about the free space')
                shot(name + '-question')
                check(answer(pyatspi, question, 'Stop Burn'), '"Stop Burn" is clicked')
                check(showing_node(find_in_windows(pyatspi, 'dialog', SHEET)),
                      'the sheet stays open')
                click(pyatspi, find(sheet, 'push button', 'Start'))
                check(message(pyatspi, question, 60), 'Start asks again')
                check(answer(pyatspi, question, 'Continue Burn'), '"Continue Burn" is clicked')
                text = message(pyatspi, 'Not Enough Space')
                check(text, 'production refuses for want of space')
                shot(name + '-message')
                check(small in text, 'the message names the small disk: ' + text)
                check(answer(pyatspi, 'Not Enough Space', 'OK'), '"OK" closes it')
                check(finished(pyatspi, program), 'the run has ended')
                intact(pyatspi, package, saved)
                nothing_left(home, before, small)
            check(mount_small_disk(filling, '32m'), 'a second tmpfs is mounted')
            fills_while_encoding(pyatspi, program, window, home, filling)
            intact(pyatspi, package, saved)
            nothing_left(home, before)
            return 0
        finally:
            stop(program)
    finally:
        for disk in (small, filling):
            if os.path.ismount(disk):
                subprocess.run(['umount', disk], timeout=60)


def progress_percent(pyatspi):
    box = showing_node(find_in_windows(pyatspi, 'dialog', PROGRESS))
    if not box:
        return None
    for text in labels(box):
        if text.endswith(' %') and text[:-2].isdigit():
            return int(text[:-2])
    return None


def cancel_encoding(pyatspi, prefix, home, maker):
    # Long enough that the encode is still running when the click arrives (after the
    # screenshot): the titles and pages encode side by side.
    program, window, package, saved = opened_project(pyatspi, prefix, home, maker, 20)
    try:
        before = area_listing(home)
        sheet, output = folder_sheet(pyatspi, window, home)
        start(pyatspi, sheet, 'Cancelled Disc')
        # Encoding is the first 90 of the bar's 100.
        encoding = eventually(lambda: (progress_percent(pyatspi) or 0) > 0, 120, 0.1)
        percent = progress_percent(pyatspi)
        check(encoding and percent is not None and percent < 90,
              'the progress window shows the encode under way (%s %%)' % percent)
        check(work_folders_left(home), 'production works in its work folder meanwhile')
        box = showing_node(find_in_windows(pyatspi, 'dialog', PROGRESS))
        shot('progress')
        click(pyatspi, find(box, 'push button', 'Cancel'))
        check(finished(pyatspi, program), 'Cancel ends the run')
        time.sleep(1)
        check(not alert_texts(pyatspi), 'no message after a cancel (%s)' % alert_texts(pyatspi))
        shot('message')
        intact(pyatspi, package, saved)
        check(not showing_node(find_in_windows(pyatspi, None, 'Rate Velmora')),
              'no rating prompt: nothing was made')
        nothing_left(home, before, output)
        return 0
    finally:
        stop(program)


def long_name(pyatspi, prefix, home, maker):
    program, window, package, saved = opened_project(pyatspi, prefix, home, maker)
    try:
        before = area_listing(home)
        sheet, output = folder_sheet(pyatspi, window, home)
        title = 'DVD Name is too long, the max length is 31 chars .'
        for label, name in (('ascii', 'Summer Holiday at the Sea 2026 - Part 1!'),
                            ('two-byte', '\u00e9' * 20)):
            check(len(name.encode('utf-8')) == 40, 'a name of 40 bytes (%s)' % label)
            field = start(pyatspi, sheet, name)
            text = message(pyatspi, title, 60)
            check(text, 'the name alert shows for %d bytes (%s)' % (len(name.encode()), label))
            shot(label + '-message')
            check("'%s' is too long" % name in text, 'it quotes the name: ' + text)
            check(answer(pyatspi, title, 'OK'), '"OK" closes it')
            check(showing_node(find_in_windows(pyatspi, 'dialog', SHEET)),
                  'the sheet stays open')
            check(text_of(field) == name, 'the name stays as typed')
        sheet_cancelled(pyatspi, sheet)
        intact(pyatspi, package, saved)
        nothing_left(home, before, output)
        return 0
    finally:
        stop(program)


CASES = {
    'DamagedVideo': damaged_video,
    'MissingSource': missing_source,
    'FullDisk': full_disk,
    'Cancel': cancel_encoding,
    'LongName': long_name,
}


def inside(prefix, build, home, maker):
    global BUILD, CASE
    BUILD, CASE = build, os.environ[CASE_VARIABLE]
    launcher = subprocess.Popen(['/usr/libexec/at-spi-bus-launcher', '--launch-immediately'])
    try:
        import pyatspi
        return CASES[CASE](pyatspi, prefix, home, maker)
    finally:
        stop(launcher)


if __name__ == '__main__':
    if len(sys.argv) > 1 and sys.argv[1] == '--inside':
        sys.exit(inside(*sys.argv[2:6]))
    # The shared start takes paths only after the build folder; the case goes with the
    # environment.
    os.environ[CASE_VARIABLE] = sys.argv[1]
    sys.exit(outside(*sys.argv[2:5], script=__file__))
