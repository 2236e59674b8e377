#!/usr/bin/python3
"""A PAL 4:3 disc without menus, of a clip with many chapter marks.

Starts the installed-layout program under an Xvfb of its own with a private session bus and
the accessibility bus (main_window_journey's set-up) and, through AT-SPI and real pointer
and key events (xdotool), as a person would: imports an ffmpeg-made clip with chapter marks
through "Add Video" and the "Open Media" panel and answers "YES" to the chapter question;
in the menu tab sets the aspect ratio to "4:3" and checks "No Menu" (the cover says why the
page is hidden and "Add Text" is disabled); makes a VIDEO_TS
folder through "Burn" and the burn sheet with the TV standard "PAL".
Judges from outside: lsdvd -c reads one title holding every chapter, lsdvd -v and ffprobe
a PAL 720 x 576 picture of 4:3, and dvd-nav-walk finds no menu (the disc starts with the
title). Then quits: "Save" in the save-changes question asks for a name in the "Save"
panel; plistutil reads the package's no-menu flag and 4:3, and the program started again
on it shows "4:3", "No Menu" checked and the canvas covered. Saves screenshots of the main
steps into the build folder.

    pal_nomenu_journey.py INSTALL_PREFIX BUILD_DIR DVD_NAV_WALK
Inside the session bus it runs itself again with --inside. The program runs in a US
locale, whose standard is NTSC, so that the sheet's "PAL" is a choice made.
"""
import json
import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from main_window_journey import (check_with_screenshot, eventually, find,  # noqa: E402
                                 frame_named, outside, stop, text_of)
from disc_journey import click, make_clip, make_through_sheet, showing_node  # noqa: E402
from content_list_journey import import_media  # noqa: E402
import reopen_journey  # noqa: E402
from reopen_journey import (answer_chapter_question, archived_object,  # noqa: E402
                            choose_in_popup, name_in_save_panel, package_reads, quit_asking,
                            shot)

PROJECT = 'PAL Project'
SECONDS = 4
# Chapter marks of uneven lengths. A DVD chapter starts at a picture group (0.6 s in PAL):
# the disc starts each at the group nearest its mark, and marks nearer each other than a
# group could not all be kept.
MARKS = [0, 0.5, 1.3, 1.9, 2.5, 3.2]
CHAPTERS = len(MARKS)
GROUP = 15 / 25
check = None


def make_chaptered_clip(folder):
    """A clip of SECONDS with a chapter mark at each of MARKS; its path."""
    os.makedirs(folder)
    path = os.path.join(folder, 'journey.mkv')
    make_clip(path, 'testsrc', SECONDS, MARKS)
    probe = subprocess.run(['ffprobe', '-v', 'error', '-show_chapters', '-of', 'json', path],
                           capture_output=True, text=True, timeout=60)
    check(len(json.loads(probe.stdout)['chapters']) == CHAPTERS,
          'ffprobe reads %d chapter marks in the clip' % CHAPTERS)
    return path


def set_menu_tab(pyatspi, window, build):
    """The menu tab: the aspect ratio "4:3", then "No Menu" checked."""
    tab = eventually(lambda: find(window, 'page tab', 'menu'), 20)
    check(tab, 'the "menu" tab')
    click(pyatspi, tab)
    choose_in_popup(pyatspi, window, 'Aspect Ratio', '16:9', '4:3')
    box = eventually(lambda: showing_node(find(window, 'check box', 'No Menu')), 20)
    check(box and not box.getState().contains(pyatspi.STATE_CHECKED),
          'the "No Menu" check box, not checked')
    click(pyatspi, box)
    check(eventually(lambda: box.getState().contains(pyatspi.STATE_CHECKED), 20),
          '"No Menu" is checked')
    cover = eventually(lambda: showing_node(find(window, None, 'No menu')), 20)
    check(cover, 'the menu canvas is covered by the no-menu view')
    said = find(cover, 'label')
    check(said and 'no menu' in said.name.lower(),
          'the cover says why the page is hidden (%s)' % (said.name if said else None))
    add_text = find(window, 'push button', 'Add Text')
    check(add_text and not add_text.getState().contains(pyatspi.STATE_ENABLED),
          '"Add Text" is disabled under No Menu')
    check(eventually(lambda: frame_named(pyatspi, 'Untitled*'), 20),
          'the window is marked edited')
    shot(build, 'pal-nomenu-journey-menu-tab.png')


def run_tool(arguments):
    return subprocess.run(arguments, capture_output=True, text=True, timeout=120)


def seconds(length):
    hours, minutes, rest = length.split(':')
    return int(hours) * 3600 + int(minutes) * 60 + float(rest)


def judge(output, walker):
    listing = run_tool(['lsdvd', '-c', '-v', output])
    titles = re.findall(r'^Title: (\d+), Length: (\S+) Chapters: (\d+)', listing.stdout,
                        re.MULTILINE)
    check(len(titles) == 1 and int(titles[0][2]) == CHAPTERS,
          'lsdvd -c reads one title of %d chapters (%s %s)'
          % (CHAPTERS, titles, listing.stderr.strip()[-200:]))
    check(abs(seconds(titles[0][1]) - SECONDS) < 0.2,
          'the title lasts the clip\'s %d s (%s)' % (SECONDS, titles[0][1]))
    chapters = re.findall(r'^\s*Chapter: (\d+), Length: ([\d:.]+)', listing.stdout,
                          re.MULTILINE)
    check([int(n) for n, _ in chapters] == list(range(1, CHAPTERS + 1)),
          'lsdvd -c lists chapters 1 to %d (%s)' % (CHAPTERS, chapters))
    starts = [sum(seconds(length) for _, length in chapters[:i]) for i in range(len(chapters))]
    check(len(starts) == CHAPTERS
          and all(abs(start - mark) <= GROUP / 2 + 0.05 for start, mark in zip(starts, MARKS)),
          'every chapter starts at the picture group nearest its mark (%s)'
          % ', '.join('%.2f' % start for start in starts))
    video = re.search(r'Format: (\w+), Aspect ratio: ([\d/]+), Width: (\d+), Height: (\d+)',
                      listing.stdout)
    check(video and video.groups() == ('PAL', '4/3', '720', '576'),
          'lsdvd -v reads PAL, 4/3, 720 x 576 (%s)' % (video and video.groups(),))
    vob = os.path.join(output, 'VIDEO_TS', 'VTS_01_1.VOB')
    probe = run_tool(['ffprobe', '-v', 'error', '-select_streams', 'v:0', '-show_entries',
                      'stream=width,height,display_aspect_ratio,r_frame_rate', '-of', 'json',
                      vob])
    streams = json.loads(probe.stdout or '{}').get('streams') or [{}]
    stream = streams[0]
    check((stream.get('width'), stream.get('height'), stream.get('display_aspect_ratio'),
           stream.get('r_frame_rate')) == (720, 576, '4:3', '25/1'),
          'ffprobe reads the title as 720 x 576 at 25 frames a second, shown 4:3 (%s)' % stream)
    walk = run_tool([walker, output])
    check(walk.returncode == 1 and 'no menu reached' in walk.stderr,
          'dvd-nav-walk reaches no menu: the disc starts with its title (%s)'
          % walk.stderr.strip()[-200:])


def inside(prefix, build, home, walker):
    global check
    check = check_with_screenshot(os.path.join(build, 'pal-nomenu-journey-failed.png'))
    reopen_journey.check = check
    clip = make_chaptered_clip(os.path.join(home, 'clips'))
    launcher = subprocess.Popen(['/usr/libexec/at-spi-bus-launcher', '--launch-immediately'])
    program = None
    try:
        import pyatspi
        program = subprocess.Popen([os.path.join(prefix, 'bin', 'velmora')],
                                   env=dict(os.environ, LC_ALL='en_US.UTF-8'))
        window = eventually(lambda: frame_named(pyatspi, 'Untitled'))
        check(window, 'the main window "Untitled" is shown')
        import_media(pyatspi, window, [clip], check=check)
        answer_chapter_question(pyatspi)
        check(eventually(lambda: find(window, None, '%d video chapters' % CHAPTERS), 60),
              'the clip stands in the list with %d video chapters' % CHAPTERS)
        shot(build, 'pal-nomenu-journey-imported.png')
        set_menu_tab(pyatspi, window, build)
        window = frame_named(pyatspi, 'Untitled*')
        output = make_through_sheet(pyatspi, window, 'VideoTs', os.path.join(home, 'disc'),
                                    'PAL Disc', build, 'pal-nomenu-journey', 'PAL', check)
        judge(output, walker)

        # Quit on the edited project: "Save" asks for its name first, then ends the program.
        quit_asking(pyatspi, 'Save')
        name_in_save_panel(pyatspi, PROJECT, build, 'pal-nomenu-journey-save-panel.png')
        check(eventually(lambda: program.poll() is not None, 60),
              'the project saved, the program ends')
        package = os.path.join(home, PROJECT + '.velmora')
        saved = package_reads(package)
        disc = archived_object(saved, 'useNoMenu')
        check(disc.get('useNoMenu') is True and disc.get('aspectType') == 0,
              'plistutil reads the package: no menu, 4:3 (%s, %s)'
              % (disc.get('useNoMenu'), disc.get('aspectType')))

        program = subprocess.Popen([os.path.join(prefix, 'bin', 'velmora'), package],
                                   env=dict(os.environ, LC_ALL='en_US.UTF-8'))
        window = eventually(lambda: frame_named(pyatspi, PROJECT))
        check(window, 'started on the package, the window is "%s"' % PROJECT)
        tab = eventually(lambda: find(window, 'page tab', 'menu'), 20)
        check(tab, 'the "menu" tab')
        click(pyatspi, tab)
        check(eventually(lambda: text_of(showing_node(find(window, 'combo box', 'Aspect Ratio')))
                         == '4:3', 20), 'the aspect ratio reads "4:3" again')
        box = eventually(lambda: showing_node(find(window, 'check box', 'No Menu')), 20)
        check(box and box.getState().contains(pyatspi.STATE_CHECKED), '"No Menu" is checked again')
        check(eventually(lambda: showing_node(find(window, None, 'No menu')), 20),
              'the menu canvas is covered by the no-menu view again')
        shot(build, 'pal-nomenu-journey-reopened.png')
        return 0
    finally:
        stop(program)
        stop(launcher)


if __name__ == '__main__':
    if len(sys.argv) > 1 and sys.argv[1] == '--inside':
        sys.exit(inside(*sys.argv[2:6]))
    sys.exit(outside(*sys.argv[1:4], script=__file__))
