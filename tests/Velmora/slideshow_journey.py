#!/usr/bin/python3
"""The slideshow editor as a person uses it.

Starts the installed-layout program under an Xvfb of its own (main_window_journey's
set-up) and, through the accessibility bus and real pointer and key events (xdotool):
imports four photos of different sizes through "Add Picture" and the "Open Media" panel;
opens the slideshow's editor from the row's "Video edit" button; adds a fifth photo through
its "Add" and the "Select" panel; opens the sort sheet and
drags the first photo behind the third with a real mouse drag (a screenshot shows the
green insertion line), then moves it on past the fourth with Ctrl+Right alone; opens the music window, adds two sound files through the "Add Audio"
panel, drags the second card in front of the first and widens the window by its size grip
(the strip fills the wider window); closes each with "Done"; saves the
project through File > Save and the "Save" panel. plistutil then reads the saved package:
its slideshow holds the photos in the new order, the first cropped, and the music in the
new order. Screenshots
of the editor and each of its sheets and windows go into the build folder.

    slideshow_journey.py INSTALL_PREFIX BUILD_DIR
"""
import os
import plistlib
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from main_window_journey import application, eventually, find, frame_named, outside, stop  # noqa: E402
from main_window_journey import check_with_screenshot, find_starting  # noqa: E402
from content_list_journey import centre, drag, xdotool  # noqa: E402
from video_edit_journey import click, extents  # noqa: E402

check = None  # set once the build folder is known
# Name, colour and size: every size differs, so a photo is known by it in the saved package.
PHOTOS = (('wide', 'red', (640, 480)), ('tall', 'green', (480, 640)),
          ('cinema', 'blue', (800, 450)), ('square', 'yellow', (500, 500)))
# Added in the editor through its own "Select" panel.
EXTRA = ('extra', 'magenta', (720, 400))
TUNES = (('tune-a', 440), ('tune-b', 660))


def screenshot(build, name):
    path = os.path.join(build, name)
    subprocess.run(['import', '-window', 'root', path], timeout=60)
    check(os.path.exists(path), 'screenshot saved to ' + path)


def shown(pyatspi, role, name):
    """The control of that role and name in any window while it shows; a closed window
    stays in the tree, hidden."""
    def showing(node, depth=0):
        if node is None or depth > 40:
            return None
        try:
            if node.getRoleName() == role and node.name == name:
                return node if node.getState().contains(pyatspi.STATE_SHOWING) else None
            for i in range(node.childCount):
                found = showing(node.getChildAtIndex(i), depth + 1)
                if found:
                    return found
        except Exception:
            return None
        return None
    return showing(application(pyatspi))


def all_named(pyatspi, node, name, depth=0):
    """Every showing node below node of that name, whatever its role."""
    found = []
    if node is None or depth > 40:
        return found
    try:
        if node.name == name and node.getState().contains(pyatspi.STATE_SHOWING):
            found.append(node)
        for i in range(node.childCount):
            found += all_named(pyatspi, node.getChildAtIndex(i), name, depth + 1)
    except Exception:
        pass
    return found


def open_editor(pyatspi, window, check):
    """Opens the slideshow editor by its row's edit button; the editor and its photo strip.
    The editor's opening call lasts until Done."""
    button = eventually(lambda: find_starting(window, None, 'Video edit'), 60)
    check(button, 'the slideshow\'s row has its "Video edit" button')
    click(pyatspi, button)
    editor = eventually(lambda: shown(pyatspi, 'dialog', 'Slideshow'), 30)
    check(editor, 'the button opens the slideshow editor')
    return editor, find(editor, None, 'Photos')


def press_in(pyatspi, window, name):
    button = eventually(lambda: find(window, 'push button', name), 20)
    check(button, 'the "%s" button' % name)
    button.queryAction().doAction(0)


def type_paths(pyatspi, panel, paths):
    """Types the quoted paths into the panel's file name field, as a person picks files."""
    field = eventually(lambda: find(panel, 'text'), 20)
    check(field, 'the panel has a file name field')
    xdotool('mousemove', *centre(pyatspi, field))
    xdotool('click', 1)
    xdotool('key', 'ctrl+a')
    typed = ' '.join('"%s"' % path for path in paths) if len(paths) > 1 else paths[0]
    xdotool('type', '--delay', 5, typed)
    check(eventually(lambda: field.queryText().getText(0, -1) == typed, 20),
          'the paths are typed into the panel')


def make_media(folder):
    photos = []
    for name, colour, (w, h) in PHOTOS + (EXTRA,):
        path = os.path.join(folder, name + '.png')
        subprocess.run(['ffmpeg', '-v', 'error', '-y', '-f', 'lavfi', '-i',
                        'color=c=%s:s=%dx%d' % (colour, w, h), '-frames:v', '1', path],
                       check=True, timeout=120)
        photos.append(path)
    tunes = []
    for name, frequency in TUNES:
        path = os.path.join(folder, name + '.wav')
        subprocess.run(['ffmpeg', '-v', 'error', '-y', '-f', 'lavfi', '-i',
                        'sine=frequency=%d:sample_rate=48000:duration=3' % frequency, '-ac', '2',
                        path], check=True, timeout=120)
        tunes.append(path)
    return photos, tunes


def saved_slideshow(package):
    """The photo sizes and music names of the saved package's slideshow, in their order, as
    plistutil reads its archive."""
    xml = subprocess.run(['plistutil', '-i', os.path.join(package, 'project.data'), '-f', 'xml'],
                         capture_output=True, timeout=60)
    if xml.returncode != 0:
        return None
    archive = plistlib.loads(xml.stdout)
    objects = archive['$objects']

    def value(v):
        # The XML form writes a reference as a dictionary of its one key CF$UID.
        if isinstance(v, dict) and list(v) == ['CF$UID']:
            return objects[v['CF$UID']]
        return objects[v.data] if isinstance(v, plistlib.UID) else v

    def class_of(obj):
        return value(obj['$class']).get('$classname') if isinstance(obj, dict) \
            and '$class' in obj else None

    def attributes(item):
        """A music item's archived attributes, a dictionary of names to values."""
        table = value(item.get('attrs'))
        if not isinstance(table, dict):
            return {}
        return {value(k): value(v) for k, v in zip(table['NS.keys'], table['NS.objects'])}

    for obj in objects:
        if class_of(obj) != 'RenderItem':
            continue
        photos = []
        for p in value(obj['RI_PhotoItems'])['NS.objects']:
            photo = value(p)
            crop = value(photo.get('PI_CropItem')) if 'PI_CropItem' in photo else {}
            photos.append((value(photo.get('PI_OriginalSize')),
                           value(crop.get('CI_WidthRatio', 1.0)) if crop else 1.0))
        music = [attributes(value(m)).get('name')
                 for m in value(obj['audioItems'])['NS.objects']]
        return photos, music
    return None


def size_text(size):
    return '{%d, %d}' % size


def inside(prefix, build, home):
    global check
    check = check_with_screenshot(os.path.join(build, 'slideshow-journey-failed.png'))
    launcher = subprocess.Popen(['/usr/libexec/at-spi-bus-launcher', '--launch-immediately'])
    program = None
    try:
        import pyatspi
        media = os.path.join(home, 'media')
        os.makedirs(media)
        photos, tunes = make_media(media)
        extra = photos.pop()  # added later, in the editor
        program = subprocess.Popen([os.path.join(prefix, 'bin', 'velmora')], env=os.environ)
        window = eventually(lambda: frame_named(pyatspi, 'Untitled'))
        check(window, 'the main window is shown')

        press_in(pyatspi, window, 'Add Picture')
        panel = eventually(lambda: shown(pyatspi, 'dialog', 'Open Media'), 30)
        check(panel, 'the "Open Media" panel opens')
        type_paths(pyatspi, panel, photos)
        press_in(pyatspi, panel, 'Add')

        editor, strip = open_editor(pyatspi, window, check)
        check(strip and eventually(lambda: strip.childCount == len(PHOTOS), 30),
              'the strip shows the four photos')

        # A fifth photo through the editor's own "Select" panel.
        press_in(pyatspi, editor, 'Add')
        select = eventually(lambda: shown(pyatspi, 'dialog', 'Select'), 30)
        check(select, 'the editor\'s "Add" opens the "Select" panel')
        type_paths(pyatspi, select, [extra])
        press_in(pyatspi, select, 'Select')
        check(eventually(lambda: strip.childCount == len(PHOTOS) + 1, 30),
              'the strip shows the added photo as the fifth')
        time.sleep(1)  # the preview draws its frame
        screenshot(build, 'slideshow-journey-editor.png')

        # The sort sheet: the first photo dragged into the gap after the third.
        press_in(pyatspi, editor, 'Sort')
        sort = eventually(lambda: shown(pyatspi, 'dialog', 'Sort'), 30)
        check(sort, 'the sort sheet opens')
        grid = eventually(lambda: find(sort, None, 'Photos to sort'), 20)
        # Each photo is named by the user's own file.
        files = [name + '.png' for name, _, _ in PHOTOS + (EXTRA,)]

        def thumbnails():
            found = [all_named(pyatspi, grid, f) for f in files]
            return dict(zip(files, (f[0] for f in found))) if all(found) else None
        thumbs = eventually(thumbnails, 30)
        check(thumbs, 'the grid shows the five photos by their file names')

        def place(name):
            box = extents(pyatspi, thumbs[name])
            return (box.y, box.x)
        boxes = sorted((extents(pyatspi, t) for t in thumbs.values()), key=lambda b: (b.y, b.x))
        first, third = boxes[0], boxes[2]
        start = (first.x + first.width // 2, first.y + first.height // 2)
        gap = (third.x + third.width + 5, third.y + third.height // 2)
        drag(start, gap, steps=16, shot=os.path.join(build, 'slideshow-journey-sort-drag.png'))
        check(eventually(lambda: place('cinema.png') < place('wide.png') < place('square.png'),
                         20), 'the drag puts the wide photo after the third')
        # Keys alone: the dragged photo is the grid's current one; Ctrl+Right moves it on.
        xdotool('key', '--clearmodifiers', 'ctrl+Right')
        check(eventually(lambda: place('square.png') < place('wide.png') < place('extra.png'),
                         20), 'Ctrl+Right moves the wide photo after the square one')
        screenshot(build, 'slideshow-journey-sort-keys.png')
        press_in(pyatspi, sort, 'Done')
        check(eventually(lambda: not shown(pyatspi, 'dialog', 'Sort'), 20), 'the sort sheet closes')

        # The music window: two files through the "Add Audio" panel, then the second card
        # dragged in front of the first by its picture.
        press_in(pyatspi, editor, 'Music')
        music = eventually(lambda: shown(pyatspi, 'dialog', 'Background Music')
                           or shown(pyatspi, 'frame', 'Background Music'), 30)
        check(music, 'the "Background Music" window opens')
        press_in(pyatspi, music, 'Add')
        audio_panel = eventually(lambda: shown(pyatspi, 'dialog', 'Add Audio'), 30)
        check(audio_panel, 'the "Add Audio" panel opens')
        # A stock panel takes several quoted names in its folder: the folder first.
        type_paths(pyatspi, audio_panel, [media + '/'])
        xdotool('key', 'Return')
        time.sleep(0.5)
        type_paths(pyatspi, audio_panel, [os.path.basename(t) for t in tunes])
        press_in(pyatspi, audio_panel, 'Add Audio')
        # Each card is named by its clip's file.
        def named_cards():
            found = [all_named(pyatspi, music, name) for name, _ in TUNES]
            return [f[0] for f in found] if all(len(f) == 1 for f in found) else None
        cards = eventually(named_cards, 30)
        check(cards, 'the strip shows two music cards, named by their files')
        boxes = sorted((extents(pyatspi, c) for c in cards), key=lambda b: b.x)
        left, right = boxes
        picture = (right.x + 45, right.y + right.height // 2)
        drag(picture, (left.x + 5, left.y + left.height // 2), steps=16,
             shot=os.path.join(build, 'slideshow-journey-music-drag.png'))
        time.sleep(0.5)
        screenshot(build, 'slideshow-journey-music.png')

        # Widened by its size grip, the window's strip of cards still fills it from side to
        # side, so a drop anywhere along it lands on the strip.
        before = extents(pyatspi, music)
        grip = (before.x + before.width - 4, before.y + before.height - 4)
        drag(grip, (min(1270, grip[0] + 300), grip[1]), steps=10)
        check(eventually(lambda: extents(pyatspi, music).width >= before.width + 200, 20),
              'the size grip widens the music window (%d to %d wide)'
              % (before.width, extents(pyatspi, music).width))
        clips = find(music, None, 'Music clips')
        check(clips, 'the music window has its strip of cards')

        def strip_fills():
            window_box, strip_box = extents(pyatspi, music), extents(pyatspi, clips)
            return strip_box.width >= window_box.width - 60 and \
                strip_box.x + strip_box.width >= window_box.x + window_box.width - 40
        check(eventually(strip_fills, 20),
              'the strip fills the widened window (strip %d wide at %d, window %d wide at %d)'
              % (extents(pyatspi, clips).width, extents(pyatspi, clips).x,
                 extents(pyatspi, music).width, extents(pyatspi, music).x))
        screenshot(build, 'slideshow-journey-music-wide.png')
        press_in(pyatspi, music, 'Done')
        check(eventually(lambda: not (shown(pyatspi, 'dialog', 'Background Music')
                                      or shown(pyatspi, 'frame', 'Background Music')), 20),
              'the music window closes')

        # The theme chooser, seen and closed.
        press_in(pyatspi, editor, 'Themes')
        themes = eventually(lambda: shown(pyatspi, 'dialog', 'Themes'), 30)
        check(themes, 'the theme chooser opens')
        time.sleep(0.5)
        screenshot(build, 'slideshow-journey-themes.png')
        press_in(pyatspi, themes, 'Done')
        check(eventually(lambda: not shown(pyatspi, 'dialog', 'Themes'), 20),
              'the theme chooser closes')

        # The crop sheet on the current photo (the first, "tall", 480 x 640): its frame's
        # top-right corner dragged a third inwards.
        press_in(pyatspi, editor, 'Crop')
        crop = eventually(lambda: shown(pyatspi, 'dialog', 'Crop'), 30)
        check(crop, 'the crop sheet opens')
        frame = eventually(lambda: find(crop, None, 'Crop frame'), 20)
        width_field = find(crop, 'text', 'Crop width')
        check(frame and width_field, 'the crop frame and the "Crop width" field')
        check(eventually(lambda: width_field.queryText().getText(0, -1) == '480', 20),
              'the crop starts as the whole photo, 480 wide')
        box = extents(pyatspi, frame)
        corner = (box.x + box.width - 5, box.y + 5)
        drag(corner, (corner[0] - box.width // 3, corner[1] + box.height // 3))

        def cropped_width():
            try:
                value = int(float(width_field.queryText().getText(0, -1)))
            except ValueError:
                return None
            return value if 250 <= value <= 400 else None
        check(eventually(cropped_width, 20), 'dragging the corner crops to about two thirds '
              '(%s wide)' % width_field.queryText().getText(0, -1))
        screenshot(build, 'slideshow-journey-crop.png')
        press_in(pyatspi, crop, 'Done')
        check(eventually(lambda: not shown(pyatspi, 'dialog', 'Crop'), 20),
              'the crop sheet closes')

        press_in(pyatspi, editor, 'Done')
        check(eventually(lambda: not shown(pyatspi, 'dialog', 'Slideshow'), 20),
              '"Done" closes the editor')
        check(eventually(lambda: frame_named(pyatspi, 'Untitled*'), 20),
              'the window is marked edited')

        save = eventually(lambda: find(application(pyatspi), 'menu item', 'Save'), 20)
        check(save, 'the "Save" menu item')
        save.queryAction().doAction(0)
        save_panel = eventually(lambda: shown(pyatspi, 'dialog', 'Save'), 30)
        check(save_panel, 'the "Save" panel opens')
        package = os.path.join(home, 'Slides.velmora')
        type_paths(pyatspi, save_panel, [os.path.join(home, 'Slides')])
        press_in(pyatspi, save_panel, 'Save')
        check(eventually(lambda: frame_named(pyatspi, 'Slides'), 60),
              'the window takes the saved package\'s name "Slides", not edited')
        saved = eventually(lambda: saved_slideshow(package), 20)
        if not saved:
            print('package holds:', os.listdir(package) if os.path.isdir(package) else None,
                  flush=True)
            subprocess.run(['plistutil', '-i', os.path.join(package, 'project.data'), '-f',
                            'xml', '-o', os.path.join(build, 'slideshow-journey-project.xml')])
        check(saved, 'plistutil reads the saved slideshow')
        sizes, names = saved
        print('saved photos:', sizes, 'music:', names, flush=True)
        order = [PHOTOS[i][2] for i in (1, 2, 3, 0)] + [EXTRA[2]]
        check([size for size, _ in sizes] == [size_text(s) for s in order],
              'the photos are saved in the sorted order: tall, cinema, square, wide, extra')
        check(0.5 < sizes[0][1] < 0.85 and all(w == 1.0 for _, w in sizes[1:]),
              'the first photo alone is saved cropped to about two thirds of its width')
        check(names == ['tune-b', 'tune-a'], 'the music is saved in the dragged order')
        return 0
    finally:
        stop(program)
        stop(launcher)


if __name__ == '__main__':
    if len(sys.argv) > 1 and sys.argv[1] == '--inside':
        sys.exit(inside(*sys.argv[2:5]))
    sys.exit(outside(*sys.argv[1:3], script=__file__))
