#!/usr/bin/python3
"""The video edit sheet as a person uses it.

Starts the installed-layout program under an Xvfb of its own (main_window_journey's
set-up), imports an 8 s clip through the "Open Media" panel (content_list_journey's steps)
and, through the accessibility bus and real pointer events (xdotool): opens the sheet from
the row's "Video edit" button; pauses, clicks the timeline at a quarter of its length and
presses "Add", and sees a kept range of a second there (from about 2.5 s, shown to the
millisecond) in the "Trim start" and "Trim end" fields; drags the range's right handle along
the timeline and sees its end move later; presses Return in "Trim start" and sees the sheet
stay open with the time kept to the millisecond, then types 0:02.25 and Return and sees the
start there;
drags the crop overlay's bottom-right corner inwards and sees "Crop width" and
"Crop height" fall; saves a screenshot of each tab into the build folder; closes the
sheet with "Done" and sees the window marked edited; opens the sheet again and finds the
range and the crop kept. Saves the project with the program's Save (Ctrl+S and the "Save"
panel, the name typed) and reads the saved package's project.data with plistutil: the clip's
kept range and its crop are the ones the sheet showed.

    video_edit_journey.py INSTALL_PREFIX BUILD_DIR
"""
import os
import plistlib
import re
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from main_window_journey import application, eventually, find, frame_named, outside, stop  # noqa: E402
from main_window_journey import check_with_screenshot, find_starting  # noqa: E402
from content_list_journey import centre, drag, import_media, xdotool  # noqa: E402

check = None  # set once the build folder is known
SECONDS = 8
TABS = ('Trim', 'Crop', 'Watermark', 'Subtitle', 'Audio')


def extents(pyatspi, node):
    return node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)


def click(pyatspi, node):
    xdotool('mousemove', *centre(pyatspi, node))
    time.sleep(0.1)
    xdotool('click', 1)


def text_of(node):
    """A field's text; empty for none."""
    try:
        return node.queryText().getText(0, -1) if node else ''
    except NotImplementedError:
        return ''


def seconds(text):
    """A time text of the sheet (H:MM:SS, MM:SS or S, with or without a fraction) in seconds."""
    try:
        total = 0.0
        for part in text.strip().split(':'):
            total = total * 60 + float(part)
        return total
    except ValueError:
        return None


def number(text):
    try:
        return int(float(text))
    except ValueError:
        return None


def field_seconds(sheet, name):
    return seconds(text_of(find(sheet, 'text', name)))


def shown_sheet(pyatspi):
    """The sheet while it shows; a closed one stays in the tree, hidden."""
    sheet = find(application(pyatspi), 'dialog', 'Video edit')
    try:
        return sheet if sheet and sheet.getState().contains(pyatspi.STATE_SHOWING) else None
    except Exception:
        return None


def open_sheet(pyatspi, window):
    button = eventually(lambda: find_starting(window, None, 'Video edit'), 30)
    check(button, 'the row\'s "Video edit" button')
    click(pyatspi, button)
    sheet = eventually(lambda: shown_sheet(pyatspi), 30)
    check(sheet, 'the row\'s "Video edit" button opens the sheet')
    return sheet


def current_tab(sheet):
    """The tab bar is known by the tab it shows."""
    bar = find(sheet, 'page tab list')
    return bar.name if bar else None


def show_tab(pyatspi, sheet, name):
    tab = eventually(lambda: find(sheet, 'page tab', name), 20)
    check(tab, 'the "%s" tab' % name)
    click(pyatspi, tab)
    check(eventually(lambda: current_tab(sheet) == name, 20), 'the "%s" tab is chosen' % name)


def timeline_x(box, at):
    """The screen x of a time on the timeline, whose content lies 10 px inside either end."""
    return box.x + 10 + int(round(at / SECONDS * (box.width - 20)))


def frame_starting(pyatspi, prefix):
    """The program's main window whose title starts so; None while there is none."""
    app = application(pyatspi)
    for i in range(app.childCount if app else 0):
        window = app.getChildAtIndex(i)
        if window is not None and window.getRoleName() == 'frame' and \
                (window.name or '').startswith(prefix):
            return window
    return None


def saved_clip_edits(package):
    """The kept ranges (start, stop in seconds) and the crop rectangles (x, y, w, h) of the
    clips in the saved package, read from plistutil's XML of its project.data."""
    xml = subprocess.run(['plistutil', '-i', os.path.join(package, 'project.data'), '-f', 'xml'],
                         capture_output=True, timeout=60, check=True).stdout
    objects = plistlib.loads(xml)['$objects']

    def value(v):
        # plistutil's XML writes a reference as a dictionary of its one CF$UID.
        if isinstance(v, dict) and list(v) == ['CF$UID']:
            return objects[v['CF$UID']]
        return objects[v.data] if isinstance(v, plistlib.UID) else v

    def class_name(obj):
        return value(obj['$class']).get('$classname') if isinstance(obj, dict) and \
            '$class' in obj else None

    ranges, crops = [], []
    for obj in objects:
        if class_name(obj) == 'MovieTrimItem':
            start, duration = float(value(obj['start'])), float(value(obj['duration']))
            ranges.append((start, start + duration))
        if isinstance(obj, dict) and 'NS.keys' in obj:
            keys = [value(k) for k in obj['NS.keys']]
            if 'cropRectString' in keys:
                text = value(obj['NS.objects'][keys.index('cropRectString')])
                crops.append(tuple(float(v) for v in re.findall(r'-?[\d.]+', text)))
    return ranges, crops


def save_as(pyatspi, window, package):
    """The program's Save through its key (Ctrl+S) and the "Save" panel, the path typed."""
    # A click on the empty end of the menu bar makes the window the active one for its key.
    bar = eventually(lambda: find(window, 'menu bar'), 20)
    check(bar, 'the window\'s menu bar')
    area = extents(pyatspi, bar)
    xdotool('mousemove', area.x + area.width - 5, area.y + area.height // 2)
    time.sleep(0.1)
    xdotool('click', 1)
    time.sleep(0.3)
    xdotool('key', 'ctrl+s')
    panel = eventually(lambda: find(application(pyatspi), 'dialog', 'Save'), 30)
    check(panel, 'Ctrl+S opens the "Save" panel')
    field = eventually(lambda: find(panel, 'text'), 20)
    check(field, 'the panel has a file name field')
    click(pyatspi, field)
    xdotool('key', 'ctrl+a')
    xdotool('type', '--delay', 5, package)
    check(eventually(lambda: text_of(field) == package, 20), 'the package name is typed')
    button = eventually(lambda: find(panel, 'push button', 'Save'), 20)
    check(button, 'the panel\'s button reads "Save"')
    button.queryAction().doAction(0)


def inside(prefix, build, home):
    global check
    check = check_with_screenshot(os.path.join(build, 'video-edit-journey-failed.png'))
    launcher = subprocess.Popen(['/usr/libexec/at-spi-bus-launcher', '--launch-immediately'])
    program = None
    try:
        import pyatspi
        media = os.path.join(home, 'media')
        os.makedirs(media)
        clip = os.path.join(media, 'journey.mp4')
        subprocess.run(['ffmpeg', '-v', 'error', '-y', '-f', 'lavfi', '-i',
                        'testsrc=size=640x360:rate=25:duration=%d' % SECONDS, '-f', 'lavfi',
                        '-i', 'sine=sample_rate=48000:duration=%d' % SECONDS, '-c:v', 'mpeg4',
                        '-c:a', 'aac', clip], check=True, timeout=120)
        program = subprocess.Popen([os.path.join(prefix, 'bin', 'velmora')], env=os.environ)
        window = eventually(lambda: frame_named(pyatspi, 'Untitled'))
        check(window, 'the main window is shown')
        import_media(pyatspi, window, [clip], check=check)
        check(eventually(lambda: find(window, None, 'journey'), 60), 'the clip "journey" is listed')

        sheet = open_sheet(pyatspi, window)
        check(current_tab(sheet) == 'Trim', 'the sheet opens on the "Trim" tab')
        play = eventually(lambda: find(sheet, 'push button', 'Play or pause'), 20)
        check(play, 'the "Play or pause" button')
        # The sheet opens playing; a press pauses it, so that the playhead stays put.
        click(pyatspi, play)
        timeline = find(sheet, None, 'Trim timeline')
        check(timeline, 'the "Trim timeline"')
        box = extents(pyatspi, timeline)
        xdotool('mousemove', timeline_x(box, SECONDS / 4 + 0.5), box.y + box.height // 2)
        time.sleep(0.1)
        xdotool('click', 1)
        add = find(sheet, 'push button', 'Add')
        check(add, 'the "Add" button')
        click(pyatspi, add)
        def added():
            start, end = field_seconds(sheet, 'Trim start'), field_seconds(sheet, 'Trim end')
            return start is not None and end is not None and abs(start - 2.5) < 0.1 \
                and abs(end - start - 1) < 0.0005
        check(eventually(added, 20),
              '"Add" keeps a second from the playhead, about 2.5 s (%s to %s)'
              % (text_of(find(sheet, 'text', 'Trim start')),
                 text_of(find(sheet, 'text', 'Trim end'))))

        # The range's right handle hangs below the bar at its end, lower than the strip's
        # band; dragged 2 s later.
        start = field_seconds(sheet, 'Trim start')
        end = field_seconds(sheet, 'Trim end')
        handle = (timeline_x(box, end) + 3, box.y + box.height // 2 + 15)
        drag(handle, (timeline_x(box, end + 2) + 3, handle[1]))
        check(eventually(lambda: abs(field_seconds(sheet, 'Trim end') - (end + 2)) < 0.1, 20),
              'dragging the right handle moves the end 2 s later (%s)'
              % text_of(find(sheet, 'text', 'Trim end')))
        check(field_seconds(sheet, 'Trim start') == start, 'the start stays')
        end = field_seconds(sheet, 'Trim end')

        # Return in a trim field commits it and presses no button: the sheet stays, the time
        # kept to the millisecond; a typed time with a fraction is read as typed.
        start_text = text_of(find(sheet, 'text', 'Trim start'))
        click(pyatspi, find(sheet, 'text', 'Trim start'))
        time.sleep(0.2)
        xdotool('key', 'Return')
        time.sleep(0.5)
        check(shown_sheet(pyatspi), 'Return in "Trim start" keeps the sheet open')
        check(text_of(find(sheet, 'text', 'Trim start')) == start_text,
              'Return keeps the start to the millisecond (%s, was %s)'
              % (text_of(find(sheet, 'text', 'Trim start')), start_text))
        xdotool('key', 'ctrl+a')
        xdotool('type', '--delay', 5, '0:02.25')
        xdotool('key', 'Return')
        check(eventually(lambda: text_of(find(sheet, 'text', 'Trim start')) == '00:00:02.250',
                         20), 'the typed start 0:02.25 reads 2.25 s (%s)'
              % text_of(find(sheet, 'text', 'Trim start')))
        check(shown_sheet(pyatspi), 'and the sheet is still open')
        check(field_seconds(sheet, 'Trim end') == end, 'the end stays')
        start = 2.25
        shot = os.path.join(build, 'video-edit-journey-trim.png')
        subprocess.run(['import', '-window', 'root', shot], timeout=60)

        show_tab(pyatspi, sheet, 'Crop')
        overlay = eventually(lambda: find(sheet, None, 'Crop and watermark rectangle'), 20)
        check(overlay and overlay.getState().contains(pyatspi.STATE_SHOWING),
              'the crop overlay shows')
        width = eventually(lambda: number(text_of(find(sheet, 'text', 'Crop width'))), 20)
        height = number(text_of(find(sheet, 'text', 'Crop height')))
        check(width == 640 and height == 360, 'the crop starts as the whole picture (%s x %s)'
              % (width, height))
        area = extents(pyatspi, overlay)
        corner = (area.x + area.width - 4, area.y + area.height - 4)
        drag(corner, (corner[0] - area.width // 4, corner[1] - area.height // 4))

        def cropped():
            w = number(text_of(find(sheet, 'text', 'Crop width')))
            h = number(text_of(find(sheet, 'text', 'Crop height')))
            return (w, h) if w and h and 440 <= w <= 520 and 240 <= h <= 300 else None
        crop = eventually(cropped, 20)
        check(crop, 'dragging the corner a quarter inwards crops to about 480 x 270 (%s x %s)'
              % (text_of(find(sheet, 'text', 'Crop width')),
                 text_of(find(sheet, 'text', 'Crop height'))))

        for name in TABS:
            show_tab(pyatspi, sheet, name)
            time.sleep(0.5)  # the tab's controls paint
            shot = os.path.join(build, 'video-edit-journey-%s.png' % name.lower())
            subprocess.run(['import', '-window', 'root', shot], timeout=60)
            check(os.path.exists(shot), 'screenshot of the "%s" tab saved to %s' % (name, shot))

        done = find(sheet, 'push button', 'Done')
        check(done, 'the "Done" button')
        click(pyatspi, done)
        check(eventually(lambda: not shown_sheet(pyatspi), 20),
              '"Done" closes the sheet')
        check(eventually(lambda: frame_named(pyatspi, 'Untitled*'), 20),
              'the window is marked edited')

        window = frame_named(pyatspi, 'Untitled*')
        sheet = open_sheet(pyatspi, window)
        # It opens with no range chosen; a click within the range chooses it.
        box = extents(pyatspi, find(sheet, None, 'Trim timeline'))
        xdotool('mousemove', timeline_x(box, 4), box.y + box.height // 2)
        time.sleep(0.1)
        xdotool('click', 1)
        check(eventually(lambda: field_seconds(sheet, 'Trim start') == start
                         and field_seconds(sheet, 'Trim end') == end, 20),
              'opened again, the sheet keeps the range (%s to %s)'
              % (text_of(find(sheet, 'text', 'Trim start')),
                 text_of(find(sheet, 'text', 'Trim end'))))
        show_tab(pyatspi, sheet, 'Crop')
        check(eventually(lambda: number(text_of(find(sheet, 'text', 'Crop width'))) == crop[0],
                         20), 'and the crop width %d' % crop[0])
        click(pyatspi, find(sheet, 'push button', 'Done'))
        check(eventually(lambda: not shown_sheet(pyatspi), 20),
              '"Done" closes it again')

        # Saved through the window; the package read from outside.
        package = os.path.join(home, 'journey.velmora')
        save_as(pyatspi, frame_named(pyatspi, 'Untitled*'), package)
        check(eventually(lambda: frame_starting(pyatspi, 'journey')
                         and not frame_starting(pyatspi, 'journey').name.endswith('*'), 60),
              'the window is titled by the saved package, not edited')
        check(os.path.isfile(os.path.join(package, 'project.data')),
              'the package holds project.data')
        ranges, crops = saved_clip_edits(package)
        print('saved ranges:', ranges, 'crops:', crops, flush=True)
        check(len(ranges) == 1, 'the saved clip keeps one range (%s)' % ranges)
        saved_start, saved_stop = ranges[0]
        check(abs(saved_start - start) < 0.0005 and abs(saved_stop - end) < 0.0005,
              'the saved range is the one the sheet showed, %s to %s s (%s)'
              % (start, end, ranges[0]))
        check(len(crops) == 1 and len(crops[0]) == 4, 'the saved clip has one crop (%s)' % crops)
        x, y, w, h = crops[0]
        check(abs(w - crop[0]) <= 1 and abs(h - crop[1]) <= 1,
              'the saved crop is %s x %s as the sheet showed (%s)' % (crop[0], crop[1], crops[0]))
        # Stored y-up: the bottom-right corner was dragged, so the top-left one stayed.
        check(abs(x) < 1 and abs(y + h - 360) < 1,
              'the saved crop keeps the picture\'s top-left corner (%s)' % (crops[0],))
        return 0
    finally:
        stop(program)
        stop(launcher)


if __name__ == '__main__':
    if len(sys.argv) > 1 and sys.argv[1] == '--inside':
        sys.exit(inside(*sys.argv[2:5]))
    sys.exit(outside(*sys.argv[1:3], script=__file__))
