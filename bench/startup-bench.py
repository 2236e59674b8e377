#!/usr/bin/python3
"""Prints the time from exec to the main window shown, and the resident memory at idle.

    bench/startup-bench.py [PROGRAM] [RUNS]
PROGRAM defaults to build/Velmora/velmora. Each run starts the program on an Xvfb of its
own with a fresh home, waits until the window "Untitled" is mapped (xdotool), then lets it
idle for two seconds and reads VmRSS. The first run is cold, the others warm.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

program = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else 'build/Velmora/velmora')
runs = int(sys.argv[2]) if len(sys.argv) > 2 else 4

read, write = os.pipe()
xvfb = subprocess.Popen(['Xvfb', '-displayfd', str(write), '-screen', '0', '1280x1024x24',
                         '-nolisten', 'tcp'], pass_fds=(write,))
os.close(write)
display = ':' + os.read(read, 16).decode().strip()
os.close(read)
try:
    for run in range(runs):
        home = tempfile.mkdtemp(prefix='velmora-bench-')
        env = dict(os.environ, HOME=home, XDG_CACHE_HOME=home + '/cache',
                   XDG_DATA_HOME=home + '/data', XDG_CONFIG_HOME=home + '/config',
                   DISPLAY=display, QT_QPA_PLATFORM='xcb', SDL_AUDIODRIVER='dummy')
        start = time.monotonic()
        velmora = subprocess.Popen([program], env=env, stderr=subprocess.DEVNULL)
        subprocess.run(['xdotool', 'search', '--sync', '--onlyvisible', '--name', '^Untitled'],
                       env=env, capture_output=True, timeout=120)
        shown = time.monotonic() - start
        time.sleep(2)
        rss = 0
        with open('/proc/%d/status' % velmora.pid) as status:
            for line in status:
                if line.startswith('VmRSS:'):
                    rss = int(line.split()[1]) / 1024
        print('run %d (%s): window shown after %.3f s, resident %.1f MiB at idle'
              % (run + 1, 'cold' if run == 0 else 'warm', shown, rss), flush=True)
        velmora.terminate()
        velmora.wait(10)
        shutil.rmtree(home, ignore_errors=True)
finally:
    xvfb.terminate()
    xvfb.wait()
